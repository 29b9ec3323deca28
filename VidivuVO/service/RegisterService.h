#ifndef READCORE_VIDIVUVO_SERVICE_REGISTERSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_REGISTERSERVICE_H

#include <QObject>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class AppConfigService;
class User;
class UserConfigService;

// A registration. Used like LoginService: new, connect, registerUser() once; the request owns and deletes it.
//
// The user handed to registerUser() holds what was typed (nick, phone, password); it is not the current user,
// which changes only when the server has accepted the registration. Then, on the interface thread: the current
// user takes the reply's token, uid, nickName, phone and invitationCode, the typed password and the current time;
// a `user` row is inserted; the user configuration loads the new user's group with userExitStatus false; then
// registerFinish(). A reply without a "data" object emits registerFail() with the reply's "msg" and changes
// nothing; a failure emits registerFail() with its message.
class RegisterService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    // The application configuration is not used; both are borrowed and must outlive the request.
    RegisterService(AppConfigService* appConfig, UserConfigService* userConfig);

    // Sends UserService::registerUser; the user is read here only.
    void registerUser(User* user, const QString& smsCode, const QString& countryCode, const QString& channel);

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void registerFinish();
    void registerFail(const QString& message);

private:
    AppConfigService* const m_appConfig;
    UserConfigService* const m_userConfig;
    QString m_password;
};

#endif // READCORE_VIDIVUVO_SERVICE_REGISTERSERVICE_H
