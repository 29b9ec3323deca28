/*
 * Checks the bodies and headers that UserService, TokenService and MobileMessageService send, and
 * how a login reply becomes the current user, its table row and the saved user config. It also
 * covers the user table wrappers. Every body is a signed envelope with "commonData" and usually a
 * "param" object, and only requests made with a token carry a "token" header. sendAndWait returns
 * only once the listener handed to the call has been destroyed, which stands for the end of the
 * request.
 */
#include "VidivuVO/service/UserService.h"

#include <functional>
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "VidivuVO/service/FeedBack.h"
#include "VidivuVO/service/MobileMessageService.h"
#include "VidivuVO/service/TokenService.h"
#include "qtreader/common/src/http/BusinessResultListener.h"
#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

// Counts how many requests have reported, so that a test can wait for them.
class CountingListener : public BusinessResultListener
{
public:
    explicit CountingListener(std::shared_ptr<std::atomic<int>> done)
        : m_done(std::move(done))
    { }
    // Counting in the destructor means a request counts as ended once whoever holds the listener
    // deletes it; the test itself never deletes it.
    ~CountingListener() override { ++*m_done; }

private:
    std::shared_ptr<std::atomic<int>> m_done;
};

class UserServiceTest : public AccountTestHome
{
protected:
    // Runs `send` with a listener and waits until its request has ended.
    void sendAndWait(const std::function<void(BusinessResultListener*)>& send)
    {
        // The counter is shared with the listener, so it stays valid even if the listener is
        // destroyed after this function has returned, as when the wait gives up.
        auto done = std::make_shared<std::atomic<int>>(0);
        send(new CountingListener(done));
        ASSERT_TRUE(waitFor([&] { return done->load() == 1; }));
    }

    // Checks the envelope of the last request to `path`: exactly "commonData" (terminal and a numeric
    // timestamp) and, when `param` is given, exactly that "param"; the signature verifies.
    void expectEnvelope(const std::string& path, const QJsonObject* param)
    {
        // lastRequest gives only the newest body for the path, so each case must be checked right
        // after its own request; the two feedback cases share one path and rely on running in
        // turn.
        const std::string body = m_server->lastRequest(path).body;
        const QJsonObject envelope = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
        const QJsonObject common = envelope.value(QStringLiteral("commonData")).toObject();
        // QJsonObject::keys() is sorted, so these comparisons fix both the exact key set and its
        // alphabetical order, and any extra field fails them.
        EXPECT_EQ(common.keys(), (QStringList {QStringLiteral("terminal"), QStringLiteral("timestamp")}));
        EXPECT_EQ(common.value(QStringLiteral("terminal")).toString(), QStringLiteral("UnKnow"));
        EXPECT_TRUE(common.value(QStringLiteral("timestamp")).isDouble()) << "a bare number";
        if (param != nullptr) {
            EXPECT_EQ(envelope.keys(), (QStringList {QStringLiteral("commonData"), QStringLiteral("param")}));
            EXPECT_EQ(envelope.value(QStringLiteral("param")).toObject(), *param);
        } else {
            EXPECT_EQ(envelope.keys(), QStringList {QStringLiteral("commonData")}) << "no \"param\" at all";
        }
        // The header must equal the signature of the exact body bytes with kSalt, so the body may
        // not change after it is signed.
        EXPECT_EQ(lastHeader(path, "sign"), LumivelServer::signatureOf(kSalt, QByteArray::fromStdString(body)));
    }
};

// Password login sends an empty checkCode and loginType "1", and code login sends "654321" and
// "2"; neither sends a token header.
TEST_F(UserServiceTest, LoginSendsPhonePasswordCodeAndTypeAndNoToken)
{
    const struct
    {
        const char* name;
        const char* code;
        int type;
    } kCases[] = {
        {"password login", "", 1},
        {"code login", "654321", 2},
    };
    User typed;
    typed.userName = QStringLiteral("13800000000");
    typed.pwd = QStringLiteral("pw");
    for (const auto& login : kCases) {
        SCOPED_TRACE(login.name);
        sendAndWait([&](BusinessResultListener* listener) {
            UserService().login(&typed, QString::fromLatin1(login.code), login.type, listener);
        });
        // loginType is expected as a JSON string, so sending it as a number would fail the
        // equality with the received param.
        const QJsonObject param {{QStringLiteral("checkCode"), QString::fromLatin1(login.code)},
                                 {QStringLiteral("loginType"), QString::number(login.type)},
                                 {QStringLiteral("phone"), QStringLiteral("13800000000")},
                                 {QStringLiteral("pwd"), QStringLiteral("pw")}};
        expectEnvelope("/api/user/v1/login", &param);
        EXPECT_FALSE(hasHeader("/api/user/v1/login", "token"));
    }
}

TEST_F(UserServiceTest, EveryOtherAccountRequestSendsItsPathParametersAndToken)
{
    User user;
    user.userId = QStringLiteral("42");
    user.userToken = QStringLiteral("user-token");
    user.userName = QStringLiteral("13800000000");
    user.nickName = QStringLiteral("Nick");
    user.pwd = QStringLiteral("new-pw");
    // A default guest: its feedback carries only phone and description, while user 42's adds "uid"
    // and "userName", which holds the nick and not the phone.
    User guest;
    FeedBack feedback;
    feedback.problemDesc = QStringLiteral("Pages flicker");
    feedback.phone = QStringLiteral("me@example.org");

    const struct
    {
        const char* name;
        std::string path;
        std::function<void(BusinessResultListener*)> send;
        std::optional<QJsonObject> param; // none: the body has no "param"
        const char* token; // null: no "token" header
    } kCases[] = {
        {"register", "/api/user/v1/register",
         [&](BusinessResultListener* l) {
             // Register sends the sms code, country code and channel beside the user's phone, nick
             // and password, and sends no token.
             UserService().registerUser(&user, QStringLiteral("123456"), QStringLiteral("0086"), QStringLiteral("123"),
                                        l);
         },
         QJsonObject {{QStringLiteral("channel"), QStringLiteral("123")},
                      {QStringLiteral("countryCode"), QStringLiteral("0086")},
                      {QStringLiteral("nickName"), QStringLiteral("Nick")},
                      {QStringLiteral("phone"), QStringLiteral("13800000000")},
                      {QStringLiteral("pwd"), QStringLiteral("new-pw")},
                      {QStringLiteral("smsCode"), QStringLiteral("123456")}},
         nullptr},
        {"bind", "/api/user/v1/bind",
         [&](BusinessResultListener* l) {
             // Bind sends the password twice, as "pwd" from the user and "confirmPwd" from the
             // argument, with the given token as header.
             UserService().bind(QStringLiteral("bind-token"), QStringLiteral("222222"), QStringLiteral("new-pw"), &user,
                                l);
         },
         QJsonObject {{QStringLiteral("confirmPwd"), QStringLiteral("new-pw")},
                      {QStringLiteral("nickName"), QStringLiteral("Nick")},
                      {QStringLiteral("phone"), QStringLiteral("13800000000")},
                      {QStringLiteral("pwd"), QStringLiteral("new-pw")},
                      {QStringLiteral("smsCode"), QStringLiteral("222222")}},
         "bind-token"},
        {"info", "/api/user/v1/info",
         [&](BusinessResultListener* l) { UserService().info(QStringLiteral("info-token"), l); },
         QJsonObject {{QStringLiteral("nba"), QStringLiteral("cba")}}, "info-token"},
        {"logout", "/api/user/logout", [&](BusinessResultListener* l) { UserService().logout(&user, l); },
         QJsonObject {{QStringLiteral("data"), QStringLiteral("42")}}, "user-token"},
        {"daily sign-in", "/api/user/v1/dailyClick",
         [&](BusinessResultListener* l) { UserService().dailyClick(QStringLiteral("click-token"), l); }, std::nullopt,
         "click-token"},
        {"feedback of the guest", "/api/feedback/v1/add",
         [&](BusinessResultListener* l) { UserService().feedBack(&feedback, &guest, l); },
         QJsonObject {{QStringLiteral("phone"), QStringLiteral("me@example.org")},
                      {QStringLiteral("problemDesc"), QStringLiteral("Pages flicker")}},
         nullptr},
        {"feedback of a user", "/api/feedback/v1/add",
         [&](BusinessResultListener* l) { UserService().feedBack(&feedback, &user, l); },
         QJsonObject {{QStringLiteral("phone"), QStringLiteral("me@example.org")},
                      {QStringLiteral("problemDesc"), QStringLiteral("Pages flicker")},
                      {QStringLiteral("uid"), QStringLiteral("42")},
                      {QStringLiteral("userName"), QStringLiteral("Nick")}},
         nullptr},
        {"WeChat login", "/api/user/v1/wxOpenWebSiteLogin",
         [&](BusinessResultListener* l) { UserService().wxOpenWebSiteLogin(QStringLiteral("ABC"), l); },
         QJsonObject {{QStringLiteral("code"), QStringLiteral("ABC")}}, nullptr},
        {"temporary token", "/api/token/v1/temp", [&](BusinessResultListener* l) { TokenService().getTempToken(l); },
         QJsonObject {{QStringLiteral("data"), QStringLiteral("123")}}, nullptr},
        {"text message", "/api/sms/v1/sendrigstersms",
         [&](BusinessResultListener* l) {
             MobileMessageService().sendRegisterSms(QStringLiteral("00852"), QStringLiteral("12345678"),
                                                    QStringLiteral("temp-token"), l);
         },
         QJsonObject {{QStringLiteral("countryCode"), QStringLiteral("00852")},
                      {QStringLiteral("phone"), QStringLiteral("12345678")}},
         "temp-token"},
    };
    for (const auto& request : kCases) {
        SCOPED_TRACE(request.name);
        sendAndWait(request.send);
        // An empty optional becomes a null pointer, which makes expectEnvelope require a body with
        // no "param" key.
        expectEnvelope(request.path, request.param ? &*request.param : nullptr);
        if (request.token != nullptr) {
            EXPECT_EQ(lastHeader(request.path, "token"), request.token);
        } else {
            EXPECT_FALSE(hasHeader(request.path, "token"));
        }
    }
}

TEST_F(UserServiceTest, ALoginReplyBecomesTheCurrentUserItsRowAndItsLoggedInGroup)
{
    addSecret(QStringLiteral("T-secret-token"));
    const QByteArray reply = R"({"statusCode":900,"data":{"uid":42,"phone":"13800000000","token":"T-secret-token",)"
                             R"("nickName":"N","invitationCode":"I"}})";
    // A user who logged out before, with books of the previous user in memory.
    m_userConfig->load(QStringLiteral("42"));
    // The exit status starts set, so that the login has to clear it, both in memory and in the
    // saved file.
    m_userConfig->setUserExitStatus(true);
    currentUser()->pwd = QStringLiteral("typed");
    {
        // Book 9 stands for the previous user's library in memory; a login must leave
        // userBookIdMap empty.
        QMutexLocker lock(&libraryMutex);
        auto* book = new FileEntity;
        book->bookId = 9;
        userBookList.append(book);
        userBookIdMap.insert(9, book);
    }

    for (const char* round : {"first login inserts the row", "second login updates it"}) {
        SCOPED_TRACE(round);
        // The same reply is parsed twice: the first pass inserts user 42's row and the second
        // updates it, and the table must still hold exactly one row.
        ASSERT_TRUE(parseLoginResult(reply, m_userConfig.get()));
        User* current = currentUser();
        EXPECT_EQ(current->userId, QStringLiteral("42"));
        EXPECT_EQ(current->userName, QStringLiteral("13800000000"));
        EXPECT_EQ(current->userToken, QStringLiteral("T-secret-token"));
        EXPECT_EQ(current->nickName, QStringLiteral("N"));
        EXPECT_EQ(current->invitationCode, QStringLiteral("I"));
        EXPECT_EQ(current->pwd, QStringLiteral("typed")) << "the password is not touched";
        EXPECT_EQ(userRows(QStringLiteral("userId || ' ' || userName || ' ' || userToken")),
                  QStringList {QStringLiteral("42 13800000000 T-secret-token")});
        EXPECT_FALSE(m_userConfig->userExitStatus());
        // A fresh UserConfigService reads the config file, so this proves the cleared exit status
        // was written to disk, not only set in memory.
        UserConfigService reread(AppConfigService::userConfigFilePath());
        reread.load(QStringLiteral("42"));
        EXPECT_FALSE(reread.userExitStatus()) << "saved at once";
        QMutexLocker lock(&libraryMutex);
        EXPECT_TRUE(userBookIdMap.isEmpty()) << "the previous user's library is gone";
    }
}

// Each reply lacks a data object (an array, a string, no "data", or text that is not JSON);
// parsing returns false, the current user stays the guest and no row is written.
TEST_F(UserServiceTest, ALoginReplyWithoutADataObjectChangesNothing)
{
    for (const char* reply : {R"({"statusCode":900,"data":[]})", R"({"statusCode":900,"data":"42"})",
                              R"({"statusCode":900})", "not json"}) {
        SCOPED_TRACE(reply);
        EXPECT_FALSE(parseLoginResult(QByteArray(reply), m_userConfig.get()));
        EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
        EXPECT_TRUE(userRows(QStringLiteral("userId")).isEmpty());
    }
}

TEST_F(UserServiceTest, TheUserTableWrappersAndTheCurrentUserHelpers)
{
    UserService users;
    // On an empty table loadAllUsers returns null; the caller owns any User it returns, hence the
    // unique_ptr below.
    EXPECT_EQ(users.loadAllUsers(), nullptr);
    User older;
    older.userId = QStringLiteral("7");
    older.times = 100;
    User newer;
    newer.userId = QStringLiteral("8");
    newer.nickName = QStringLiteral("Eight");
    newer.userToken = QStringLiteral("token-8");
    newer.times = 200;
    ASSERT_TRUE(users.saveUser(&older));
    ASSERT_TRUE(users.saveUser(&newer));
    const std::unique_ptr<User> last(users.loadAllUsers());
    ASSERT_NE(last, nullptr);
    // Of the two rows, user 8 comes back: it was saved second and has the larger times (200
    // against 100).
    EXPECT_EQ(last->userId, QStringLiteral("8"));

    users.copyToCurrentUser(last.get());
    EXPECT_EQ(currentUser()->userId, QStringLiteral("8"));
    EXPECT_EQ(currentUser()->userToken, QStringLiteral("token-8"));
    // Resetting puts back only the guest id and the nick "Reader"; other fields such as the token
    // keep user 8's values.
    users.resetCurrentUser();
    EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
    EXPECT_EQ(currentUser()->nickName, QStringLiteral("Reader"));
    EXPECT_EQ(currentUser()->userToken, QStringLiteral("token-8")) << "the other fields stay";
    // An id with no row gives null.
    EXPECT_EQ(std::unique_ptr<User>(users.loadUserById(QStringLiteral("9"))), nullptr);
}

} // namespace
