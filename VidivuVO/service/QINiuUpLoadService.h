#ifndef READCORE_VIDIVUVO_SERVICE_QINIUUPLOADSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_QINIUUPLOADSERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

#include "VidivuVO/service/SevenFile.h"
#include "platform/upload/UploadLibrary.h"
#include "qtreader/common/src/http/BusinessResultListener.h"

// A book task that puts one local file into the cloud storage bucket as one object, through the upload library
// (which the program initialises before its event loop starts). The storage account and the upload host come
// from CloudStorageConfig; neither they nor the upload token are ever logged.
//
// run() blocks its pool thread for the whole transfer and emits, from that thread, upLoadProgress after every
// chunk, then upLoadSuccess or upLoadFail exactly once. Start it with auto-deletion on: the pool frees it when
// run() returns, after its last signal (receivers get the signals queued and must not use the sender).
class QINiuUpLoadService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // `localPath`: the file to upload; `cloudName`: the object's key; the token is kept but not used here.
    QINiuUpLoadService(qint64 bookId, const QString& localPath, const QString& cloudName, const QString& token);

    void run() override;
    // upLoadFail(bookId, message); the upload itself never calls it (it makes no web-service request).
    void onFail(int code, const QString& message) override;

    // The upload library's progress callback: `receiver` is the task. A block whose sent bytes equal its size is
    // complete and adds to the bytes sent; otherwise the block in progress is reported on top of them without
    // being kept. Emits upLoadProgress(reported, file size, bookId). Returns 0.
    static int notifyProgress(void* receiver, int blockIndex, int blockSize, UploadBlockProgress* progress);
    // The upload library's error callback: logs and writes the library's warning; the outcome is decided by the
    // code the upload returns. Returns 0.
    static int notifyError(void* receiver, int blockIndex, int blockSize, const UploadError& error);

signals:
    // Bytes done and the file's size in bytes.
    void upLoadProgress(qlonglong done, qlonglong total, qlonglong bookId);
    // The receiver owns the record: the cloud name, the file size and the object's hash.
    void upLoadSuccess(SevenFile* stored, qlonglong bookId);
    void upLoadFail(qlonglong bookId, QString message);

private:
    const qint64 m_bookId;
    const QString m_localPath;
    const QString m_cloudName;
    const QString m_token;
    // Touched by run() before the upload starts and by the progress callback during it (the same thread).
    qint64 m_bytesSent = 0;
    qint64 m_fileSize = 0;
};

#endif // READCORE_VIDIVUVO_SERVICE_QINIUUPLOADSERVICE_H
