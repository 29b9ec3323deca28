/*
 * Runs one cloud upload on a pool thread. run() builds the put policy, the credentials and the
 * callback hooks, signs an upload token, uploads the file under its key, and turns the library's
 * result code into a single success or failure signal. The progress callback reaches this task
 * through the extra's receiver pointer and keeps a running byte count in the task's fields.
 */
#include "VidivuVO/service/QINiuUpLoadService.h"

#include <string>

#include <QByteArray>
#include <QDebug>
#include <QFileInfo>

#include "VidivuVO/service/CloudStorageConfig.h"

QINiuUpLoadService::QINiuUpLoadService(qint64 bookId, const QString& localPath, const QString& cloudName,
                                       const QString& token)
    : m_bookId(bookId)
    , m_localPath(localPath)
    , m_cloudName(cloudName)
    , m_token(token)
{
    // The record crosses threads in a queued signal.
    qRegisterMetaType<SevenFile*>("SevenFile*");
}

void QINiuUpLoadService::run()
{
    // The path is converted once to UTF-8; the same bytes feed the logs and the library's
    // local-file argument.
    const QByteArray localFile = m_localPath.toUtf8();
    qDebug() << "QINiuUpLoad --------------------------------------------------";
    qDebug() << "fileAllPath : " << m_localPath;
    qDebug() << "localFileName : " << localFile;
    qDebug() << "cloudFileName : " << m_cloudName;

    const CloudStorageSettings account = CloudStorageConfig::settings();
    UploadPutPolicy policy;
    policy.scope = account.bucket.toStdString();
    UploadMac mac;
    mac.accessKey = account.accessKey.toStdString();
    mac.secretKey = account.secretKey.toStdString();
    UploadPutExtra extra;
    extra.notifyReceiver = this;
    extra.notify = &QINiuUpLoadService::notifyProgress;
    extra.notifyError = &QINiuUpLoadService::notifyError;
    extra.upHost = account.uploadHost.toStdString();
    // The host records the uploading account as the object's owner.
    extra.sessionToken = m_token.toStdString();

    // The counters are reset so that each run counts from zero. The size is taken before the
    // transfer; QFileInfo gives 0 for a file it cannot find.
    m_bytesSent = 0;
    m_fileSize = QFileInfo(m_localPath).size();

    char* uploadToken = UploadLibrary::putPolicyToken(policy, mac);
    qDebug() << "start uploading...  ";
    UploadLibrary::useZone(true, account.uploadHost.toStdString());
    const std::string key = m_cloudName.toUtf8().toStdString();
    UploadClient client;
    UploadLibrary::initMacClient(&client, UploadLibrary::kDefaultClientBuffer, mac);

    UploadPutResult result;
    const UploadError error
        = UploadLibrary::putFile(&client, &result, uploadToken, key, localFile.toStdString(), extra);
    // Only kUploadStored counts as success. Any other code ends in upLoadFail, including after
    // errors the callback already logged, with the library's message read as Latin-1.
    if (error.code == kUploadStored) {
        auto* stored = new SevenFile;
        stored->sevenFileName = m_cloudName;
        stored->sevenFileSize = m_fileSize;
        stored->sevenFileHash = QString::fromStdString(result.hash);
        emit upLoadSuccess(stored, m_bookId);
    } else {
        qDebug() << "result code : " << error.code;
        qDebug() << "result message : " << QString::fromStdString(error.message);
        qDebug() << "result localFile : " << localFile;
        emit upLoadFail(m_bookId, QString::fromLatin1(error.message.c_str()));
    }

    // Token and client are released after the signal, on both paths.
    UploadLibrary::releaseToken(uploadToken);
    UploadLibrary::cleanupClient(&client);
}

void QINiuUpLoadService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit upLoadFail(m_bookId, message);
}

int QINiuUpLoadService::notifyProgress(void* receiver, int blockIndex, int blockSize, UploadBlockProgress* progress)
{
    Q_UNUSED(blockIndex)
    if (receiver == nullptr) {
        return 0;
    }
    auto* task = static_cast<QINiuUpLoadService*>(receiver);
    qint64 reported = 0;
    // A negative size never counts as complete. Example with 4 MB blocks: two callbacks with
    // offset equal to size leave 8 MB sent; a callback at offset 1 MB in the third block reports 9
    // MB but keeps 8 MB.
    if (blockSize >= 0 && blockSize == progress->offset) {
        task->m_bytesSent += blockSize;
        reported = task->m_bytesSent;
    } else {
        reported = task->m_bytesSent + progress->offset;
    }
    emit task->upLoadProgress(reported, task->m_fileSize, task->m_bookId);
    return 0;
}

int QINiuUpLoadService::notifyError(void* receiver, int blockIndex, int blockSize, const UploadError& error)
{
    Q_UNUSED(receiver)
    Q_UNUSED(blockSize)
    qDebug() << "上传错误";
    UploadLibrary::warn("nodify: %d, err: %E", blockIndex, error);
    return 0;
}
