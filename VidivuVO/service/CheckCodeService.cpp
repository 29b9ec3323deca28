/*
 * The temporary-token request is chained into the text-message request, and the result listener is
 * handed over only once a usable token has arrived.
 */
#include "VidivuVO/service/CheckCodeService.h"

#include "VidivuVO/service/CheckCodeResultService.h"
#include "VidivuVO/service/MobileMessageService.h"
#include "VidivuVO/service/TokenService.h"
#include "qtreader/common/src/service/JsonService.h"

CheckCodeService::CheckCodeService(CheckCodeResultService* resultListener, const QString& countryCode,
                                   const QString& phone)
    : m_resultListener(resultListener)
    , m_countryCode(countryCode)
    , m_phone(phone)
{ }

CheckCodeService::~CheckCodeService()
{
    delete m_resultListener;
}

void CheckCodeService::requestCheckCode()
{
    // A temporary TokenService is enough here: the request needs only this object as its listener.
    TokenService().getTempToken(this);
}

void CheckCodeService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    // A reply that does not parse reads as an empty token, so both cases emit the same failure.
    const QString token = json.parse(reply) ? json.getString(QStringLiteral("data")) : QString();
    if (token.isEmpty()) {
        emit checkCodeFail(QStringLiteral("出现问题，与客服联系 !!"));
        return;
    }
    CheckCodeResultService* const resultListener = m_resultListener;
    // The pointer is cleared before sending. The destructor runs when the token request deletes
    // this object, and it must not free the listener that the message request now owns.
    m_resultListener = nullptr; // the message request owns it from here on
    MobileMessageService().sendRegisterSms(m_countryCode, m_phone, token, resultListener);
}

void CheckCodeService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit checkCodeFail(message);
}
