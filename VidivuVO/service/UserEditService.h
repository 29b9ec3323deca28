#ifndef READCORE_VIDIVUVO_SERVICE_USEREDITSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_USEREDITSERVICE_H

#include <QObject>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/service/User.h"

// An edit of the logged-in account (nick name, phone, password). Used like LoginService: new, connect,
// editUser() once; the request owns and deletes it.
//
// The user given at construction holds what was typed; its nickName, userName and pwd are copied, so it may go
// at once. The current user takes them only when the server accepted the edit (the reply's "data" is true): then,
// on the interface thread, its row is updated and success() follows with the current user. Any other reply emits
// fail() with an empty message, a failure fail() with its message.
class UserEditService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    UserEditService(const QString& token, const QString& smsCode, const QString& confirmPwd, User* user);

    // Sends UserService::bind with the token, code, repeated password and the typed values.
    void editUser();

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void success(User* user);
    void fail(const QString& message);

private:
    const QString m_token;
    const QString m_smsCode;
    const QString m_confirmPwd;
    User m_typed;
};

#endif // READCORE_VIDIVUVO_SERVICE_USEREDITSERVICE_H
