#include "qtreader/common/src/http/HttpService.h"

#include <atomic>

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "qtreader/common/src/http/DataEncryptionService.h"
#include "qtreader/common/src/http/HttpErrorMessage.h"
#include "qtreader/common/src/http/HttpRequest.h"
#include "qtreader/common/src/http/ResultListener.h"

namespace {

std::atomic<int> s_transferTimeout {HttpService::kDefaultTransferTimeout};

// How often a request under way checks that the application object still exists.
constexpr int kApplicationWatchInterval = 100;

} // namespace

HttpService::HttpService(QObject* parent)
    : QObject(parent)
{ }

int HttpService::transferTimeout()
{
    return s_transferTimeout.load();
}

void HttpService::setTransferTimeout(int milliseconds)
{
    s_transferTimeout.store(milliseconds > 0 ? milliseconds : kDefaultTransferTimeout);
}

QString HttpService::logPathOf(const QString& url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    return parsed.host() + parsed.path();
}

bool HttpService::isTruncated(const QNetworkReply* reply, qint64 received)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && !reply->hasRawHeader("Content-Encoding") && received < length.toLongLong();
}

void HttpService::post(HttpRequest& request, DataEncryptionService* signer, ResultListener* listener)
{
    if (QCoreApplication::instance() == nullptr) {
        // The application object has gone (the process is ending, its pool finishing what was queued): the network
        // layer cannot run without it, and a request would wait for nothing.
        qDebug().noquote() << "url : " << logPathOf(request.url) << " not sent: the application has ended";
        if (listener != nullptr) {
            listener->onFail(HttpErrorMessage::getErrorMessage(QNetworkReply::OperationCanceledError).toUtf8());
        }
        return;
    }
    QNetworkRequest networkRequest(QUrl(request.url, QUrl::TolerantMode));
    if (signer != nullptr) {
        signer->encrypt(request);
    }
    for (auto it = request.headers.constBegin(); it != request.headers.constEnd(); ++it) {
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }

    QNetworkAccessManager manager;
    const QByteArray body = request.body.toUtf8();
    if (request.kind == HttpRequest::kJson) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    } else if (request.kind == HttpRequest::kForm || request.kind == HttpRequest::kFormAlso) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QStringLiteral("application/x-www-form-urlencoded"));
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    }
    const QString logPath = logPathOf(request.url);
    qDebug().noquote() << "url : " << logPath << " kind : " << request.kind << " size : " << body.size();

    QNetworkReply* reply = manager.post(networkRequest, body);
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(transferTimeout());
    bool timedOut = false;
    bool tooLarge = false;
    bool ended = false;
    connect(&manager, &QNetworkAccessManager::finished, &loop, [&ended] { ended = true; });
    connect(reply, &QNetworkReply::uploadProgress, &idle, [&idle] { idle.start(); });
    connect(reply, &QNetworkReply::downloadProgress, &idle, [&idle, &tooLarge, reply](qint64 received, qint64 total) {
        idle.start();
        // A reply is held in memory whole, so an endless or oversized one is cut off.
        if (!tooLarge && (received > kMaxReplyBytes || total > kMaxReplyBytes)) {
            tooLarge = true;
            reply->abort();
        }
    });
    connect(&idle, &QTimer::timeout, &loop, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    idle.start();
    // This thread's events run until the reply has ended; the watch wakes the wait at least every
    // kApplicationWatchInterval. Once the application object has gone (the process is ending and waits for this
    // thread), no event is delivered any more: the request is cancelled rather than waited for.
    QTimer applicationWatch;
    applicationWatch.start(kApplicationWatchInterval);
    bool cancelled = false;
    while (!ended && !reply->isFinished()) {
        if (QCoreApplication::instance() == nullptr) {
            cancelled = true;
            reply->abort();
            break;
        }
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    applicationWatch.stop();
    idle.stop();

    QNetworkReply::NetworkError error = cancelled ? QNetworkReply::OperationCanceledError
        : timedOut                                ? QNetworkReply::TimeoutError
                                                  : reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray replyBytes = error == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    if (error == QNetworkReply::NoError && isTruncated(reply, replyBytes.size())) {
        error = QNetworkReply::RemoteHostClosedError;
    }
    if (tooLarge || error != QNetworkReply::NoError) {
        const QString errorText = tooLarge
            ? HttpErrorMessage::makeErrorJson(HttpErrorMessage::kFailureCode, QStringLiteral("ReplyTooLarge"))
            : HttpErrorMessage::getErrorMessage(error);
        qDebug().noquote() << "url : " << logPath << " status : " << status << " error : " << errorText;
        if (listener != nullptr) {
            listener->onFail(errorText.toUtf8());
        }
    } else {
        qDebug().noquote() << "url : " << logPath << " status : " << status << " size : " << replyBytes.size();
        if (listener != nullptr) {
            listener->onSuccess(replyBytes);
        }
    }
    // The manager (and with it the reply) is destroyed on leaving.
}
