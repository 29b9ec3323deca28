#include "qtreader/common/src/http/FileDownLoadService.h"

#include <QFile>

#include "qtreader/common/src/http/PlainTextResultListener.h"

FileDownLoadService::FileDownLoadService(const QString& url, const QString& filePath, QObject* parent)
    : BusinessService(parent)
    , m_url(url)
    , m_filePath(filePath)
{ }

void FileDownLoadService::downLoad()
{
    if (QFile::exists(m_filePath)) {
        emit downLoadSuccess(m_url, m_filePath);
        return;
    }
    BusinessService::downLoad(m_url, m_filePath, new PlainTextResultListener(this));
}

void FileDownLoadService::onSuccess(const QByteArray& reply)
{
    Q_UNUSED(reply)
    emit downLoadSuccess(m_url, m_filePath);
}

void FileDownLoadService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit downLoadFail(m_url, m_filePath, message);
}

void FileDownLoadService::onProgress(qint64 done, qint64 total)
{
    emit downLoadProgress(done, total, m_url, m_filePath);
}
