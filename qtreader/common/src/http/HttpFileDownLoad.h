#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_HTTPFILEDOWNLOAD_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_HTTPFILEDOWNLOAD_H

#include <memory>

#include <QFile>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class ResultListener;

// One GET into one file, written chunk by chunk as it arrives.
//
// The content goes to partialPathOf(filePath) ("<path>.part") and is renamed over the target only after the whole
// transfer succeeded, so the target either keeps its old content or holds the complete new one. Exactly one
// result is reported: onSuccess, or onFail with HttpErrorMessage's error text (the network error; 1002 when the
// transfer stalls for HttpService::transferTimeout(); 1003 when the body ends before its announced length; 1003 "File
// open fail" / "File write fail" / "File rename fail" when the file side fails). On every failure the partial file is
// removed. finished() follows the report.
//
// Logs carry the tag "HttpFileDownLoad ", the url's path and the sizes, never the query text.
// Thread-safety: lives on the download's thread and is used only there.
// Ownership: the listener is borrowed and must outlive this object.
class HttpFileDownLoad : public QObject
{
    Q_OBJECT
public:
    // `headers` go with the GET (for the session token of the files the app's own server offers); never logged.
    HttpFileDownLoad(const QString& url, const QString& filePath, ResultListener* listener, QObject* parent = nullptr,
                     const QMap<QString, QString>& headers = {});
    ~HttpFileDownLoad() override;

    // Opens the partial file and issues the GET; when the file cannot be opened, reports the failure at once.
    void start();
    // True once the result has been reported.
    bool isFinished() const { return m_finished; }

    static QString partialPathOf(const QString& filePath);

signals:
    void finished();

public slots:
    void onProgress(qint64 received, qint64 total);
    void readContent();
    void replyFinished(QNetworkReply* reply);
    void onError(QNetworkReply::NetworkError error);

private:
    void removePartialFile();
    void report(bool success, const QByteArray& bytes);

    const QString m_url;
    const QString m_filePath;
    const QMap<QString, QString> m_headers;
    ResultListener* const m_listener; // not owned
    QFile m_file;
    QNetworkReply* m_reply = nullptr; // owned by m_manager
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QTimer m_idle;
    qint64 m_written = 0; // bytes of the body written to the partial file
    bool m_timedOut = false;
    bool m_writeFailed = false;
    bool m_finished = false;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_HTTPFILEDOWNLOAD_H
