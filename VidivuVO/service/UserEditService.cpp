/*
 * Sends the account edit through UserService::bind with itself as listener. On an accepted reply
 * it writes the typed values into the current user and its stored row.
 */
#include "VidivuVO/service/UserEditService.h"

#include "VidivuVO/service/AccountHelpers.h"
#include "VidivuVO/service/UserService.h"
#include "qtreader/common/src/service/JsonService.h"

UserEditService::UserEditService(const QString& token, const QString& smsCode, const QString& confirmPwd, User* user)
    : m_token(token)
    , m_smsCode(smsCode)
    , m_confirmPwd(confirmPwd)
{
    m_typed.userId = user->userId;
    m_typed.nickName = user->nickName;
    m_typed.userName = user->userName;
    m_typed.pwd = user->pwd;
}

void UserEditService::editUser()
{
    UserService().bind(m_token, m_smsCode, m_confirmPwd, &m_typed, this);
}

void UserEditService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    // Only a JSON true counts; "data": 1 or "true" is refused like a reply that does not parse.
    const bool accepted = json.parse(reply) && json.getValue(QStringLiteral("data")) == QJsonValue(true);
    if (!accepted) {
        emit fail(QString());
        return;
    }
    // Copied into locals so the lambda, run on the interface thread, carries values rather than
    // pointing into this object, which the request deletes.
    const QString nickName = m_typed.nickName;
    const QString userName = m_typed.userName;
    const QString pwd = m_typed.pwd;
    applyOnInterfaceThread([=] {
        User* current = ::currentUser();
        current->nickName = nickName;
        current->userName = userName;
        current->pwd = pwd;
        UserService().updateUser(current);
    });
    emit success(::currentUser());
}

void UserEditService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit fail(message);
}
