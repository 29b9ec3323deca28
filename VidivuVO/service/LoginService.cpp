/*
 * Sends a login through UserService with this object as the listener, then turns the reply into
 * loginFinish or loginFail, depending on whether parseLoginResult accepts it and stores it through
 * the user configuration.
 */
#include "VidivuVO/service/LoginService.h"

#include "VidivuVO/service/UserService.h"

LoginService::LoginService(AppConfigService* appConfig, UserConfigService* userConfig)
    : m_appConfig(appConfig)
    , m_userConfig(userConfig)
{ }

void LoginService::login(User* user, const QString& checkCode, int loginType)
{
    UserService().login(user, checkCode, loginType, this);
}

void LoginService::onSuccess(const QByteArray& reply)
{
    if (parseLoginResult(reply, m_userConfig)) {
        emit loginFinish();
    } else {
        emit loginFail(QString());
    }
}

void LoginService::onFail(int code, const QString& message)
{
    // The failure code is dropped; only the message reaches loginFail.
    Q_UNUSED(code)
    emit loginFail(message);
}
