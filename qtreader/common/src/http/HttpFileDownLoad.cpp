/*
 * Runs one GET and streams its body into a ".part" file, then renames that file over the target
 * only after a complete, error-free transfer. start opens the file, builds the request with a
 * QNetworkAccessManager of its own, and arms an idle timer. readContent writes each chunk as it
 * arrives, and onProgress re-arms the timer and forwards progress to the listener. replyFinished
 * writes any rest, checks for a short body, closes the file, and either renames it or removes it;
 * it then reports through report. Three flags carry state between these slots: m_timedOut turns an
 * abort into a time-out, m_writeFailed turns the result into a write failure, and m_finished lets
 * only the first report through.
 */
#include "qtreader/common/src/http/HttpFileDownLoad.h"

#include <cstdio>

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include "qtreader/common/src/http/HttpErrorMessage.h"
#include "qtreader/common/src/http/HttpService.h"
#include "qtreader/common/src/http/ResultListener.h"

namespace {

const char* const kTag = "HttpFileDownLoad ";

} // namespace

HttpFileDownLoad::HttpFileDownLoad(const QString& url, const QString& filePath, ResultListener* listener,
                                   QObject* parent, const QMap<QString, QString>& headers)
    : QObject(parent)
    , m_url(url)
    , m_filePath(filePath)
    , m_headers(headers)
    , m_listener(listener)
{
    // Single-shot and restarted on every progress signal, so it fires only after transferTimeout()
    // passes with no data, however long the whole transfer takes.
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // A late firing after the reply has finished does nothing.
        if (m_reply != nullptr && !m_reply->isFinished()) {
            // The flag is set before abort() so that the handlers running afterwards see it and
            // report TimeoutError (1002) instead of a cancelled operation.
            m_timedOut = true;
            m_reply->abort();
        }
    });
}

HttpFileDownLoad::~HttpFileDownLoad() = default;

// "/books/a.epub" becomes "/books/a.epub.part".
QString HttpFileDownLoad::partialPathOf(const QString& filePath)
{
    return filePath + QStringLiteral(".part");
}

void HttpFileDownLoad::start()
{
    m_file.setFileName(partialPathOf(m_filePath));
    // Truncate discards anything left by an earlier, interrupted attempt.
    const bool opened = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    qDebug().noquote() << kTag << " download openResult  : " << opened;
    if (!opened) {
        qDebug().noquote() << kTag << "File open fail : " << m_file.error() << "    " << m_filePath;
        // This reports before any request exists and sets m_finished, so a caller that checks
        // isFinished() after start() need not wait for finished().
        report(
            false,
            HttpErrorMessage::makeErrorJson(HttpErrorMessage::kFailureCode, QStringLiteral("File open fail")).toUtf8());
        return;
    }
    qDebug().noquote() << kTag << "this->downloadUrl : " << HttpService::logPathOf(m_url);
    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    for (auto it = m_headers.constBegin(); it != m_headers.constEnd(); ++it) {
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }
    qDebug().noquote() << kTag << "request init finish";
    // Each download gets its own manager, created on the thread that calls start.
    m_manager = std::make_unique<QNetworkAccessManager>();
    qDebug().noquote() << kTag << "accessManager->get start...";
    m_reply = m_manager->get(request);
    qDebug().noquote() << kTag << "accessManager->get start end";
    connect(m_manager.get(), &QNetworkAccessManager::finished, this, &HttpFileDownLoad::replyFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpFileDownLoad::onProgress);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpFileDownLoad::readContent);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &HttpFileDownLoad::onError);
    qDebug().noquote() << kTag << "reply connect finish";
    // Armed after the GET is issued, so a server that never answers still ends with a time-out.
    m_idle.start(HttpService::transferTimeout());
}

void HttpFileDownLoad::onProgress(qint64 received, qint64 total)
{
    qDebug().noquote() << kTag << "onProgress bytesSent : " << received << " bytesTotal : " << total;
    m_idle.start(HttpService::transferTimeout());
    if (m_listener != nullptr) {
        m_listener->onProgress(received, total);
    }
}

void HttpFileDownLoad::readContent()
{
    // The body of a failing status (an error page) is not file content.
    if (m_reply == nullptr || m_reply->error() != QNetworkReply::NoError || m_writeFailed || !m_file.isOpen()) {
        return;
    }
    const QByteArray bytes = m_reply->readAll();
    // A short write marks the failure and aborts the transfer rather than writing the following
    // chunks over a gap.
    if (m_file.write(bytes) != bytes.size()) {
        m_writeFailed = true;
        m_reply->abort(); // reports through replyFinished before returning here
        return;
    }
    // Counts only bytes really written; replyFinished compares the total with the announced
    // length.
    m_written += bytes.size();
}

void HttpFileDownLoad::onError(QNetworkReply::NetworkError error)
{
    qDebug().noquote() << kTag << "onError ";
    // The partial file goes as soon as an error is seen; the report itself is still made by
    // replyFinished.
    removePartialFile();
    qDebug().noquote() << kTag << "onError :"
                       << HttpErrorMessage::getErrorMessage(m_timedOut ? QNetworkReply::TimeoutError : error);
}

void HttpFileDownLoad::replyFinished(QNetworkReply* reply)
{
    m_idle.stop();
    // m_finished stops a second report, for example one reached from within abort() after a write
    // failure.
    if (m_finished || reply != m_reply) {
        return;
    }
    qDebug().noquote() << kTag << "replyFinished statusCode : "
                       << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QNetworkReply::NetworkError error = reply->error();
    // A stalled transfer is aborted and would otherwise show up as a cancellation.
    if (m_timedOut) {
        error = QNetworkReply::TimeoutError;
    }
    QByteArray rest;
    // Picks up whatever arrived after the last readyRead.
    if (error == QNetworkReply::NoError && !m_writeFailed) {
        rest = reply->readAll();
        // Data still buffered is pushed to the file here; if that fails, it counts as a write
        // failure, as a short write does.
        if (m_file.write(rest) != rest.size() || !m_file.flush()) {
            m_writeFailed = true;
        }
        m_written += rest.size();
        // A body shorter than announced is treated as a closed connection, which getErrorMessage
        // reports with code 1003.
        if (HttpService::isTruncated(reply, m_written)) {
            error = QNetworkReply::RemoteHostClosedError;
        }
    }
    // Closed before the rename, so everything written is in the file that gets renamed.
    m_file.close();

    QString errorText;
    // Write failures win over network errors, which win over a failed rename.
    if (m_writeFailed) {
        errorText = HttpErrorMessage::makeErrorJson(HttpErrorMessage::kFailureCode, QStringLiteral("File write fail"));
    } else if (error != QNetworkReply::NoError) {
        errorText = HttpErrorMessage::getErrorMessage(error);
    } else if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_filePath).constData())
               != 0) {
        // rename() replaces an existing target in one step, unlike QFile::rename.
        errorText = HttpErrorMessage::makeErrorJson(HttpErrorMessage::kFailureCode, QStringLiteral("File rename fail"));
    }
    if (!errorText.isEmpty()) {
        removePartialFile();
        qDebug().noquote() << kTag << "replyFinished onError :" << errorText;
        report(false, errorText.toUtf8());
    } else {
        qDebug().noquote() << kTag << "replyFinished onSuccess";
        // onSuccess gets only the final unread piece, often empty, not the file content; the
        // content is in m_filePath.
        report(true, rest);
    }
}

void HttpFileDownLoad::removePartialFile()
{
    // The file is closed first so it can be removed.
    m_file.close();
    QFile::remove(m_file.fileName());
}

void HttpFileDownLoad::report(bool success, const QByteArray& bytes)
{
    // Set before the listener runs, so any reentrant replyFinished returns early.
    m_finished = true;
    if (m_listener != nullptr) {
        if (success) {
            m_listener->onSuccess(bytes);
        } else {
            m_listener->onFail(bytes);
        }
    }
    // Emitted after the listener has heard the result; HttpDownLoadTask quits its event loop on
    // this signal.
    emit finished();
}
