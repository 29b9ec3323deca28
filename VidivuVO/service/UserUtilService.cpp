/*
 * Checks a phone number against its area code with two anchored patterns that are compiled once
 * per process.
 */
#include "VidivuVO/service/UserUtilService.h"

#include <QRegularExpression>

UserUtilService::UserUtilService(QObject* parent)
    : QObject(parent)
{ }

QString UserUtilService::checkMobileNumber(const QString& areaCode, const QString& phone) const
{
    static const QRegularExpression kMainland(QStringLiteral("^1\\d{10}$"));
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]*$"));
    // Both spellings of the mainland code choose the eleven-digit rule, e.g. "13800000000" passes
    // and "23800000000" fails.
    if (areaCode == QLatin1String("0086") || areaCode == QLatin1String("00086")) {
        return kMainland.match(phone).hasMatch() ? QString() : QStringLiteral("国内手机号格式不正确 !!");
    }
    return kDigits.match(phone).hasMatch() ? QString() : QStringLiteral("手机号格式不正确 !!");
}
