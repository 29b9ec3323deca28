/*
 * Posts a signed JSON request asking the server to text a verification code, with the common
 * request data and the country code and phone in the body, and the temporary token in a header.
 */
#include "VidivuVO/service/MobileMessageService.h"

MobileMessageService::MobileMessageService(QObject* parent)
    : AbstractService(parent)
{ }

void MobileMessageService::sendRegisterSms(const QString& countryCode, const QString& phone, const QString& token,
                                           BusinessResultListener* listener)
{
    QMap<QString, QString> common;
    // addCommonData fills the map that becomes the body's "commonData" object.
    addCommonData(common);
    postSignedJson(
        apiBaseUrl() + QStringLiteral("/api/sms/v1/sendrigstersms"),
        {{QStringLiteral("commonData"), common},
         {QStringLiteral("param"), {{QStringLiteral("countryCode"), countryCode}, {QStringLiteral("phone"), phone}}}},
        {{QStringLiteral("token"), token}}, listener);
}
