/*
 * Starts the upgrade check with itself as listener, then turns the reply's "data" object into an
 * UpGrade value sent by finish().
 */
#include "VidivuVO/service/UpGradeUIService.h"

#include <QJsonObject>
#include <QJsonValue>

#include "VidivuVO/service/UpGrade.h"
#include "VidivuVO/service/UpGradeInfoService.h"
#include "qtreader/common/src/service/JsonService.h"

UpGradeUIService::UpGradeUIService()
{
    // Registered so that queued signals can carry the UpGrade argument across threads.
    qRegisterMetaType<UpGrade>("UpGrade");
}

void UpGradeUIService::checkUpGrade()
{
    UpGradeInfoService().checkUpGrade(this);
}

void UpGradeUIService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    if (!json.parse(reply) || !json.isObject(QStringLiteral("data"))) {
        emit fail(QStringLiteral("Data no found !!"));
        return;
    }
    const QJsonObject data = json.getObject(QStringLiteral("data"));
    const QJsonValue hasNewVersion = data.value(QStringLiteral("hasNewVersion"));
    UpGrade upGrade;
    upGrade.hasNewVersion = hasNewVersion.isBool() ? hasNewVersion.toBool() : hasNewVersion.toDouble(0) != 0;
    upGrade.description = data.value(QStringLiteral("description")).toString();
    emit finish(upGrade);
}

void UpGradeUIService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit fail(message);
}
