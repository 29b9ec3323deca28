/*
 * Turns raw transport results into business results: reply bytes and transport error texts are
 * both parsed as JSON with JsonService, and the envelope's code and message decide whether the
 * business listener hears onSuccess or onFail.
 */
#include "qtreader/common/src/http/JsonResultListener.h"

#include <QDebug>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/service/JsonService.h"

namespace {

const char* const kFormatErrorMessage = "data format error !!";

} // namespace

JsonResultListener::JsonResultListener(BusinessResultListener* listener)
    : m_listener(listener)
{ }

JsonResultListener::~JsonResultListener()
{
    qDebug() << " ~JsonResultListener ";
}

void JsonResultListener::onSuccess(const QByteArray& reply)
{
    qDebug().noquote() << "JsonResultListener::onSuccess : " << reply.size() << "bytes";
    // With no business listener the reply is only logged and nothing is parsed.
    if (!m_listener) {
        return;
    }
    JsonService json;
    if (!json.parse(reply)) {
        m_listener->onFail(kFormatErrorCode, QString::fromLatin1(kFormatErrorMessage));
        return;
    }
    const int statusCode = json.getInt(QStringLiteral("statusCode"));
    // Only exactly 900 counts as success; for example a statusCode of 901 reaches onFail(901,
    // msg).
    if (statusCode == kSuccessCode) {
        m_listener->onSuccess(reply);
    } else {
        m_listener->onFail(statusCode, json.getString(QStringLiteral("msg")));
    }
}

void JsonResultListener::onFail(const QByteArray& errorText)
{
    // The error text is made by the transport layer itself and carries no secret.
    qDebug().noquote() << "JsonResultListener::onFail : " << QString::fromUtf8(errorText);
    if (!m_listener) {
        return;
    }
    JsonService json;
    // A transport error text that is not JSON is reported with the same format error as a reply
    // that is not JSON.
    if (!json.parse(errorText)) {
        m_listener->onFail(kFormatErrorCode, QString::fromLatin1(kFormatErrorMessage));
        return;
    }
    // Reads the transport text's "code" key, not the "statusCode" key that a reply carries.
    m_listener->onFail(json.getInt(QStringLiteral("code")), json.getString(QStringLiteral("msg")));
}

void JsonResultListener::onProgress(qint64 done, qint64 total)
{
    if (m_listener) {
        m_listener->onProgress(done, total);
    }
}
