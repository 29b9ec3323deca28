#ifndef READCORE_VIDIVUVO_SERVICE_USERSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_USERSERVICE_H

#include <QByteArray>
#include <QString>

#include "qtreader/common/src/http/AbstractService.h"

class BusinessResultListener;
class FeedBack;
class User;
class UserConfigService;

// The client of the web service's account endpoints, and the keeper of the current user's row in the `user`
// table.
//
// Every request is one signed JSON envelope {"commonData": {...}, "param": {...}} posted to the API base
// address + the operation's path; all parameter values are texts. The listener takes the interpreted reply
// (statusCode 900 → onSuccess with the whole reply, anything else → onFail with the code and "msg") on a pool
// thread; the request owns the listener and deletes it after its one result. Passwords are sent as given (the
// dialogs trim them) and never stored.
//
// Made on the stack for one call; the request outlives it. Thread-safety: the request operations may be called
// from any thread. resetCurrentUser() and copyToCurrentUser() write the process-wide current user: interface
// thread only.
class UserService : public AbstractService
{
    Q_OBJECT
public:
    explicit UserService(QObject* parent = nullptr);

    // "/api/user/v1/login": checkCode, loginType (1 password, 2 verification code), phone = user->userName,
    // pwd = user->pwd. No token.
    void login(User* user, const QString& checkCode, int loginType, BusinessResultListener* listener);
    // "/api/user/v1/register": channel, countryCode, nickName = user->nickName, phone = user->userName,
    // pwd = user->pwd (the password the account logs in with), smsCode.
    void registerUser(User* user, const QString& smsCode, const QString& countryCode, const QString& channel,
                      BusinessResultListener* listener);
    // "/api/user/v1/bind" with the token: confirmPwd, nickName, phone = user->userName, pwd = user->pwd, smsCode.
    void bind(const QString& token, const QString& smsCode, const QString& confirmPwd, User* user,
              BusinessResultListener* listener);
    // "/api/user/v1/info" with the token: exactly "nba": "cba".
    void info(const QString& token, BusinessResultListener* listener);
    // "/api/user/logout" with the user's token: "data" = the user's id.
    void logout(User* user, BusinessResultListener* listener);
    // "/api/user/v1/dailyClick" with the token; the body has no "param" object.
    void dailyClick(const QString& token, BusinessResultListener* listener);
    // "/api/feedback/v1/add": phone, problemDesc and, unless the user is the guest, uid and userName (the nick).
    void feedBack(FeedBack* feedBack, User* user, BusinessResultListener* listener);
    // "/api/user/v1/wxOpenWebSiteLogin": code.
    void wxOpenWebSiteLogin(const QString& code, BusinessResultListener* listener);

    // The user row with that id, a new User owned by the caller; null when there is none.
    User* loadUserById(const QString& userId);
    // Creates the `user` table when missing, then the most recent user (largest times), owned by the caller;
    // null when the table is empty.
    User* loadAllUsers();
    // Inserts a row; true on success.
    bool saveUser(User* user);
    // Updates userName, nickName, userToken and times of the row with the user's id; true when it ran.
    bool updateUser(User* user);

    // The current user becomes the guest: userId "-1", nickName tr("Reader"); the other fields stay.
    void resetCurrentUser();
    // Copies userId, userName, nickName, invitationCode and userToken of `row` into the current user.
    void copyToCurrentUser(User* row);

private:
    // Posts {"commonData": common data, "param": param} (no "param" when `withParam` is false).
    void post(const QString& path, const QMap<QString, QString>& param, bool withParam, const QString& token,
              BusinessResultListener* listener);
};

// Stores the user of a login reply (password, code or WeChat login). Runs on the reply's thread.
//
// The reply is parsed there; when it has no "data" object nothing changes and false is returned. Otherwise the
// change is handed to the interface thread (applyOnInterfaceThread) and true is returned; the change, in this
// order: the current user takes token, uid (decimal text, 0 when missing or not a number), nickName, phone (as
// userName), invitationCode and the current time (times); its row is updated, or inserted when there is none;
// `userConfig` loads the new user's group and sets userExitStatus false; the in-memory library and categories of
// the previous user are emptied. The current user's pwd stays.
// `userConfig` must live until the change has run (the controller's configuration lives with the process).
bool parseLoginResult(const QByteArray& reply, UserConfigService* userConfig);

#endif // READCORE_VIDIVUVO_SERVICE_USERSERVICE_H
