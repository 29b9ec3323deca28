/*
 * Requests the temporary token of the verification-code flow: a signed JSON envelope with the
 * common data and a fixed "data" parameter, posted with no extra headers.
 */
#include "VidivuVO/service/TokenService.h"

TokenService::TokenService(QObject* parent)
    : AbstractService(parent)
{ }

void TokenService::getTempToken(BusinessResultListener* listener)
{
    QMap<QString, QString> common;
    addCommonData(common);
    postSignedJson(apiBaseUrl() + QStringLiteral("/api/token/v1/temp"),
                   {{QStringLiteral("commonData"), common},
                    {QStringLiteral("param"), {{QStringLiteral("data"), QStringLiteral("123")}}}},
                   {}, listener);
}
