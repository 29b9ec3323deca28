/*
 * Turns a caller's data into an HttpRequest and queues it for sending, without waiting for the
 * reply. postText uses a ready body, postForm builds a url-encoded body, and postJson builds a
 * two-level JSON object. Each then passes the request, with the signer and listener, to start,
 * which hands everything to a new HttpTask on the global thread pool. downLoad bypasses
 * HttpRequest and goes straight to HttpDownLoadTask. makeFormRequest and makeJsonRequest set only
 * url and body, so kind and headers may be filled before or after them.
 */
#include "qtreader/common/src/http/BusinessService.h"

#include <QThreadPool>
#include <QUrl>

#include "qtreader/common/src/http/HttpDownLoadTask.h"
#include "qtreader/common/src/http/HttpRequest.h"
#include "qtreader/common/src/http/HttpTask.h"
#include "qtreader/common/src/service/JsonService.h"

namespace {

// True only for non-empty text made wholly of ASCII '0'–'9'. For example, "1700" gives true, while
// "-5", "1.5" and "" give false; digits outside ASCII also fail the range test.
bool isDecimalDigits(const QString& text)
{
    // An empty value must not count as a number, or the JSON would get a bare nothing after the
    // colon; it falls back to "".
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

BusinessService::BusinessService(QObject* parent)
    : QObject(parent)
{ }

void BusinessService::postText(const QString& url, const QMap<QString, QString>& headers, const QString& body, int kind,
                               DataEncryptionService* signer, ResultListener* listener)
{
    HttpRequest request;
    request.kind = kind;
    request.headers = headers;
    request.body = body;
    request.url = url;
    start(request, signer, listener);
}

void BusinessService::postForm(const QString& url, const QMap<QString, QString>& parameters, int kind,
                               ResultListener* listener)
{
    HttpRequest request;
    request.kind = kind;
    makeFormRequest(request, url, parameters);
    // Form posts never get a signer and carry no headers beyond those that kind brings.
    start(request, nullptr, listener);
}

void BusinessService::postJson(const QString& url, const QMap<QString, QMap<QString, QString>>& parameters,
                               const QMap<QString, QString>& headers, int kind, DataEncryptionService* signer,
                               ResultListener* listener)
{
    HttpRequest request;
    request.kind = kind;
    request.headers = headers;
    makeJsonRequest(request, url, parameters);
    start(request, signer, listener);
}

void BusinessService::downLoad(const QString& url, const QString& filePath, ResultListener* listener,
                               const QMap<QString, QString>& headers)
{
    HttpDownLoadTask::startDownload(url, filePath, listener, headers);
}

void BusinessService::makeFormRequest(HttpRequest& request, const QString& url,
                                      const QMap<QString, QString>& parameters)
{
    request.url = url;
    QString body;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        body += it.key();
        body += QLatin1Char('=');
        // The value is percent-encoded as UTF-8, but the key is not: {"a":"x y","b":"é"} gives
        // "a=x%20y&b=%C3%A9&".
        body += QString::fromLatin1(QUrl::toPercentEncoding(it.value()));
        body += QLatin1Char('&');
    }
    request.body = body;
}

void BusinessService::makeJsonRequest(HttpRequest& request, const QString& url,
                                      const QMap<QString, QMap<QString, QString>>& parameters)
{
    request.url = url;
    // Without this early return, the lone "{" below would be chopped and the body would become
    // "}".
    if (parameters.isEmpty()) {
        request.body.clear();
        return;
    }
    QString body = QStringLiteral("{");
    for (auto outer = parameters.constBegin(); outer != parameters.constEnd(); ++outer) {
        body += QLatin1Char('"') + outer.key() + QStringLiteral("\": {");
        const QMap<QString, QString>& inner = outer.value();
        if (inner.isEmpty()) {
            // An empty inner map still closes with "}," so that every outer entry ends in a comma
            // for the chop below.
            body += QStringLiteral("},");
            continue;
        }
        for (auto pair = inner.constBegin(); pair != inner.constEnd(); ++pair) {
            body += QLatin1Char('"') + pair.key() + QStringLiteral("\":");
            // The time stamp is a bare number; anything else in it is quoted so the body stays valid JSON.
            if (pair.key() == QLatin1String("timestamp") && isDecimalDigits(pair.value())) {
                body += pair.value();
            } else {
                body += QLatin1Char('"') + JsonService::escapeJsonText(pair.value()) + QLatin1Char('"');
            }
            // The last pair closes the inner object. For example, {"p":
            // {"id":"7","timestamp":"42"}} builds {"p": {"id":"7","timestamp":42}, here.
            body += std::next(pair) == inner.constEnd() ? QStringLiteral("},") : QStringLiteral(",");
        }
    }
    // Removes the comma after the last outer entry before the closing brace, giving {"p":
    // {"id":"7","timestamp":42}}.
    body.chop(1);
    body += QLatin1Char('}');
    request.body = body;
}

void BusinessService::start(const HttpRequest& request, DataEncryptionService* signer, ResultListener* listener)
{
    // Returns at once; the task runs on a pool thread, or waits in the queue at priority 0 while
    // every thread is busy.
    QThreadPool::globalInstance()->start(new HttpTask(request, signer, listener), 0);
}
