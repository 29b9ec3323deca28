/*
 * Builds and posts the account requests, and keeps the `user` table and the process-wide current
 * user in step. Each request method fills a parameter map and hands it to post(), which wraps it
 * with the common data into the signed envelope. post() adds a token header only when a token is
 * given. Each table helper opens a fresh UserDatabase for its one call. parseLoginResult reads a
 * login reply on the reply's thread and queues every write to the current user, its row, its
 * configuration and the library onto the interface thread.
 */
#include "VidivuVO/service/UserService.h"

#include <memory>

#include <QDateTime>
#include <QJsonObject>

#include "VidivuVO/service/AccountHelpers.h"
#include "VidivuVO/service/FeedBack.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/UserDatabase.h"
#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"

namespace {

// Keys of the envelope's two objects; post() turns each into text with fromLatin1.
const char* const kCommonData = "commonData";
const char* const kParam = "param";

// What a login reply says of the user.
struct LoginReply
{
    // The whole struct is captured by value into the queued change, so its texts outlive
    // parseLoginResult's stack.
    QString token;
    QString userId;
    QString nickName;
    QString phone;
    QString invitationCode;
};

} // namespace

UserService::UserService(QObject* parent)
    : AbstractService(parent)
{ }

void UserService::post(const QString& path, const QMap<QString, QString>& param, bool withParam, const QString& token,
                       BusinessResultListener* listener)
{
    // The common data is built anew for every request; addCommonData fills the map in place.
    QMap<QString, QString> common;
    addCommonData(common);
    QMap<QString, QMap<QString, QString>> envelope;
    envelope.insert(QString::fromLatin1(kCommonData), common);
    // Only dailyClick passes false, so its body carries commonData alone.
    if (withParam) {
        envelope.insert(QString::fromLatin1(kParam), param);
    }
    QMap<QString, QString> headers;
    // A null token (QString()) adds no header; an empty but non-null text would still add an empty
    // "token" header.
    if (!token.isNull()) {
        headers.insert(QStringLiteral("token"), token);
    }
    // The address is the base address with the path appended, e.g. the base followed by
    // "/api/user/v1/login".
    postSignedJson(apiBaseUrl() + path, envelope, headers, listener);
}

void UserService::login(User* user, const QString& checkCode, int loginType, BusinessResultListener* listener)
{
    // loginType travels as decimal text, e.g. 2 becomes "2", like every other value of the map.
    post(QStringLiteral("/api/user/v1/login"),
         {{QStringLiteral("checkCode"), checkCode},
          {QStringLiteral("loginType"), QString::number(loginType)},
          {QStringLiteral("phone"), user->userName},
          {QStringLiteral("pwd"), user->pwd}},
         true, QString(), listener);
}

void UserService::registerUser(User* user, const QString& smsCode, const QString& countryCode, const QString& channel,
                               BusinessResultListener* listener)
{
    post(QStringLiteral("/api/user/v1/register"),
         {{QStringLiteral("channel"), channel},
          {QStringLiteral("countryCode"), countryCode},
          {QStringLiteral("nickName"), user->nickName},
          {QStringLiteral("phone"), user->userName},
          {QStringLiteral("pwd"), user->pwd},
          {QStringLiteral("smsCode"), smsCode}},
         true, QString(), listener);
}

void UserService::bind(const QString& token, const QString& smsCode, const QString& confirmPwd, User* user,
                       BusinessResultListener* listener)
{
    post(QStringLiteral("/api/user/v1/bind"),
         {{QStringLiteral("confirmPwd"), confirmPwd},
          {QStringLiteral("nickName"), user->nickName},
          {QStringLiteral("phone"), user->userName},
          {QStringLiteral("pwd"), user->pwd},
          {QStringLiteral("smsCode"), smsCode}},
         true, token, listener);
}

void UserService::info(const QString& token, BusinessResultListener* listener)
{
    post(QStringLiteral("/api/user/v1/info"), {{QStringLiteral("nba"), QStringLiteral("cba")}}, true, token, listener);
}

void UserService::logout(User* user, BusinessResultListener* listener)
{
    // The id goes under the key "data", and the token is the user's own rather than a separate
    // argument.
    post(QStringLiteral("/api/user/logout"), {{QStringLiteral("data"), user->userId}}, true, user->userToken, listener);
}

void UserService::dailyClick(const QString& token, BusinessResultListener* listener)
{
    post(QStringLiteral("/api/user/v1/dailyClick"), {}, false, token, listener);
}

void UserService::feedBack(FeedBack* feedBack, User* user, BusinessResultListener* listener)
{
    QMap<QString, QString> param {{QStringLiteral("phone"), feedBack->phone},
                                  {QStringLiteral("problemDesc"), feedBack->problemDesc}};
    // The guest's id adds neither uid nor userName, so an anonymous report carries only phone and
    // problemDesc; no token is sent in either case.
    if (user->userId != User::NoneLoginUserId) {
        param.insert(QStringLiteral("uid"), user->userId);
        param.insert(QStringLiteral("userName"), user->nickName);
    }
    post(QStringLiteral("/api/feedback/v1/add"), param, true, QString(), listener);
}

void UserService::wxOpenWebSiteLogin(const QString& code, BusinessResultListener* listener)
{
    post(QStringLiteral("/api/user/v1/wxOpenWebSiteLogin"), {{QStringLiteral("code"), code}}, true, QString(),
         listener);
}

User* UserService::loadUserById(const QString& userId)
{
    // Each table helper makes its own UserDatabase on the stack for the one call.
    UserDatabase users;
    return users.loadUserById(userId);
}

User* UserService::loadAllUsers()
{
    UserDatabase users;
    // Only this helper creates the table before reading it; the others go straight to their query.
    users.createTable();
    return users.loadAllUsers();
}

bool UserService::saveUser(User* user)
{
    UserDatabase users;
    return users.saveUser(user);
}

bool UserService::updateUser(User* user)
{
    UserDatabase users;
    return users.updateUser(user);
}

void UserService::resetCurrentUser()
{
    User* current = ::currentUser();
    current->userId = User::NoneLoginUserId;
    // The nick is translated at the moment of the call, so a later language change leaves this
    // text as it was.
    current->nickName = tr("Reader");
}

void UserService::copyToCurrentUser(User* row)
{
    // pwd and times are not copied, so the current user keeps its own.
    User* current = ::currentUser();
    current->userId = row->userId;
    current->userName = row->userName;
    current->nickName = row->nickName;
    current->invitationCode = row->invitationCode;
    current->userToken = row->userToken;
}

bool parseLoginResult(const QByteArray& reply, UserConfigService* userConfig)
{
    JsonService json;
    // A reply that parses but whose "data" is missing or not an object is refused like one that
    // does not parse, before anything has changed.
    if (!json.parse(reply) || !json.isObject(QStringLiteral("data"))) {
        return false;
    }
    const QJsonObject data = json.getObject(QStringLiteral("data"));
    LoginReply login;
    // A uid that is missing or not a number becomes "0"; nothing here judges it.
    const QJsonValue uid = data.value(QStringLiteral("uid"));
    // A numeric uid keeps its value as decimal text, e.g. 42 becomes "42".
    login.userId = QString::number(uid.isDouble() ? jsonInt64(uid) : 0);
    login.nickName = data.value(QStringLiteral("nickName")).toString();
    login.phone = data.value(QStringLiteral("phone")).toString();
    login.token = data.value(QStringLiteral("token")).toString();
    login.invitationCode = data.value(QStringLiteral("invitationCode")).toString();

    // The lambda holds copies of the parsed fields and the configuration pointer, and may still
    // run after this function has returned true.
    applyOnInterfaceThread([login, userConfig] {
        User* current = ::currentUser();
        current->userToken = login.token;
        current->userId = login.userId;
        current->nickName = login.nickName;
        current->userName = login.phone;
        current->invitationCode = login.invitationCode;
        // times is the value loadAllUsers sorts by, so this user becomes the one the next start
        // restores.
        current->times = QDateTime::currentMSecsSinceEpoch();

        UserService users;
        // The looked-up row serves only as a presence test and is freed at the end of the block; a
        // known id is updated, because saveUser inserts a row.
        const std::unique_ptr<User> row(users.loadUserById(current->userId));
        if (row) {
            users.updateUser(current);
        } else {
            users.saveUser(current);
        }
        userConfig->load(current->userId);
        // With userExitStatus false, the next start restores this user instead of switching to the
        // guest.
        userConfig->setUserExitStatus(false);
        // The previous user's books and categories are emptied after the configuration has
        // switched; nothing here loads the new user's.
        clearUserLibrary();
        clearUserCategories();
    });
    return true;
}
