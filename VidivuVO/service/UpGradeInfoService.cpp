/*
 * Posts the upgrade check with this build's version code as the "data" parameter; the reply goes
 * to the listener.
 */
#include "VidivuVO/service/UpGradeInfoService.h"

#include <QMap>

#include "VidivuVO/service/AppVersion.h"

UpGradeInfoService::UpGradeInfoService(QObject* parent)
    : AbstractService(parent)
{ }

void UpGradeInfoService::checkUpGrade(BusinessResultListener* listener)
{
    QMap<QString, QString> common;
    addCommonData(common);
    const QMap<QString, QMap<QString, QString>> envelope {
        {QStringLiteral("commonData"), common},
        {QStringLiteral("param"), {{QStringLiteral("data"), QString::number(AppVersion::kCode)}}},
    };
    // The empty header map sends no token, so guests can check too.
    postSignedJson(apiBaseUrl() + QStringLiteral("/api/appupgrade/v1/check"), envelope, {}, listener);
}
