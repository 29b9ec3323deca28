/*
 * Converts the shelf items into the id list that the model shows. On the way it sets transferState
 * from each item's copy flags, and it emits the ids synchronously.
 */
#include "VidivuVO/ui/FileShelfView/FileShelfFilesLoader.h"

#include "qtreader/common/src/service/FileEntity.h"

FileShelfFilesLoader::FileShelfFilesLoader(QObject* parent)
    : QObject(parent)
{ }

void FileShelfFilesLoader::load(const QList<FileEntity*>& items)
{
    QList<long long> ids;
    ids.reserve(items.size());
    for (FileEntity* item : items) {
        ids.append(item->bookId);
        if (item->isUpLoad == 1 && item->isDownLoad == 0) {
            item->transferState = 5;
        } else if (item->isUpLoad == 0 && item->isDownLoad == 1) {
            item->transferState = 1;
        }
    }
    emit handleResults(ids);
}
