#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_HTTPDOWNLOADTASK_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_HTTPDOWNLOADTASK_H

#include <memory>

#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QString>

class ResultListener;

// One download on a thread of its own: run() makes an HttpFileDownLoad and drives it with a local event loop
// until it has reported, then deletes the listener.
//
// The threads come from a pool kept for downloads only, separate from the request pool and large enough that
// every running download has a thread to itself; the pool, not the caller's event loop, ends and joins them, so a
// download may be started from any thread.
// Ownership: owns the listener (may be null); the pool deletes the task after run().
class HttpDownLoadTask : public QObject, public QRunnable
{
    Q_OBJECT
public:
    HttpDownLoadTask(const QString& url, const QString& filePath, ResultListener* listener,
                     const QMap<QString, QString>& headers = {});
    ~HttpDownLoadTask() override;

    // Queues a new task for `url` into `filePath`, sending `headers` with the GET; returns at once. Takes ownership
    // of `listener`.
    static void startDownload(const QString& url, const QString& filePath, ResultListener* listener,
                              const QMap<QString, QString>& headers = {});

    // Waits up to `milliseconds` until no download runs (each has reported and deleted its listener); true when
    // none runs. For an orderly end and for tests; the caller's own events are not processed meanwhile.
    static bool waitForDownloads(int milliseconds);

public slots:
    void run() override;

private:
    QString m_url;
    QString m_filePath;
    QMap<QString, QString> m_headers;
    std::unique_ptr<ResultListener> m_listener;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_HTTPDOWNLOADTASK_H
