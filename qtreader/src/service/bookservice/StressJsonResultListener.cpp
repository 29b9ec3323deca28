/*
 * Turns a raw reply or transport error text into one business callback: the JSON envelope is
 * parsed once, and its "code" decides whether the unchanged bytes go on or a failure is reported.
 * Every callback does nothing when no business listener was given.
 */
#include "qtreader/src/service/bookservice/StressJsonResultListener.h"

#include <QDebug>
#include <QString>

#include "qtreader/common/src/http/AbstractBusinessResultListener.h"
#include "qtreader/common/src/service/JsonService.h"

namespace {

const char* const kFormatErrorMessage = "data format error !!";

} // namespace

StressJsonResultListener::StressJsonResultListener(AbstractBusinessResultListener* listener)
    : m_listener(listener)
{ }

StressJsonResultListener::~StressJsonResultListener() = default;

void StressJsonResultListener::onSuccess(const QByteArray& reply)
{
    if (!m_listener) {
        return;
    }
    JsonService json;
    // Checked before "code" is read, so an unparsable reply ends as kFormatErrorCode and not as a
    // code read from an empty document.
    if (!json.parse(reply)) {
        m_listener->onFail(kFormatErrorCode, QString::fromLatin1(kFormatErrorMessage));
        return;
    }
    const int code = json.getInt(QStringLiteral("code"));
    qDebug().noquote() << "StressJsonResultListener code : " << code << " size : " << reply.size();
    if (code == kSuccessCode) {
        // The whole envelope is passed on, not just "data", so the business listener parses "data"
        // itself.
        m_listener->onSuccess(reply);
    } else {
        m_listener->onFail(code, json.getString(QStringLiteral("errMsg")));
    }
}

void StressJsonResultListener::onFail(const QByteArray& errorText)
{
    if (!m_listener) {
        return;
    }
    JsonService json;
    if (!json.parse(errorText)) {
        m_listener->onFail(kFormatErrorCode, QString::fromLatin1(kFormatErrorMessage));
        return;
    }
    m_listener->onFail(kTransportCode, json.getString(QStringLiteral("msg")));
}

void StressJsonResultListener::onProgress(qint64 done, qint64 total)
{
    if (m_listener) {
        m_listener->onProgress(done, total);
    }
}
