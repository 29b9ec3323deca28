/*
 * Drives the account endpoints of a running server over HTTP and checks their status codes, stored
 * rows, outbox lines and captured log. A fixture starts a server on a free local port with a
 * temporary outbox file and a clock the tests advance by hand. Helpers build signed envelopes,
 * fetch a temporary token, trigger a text message and read the code back from the outbox, then
 * register, set passwords and log in with that code. After each test the fixture stops the server
 * and checks that no outbox code ever appeared in any logged message.
 */
#include "platform/server/AccountEndpoints.h"

#include <algorithm>
#include <atomic>
#include <httplib.h>
#include <string>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "tests/support/TestFiles.h"

namespace {

// Given both to the server's config and to signatureOf, so every body the tests sign carries a
// signature the server accepts.
const char* const kSalt = "account-test-salt-Vn3Rq8";
// An eleven-digit phone that passes the server's phone check; tests needing a second account use
// other numbers of the same shape.
const char* const kPhone = "13800000000";
// Password hashes in the tests are cheap; the server's own default is the real cost.
const int kTestIterations = 1000;

// Every message of the process while a test runs, from any thread.
QMutex g_logMutex;
QStringList g_log; // Guarded by g_logMutex.

// Server threads log while requests run, so each append is taken under g_logMutex.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append(message);
}

// Member order matters here: m_now and m_folder are declared before m_server, so both exist when
// the constructor passes the outbox path and a pointer to m_now into the server's config.
class AccountEndpointsTest : public ::testing::Test
{
protected:
    // Codes in the shared server live 300 seconds, and its clock reads m_now, so a test moves time
    // only by changing m_now.
    AccountEndpointsTest()
        : m_server(config(m_folder.filePath("outbox.txt"), 300, &m_now))
    { }

    void SetUp() override
    {
        {
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        // Installed before the endpoints are added and the server starts, so messages from
        // start-up on are captured too.
        m_previousHandler = qInstallMessageHandler(captureMessage);
        addServerEndpoints(m_server);
        // Port 0 lets the system pick a free port; helpers read it back through m_server.port().
        // The ASSERT ends the test when the server cannot start.
        std::string error;
        ASSERT_TRUE(m_server.start(0, &error)) << error;
    }

    // No code of the outbox ever reaches the log.
    void TearDown() override
    {
        // The server stops before the handler is restored and the outbox is read, so no request
        // thread can still log or write a code after the check begins.
        m_server.stop();
        qInstallMessageHandler(m_previousHandler);
        const std::string outbox = readWholeFile(outboxPath());
        QMutexLocker lock(&g_logMutex);
        for (const QString& line : QString::fromStdString(outbox).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // section(tab, 3) keeps the fourth column onward, the six-digit code, so each code
            // sent during the test is searched for in every captured message.
            const QString code = line.section(QLatin1Char('\t'), 3);
            for (const QString& logLine : g_log) {
                EXPECT_FALSE(logLine.contains(code)) << logLine.toStdString();
            }
        }
    }

    // `now`, when given, is the server's clock.
    static ServerConfig config(const std::string& outbox, int codeLifetime,
                               const std::atomic<std::int64_t>* now = nullptr)
    {
        // The test cost kTestIterations keeps hashing cheap; only the concurrent-guess and rehash
        // tests change an account's stored cost in the database.
        ServerConfig c;
        c.signSalt = kSalt;
        c.smsOutboxPath = outbox;
        c.smsCodeLifetimeSeconds = codeLifetime;
        c.passwordIterations = kTestIterations;
        if (now != nullptr) {
            // Without `now` the clock stays as ServerConfig sets it, which the expired-code test
            // relies on for its server of its own.
            c.clock = [now] { return now->load(); };
        }
        return c;
    }

    std::string outboxPath() const { return m_folder.filePath("outbox.txt"); }

    // Posts a signed envelope with `param` and returns the reply envelope. Each envelope carries the server's time
    // and a millisecond more than the one before, as the requests of a client do.
    QJsonObject post(const std::string& path, const QJsonObject& param, const std::string& token = std::string())
    {
        // Each call builds a new envelope, so two posts of the same param still differ in their
        // time stamp and signature.
        return postBody(path, envelope(param), token);
    }

    // The envelope of `param` as post() sends it.
    QByteArray envelope(const QJsonObject& param)
    {
        // Example: with m_now at T the first envelope carries T + 1 and the third T + 3. Distinct
        // stamps keep bodies unique, which matters because the server refuses a signed login it
        // has already accepted.
        const QJsonObject envelope {
            {QStringLiteral("commonData"),
             QJsonObject {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                          {QStringLiteral("timestamp"), static_cast<double>(m_now.load() + ++m_sent)}}},
            {QStringLiteral("param"), param}};
        return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    }

    // Posts `body` signed as it stands.
    QJsonObject postBody(const std::string& path, const QByteArray& body, const std::string& token = std::string())
    {
        // The signature covers the exact bytes sent, so a caller that edits the body after signing
        // would be refused.
        httplib::Headers headers {{"sign", LumivelServer::signatureOf(kSalt, body)}};
        // An empty token sends no header at all, which is how tests check a request with no token.
        if (!token.empty()) {
            headers.emplace("token", token);
        }
        // A new client per call lets threads post at the same time without sharing one connection.
        httplib::Client client("127.0.0.1", m_server.port());
        // Thirty seconds leaves room for slow password hashes when several logins are checked at
        // once.
        client.set_read_timeout(30, 0);
        client.set_tcp_nodelay(true);
        auto result = client.Post(path.c_str(), headers, body.toStdString(), "application/json");
        EXPECT_TRUE(result);
        // On a transport failure the EXPECT records it and an empty object comes back, whose
        // status() is then -1.
        return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
    }

    // -1 stands for a missing statusCode, so it never equals any status the tests expect.
    static int status(const QJsonObject& reply) { return reply.value(QStringLiteral("statusCode")).toInt(-1); }
    static QJsonObject data(const QJsonObject& reply) { return reply.value(QStringLiteral("data")).toObject(); }

    // Asks for a temporary token and a text message to `phone`; the code from the outbox.
    std::string sendCode(const std::string& phone)
    {
        // A fresh temporary token each time, since the server allows one message per token.
        const QJsonObject temp = post("/api/token/v1/temp", {{QStringLiteral("data"), QStringLiteral("123")}});
        EXPECT_EQ(status(temp), 900);
        const std::string token = temp.value(QStringLiteral("data")).toString().toStdString();
        EXPECT_FALSE(token.empty());
        const QJsonObject sms = post("/api/sms/v1/sendrigstersms",
                                     {{QStringLiteral("countryCode"), QStringLiteral("0086")},
                                      {QStringLiteral("phone"), QString::fromStdString(phone)}},
                                     token);
        EXPECT_EQ(status(sms), 900);
        // Checks that the code travels only through the outbox, never in the reply.
        EXPECT_FALSE(sms.contains(QStringLiteral("data"))) << "the code is never part of a reply";
        // Reads the newest code written for `phone`, so repeated sends return the latest one.
        return latestOutboxCode(outboxPath(), phone);
    }

    // Registers `phone` with a code from the outbox; the reply's "data".
    QJsonObject registerUser(const std::string& phone, const QString& nick = QStringLiteral("Nick"),
                             const QString& password = QString())
    {
        const std::string code = sendCode(phone);
        QJsonObject param {{QStringLiteral("channel"), QStringLiteral("123")},
                           {QStringLiteral("countryCode"), QStringLiteral("0086")},
                           {QStringLiteral("nickName"), nick},
                           {QStringLiteral("phone"), QString::fromStdString(phone)},
                           {QStringLiteral("smsCode"), QString::fromStdString(code)}};
        // A null QString leaves "pwd" out of the request, which creates an account with no
        // password; an empty but non-null string would still send the field.
        if (!password.isNull()) {
            param.insert(QStringLiteral("pwd"), password);
        }
        const QJsonObject reply = post("/api/user/v1/register", param);
        EXPECT_EQ(status(reply), 900) << reply.value(QStringLiteral("msg")).toString().toStdString();
        return data(reply);
    }

    // Sets the password through an account edit.
    void setPassword(const std::string& token, const std::string& phone, const QString& password)
    {
        const std::string code = sendCode(phone);
        // Sends pwd and confirmPwd as the same value, along with a fresh code for the phone.
        const QJsonObject reply = post("/api/user/v1/bind",
                                       {{QStringLiteral("confirmPwd"), password},
                                        {QStringLiteral("nickName"), QStringLiteral("Nick")},
                                        {QStringLiteral("phone"), QString::fromStdString(phone)},
                                        {QStringLiteral("pwd"), password},
                                        {QStringLiteral("smsCode"), QString::fromStdString(code)}},
                                       token);
        // ASSERT in a void helper only returns from the helper; the calling test goes on and later
        // checks fail instead.
        ASSERT_EQ(status(reply), 900);
        EXPECT_EQ(reply.value(QStringLiteral("data")), QJsonValue(true));
    }

    QJsonObject passwordLogin(const std::string& phone, const QString& password)
    {
        return postBody("/api/user/v1/login", passwordLoginBody(phone, password));
    }

    QByteArray passwordLoginBody(const std::string& phone, const QString& password)
    {
        // loginType "1" logs in by password with an empty checkCode; the code login below uses "2"
        // with an empty pwd.
        return envelope({{QStringLiteral("checkCode"), QString()},
                         {QStringLiteral("loginType"), QStringLiteral("1")},
                         {QStringLiteral("phone"), QString::fromStdString(phone)},
                         {QStringLiteral("pwd"), password}});
    }

    // Logs in to `phone` with the text-message code `code`; the status of the answer.
    int codeLogin(const std::string& phone, const std::string& code)
    {
        return status(postBody("/api/user/v1/login", codeLoginBody(phone, QString::fromStdString(code))));
    }

    QByteArray codeLoginBody(const std::string& phone, const QString& code)
    {
        return envelope({{QStringLiteral("checkCode"), code},
                         {QStringLiteral("loginType"), QStringLiteral("2")},
                         {QStringLiteral("phone"), QString::fromStdString(phone)},
                         {QStringLiteral("pwd"), QString()}});
    }

    // Reads the server's database directly, so tests can check stored rows that no reply shows. A
    // failed query is reported with its SQL text.
    std::vector<SqlRow> rows(const std::string& sql, const std::vector<SqlValue>& values = {})
    {
        std::vector<SqlRow> result;
        EXPECT_TRUE(m_server.database().run(sql, values, &result)) << sql;
        return result;
    }

    // The server's clock, which tests move on.
    std::atomic<std::int64_t> m_now {QDateTime::currentMSecsSinceEpoch()};
    // Counts envelopes made so far; added to m_now it gives each request a time stamp one
    // millisecond later than the one before.
    std::int64_t m_sent = 0;
    TempFolder m_folder;
    LumivelServer m_server;
    // Restored in TearDown so the next test starts with the handler that was in place before.
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(AccountEndpointsTest, RegistrationWithTheOutboxCodeCreatesTheAccountItsDefaultCategoryAndASession)
{
    // Registration hands back the whole account, including a session token that already maps to
    // the new uid.
    const QJsonObject user = registerUser(kPhone, QStringLiteral("Reader One"));
    const qint64 uid = user.value(QStringLiteral("uid")).toVariant().toLongLong();
    EXPECT_GT(uid, 0);
    EXPECT_EQ(user.value(QStringLiteral("phone")).toString(), QString::fromLatin1(kPhone));
    EXPECT_EQ(user.value(QStringLiteral("nickName")).toString(), QStringLiteral("Reader One"));
    EXPECT_EQ(user.value(QStringLiteral("invitationCode")).toString().size(), 6);
    const std::string token = user.value(QStringLiteral("token")).toString().toStdString();
    EXPECT_EQ(m_server.userIdForToken(token), std::to_string(uid));

    // Each new account gets exactly one category, named "defaultCategory" with parentId -1.
    const auto categories = rows("SELECT categoryName, parentId FROM category WHERE userId = ?", {std::to_string(uid)});
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(sqlText(categories[0][0]), "defaultCategory");
    EXPECT_EQ(sqlText(categories[0][1]), "-1");

    // The outbox is private to its owner; each line holds time, country code, phone and six digits.
    struct stat info
    {
    };
    // Checks only the permission bits (mode & 0777), which must allow read and write by the owner
    // alone.
    ASSERT_EQ(::stat(outboxPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Only one code has been sent in this test, so the outbox is one line; trimmed() drops its
    // newline before the split into four tab-separated fields.
    const QStringList fields = QString::fromStdString(readWholeFile(outboxPath())).trimmed().split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[1], QStringLiteral("0086"));
    EXPECT_EQ(fields[2], QString::fromLatin1(kPhone));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(fields[3]).hasMatch());
}

TEST_F(AccountEndpointsTest, ThePasswordSentWithTheRegistrationLogsIn)
{
    registerUser(kPhone, QStringLiteral("Nick"), QStringLiteral("chosen-pw"));
    EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("chosen-pw"))), 900);
    // A wrong password gets 911 while the right one gets 900.
    EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("other-pw"))), 911);
    // Without one the account has no password: no password logs in.
    registerUser("13900000000");
    // An empty password against an account with none set is refused, so "no password" never
    // matches "empty password".
    EXPECT_EQ(status(passwordLogin("13900000000", QString())), 911);
}

TEST_F(AccountEndpointsTest, PasswordsAreStoredSaltedAndHashedAndCheckedAtLogin)
{
    const QJsonObject first = registerUser(kPhone);
    const QJsonObject second = registerUser("13900000000");
    const std::string token = first.value(QStringLiteral("token")).toString().toStdString();
    setPassword(token, kPhone, QStringLiteral("secret-1"));
    setPassword(second.value(QStringLiteral("token")).toString().toStdString(), "13900000000",
                QStringLiteral("secret-1"));

    // Both accounts were given the same password, so differing salts and hashes show that each
    // account is salted on its own.
    const auto stored = rows("SELECT pwdSalt, pwdHash FROM account ORDER BY uid");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(sqlText(stored[0][0]), sqlText(stored[1][0])) << "a salt of its own per account";
    EXPECT_NE(sqlText(stored[0][1]), sqlText(stored[1][1])) << "the same password hashes differently";
    // The stored hash is 64 characters long, and neither column contains the password text, as the
    // LIKE query below checks.
    EXPECT_EQ(sqlText(stored[0][1]).size(), 64u);
    EXPECT_EQ(rows("SELECT uid FROM account WHERE pwdHash LIKE '%secret%' OR pwdSalt LIKE '%secret%'").size(), 0u);

    const struct
    {
        const char* name;
        std::string phone;
        const char* password;
        int status;
    } cases[] = {
        {"right password", kPhone, "secret-1", 900},   {"wrong password", kPhone, "secret-2", 911},
        {"empty password", kPhone, "", 911},           {"unknown phone", "13700000000", "secret-1", 911},
        {"malformed phone", "12-34", "secret-1", 903},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject reply = passwordLogin(c.phone, QString::fromLatin1(c.password));
        EXPECT_EQ(status(reply), c.status);
        EXPECT_EQ(reply.contains(QStringLiteral("data")), c.status == 900);
    }
    const QJsonObject login = data(passwordLogin(kPhone, QStringLiteral("secret-1")));
    EXPECT_EQ(login.value(QStringLiteral("uid")), first.value(QStringLiteral("uid")));
    // Each login opens a new session with its own token for the same uid.
    EXPECT_NE(login.value(QStringLiteral("token")), first.value(QStringLiteral("token"))) << "a new session";
}

TEST_F(AccountEndpointsTest, VerificationCodesAreUsedOnceAndVoidAfterFiveWrongTries)
{
    registerUser(kPhone);
    std::string code = sendCode(kPhone);
    EXPECT_EQ(codeLogin(kPhone, code), 900);
    // A code that has logged in once is refused the second time with 912.
    EXPECT_EQ(codeLogin(kPhone, code), 912) << "used up";

    code = sendCode(kPhone);
    // Picks a guess that surely differs from the real code: "111111" when the code happens to be
    // "000000".
    const std::string wrong = code == "000000" ? "111111" : "000000";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(codeLogin(kPhone, wrong), 912);
    }
    // After five wrong tries the right code is refused as well; a code for a phone with no account
    // gets 913 instead.
    EXPECT_EQ(codeLogin(kPhone, code), 912) << "void after five wrong tries";
    EXPECT_EQ(codeLogin("13700000000", code), 913);
}

TEST_F(AccountEndpointsTest, ExpiredCodesAndSpentOrUnknownTemporaryTokensAreRefused)
{
    // A server of its own whose codes expire at once.
    TempFolder folder;
    // Lifetime 0 makes every code expire at once. No clock is passed, so this server uses its
    // default clock and the lambda below stamps bodies with the real time.
    LumivelServer server(config(folder.filePath("outbox.txt"), 0));
    addServerEndpoints(server);
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    // Repeats the fixture's envelope and signing for this second server; the fixture's post()
    // would always reach m_server.
    const auto signedPost = [&client](const std::string& path, const QJsonObject& param, const std::string& token) {
        const QByteArray body
            = QJsonDocument(QJsonObject {{QStringLiteral("commonData"),
                                          QJsonObject {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                                                       {QStringLiteral("timestamp"),
                                                        static_cast<double>(QDateTime::currentMSecsSinceEpoch())}}},
                                         {QStringLiteral("param"), param}})
                  .toJson(QJsonDocument::Compact);
        httplib::Headers headers {{"sign", LumivelServer::signatureOf(kSalt, body)}};
        if (!token.empty()) {
            headers.emplace("token", token);
        }
        auto result = client.Post(path.c_str(), headers, body.toStdString(), "application/json");
        EXPECT_TRUE(result);
        return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
    };
    const std::string temp = signedPost("/api/token/v1/temp", {{QStringLiteral("data"), QStringLiteral("123")}}, "")
                                 .value(QStringLiteral("data"))
                                 .toString()
                                 .toStdString();
    const QJsonObject sms {{QStringLiteral("countryCode"), QStringLiteral("0086")},
                           {QStringLiteral("phone"), QString::fromLatin1(kPhone)}};
    EXPECT_EQ(status(signedPost("/api/sms/v1/sendrigstersms", sms, temp)), 900);
    // The temporary token is spent by its first message, so the second send is refused; no token
    // and an unknown 32-character token are refused the same way.
    EXPECT_EQ(status(signedPost("/api/sms/v1/sendrigstersms", sms, temp)), 905) << "one message per token";
    EXPECT_EQ(status(signedPost("/api/sms/v1/sendrigstersms", sms, "")), 905);
    EXPECT_EQ(status(signedPost("/api/sms/v1/sendrigstersms", sms, std::string(32, 'f'))), 905);

    const std::string code = latestOutboxCode(folder.filePath("outbox.txt"), kPhone);
    ASSERT_EQ(code.size(), 6u);
    const QJsonObject registration {{QStringLiteral("channel"), QStringLiteral("123")},
                                    {QStringLiteral("countryCode"), QStringLiteral("0086")},
                                    {QStringLiteral("nickName"), QStringLiteral("Late")},
                                    {QStringLiteral("phone"), QString::fromLatin1(kPhone)},
                                    {QStringLiteral("smsCode"), QString::fromStdString(code)}};
    // Even an immediate registration fails with 912, because the code's lifetime of 0 seconds has
    // already run out.
    EXPECT_EQ(status(signedPost("/api/user/v1/register", registration, "")), 912) << "the code had expired";
}

// The country code goes into the outbox's line as a column of its own: one that would break the line or its
// columns is refused, on the message request and on the registration alike.
TEST_F(AccountEndpointsTest, CountryCodesAreDigitsAfterAnOptionalPlus)
{
    // Each case first asks for a message and then tries to register with the same country code, so
    // both endpoints are held to one rule.
    const struct
    {
        const char* countryCode;
        int status;
    } cases[] = {
        {"0086", 900},  {"+86", 900},  {"", 900},        {"86\n2026-01-01T00:00:00Z\t0086", 906},
        {"86\nX", 903}, {"8\t6", 903}, {"86 ", 903},     {"++86", 903},
        {"+", 903},     {"8a6", 903},  {"1234567", 903},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.countryCode);
        const QJsonObject temp = post("/api/token/v1/temp", {{QStringLiteral("data"), QStringLiteral("123")}});
        const std::string token = temp.value(QStringLiteral("data")).toString().toStdString();
        const QJsonObject sms = post("/api/sms/v1/sendrigstersms",
                                     {{QStringLiteral("countryCode"), QString::fromLatin1(c.countryCode)},
                                      {QStringLiteral("phone"), QString::fromLatin1(kPhone)}},
                                     token);
        EXPECT_EQ(status(sms), c.status);
        // Registration needs no token here; its phone was never sent a code, so "000000" fails
        // with 912 for every accepted country code.
        const QJsonObject registration = post("/api/user/v1/register",
                                              {{QStringLiteral("countryCode"), QString::fromLatin1(c.countryCode)},
                                               {QStringLiteral("nickName"), QStringLiteral("Nick")},
                                               {QStringLiteral("phone"), QStringLiteral("13900000001")},
                                               {QStringLiteral("smsCode"), QStringLiteral("000000")}});
        // A well-formed registration fails only on its made-up code.
        EXPECT_EQ(status(registration), c.status == 900 ? 912 : c.status);
    }
    // Every line of the outbox still has its four columns.
    const QStringList lines
        = QString::fromStdString(readWholeFile(outboxPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Only the three accepted cases ("0086", "+86" and empty) wrote a line, and none of them added
    // a tab or a line break.
    EXPECT_EQ(lines.size(), 3);
    for (const QString& line : lines) {
        EXPECT_EQ(line.count(QLatin1Char('\t')), 3) << line.toStdString();
    }
}

TEST_F(AccountEndpointsTest, TokenEndpointsAnswer905ForUnknownTokensAndLogoutEndsTheSession)
{
    const QJsonObject user = registerUser(kPhone);
    const std::string token = user.value(QStringLiteral("token")).toString().toStdString();
    // Each of these four endpoints needs a session token: both an all-zero 64-character token and
    // a missing token get 905.
    const struct
    {
        const char* path;
        QJsonObject param;
    } kEndpoints[] = {
        {"/api/user/v1/info", {{QStringLiteral("nba"), QStringLiteral("cba")}}},
        {"/api/user/v1/dailyClick", {}},
        {"/api/user/v1/bind", {{QStringLiteral("phone"), QString::fromLatin1(kPhone)}}},
        {"/api/user/logout", {{QStringLiteral("data"), QStringLiteral("1")}}},
    };
    for (const auto& endpoint : kEndpoints) {
        SCOPED_TRACE(endpoint.path);
        EXPECT_EQ(status(post(endpoint.path, endpoint.param, std::string(64, '0'))), 905);
        EXPECT_EQ(status(post(endpoint.path, endpoint.param)), 905);
    }
    EXPECT_EQ(status(post("/api/user/v1/info", {{QStringLiteral("nba"), QStringLiteral("cba")}}, token)), 900);
    // Logout succeeds with the uid as its data; after it the same token is refused with 905.
    EXPECT_EQ(status(post("/api/user/logout", {{QStringLiteral("data"), user.value(QStringLiteral("uid"))}}, token)),
              900);
    EXPECT_EQ(status(post("/api/user/v1/info", {{QStringLiteral("nba"), QStringLiteral("cba")}}, token)), 905);
}

TEST_F(AccountEndpointsTest, InformationSignInFeedbackAndWeChatReplies)
{
    const QJsonObject user = registerUser(kPhone);
    const std::string token = user.value(QStringLiteral("token")).toString().toStdString();

    const QJsonObject info = data(post("/api/user/v1/info", {{QStringLiteral("nba"), QStringLiteral("cba")}}, token));
    EXPECT_EQ(info.value(QStringLiteral("invitationCode")), user.value(QStringLiteral("invitationCode")));
    // 52428800 bytes is 50 × 1048576. A new account has used nothing, so its free size equals its
    // total.
    EXPECT_EQ(info.value(QStringLiteral("defaultInvitationSize")).toVariant().toLongLong(), 52428800);
    const QJsonObject storage = info.value(QStringLiteral("userStorageVo")).toObject();
    const qint64 total = storage.value(QStringLiteral("totalSize")).toVariant().toLongLong();
    EXPECT_GT(total, 0);
    EXPECT_EQ(storage.value(QStringLiteral("freeSize")).toVariant().toLongLong(), total);

    const QJsonObject first = data(post("/api/user/v1/dailyClick", {}, token));
    EXPECT_TRUE(first.value(QStringLiteral("success")).toBool());
    EXPECT_EQ(first.value(QStringLiteral("space")).toInt(), 10) << "the reward in mebibytes";
    // The reward goes into totalSize in bytes: 10 MiB adds 10 × 1048576 = 10485760 bytes.
    EXPECT_EQ(first.value(QStringLiteral("totalSize")).toVariant().toLongLong(),
              total + first.value(QStringLiteral("space")).toVariant().toLongLong() * 1048576);
    const QJsonObject again = data(post("/api/user/v1/dailyClick", {}, token));
    // A second daily click reports no success and adds 0, so the total stays at the grown value.
    EXPECT_FALSE(again.value(QStringLiteral("success")).toBool()) << "once a day";
    EXPECT_EQ(again.value(QStringLiteral("space")).toInt(), 0);
    // One quota for the account and its books: the storage check answers by the account's grown total, and the
    // information reports what the book replies report.
    const qint64 grown = first.value(QStringLiteral("totalSize")).toVariant().toLongLong();
    // A request for exactly the grown total fits and one byte more does not, so the check compares
    // size <= total.
    for (const qint64 size : {grown, grown + 1}) {
        const QJsonObject check
            = data(post("/api/book/v1/checkFileStorage", {{QStringLiteral("data"), QString::number(size)}}, token));
        EXPECT_EQ(check.value(QStringLiteral("ok")).toBool(), size <= grown) << size;
    }
    const QJsonObject later = data(post("/api/user/v1/info", {{QStringLiteral("nba"), QStringLiteral("cba")}}, token));
    EXPECT_EQ(later.value(QStringLiteral("userStorageVo"))
                  .toObject()
                  .value(QStringLiteral("totalSize"))
                  .toVariant()
                  .toLongLong(),
              grown);
    // Stored books beyond the quota (one confirmed before the quota shrank, say): no reply shows negative free
    // space, the information no more than the book replies.
    ASSERT_TRUE(m_server.database().run(
        "INSERT INTO book (userId, categoryId, bookName, fileType, bookPath, md5FileName, isUpload, fileSize, "
        "createDate, updateDate) VALUES (?, 1, 'Big', 1, '/b.epub', 'b', 1, ?, 1, 1)",
        {std::to_string(user.value(QStringLiteral("uid")).toVariant().toLongLong()), grown + 5}));
    const QJsonObject over = data(post("/api/user/v1/info", {{QStringLiteral("nba"), QStringLiteral("cba")}}, token))
                                 .value(QStringLiteral("userStorageVo"))
                                 .toObject();
    EXPECT_EQ(over.value(QStringLiteral("usedSize")).toVariant().toLongLong(), grown + 5);
    // Used space is reported in full at total + 5, yet free space stops at 0 instead of going to
    // -5.
    EXPECT_EQ(over.value(QStringLiteral("freeSize")).toVariant().toLongLong(), 0);

    // A guest without a token may send feedback; the phone field takes an address as well, while
    // "x" is refused with 903.
    EXPECT_EQ(status(post("/api/feedback/v1/add",
                          {{QStringLiteral("phone"), QStringLiteral("me@example.org")},
                           {QStringLiteral("problemDesc"), QStringLiteral("Pages flicker")}})),
              900);
    EXPECT_EQ(status(post("/api/feedback/v1/add", {{QStringLiteral("phone"), QStringLiteral("x")}})), 903);
    const auto feedback = rows("SELECT problemDesc, uid FROM feedback");
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(sqlText(feedback[0][0]), "Pages flicker");
    // A missing uid comes back from the query as std::monostate, which is SQL NULL.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(feedback[0][1])) << "the guest sends no uid";

    // This login is refused with 914 for the made-up code.
    EXPECT_EQ(status(post("/api/user/v1/wxOpenWebSiteLogin", {{QStringLiteral("code"), QStringLiteral("ABC")}})), 914);
}

TEST_F(AccountEndpointsTest, ASecondRegistrationOfAPhoneAndAnEditToAnotherAccountsPhoneAreRefused)
{
    registerUser(kPhone);
    const QJsonObject other = registerUser("13900000000");
    const std::string code = sendCode(kPhone);
    // A valid code for kPhone does not get a second account for that phone: 910.
    EXPECT_EQ(status(post("/api/user/v1/register",
                          {{QStringLiteral("channel"), QStringLiteral("123")},
                           {QStringLiteral("countryCode"), QStringLiteral("0086")},
                           {QStringLiteral("nickName"), QStringLiteral("Again")},
                           {QStringLiteral("phone"), QString::fromLatin1(kPhone)},
                           {QStringLiteral("smsCode"), QString::fromStdString(code)}})),
              910);
    // Another account's bind may not take kPhone either, and it gets the same 910.
    EXPECT_EQ(status(post("/api/user/v1/bind",
                          {{QStringLiteral("confirmPwd"), QString()},
                           {QStringLiteral("nickName"), QStringLiteral("Other")},
                           {QStringLiteral("phone"), QString::fromLatin1(kPhone)},
                           {QStringLiteral("pwd"), QString()},
                           {QStringLiteral("smsCode"), QString::fromStdString(code)}},
                          other.value(QStringLiteral("token")).toString().toStdString())),
              910);
    // A phone that was never sent a code gives an empty string from latestOutboxCode.
    EXPECT_EQ(latestOutboxCode(outboxPath(), "13700000000"), "");
}

TEST_F(AccountEndpointsTest, SessionsEndWhenIdleAtLogoutAndWhenThePasswordChanges)
{
    // Milliseconds, the unit of m_now.
    const std::int64_t kDay = 24LL * 3600 * 1000;
    const std::string first = registerUser(kPhone).value(QStringLiteral("token")).toString().toStdString();
    setPassword(first, kPhone, QStringLiteral("secret-1"));
    const auto login = [this] {
        return data(passwordLogin(kPhone, QStringLiteral("secret-1")))
            .value(QStringLiteral("token"))
            .toString()
            .toStdString();
    };
    // Two more sessions beside the one from registration: `used` is kept busy while `idle` is left
    // alone.
    const std::string used = login();
    const std::string idle = login();
    const auto works = [this](const std::string& token) {
        return status(post("/api/user/v1/info", {{QStringLiteral("nba"), QStringLiteral("cba")}}, token)) == 900;
    };

    // Thirty days without a request end a session; each request starts them again.
    m_now += 29 * kDay;
    // After 29 days `used` still works, and this request restarts its idle time.
    EXPECT_TRUE(works(used));
    m_now += 2 * kDay;
    // After 31 days without a request `first` and `idle` have ended, while `used`, last seen 2
    // days ago, still works.
    EXPECT_FALSE(works(first));
    EXPECT_FALSE(works(idle));
    EXPECT_TRUE(works(used));
    // Only `used` is left in the session table, so ended sessions are deleted, not just refused.
    EXPECT_EQ(rows("SELECT token FROM session").size(), 1u) << "ended sessions are forgotten";

    // A new password ends every other session of the account; the one that set it goes on.
    const std::string other = login();
    const std::string otherAccount
        = registerUser("13900000000").value(QStringLiteral("token")).toString().toStdString();
    // Setting the password through `used` ends `other`; the session of the second account is not
    // touched.
    setPassword(used, kPhone, QStringLiteral("secret-2"));
    EXPECT_FALSE(works(other));
    EXPECT_TRUE(works(used));
    EXPECT_TRUE(works(otherAccount));

    // Logout ends even the session that set the password.
    EXPECT_EQ(status(post("/api/user/logout", {{QStringLiteral("data"), QStringLiteral("1")}}, used)), 900);
    EXPECT_FALSE(works(used));
}

// A captured login is worth nothing later: its time stamp must be near the server's clock, and its signature is
// accepted once.
TEST_F(AccountEndpointsTest, StaleOrReplayedLoginsAreRefused)
{
    const std::string token = registerUser(kPhone).value(QStringLiteral("token")).toString().toStdString();
    setPassword(token, kPhone, QStringLiteral("secret-1"));
    // Builds its body without m_sent, so each case sets the time stamp itself, and an undefined
    // value leaves the field out.
    const auto body = [](const QJsonValue& timestamp) {
        QJsonObject common {{QStringLiteral("terminal"), QStringLiteral("UnKnow")}};
        if (!timestamp.isUndefined()) {
            common.insert(QStringLiteral("timestamp"), timestamp);
        }
        const QJsonObject param {{QStringLiteral("checkCode"), QString()},
                                 {QStringLiteral("loginType"), QStringLiteral("1")},
                                 {QStringLiteral("phone"), QString::fromLatin1(kPhone)},
                                 {QStringLiteral("pwd"), QStringLiteral("secret-1")}};
        return QJsonDocument(QJsonObject {{QStringLiteral("commonData"), common}, {QStringLiteral("param"), param}})
            .toJson(QJsonDocument::Compact);
    };
    const double now = static_cast<double>(m_now.load());
    const std::int64_t minute = 60 * 1000;
    const struct
    {
        const char* name;
        QJsonValue timestamp;
        int status;
    } cases[] = {
        {"the first of the epoch", 1.0, 915},
        {"six minutes old", now - 6 * minute, 915},
        {"six minutes ahead", now + 6 * minute, 915},
        {"none", QJsonValue(QJsonValue::Undefined), 915},
        {"not a number", QStringLiteral("soon"), 915},
        {"four minutes old", now - 4 * minute, 900},
        {"as decimal text", QString::number(static_cast<qint64>(now) + 1), 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(status(postBody("/api/user/v1/login", body(c.timestamp))), c.status);
    }

    const std::size_t sessions = rows("SELECT token FROM session").size();
    // now + 7 differs from every stamp used above, so this body has not been seen before its first
    // post.
    const QByteArray fresh = body(now + 7);
    EXPECT_EQ(status(postBody("/api/user/v1/login", fresh)), 900);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Byte for byte the same body with the same signature is refused with 915 each time it
        // comes again.
        EXPECT_EQ(status(postBody("/api/user/v1/login", fresh)), 915) << "the same signed login again";
    }
    // Only the first of the four posts opened a session.
    EXPECT_EQ(rows("SELECT token FROM session").size(), sessions + 1);

    // The WeChat login is held to the same time.
    const QByteArray weChat
        = QJsonDocument(
              QJsonObject {{QStringLiteral("commonData"), QJsonObject {{QStringLiteral("timestamp"), 1.0}}},
                           {QStringLiteral("param"), QJsonObject {{QStringLiteral("code"), QStringLiteral("C")}}}})
              .toJson(QJsonDocument::Compact);
    // Its stamp is the first millisecond of the epoch, so this login is refused with 915, like the
    // password login above.
    EXPECT_EQ(status(postBody("/api/user/v1/wxOpenWebSiteLogin", weChat)), 915);
}

TEST_F(AccountEndpointsTest, PasswordLoginsAreThrottledPerAccountAndPerAddress)
{
    const std::int64_t kMinute = 60 * 1000;
    const std::string token = registerUser(kPhone).value(QStringLiteral("token")).toString().toStdString();
    setPassword(token, kPhone, QStringLiteral("secret-1"));

    // Per account: five wrong passwords lock the account's password login for a quarter of an hour.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Each guess is a different wrong password, all 911, and together they count toward the
        // account's limit.
        EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("guess-%1").arg(i))), 911);
    }
    // Once the limit is reached, the right password is refused with 916 without being tried.
    EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("secret-1"))), 916) << "even the right password";
    m_now += 14 * kMinute;
    EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("secret-1"))), 916);
    m_now += 2 * kMinute;
    // 14 minutes after the last failure the lock holds; at 16 minutes it has passed.
    EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("secret-1"))), 900);

    // Per address: twenty failures spread over many phones lock the address.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // Phones 13700001000 to 13700001019 have no account; each failure still counts against the
        // address.
        EXPECT_EQ(status(passwordLogin("1370000" + std::to_string(1000 + i), QStringLiteral("guess"))), 911);
    }
    // kPhone had no failures since its last success, so this 916 comes from the address lock.
    EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("secret-1"))), 916);
    m_now += 16 * kMinute;
    EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("secret-1"))), 900);
}

// Guesses sent all at once are counted as they arrive, not once their slow hashes are done, so together they get
// no more tries than one after another.
TEST_F(AccountEndpointsTest, GuessesSentAtOnceGetNoMoreTriesThanTheLimit)
{
    const std::string token = registerUser(kPhone).value(QStringLiteral("token")).toString().toStdString();
    setPassword(token, kPhone, QStringLiteral("secret-1"));
    // A cost that makes each check of a password take a while, as the real one does.
    ASSERT_TRUE(m_server.database().run("UPDATE account SET pwdIterations = 20000"));
    const int kGuesses = 12;
    std::vector<QByteArray> bodies;
    for (int i = 0; i < kGuesses; ++i) {
        bodies.push_back(passwordLoginBody(kPhone, QStringLiteral("guess-%1").arg(i)));
    }
    std::vector<int> answers(kGuesses, 0);
    std::vector<std::thread> guessers;
    for (int i = 0; i < kGuesses; ++i) {
        // Each thread writes only its own slot of `answers`, which is sized before any thread
        // starts, so the threads share no written element.
        guessers.emplace_back([&, i] { answers[i] = status(postBody("/api/user/v1/login", bodies[i])); });
    }
    for (std::thread& guesser : guessers) {
        guesser.join();
    }
    // Of 12 wrong guesses, exactly 5 are checked against the password and get 911; the other 7 are
    // refused with 916.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 911), 5) << "tried against the password";
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 916), kGuesses - 5) << "refused untried";
}

TEST_F(AccountEndpointsTest, WrongCodesCountPerPhoneForAnHourWhateverCodesAreSent)
{
    registerUser(kPhone);
    // Returns a six-digit guess that surely differs from `code`.
    const auto wrongFor = [](const std::string& code) { return code == "000000" ? std::string("111111") : "000000"; };
    // Three wrong tries of one code, two of the next: a fresh code does not start the count again.
    std::string code = sendCode(kPhone);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(codeLogin(kPhone, wrongFor(code)), 912);
    }
    code = sendCode(kPhone);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(codeLogin(kPhone, wrongFor(code)), 912);
    }
    // Three wrong tries of the first code and two of the second make five for the phone within the
    // hour, so even the right code is refused.
    EXPECT_EQ(codeLogin(kPhone, code), 912) << "five wrong codes within the hour";
    code = sendCode(kPhone);
    EXPECT_EQ(codeLogin(kPhone, code), 912) << "a newer code as well";

    // 61 minutes later the earlier failures no longer count and a fresh code logs in.
    m_now += 61 * 60 * 1000;
    code = sendCode(kPhone);
    EXPECT_EQ(codeLogin(kPhone, code), 900);
}

// Wrong codes sent all at once are each checked and counted in one step, so together they get no more tries than
// one after another.
TEST_F(AccountEndpointsTest, CodesSentAtOnceGetNoMoreTriesThanTheLimit)
{
    registerUser(kPhone);
    const std::string code = sendCode(kPhone);
    const int kGuesses = 16;
    std::vector<QByteArray> bodies;
    for (int i = 0; i < kGuesses; ++i) {
        // Guesses run from code + 1 to code + 16, wrapped below 1000000 and padded to six digits,
        // so none equals the code. Example: code "999998" gives "999999" and then "000000".
        const QString guess = QStringLiteral("%1").arg((std::stoi(code) + 1 + i) % 1000000, 6, 10, QLatin1Char('0'));
        bodies.push_back(codeLoginBody(kPhone, guess));
    }
    std::vector<int> answers(kGuesses, 0);
    std::vector<std::thread> guessers;
    for (int i = 0; i < kGuesses; ++i) {
        guessers.emplace_back([&, i] { answers[i] = status(postBody("/api/user/v1/login", bodies[i])); });
    }
    for (std::thread& guesser : guessers) {
        guesser.join();
    }
    // Every guess fails, and exactly five failures are stored for the phone, as if the guesses had
    // come one after another.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 912), kGuesses);
    EXPECT_EQ(sqlText(rows("SELECT count(*) FROM codeFailure WHERE phone = ?", {std::string(kPhone)})[0][0]), "5")
        << "wrong codes checked against the code";
}

TEST_F(AccountEndpointsTest, AHashOfAnotherCostIsMadeAgainAtTheNextLogin)
{
    // The default cost stays high; only this fixture lowers it to kTestIterations.
    EXPECT_GE(ServerConfig().passwordIterations, 600000) << "the cost a deployment gets";

    // An account from a server of another cost: PBKDF2-HMAC-SHA256 of "password" with salt "salt", 4096 rounds.
    registerUser(kPhone);
    // The salt is written as text in the same encoding as the stored salts: the hex form of the
    // salt bytes.
    ASSERT_TRUE(m_server.database().run(
        "UPDATE account SET pwdSalt = ?, pwdHash = ?, pwdIterations = 4096 WHERE phone = ?",
        {QByteArray("salt").toHex().toStdString(),
         std::string("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"), std::string(kPhone)}));
    EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("password"))), 900);
    const auto stored = rows("SELECT pwdSalt, pwdIterations FROM account WHERE phone = ?", {std::string(kPhone)});
    ASSERT_EQ(stored.size(), 1u);
    // A successful login stores the password again with a fresh salt and the server's current
    // cost.
    EXPECT_NE(sqlText(stored[0][0]), QByteArray("salt").toHex().toStdString()) << "a fresh salt";
    EXPECT_EQ(sqlText(stored[0][1]), std::to_string(kTestIterations));
    // The rewritten hash still accepts the same password and refuses one that differs only in
    // letter case.
    EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("password"))), 900);
    EXPECT_EQ(status(passwordLogin(kPhone, QStringLiteral("Password"))), 911);
}

TEST_F(AccountEndpointsTest, FeedbackWithoutALoginIsLimitedPerAddressAndHour)
{
    // Guests send no token, so each feedback is counted against the client's address.
    const auto send = [this](int i) {
        return status(post("/api/feedback/v1/add",
                           {{QStringLiteral("phone"), QStringLiteral("me@example.org")},
                            {QStringLiteral("problemDesc"), QStringLiteral("Pages flicker, report %1").arg(i)}}));
    };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(send(i), 900);
    }
    // The eleventh feedback within the hour is refused with 917 and not stored.
    EXPECT_EQ(send(10), 917);
    EXPECT_EQ(rows("SELECT id FROM feedback").size(), 10u);
    m_now += 61 * 60 * 1000;
    // 61 minutes later the earlier ten no longer count.
    EXPECT_EQ(send(11), 900);

    // Sent all at once, no more of it is stored either.
    m_now += 61 * 60 * 1000;
    const int kAtOnce = 24;
    std::vector<QByteArray> bodies;
    for (int i = 0; i < kAtOnce; ++i) {
        bodies.push_back(envelope({{QStringLiteral("phone"), QStringLiteral("me@example.org")},
                                   {QStringLiteral("problemDesc"), QStringLiteral("All at once %1").arg(i)}}));
    }
    std::vector<std::thread> senders;
    for (int i = 0; i < kAtOnce; ++i) {
        // Replies are not checked; only the stored rows are counted below.
        senders.emplace_back([&, i] { postBody("/api/feedback/v1/add", bodies[i]); });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    // Only this batch matches the "All at once" prefix, and exactly ten of the 24 sent at the same
    // time were stored.
    EXPECT_EQ(rows("SELECT id FROM feedback WHERE problemDesc LIKE 'All at once%'").size(), 10u);
}

} // namespace
