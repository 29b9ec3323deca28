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
        deleteWhenDone();
        return;
    }
    BusinessService::downLoad(m_url, m_filePath, new PlainTextResultListener(this));
}

void FileDownLoadService::setDeleteAfterReport(bool on)
{
    m_deleteAfterReport = on;
}

void FileDownLoadService::deleteWhenDone()
{
    // Called on the reporting thread once the emission has returned, so no signal of this object is still being
    // delivered there when the interface thread deletes it; the deletion is posted after the queued report.
    if (m_deleteAfterReport) {
        deleteLater();
    }
}

void FileDownLoadService::onSuccess(const QByteArray& reply)
{
    Q_UNUSED(reply)
    emit downLoadSuccess(m_url, m_filePath);
    deleteWhenDone();
}

void FileDownLoadService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit downLoadFail(m_url, m_filePath, message);
    deleteWhenDone();
}

void FileDownLoadService::onProgress(qint64 done, qint64 total)
{
    emit downLoadProgress(done, total, m_url, m_filePath);
}
