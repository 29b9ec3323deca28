/*
 * Tests AbstractService's signed JSON posts against a LoopbackServer. They cover the common data,
 * the sign header (hex MD5 of salt + body + salt) and the token header, how replies, HTTP
 * statuses, stalls and refused connections reach the listener, and how the base address and salt
 * are read from a settings file. WebServiceConfig and the transfer timeout are process-wide, so
 * SetUp sets the config for the loopback server and TearDown resets the timeout. A message handler
 * collects every log line during a test, and TearDown fails the test if any line holds the salt,
 * the session token or the password sent in the requests.
 */
#include "qtreader/common/src/http/AbstractService.h"

#include <memory>
#include <mutex>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <gtest/gtest.h>

#include "platform/server/ServerConfig.h"
#include "qtreader/common/src/http/AppDataEncryptionService.h"
#include "qtreader/common/src/http/HttpService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/SettingService.h"
#include "tests/qtreader/common/http/LoopbackServer.h"

namespace {

using Envelope = QMap<QString, QMap<QString, QString>>;

// Sent as a request parameter so TearDown can check that it never appears in a log line.
const char* const kPassword = "hunter2-Pw-7731";

// Every message of the process while a test runs, from any thread.
struct CapturedLog
{
    std::mutex mutex;
    QStringList lines; // Guarded by mutex.
};

CapturedLog& capturedLog()
{
    // One log shared by all tests of the process; SetUp empties it before each test.
    static CapturedLog log;
    return log;
}

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::lock_guard<std::mutex> lock(capturedLog().mutex);
    capturedLog().lines.append(message);
}

class AbstractServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(capturedLog().mutex);
            capturedLog().lines.clear();
        }
        // The previous handler is kept so TearDown can put it back before checking the lines.
        m_previousHandler = qInstallMessageHandler(captureMessage);
        WebServiceConfig::set(QString::fromStdString(m_loopback.server().baseUrl()), QString::fromLatin1(kTestSalt));
        // Registered with true: the no-token case below shows that this path refuses a request
        // without a session token. /api/open, registered with false, accepts requests without one.
        // The reply echoes the user id of the session together with the param and commonData the
        // server received.
        m_loopback.server().addApiEndpoint("/api/user/v1/echo", true, [](const ApiRequest& request) {
            ApiReply reply;
            QJsonObject data;
            data.insert(QStringLiteral("userId"), QString::fromStdString(request.userId));
            data.insert(QStringLiteral("param"), request.param);
            data.insert(QStringLiteral("commonData"), request.commonData);
            reply.data = data;
            return reply;
        });
        m_loopback.server().addApiEndpoint("/api/open", false, [](const ApiRequest&) { return ApiReply(); });
        // The session for user "42", whose token goes into the token header and whose id comes
        // back as userId.
        m_token = m_loopback.server().createSession("42");
        ASSERT_FALSE(m_token.empty());
    }

    // No log line of the test may hold the salt, a token or a password.
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        // 0 restores the default transfer timeout that the status test lowers for the stalled
        // case.
        HttpService::setTransferTimeout(0);
        std::lock_guard<std::mutex> lock(capturedLog().mutex);
        for (const QString& line : capturedLog().lines) {
            EXPECT_FALSE(line.contains(QString::fromLatin1(kTestSalt))) << line.toStdString();
            EXPECT_FALSE(line.contains(QString::fromStdString(m_token))) << "a line holds the token";
            EXPECT_FALSE(line.contains(QString::fromLatin1(kPassword))) << "a line holds the password";
        }
    }

    // Posts a signed envelope and waits for the business listener to be deleted.
    std::shared_ptr<ListenerLog> postSigned(const std::string& path, const Envelope& envelope,
                                            const QMap<QString, QString>& headers)
    {
        // The listener is deleted by the request's completion, so its log is held in a shared_ptr
        // that outlives it.
        auto log = std::make_shared<ListenerLog>();
        AbstractService service;
        service.postSignedJson(QString::fromStdString(m_loopback.server().baseUrl() + path), envelope, headers,
                               new RecordingListener(log));
        // Deletion of the listener is the sign that the request has finished and its result is
        // recorded.
        EXPECT_TRUE(waitUntilDeleted(*log));
        return log;
    }

    Envelope loginLikeEnvelope() const
    {
        QMap<QString, QString> common;
        AbstractService().addCommonData(common);
        return {{QStringLiteral("commonData"), common},
                {QStringLiteral("param"),
                 {{QStringLiteral("password"), QString::fromLatin1(kPassword)},
                  {QStringLiteral("phone"), QStringLiteral("13800000000")}}}};
    }

    QMap<QString, QString> tokenHeader() const { return {{QStringLiteral("token"), QString::fromStdString(m_token)}}; }

    LoopbackServer m_loopback;
    std::string m_token;
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(AbstractServiceTest, CommonDataNamesTheTerminalAndTheTimeInMilliseconds)
{
    QMap<QString, QString> common;
    AbstractService().addCommonData(common);
    EXPECT_EQ(common.value(QStringLiteral("terminal")), getSystemType());
    bool isNumber = false;
    // A timestamp above 1.5e12 shows milliseconds; seconds since the epoch would have ten digits
    // fewer than three orders of magnitude.
    EXPECT_GT(common.value(QStringLiteral("timestamp")).toLongLong(&isNumber), 1500000000000LL);
    EXPECT_TRUE(isNumber);
    // Exactly two keys, the terminal and the timestamp.
    EXPECT_EQ(common.size(), 2);
}

TEST_F(AbstractServiceTest, TheServerRecomputesTheSignatureAndAcceptsTheRequest)
{
    const Envelope envelope = loginLikeEnvelope();
    auto log = postSigned("/api/user/v1/echo", envelope, tokenHeader());
    const ListenerLog::Event result = onlyResult(*log);
    ASSERT_EQ(result.kind, "success") << result.message.toStdString();
    {
        // The log is really captured (and checked in TearDown).
        std::lock_guard<std::mutex> lock(capturedLog().mutex);
        EXPECT_FALSE(capturedLog().lines.filter(QStringLiteral("/api/user/v1/echo")).isEmpty());
    }

    const RecordedRequest received = m_loopback.server().lastRequest("/api/user/v1/echo");
    const QByteArray salt(kTestSalt);
    // Recomputed over the exact body bytes the server received, so any change to the body after
    // signing would break the match.
    const QByteArray expectedSign
        = QCryptographicHash::hash(salt + QByteArray::fromStdString(received.body) + salt, QCryptographicHash::Md5)
              .toHex();
    EXPECT_EQ(received.headers.find("sign")->second, expectedSign.toStdString());
    EXPECT_EQ(received.headers.find("token")->second, m_token);

    // The success path hands over the reply bytes exactly as the server wrote them.
    const QJsonObject common {
        {QStringLiteral("terminal"), getSystemType()},
        {QStringLiteral("timestamp"), envelope[QStringLiteral("commonData")][QStringLiteral("timestamp")].toDouble()}};
    const QJsonObject param {{QStringLiteral("password"), QString::fromLatin1(kPassword)},
                             {QStringLiteral("phone"), QStringLiteral("13800000000")}};
    const QJsonObject data {{QStringLiteral("commonData"), common},
                            {QStringLiteral("param"), param},
                            {QStringLiteral("userId"), QStringLiteral("42")}};
    // The bytes must match exactly: compact JSON with keys in the order QJsonObject writes them,
    // then msg and statusCode.
    EXPECT_EQ(result.bytes,
              R"({"data":)" + QJsonDocument(data).toJson(QJsonDocument::Compact)
                  + R"(,"msg":"success","statusCode":900})");
}

TEST_F(AbstractServiceTest, SignedTextAndEnvelopesWithoutParametersAreAcceptedToo)
{
    auto log = std::make_shared<ListenerLog>();
    // postSignedText posts the given text as it is, here with no headers.
    AbstractService().postSignedText(
        m_loopback.url("/api/open"), {},
        QStringLiteral(R"({"commonData": {"terminal":"UnKnow"},"param": {"bookList": [{"bookId":1}]}})"),
        new RecordingListener(log));
    ASSERT_TRUE(waitUntilDeleted(*log));
    EXPECT_EQ(onlyResult(*log).kind, "success");

    QMap<QString, QString> common;
    AbstractService().addCommonData(common);
    // An envelope with only commonData, no param, is signed and accepted as well.
    auto bare = postSigned("/api/open", {{QStringLiteral("commonData"), common}}, {});
    EXPECT_EQ(onlyResult(*bare).kind, "success");
}

TEST_F(AbstractServiceTest, RefusedSignaturesAndTokensArriveAsTheServersCodes)
{
    const struct
    {
        const char* name;
        QString salt;
        bool withToken;
        int code;
        QString message;
    } cases[] = {
        {"wrong salt", QStringLiteral("not-the-salt"), true, 901, QStringLiteral("sign error")},
        {"no token", QString::fromLatin1(kTestSalt), false, 905, QStringLiteral("login expired, please log in again")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own salt; a salt that differs from the server's gives 901, and the
        // next SetUp restores the config.
        WebServiceConfig::set(QString::fromStdString(m_loopback.server().baseUrl()), c.salt);
        auto log = postSigned("/api/user/v1/echo", loginLikeEnvelope(),
                              c.withToken ? tokenHeader() : QMap<QString, QString>());
        const ListenerLog::Event result = onlyResult(*log);
        EXPECT_EQ(result.kind, "fail");
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
    }
}

// From the cases: a numeric statusCode of 900 is success with the raw bytes; a string code or a
// missing code gives -1 with the msg; another number is passed on; HTML gives 1; HTTP 404 gives
// 1003 and a stall gives 1002.
TEST_F(AbstractServiceTest, StatusCodesNonJsonRepliesAndTransportFailuresBecomeBusinessCodesAndMessages)
{
    LumivelServer& server = m_loopback.server();
    const struct
    {
        std::string path;
        ServerFault fault;
        std::string kind;
        int code;
        QString message;
        QByteArray bytes;
    } cases[] = {
        {"/api/a",
         ServerFault::raw("application/json", R"({"statusCode":900})"),
         "success",
         0,
         {},
         R"({"statusCode":900})"},
        {"/api/b",
         ServerFault::raw("application/json", R"({"statusCode":"900","msg":"text code"})"),
         "fail",
         -1,
         QStringLiteral("text code"),
         {}},
        {"/api/c",
         ServerFault::raw("application/json", R"({"msg":"no code"})"),
         "fail",
         -1,
         QStringLiteral("no code"),
         {}},
        {"/api/d",
         ServerFault::raw("application/json", R"({"statusCode":905,"msg":"expired"})"),
         "fail",
         905,
         QStringLiteral("expired"),
         {}},
        {"/api/e",
         ServerFault::raw("text/html", "<html><body>Bad gateway</body></html>"),
         "fail",
         1,
         QStringLiteral("data format error !!"),
         {}},
        {"/api/f", ServerFault::status(404), "fail", 1003, QStringLiteral("ContentNotFoundError  "), {}},
        {"/api/g", ServerFault::stall(20000), "fail", 1002, QStringLiteral("TimeoutError "), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Only the stalled reply waits for the short transfer timeout; the others get the whole default one, so that
        // a slow machine answering late is not mistaken for a timeout.
        HttpService::setTransferTimeout(c.code == 1002 ? 300 : 0);
        server.setFault(c.path, c.fault);
        auto log = postSigned(c.path, loginLikeEnvelope(), tokenHeader());
        const ListenerLog::Event result = onlyResult(*log);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        if (c.kind == "success") {
            EXPECT_EQ(result.bytes, c.bytes);
        }
    }

    auto refused = std::make_shared<ListenerLog>();
    // A port with no listener (see closedPort) makes the transport fail with code 1001.
    AbstractService().postSignedJson(QStringLiteral("http://127.0.0.1:%1/api/x").arg(closedPort()), loginLikeEnvelope(),
                                     tokenHeader(), new RecordingListener(refused));
    ASSERT_TRUE(waitUntilDeleted(*refused));
    const ListenerLog::Event result = onlyResult(*refused);
    EXPECT_EQ(result.code, 1001);
    EXPECT_EQ(result.message, QStringLiteral("ConnectionRefusedError "));
}

TEST_F(AbstractServiceTest, TheSignatureDependsOnEveryCharacterOfTheBody)
{
    const QString salt = QString::fromLatin1(kTestSalt);
    const QString body = QStringLiteral(R"({"param": {"bookId":"12"}})");
    // Equal inputs give equal signatures, and one changed character in the body changes the
    // signature.
    EXPECT_EQ(AppDataEncryptionService::signatureOf(salt, body), AppDataEncryptionService::signatureOf(salt, body));
    EXPECT_NE(AppDataEncryptionService::signatureOf(salt, body),
              AppDataEncryptionService::signatureOf(salt, QStringLiteral(R"({"param": {"bookId":"13"}})")));
    // 32 characters: the hex form of a 16-byte MD5 digest.
    EXPECT_EQ(AppDataEncryptionService::signatureOf(salt, body).size(), 32);
    EXPECT_EQ(AppDataEncryptionService::signatureOf(salt, body),
              QString::fromStdString(LumivelServer::signatureOf(kTestSalt, body.toUtf8())));
}

TEST_F(AbstractServiceTest, TheAppReadsTheBaseAddressAndSaltTheServerWroteIntoItsSettings)
{
    TempFolder folder;
    const std::string iniPath = folder.filePath("config/AppConfig.ini");
    ServerConfig config;
    config.signSalt = kTestSalt;
    std::string error;
    // The server writes the base address with a trailing slash; apiBaseUrl below is expected
    // without it.
    ASSERT_TRUE(config.writeAppSettings(iniPath, m_loopback.server().baseUrl() + "/", &error)) << error;

    // Other values are set first, so the checks show that load replaced them with those from the
    // file.
    WebServiceConfig::set(QStringLiteral("http://elsewhere"), QStringLiteral("other"));
    QSettings file(QString::fromStdString(iniPath), QSettings::IniFormat);
    SettingService settings(&file);
    // The settings are read from the "app" group of the ini file.
    settings.setGroup(QStringLiteral("app"));
    WebServiceConfig::load(settings);
    EXPECT_EQ(WebServiceConfig::signSalt(), QString::fromLatin1(kTestSalt));
    EXPECT_EQ(AbstractService().apiBaseUrl(), QString::fromStdString(m_loopback.server().baseUrl()));
    // The WeChat login goes to the same server, which plays the open platform and the web site.
    const QString base = QString::fromStdString(m_loopback.server().baseUrl());
    EXPECT_EQ(WebServiceConfig::weChatOpenHost(), base);
    EXPECT_EQ(WebServiceConfig::weChatAppId(), QString::fromStdString(config.weChatAppId));
    EXPECT_EQ(WebServiceConfig::weChatRedirectUrl(), base + QStringLiteral("/wxLoginCallback"));

    // A signed request with the loaded salt is accepted, so the salt from the file is the one in
    // use.
    auto log = postSigned("/api/open", loginLikeEnvelope(), {});
    EXPECT_EQ(onlyResult(*log).kind, "success");
}

TEST_F(AbstractServiceTest, WeChatLoginSettingsDefaultToTheLocalServerAndItsApplication)
{
    // The app's default application id is the one the stand-in server accepts by default.
    EXPECT_EQ(QString::fromLatin1(WebServiceConfig::kDefaultWeChatAppId),
              QString::fromStdString(ServerConfig().weChatAppId));
    WebServiceConfig::setWeChat(QStringLiteral("https://open.example/"), QStringLiteral("wx0123456789abcdef"),
                                QStringLiteral("http://site.example/cb"));
    // The trailing slash of the open host is dropped, while the redirect URL is kept as given.
    EXPECT_EQ(WebServiceConfig::weChatOpenHost(), QStringLiteral("https://open.example"));
    EXPECT_EQ(WebServiceConfig::weChatAppId(), QStringLiteral("wx0123456789abcdef"));
    EXPECT_EQ(WebServiceConfig::weChatRedirectUrl(), QStringLiteral("http://site.example/cb"));
    // Empty values fall back to each built-in default.
    WebServiceConfig::setWeChat(QString(), QString(), QString());
    EXPECT_EQ(WebServiceConfig::weChatOpenHost(), QString::fromLatin1(WebServiceConfig::kDefaultWeChatOpenHost));
    EXPECT_EQ(WebServiceConfig::weChatAppId(), QString::fromLatin1(WebServiceConfig::kDefaultWeChatAppId));
    EXPECT_EQ(WebServiceConfig::weChatRedirectUrl(), QString::fromLatin1(WebServiceConfig::kDefaultWeChatRedirectUrl));
}

} // namespace
