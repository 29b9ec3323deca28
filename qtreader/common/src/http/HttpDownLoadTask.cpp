#include "qtreader/common/src/http/HttpDownLoadTask.h"

#include <QEventLoop>
#include <QThreadPool>

#include "qtreader/common/src/http/HttpFileDownLoad.h"
#include "qtreader/common/src/http/ResultListener.h"

namespace {

// Downloads wait on the network, not the processor, so they get far more threads than there are cores.
constexpr int kMaxParallelDownloads = 64;

// Destroyed when the process ends normally, which waits for running downloads and joins the threads.
QThreadPool* downloadPool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(kMaxParallelDownloads);
        return true;
    }();
    Q_UNUSED(configured)
    return &pool;
}

} // namespace

HttpDownLoadTask::HttpDownLoadTask(const QString& url, const QString& filePath, ResultListener* listener,
                                   const QMap<QString, QString>& headers)
    : m_url(url)
    , m_filePath(filePath)
    , m_headers(headers)
    , m_listener(listener)
{
    setAutoDelete(true);
}

HttpDownLoadTask::~HttpDownLoadTask() = default;

void HttpDownLoadTask::startDownload(const QString& url, const QString& filePath, ResultListener* listener,
                                     const QMap<QString, QString>& headers)
{
    downloadPool()->start(new HttpDownLoadTask(url, filePath, listener, headers));
}

bool HttpDownLoadTask::waitForDownloads(int milliseconds)
{
    return downloadPool()->waitForDone(milliseconds);
}

void HttpDownLoadTask::run()
{
    {
        HttpFileDownLoad download(m_url, m_filePath, m_listener.get(), nullptr, m_headers);
        QEventLoop loop;
        connect(&download, &HttpFileDownLoad::finished, &loop, &QEventLoop::quit);
        download.start();
        if (!download.isFinished()) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    m_listener.reset();
}
