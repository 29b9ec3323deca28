#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_HTTPSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_HTTPSERVICE_H

#include <QNetworkReply>
#include <QObject>

class DataEncryptionService;
class ResultListener;
struct HttpRequest;

// Performs one HTTP POST synchronously on the calling thread (a pool thread) and reports it to a listener.
//
// A transfer that shows no progress for transferTimeout() milliseconds is aborted and reported as a time-out
// (code 1002), so no request waits forever. A reply body shorter than its announced length counts as a closed
// connection (code 1003), never as a success. The HTTP status itself is not inspected: a failing status arrives as
// the network error the network layer gives it.
//
// Logs the url's path, the request kind and size, and the reply's status and size; never headers, query texts or
// bodies, which may carry tokens, passwords or signatures.
// Thread-safety: one object per call, made on the stack of the thread that sends; the timeout setting is
// process-wide and may be changed from any thread.
class HttpService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTransferTimeout = 30000;
    // Replies are held in memory; a longer one fails with code 1003 "ReplyTooLarge".
    static constexpr qint64 kMaxReplyBytes = 64 * 1024 * 1024;

    explicit HttpService(QObject* parent = nullptr);

    // Signs (when `signer` is given), sends and waits; then calls the listener exactly once: onSuccess with the
    // whole reply body, or onFail with HttpErrorMessage's error text. Without the application object (the process
    // is ending) nothing is sent, and a request under way when it goes is cancelled: both fail with
    // OperationCanceledError. A null listener hears nothing. The request
    // may gain headers from the signer. Neither the signer nor the listener is deleted here.
    void post(HttpRequest& request, DataEncryptionService* signer, ResultListener* listener);

    // Milliseconds without any transfer progress after which a request or download is aborted as timed out.
    static int transferTimeout();
    // Values below 1 restore the default.
    static void setTransferTimeout(int milliseconds);

    // The path of `url` for log lines: no query, no user information.
    static QString logPathOf(const QString& url);

    // True when `reply` announced an uncompressed length and fewer than that many bytes (`received`) arrived: the
    // network layer can report a connection that the server dropped mid-body as a normal end.
    static bool isTruncated(const QNetworkReply* reply, qint64 received);
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_HTTPSERVICE_H
