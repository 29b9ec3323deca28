/*
 * Fetches the user information with the current token and reads the quota, invitation and
 * membership fields from the reply. It copies them into the current user on the interface thread
 * unless its synchronisation run is no longer current, then emits the invitation link.
 */
#include "VidivuVO/service/UserInfoService.h"

#include <QDebug>
#include <QJsonObject>

#include "VidivuVO/service/AccountHelpers.h"
#include "VidivuVO/service/UserService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/User.h"

namespace {

const qint64 kBytesPerMebibyte = 1048576;

QString mebibytes(qint64 bytes)
{
    // Integer division truncates: 3145728 bytes gives "3M", 1572864 bytes gives "1M", and anything
    // under 1048576 gives "0M".
    return QString::number(bytes / kBytesPerMebibyte) + QLatin1Char('M');
}

} // namespace

UserInfoService::UserInfoService(QString* token)
    : m_token(token != nullptr ? *token : QString())
{ }

void UserInfoService::run()
{
    UserService().info(m_token, this);
}

void UserInfoService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    if (!json.parse(reply) || !json.isObject(QStringLiteral("data"))) {
        emit fail(QStringLiteral("Data no found !!"));
        return;
    }
    const QJsonObject data = json.getObject(QStringLiteral("data"));
    const QJsonValue warn = data.value(QStringLiteral("hasWarnStorage"));
    // Only a number above zero sets the warning; true, a string or a missing key leave it false.
    const bool hasWarnStorage = warn.isDouble() && warn.toDouble() > 0;
    const QJsonObject storage = data.value(QStringLiteral("userStorageVo")).toObject();
    const qint64 totalSize = jsonInt64(storage.value(QStringLiteral("totalSize")));
    const qint64 usedSize = jsonInt64(storage.value(QStringLiteral("usedSize")));
    const qint64 freeSize = jsonInt64(storage.value(QStringLiteral("freeSize")));
    const QString invitationCode = data.value(QStringLiteral("invitationCode")).toString();
    const QJsonValue member = data.value(QStringLiteral("memberId"));
    // A missing or non-number memberId becomes 0.
    const int memberId = member.isDouble() ? member.toInt() : 0;
    const QString expireTime = data.value(QStringLiteral("expireTime")).toString();
    // The reply's userToken goes to infoToken; the current user's userToken is not touched.
    const QString infoToken = data.value(QStringLiteral("userToken")).toString();
    const QString headImgUrl = data.value(QStringLiteral("headImgUrl")).toString();
    const QString inviteDesc = data.value(QStringLiteral("inviteDesc")).toString();
    const QString defaultInvitationSize = mebibytes(jsonInt64(data.value(QStringLiteral("defaultInvitationSize"))));
    const QString giveInvitationSize = mebibytes(jsonInt64(data.value(QStringLiteral("giveInvitationSize"))));

    // Checked on this thread first, so a stale reply emits neither signal.
    if (isStaleRun()) {
        qDebug() << "UserInfoService: a reply of an older synchronisation run, ignored";
        return;
    }
    // The check runs again where the user is written: the run may have changed meanwhile.
    const std::function<bool()> isCurrent = m_isCurrentRun;
    // Captures only copied values and the check, not this object, so the lambda stays valid after
    // the request deletes the task.
    applyOnInterfaceThread([=] {
        if (isCurrent && !isCurrent()) {
            return;
        }
        User* current = ::currentUser();
        current->expireTime = expireTime;
        current->invitationCode = invitationCode;
        current->defaultInvitationSize = defaultInvitationSize;
        current->giveInvitationSize = giveInvitationSize;
        current->inviteDesc = inviteDesc;
        current->hasWarnStorage = hasWarnStorage;
        current->freeSize = freeSize;
        current->usedSize = usedSize;
        current->totalSize = totalSize;
        current->memberId = memberId;
        current->infoToken = infoToken;
        current->headImgUrl = headImgUrl;
    });
    // Built from the reply's invitation code: code "AB12" gives
    // ".../register.html?ic=AB12&terminal=" followed by the system type.
    emit userInfoFinish(WebServiceConfig::webSiteUrl() + QStringLiteral("/register.html?ic=") + invitationCode
                        + QStringLiteral("&terminal=") + getSystemType());
}

void UserInfoService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit fail(message);
}
