#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_FILEDOWNLOADSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_FILEDOWNLOADSERVICE_H

#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/http/BusinessService.h"

// Downloads one address into one local file and reports through signals.
//
// downLoad() reports downLoadSuccess at once, on the calling thread and without any request, when the file
// already exists (a file there is always complete: downloads write to "<path>.part" first). Otherwise the
// transfer runs on a thread of its own and the signals are emitted there (receivers on other threads get them
// queued): downLoadProgress while it runs, then downLoadSuccess or downLoadFail, whose message is the whole
// error text of the transport layer.
// Ownership: belongs to its caller and must stay alive until its download has reported; or, after
// setDeleteAfterReport(true), belongs to itself and is deleted (deleteLater) right after its one result has been
// emitted, so a caller that makes one per file need not keep it.
class FileDownLoadService : public BusinessService, public BusinessResultListener
{
    Q_OBJECT
public:
    FileDownLoadService(const QString& url, const QString& filePath, QObject* parent = nullptr);

    void downLoad();

    // When on, the service deletes itself once downLoadSuccess or downLoadFail has been emitted: queued receivers on
    // its own thread still get the report first. Create such a service without a parent. Off by default.
    void setDeleteAfterReport(bool on);

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;
    void onProgress(qint64 done, qint64 total) override;

signals:
    void downLoadProgress(qlonglong done, qlonglong total, QString url, QString path);
    void downLoadSuccess(QString url, QString path);
    void downLoadFail(QString url, QString path, QString message);

private:
    void deleteWhenDone();

    const QString m_url;
    const QString m_filePath;
    bool m_deleteAfterReport = false;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_FILEDOWNLOADSERVICE_H
