/*
 * Runs on a pool thread, appends the user's font files to the shared list, then emits success; the
 * pool deletes the task after run() returns.
 */
#include "VidivuVO/service/TypeFaceLoaderThread.h"

#include "VidivuVO/service/Library.h"

namespace {

// The file type code of fonts.
const int kFontFileType = 2;

} // namespace

TypeFaceLoaderThread::TypeFaceLoaderThread(const QString& userId, QSharedPointer<QList<FileEntity*>> fontFiles)
    : userId(userId)
    , fontFiles(std::move(fontFiles))
{
    setAutoDelete(true);
}

void TypeFaceLoaderThread::run()
{
    findUserBooksByType(userId, kFontFileType, fontFiles.data());
    emit success();
}
