#ifndef READCORE_VIDIVUVO_SERVICE_LOGINSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_LOGINSERVICE_H

#include <QObject>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class AppConfigService;
class User;
class UserConfigService;

// A password or verification-code login. Create with new, connect, call login(); the request then owns the
// object and deletes it after the reply (on the request's pool thread), so use it for one login only and never
// touch it after login().
//
// The reply is stored by parseLoginResult; loginFinish() follows the change of the current user, loginFail() is
// emitted with an empty message when the reply has no "data" object and with the failure's message otherwise.
// Signals are emitted on the request's thread: connect with the default (queued) connection.
class LoginService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    // The application configuration is not used; both are borrowed and must outlive the request.
    LoginService(AppConfigService* appConfig, UserConfigService* userConfig);

    // Sends UserService::login with the user's userName and pwd (the user is read here only).
    void login(User* user, const QString& checkCode, int loginType);

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void loginFinish();
    void loginFail(const QString& message);

private:
    AppConfigService* const m_appConfig;
    UserConfigService* const m_userConfig;
};

#endif // READCORE_VIDIVUVO_SERVICE_LOGINSERVICE_H
