#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_BUSINESSSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_BUSINESSSERVICE_H

#include <QMap>
#include <QObject>
#include <QString>

class DataEncryptionService;
class ResultListener;
struct HttpRequest;

// Base of every service that sends requests: builds a request (a ready text, a form or a two-level JSON object),
// hands it to an HttpTask on the global thread pool and returns at once; the listener hears the result later, once,
// on the pool thread. Downloads run on a thread of their own (see downLoad).
//
// Ownership: every call takes ownership of the signer and the listener it is given; the request deletes them when
// it has reported (the listener right after its one result, on the pool thread).
// Thread-safety: holds no state; its calls may come from any thread.
class BusinessService : public QObject
{
    Q_OBJECT
public:
    explicit BusinessService(QObject* parent = nullptr);

    // Posts `body` to `url` with `headers` and the content headers of `kind` (see HttpRequest), signed by `signer`
    // when one is given.
    void postText(const QString& url, const QMap<QString, QString>& headers, const QString& body, int kind,
                  DataEncryptionService* signer, ResultListener* listener);

    // Posts a form body (see makeFormRequest) without further headers and without a signature.
    void postForm(const QString& url, const QMap<QString, QString>& parameters, int kind, ResultListener* listener);

    // Posts a two-level JSON body (see makeJsonRequest) with `headers`, signed by `signer` when one is given.
    void postJson(const QString& url, const QMap<QString, QMap<QString, QString>>& parameters,
                  const QMap<QString, QString>& headers, int kind, DataEncryptionService* signer,
                  ResultListener* listener);

    // Downloads `url` by GET into `filePath` on a thread of its own and returns at once. The content goes to
    // `filePath` + ".part" and replaces `filePath` only when the whole transfer succeeded; on failure no partial
    // file remains and an existing `filePath` stays as it was. The listener hears progress and then one onSuccess
    // or onFail (the error text of HttpErrorMessage; code 1003 also when the file cannot be written).
    void downLoad(const QString& url, const QString& filePath, ResultListener* listener,
                  const QMap<QString, QString>& headers = {});

    // Sets the request's url and writes its form body: for each parameter in ascending key order the key as it
    // stands, "=", the value's UTF-8 bytes percent-encoded (all but ASCII letters, digits and "-._~", upper-case
    // hex) and "&" (also after the last pair). An empty map gives an empty body.
    static void makeFormRequest(HttpRequest& request, const QString& url, const QMap<QString, QString>& parameters);

    // Sets the request's url and writes its JSON body, keys in ascending order at both levels:
    // {"outer": {"key":"value","timestamp":1700000000000},"other": {}}. Every value is a JSON string except that
    // of the key "timestamp", which is written bare when it is decimal digits. An empty outer map gives an empty
    // body. Keys are written as they stand (fixed ASCII names).
    static void makeJsonRequest(HttpRequest& request, const QString& url,
                                const QMap<QString, QMap<QString, QString>>& parameters);

private:
    static void start(const HttpRequest& request, DataEncryptionService* signer, ResultListener* listener);
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_BUSINESSSERVICE_H
