/*
 * Sends the daily sign-in with this object as listener and reads the reply's data object into the
 * success signal, updating the current user's storage sizes only when the sign-in succeeded.
 */
#include "VidivuVO/service/ReportUserService.h"

#include <QJsonObject>

#include "VidivuVO/service/AccountHelpers.h"
#include "VidivuVO/service/UserService.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/User.h"

ReportUserService::ReportUserService(const QString& token)
    : m_token(token)
{ }

void ReportUserService::dailyClick()
{
    UserService().dailyClick(m_token, this);
}

void ReportUserService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    if (!json.parse(reply) || !json.isObject(QStringLiteral("data"))) {
        return;
    }
    const QJsonObject data = json.getObject(QStringLiteral("data"));
    // Missing or mistyped fields fall back to false and 0, so a partial data object still emits
    // success with zeros.
    const bool signedIn = data.value(QStringLiteral("success")).toBool(false);
    const int result = data.value(QStringLiteral("result")).toInt(0);
    const int space = data.value(QStringLiteral("space")).toInt(0);
    if (signedIn) {
        // The sizes are read as 64-bit values and captured by value for the interface-thread
        // update.
        const qint64 total = jsonInt64(data.value(QStringLiteral("totalSize")));
        const qint64 free = jsonInt64(data.value(QStringLiteral("freeSize")));
        const qint64 used = jsonInt64(data.value(QStringLiteral("usedSize")));
        applyOnInterfaceThread([=] {
            User* current = ::currentUser();
            current->totalSize = total;
            current->freeSize = free;
            current->usedSize = used;
        });
    }
    emit success(result, space, data.value(QStringLiteral("msg")).toString());
}

void ReportUserService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit fail(message);
}
