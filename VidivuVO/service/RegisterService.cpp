/*
 * Sends the registration with this object as listener. A reply with a data object is read into
 * local copies on the replying thread, then applied to the current user by a lambda that captures
 * only those values.
 */
#include "VidivuVO/service/RegisterService.h"

#include <QDateTime>
#include <QJsonObject>

#include "VidivuVO/service/AccountHelpers.h"
#include "VidivuVO/service/UserService.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"

RegisterService::RegisterService(AppConfigService* appConfig, UserConfigService* userConfig)
    : m_appConfig(appConfig)
    , m_userConfig(userConfig)
{ }

void RegisterService::registerUser(User* user, const QString& smsCode, const QString& countryCode,
                                   const QString& channel)
{
    // Kept before the request starts: from then on the request owns this object.
    m_password = user->pwd;
    UserService().registerUser(user, smsCode, countryCode, channel, this);
}

void RegisterService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    // A reply that fails to parse or lacks a data object still ends the wait, with whatever "msg"
    // the parser yields.
    if (!json.parse(reply) || !json.isObject(QStringLiteral("data"))) {
        // Without a signal the dialog's loading animation would never end.
        emit registerFail(json.getString(QStringLiteral("msg")));
        return;
    }
    const QJsonObject data = json.getObject(QStringLiteral("data"));
    const QJsonValue uid = data.value(QStringLiteral("uid"));
    // A uid that is not a JSON number, for instance a string or a missing key, becomes "0".
    const QString userId = QString::number(uid.isDouble() ? jsonInt64(uid) : 0);
    const QString token = data.value(QStringLiteral("token")).toString();
    const QString nickName = data.value(QStringLiteral("nickName")).toString();
    const QString phone = data.value(QStringLiteral("phone")).toString();
    const QString invitationCode = data.value(QStringLiteral("invitationCode")).toString();
    // Copied into locals so the lambda captures plain values rather than this object, which the
    // request owns.
    const QString password = m_password;
    UserConfigService* const userConfig = m_userConfig;
    applyOnInterfaceThread([=] {
        User* current = ::currentUser();
        current->userToken = token;
        current->userId = userId;
        current->nickName = nickName;
        current->userName = phone;
        current->invitationCode = invitationCode;
        current->pwd = password;
        current->times = QDateTime::currentMSecsSinceEpoch();
        UserService().saveUser(current);
        userConfig->load(userId);
        userConfig->setUserExitStatus(false);
    });
    emit registerFinish();
}

void RegisterService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit registerFail(message);
}
