/*
 * Tests the QR login flow: a login page at /connect/qrconnect checks its query and shows a
 * confirmation link with a 32-character hex ticket. Following that link answers 302 to the
 * redirect address with a one-time code and the caller's state. Posting that code to
 * /api/user/v1/wxOpenWebSiteLogin returns a user and a session token. Every ticket, code, state
 * and token a test sees is recorded through addSecret, and all process messages go into g_log for
 * TearDown to search.
 */
#include "platform/server/WeChatEndpoints.h"

#include <httplib.h>
#include <memory>
#include <string>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"

namespace {

const char* const kSalt = "wechat-test-salt-Hd8Lw2";

// The message handler can be called from any thread that logs, so g_log is only touched under this
// mutex.
QMutex g_logMutex;
QStringList g_log; // Guarded by g_logMutex.

// Every message is kept regardless of type or context and is not passed on to the previous
// handler, so log output is silent while a test runs.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append(message);
}

// The stand-in open platform and the account endpoint that takes its codes, on 127.0.0.1 port 0. Every message of
// the process is captured; TearDown fails the test when one holds a text named with addSecret().
class WeChatEndpointsTest : public ::testing::Test
{
protected:
    // The log is cleared before the handler is installed, so no message from an earlier test
    // counts against this one. Codes live 300 seconds here.
    void SetUp() override
    {
        {
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        m_previousHandler = qInstallMessageHandler(captureMessage);
        startServer(300);
    }

    void TearDown() override
    {
        // The server stops before the handler is restored, so messages logged during shutdown are
        // also searched.
        m_server->stop();
        qInstallMessageHandler(m_previousHandler);
        QMutexLocker lock(&g_logMutex);
        for (const QString& secret : m_secrets) {
            for (const QString& line : g_log) {
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
            }
        }
    }

    void startServer(int lifetimeSeconds)
    {
        // A running server is stopped before it is replaced; AnExpiredPageCannotBeConfirmed
        // restarts with a lifetime of 0 this way.
        if (m_server) {
            m_server->stop();
        }
        ServerConfig config;
        config.signSalt = kSalt;
        config.weChatCodeLifetimeSeconds = lifetimeSeconds;
        m_server = std::make_unique<LumivelServer>(config);
        addServerEndpoints(*m_server);
        std::string error;
        ASSERT_TRUE(m_server->start(0, &error)) << error;
    }

    // The tests never set weChatAppId, so pages use whatever id the default config holds.
    std::string appId() const { return m_server->config().weChatAppId; }
    QString callback() const
    {
        return QString::fromStdString(m_server->baseUrl()) + QStringLiteral("/wxLoginCallback");
    }

    // The query of a login page request, every value percent-encoded.
    static std::string pageQuery(const std::string& appId, const QString& redirect, const QString& state,
                                 const QString& responseType = QStringLiteral("code"),
                                 const QString& scope = QStringLiteral("snsapi_login"))
    {
        QUrlQuery query;
        const auto add = [&query](const char* key, const QString& value) {
            // Each value is percent-encoded before it is added, so characters such as & # + and
            // spaces in state or redirect reach the server inside one query value instead of
            // splitting the query.
            query.addQueryItem(QString::fromLatin1(key), QString::fromLatin1(QUrl::toPercentEncoding(value)));
        };
        add("appid", QString::fromStdString(appId));
        add("redirect_uri", redirect);
        add("response_type", responseType);
        add("scope", scope);
        add("state", state);
        return query.toString(QUrl::FullyEncoded).toStdString();
    }

    httplib::Result get(const std::string& target)
    {
        httplib::Client client("127.0.0.1", m_server->port());
        client.set_read_timeout(30, 0);
        return client.Get(target.c_str());
    }

    // Opens the login page and returns its confirmation link; empty when the page has none.
    std::string openPage(const QString& redirect, const QString& state)
    {
        auto page = get("/connect/qrconnect?" + pageQuery(appId(), redirect, state));
        EXPECT_TRUE(page);
        if (!page) {
            return std::string();
        }
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->body.find("<svg"), std::string::npos) << "the page shows a QR code";
        // The link must be an href to /connect/confirm with a 32-character lowercase hex ticket.
        // The text after '=' is the ticket, which is recorded as a secret.
        static const QRegularExpression kLink(QStringLiteral("href=\"(/connect/confirm\\?ticket=[0-9a-f]{32})\""));
        const QRegularExpressionMatch match = kLink.match(QString::fromStdString(page->body));
        EXPECT_TRUE(match.hasMatch());
        addSecret(match.captured(1).section(QLatin1Char('='), 1));
        return match.captured(1).toStdString();
    }

    // Follows the confirmation link; the address it redirects to (invalid when it does not redirect). Read from
    // the raw reply: the HTTP client library percent-decodes header values, which a browser never does.
    QUrl confirm(const std::string& link, int* status = nullptr)
    {
        // A raw socket is used because the Location header has to be seen byte for byte.
        // Connection: close makes the server end the reply, so the loop reads until the socket
        // closes or 30 seconds pass without data.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(m_server->port()));
        EXPECT_TRUE(socket.waitForConnected(30000));
        socket.write(
            QByteArray::fromStdString("GET " + link + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
        QByteArray reply;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(30000)) {
            reply += socket.readAll();
        }
        // Bytes that arrive together with the close are read after the loop ends.
        reply += socket.readAll();
        // The header block ends at the first blank line. Lines are split on '\n', so each keeps
        // its '\r'. The status is the second space-separated word of the first line; for "HTTP/1.1
        // 302 Found" it is 302.
        const QList<QByteArray> lines = reply.left(reply.indexOf("\r\n\r\n")).split('\n');
        const int code = lines.isEmpty() ? -1 : lines.front().split(' ').value(1).toInt();
        if (status != nullptr) {
            *status = code;
        }
        QByteArray location;
        for (const QByteArray& line : lines) {
            // Header names are compared without case; mid(9) skips "location:" and trimmed() drops
            // the space and '\r'. If several Location lines occur, the last one wins.
            if (line.toLower().startsWith("location:")) {
                location = line.mid(9).trimmed();
            }
        }
        if (code != 302) {
            return QUrl();
        }
        // StrictMode turns a malformed Location into an invalid URL. The code in its query is
        // recorded as a secret before the URL goes back.
        const QUrl target(QString::fromLatin1(location), QUrl::StrictMode);
        addSecret(QUrlQuery(target).queryItemValue(QStringLiteral("code")));
        return target;
    }

    QJsonObject login(const QString& code)
    {
        // A login carries the time it was sent, as the app's requests do.
        const QJsonObject envelope {
            {QStringLiteral("commonData"),
             QJsonObject {{QStringLiteral("timestamp"), static_cast<double>(QDateTime::currentMSecsSinceEpoch())}}},
            {QStringLiteral("param"), QJsonObject {{QStringLiteral("code"), code}}}};
        // The body is signed with kSalt over these exact bytes and sent in the "sign" header.
        const QByteArray body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        httplib::Client client("127.0.0.1", m_server->port());
        client.set_read_timeout(30, 0);
        auto result = client.Post("/api/user/v1/wxOpenWebSiteLogin",
                                  httplib::Headers {{"sign", LumivelServer::signatureOf(kSalt, body)}},
                                  body.toStdString(), "application/json");
        EXPECT_TRUE(result);
        return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
    }

    // toInt(-1) makes a reply without statusCode read as -1 rather than 0.
    static int status(const QJsonObject& reply) { return reply.value(QStringLiteral("statusCode")).toInt(-1); }

    void addSecret(const QString& secret)
    {
        // An empty string is skipped because QString::contains("") is true for every line, which
        // would fail TearDown.
        if (!secret.isEmpty()) {
            m_secrets << secret;
        }
    }

    std::unique_ptr<LumivelServer> m_server;
    QStringList m_secrets;
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(WeChatEndpointsTest, AConfirmedPageRedirectsWithAOneTimeCodeThatLogsTheWeChatUserInOnce)
{
    const QString state = QStringLiteral("9f2c41d07a6e");
    // The state is recorded before use, so it must never show up in any log message.
    addSecret(state);
    const std::string link = openPage(callback(), state);
    ASSERT_FALSE(link.empty());

    const QUrl target = confirm(link);
    ASSERT_TRUE(target.isValid());
    // With the query removed, the redirect must equal the callback address exactly; only query
    // items are added to it.
    EXPECT_EQ(target.adjusted(QUrl::RemoveQuery).toString(), callback());
    const QUrlQuery query(target);
    const QString code = query.queryItemValue(QStringLiteral("code"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state")), state);

    // The callback page itself is there for the web view to land on.
    auto landing = get(target.path().toStdString());
    ASSERT_TRUE(landing);
    EXPECT_EQ(landing->status, 200);

    const QJsonObject first = login(code);
    ASSERT_EQ(status(first), 900);
    const QJsonObject user = first.value(QStringLiteral("data")).toObject();
    EXPECT_EQ(user.value(QStringLiteral("nickName")).toString(), QStringLiteral("WeChat user"));
    EXPECT_FALSE(user.value(QStringLiteral("token")).toString().isEmpty());
    addSecret(user.value(QStringLiteral("token")).toString());

    // Both the code and the confirmation link work only once: a second login gives 914, and a
    // second confirm does not redirect.
    EXPECT_EQ(status(login(code)), 914) << "a code counts once";
    EXPECT_EQ(confirm(link).isValid(), false) << "a page is confirmed once";

    // Another page and scan: the same WeChat user, a new session.
    const QUrl again = confirm(openPage(callback(), state));
    // A new page and confirmation with the same state log in the same uid, with a separate token
    // that is recorded as a secret.
    const QJsonObject second = login(QUrlQuery(again).queryItemValue(QStringLiteral("code")));
    ASSERT_EQ(status(second), 900);
    EXPECT_EQ(second.value(QStringLiteral("data")).toObject().value(QStringLiteral("uid")),
              user.value(QStringLiteral("uid")));
    addSecret(second.value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString());
}

TEST_F(WeChatEndpointsTest, TheRedirectKeepsTheTargetsOwnQueryAndFragmentAndAnOddStateIntact)
{
    // The redirect carries its own query and fragment, and the state holds & = # + space and %.
    // The code and state must be added to that query without breaking it, the fragment must
    // survive, and code must appear exactly once.
    const QString redirect = QStringLiteral("http://127.0.0.1:9/cb?next=%2Fshelf&x=1#top");
    const QString state = QStringLiteral("a&b=c#d+e f%");
    const QUrl target = confirm(openPage(redirect, state));
    ASSERT_TRUE(target.isValid());
    const QUrlQuery query(target);
    EXPECT_EQ(target.path(), QStringLiteral("/cb"));
    EXPECT_EQ(target.fragment(), QStringLiteral("top"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded), QStringLiteral("/shelf"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), state);
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("code")).size(), 1);
}

TEST_F(WeChatEndpointsTest, PagesThatBreakTheOpenPlatformsRulesAreRefused)
{
    struct Case
    {
        const char* name;
        std::string appId;
        QString redirect;
        QString responseType;
        QString scope;
        QString state;
    };
    const std::string good = appId();
    const QString here = callback();
    // Each page breaks one rule: an unknown or empty app id, a response type or scope other than
    // code and snsapi_login, a redirect to another host or scheme, no redirect, or a state of 129
    // characters. Each must give 400 and contain no confirmation link.
    const Case cases[] = {
        {"unknown application", "wx0000000000000000", here, QStringLiteral("code"), QStringLiteral("snsapi_login"),
         QStringLiteral("s")},
        {"no application", "", here, QStringLiteral("code"), QStringLiteral("snsapi_login"), QStringLiteral("s")},
        {"another response type", good, here, QStringLiteral("token"), QStringLiteral("snsapi_login"),
         QStringLiteral("s")},
        {"another scope", good, here, QStringLiteral("code"), QStringLiteral("snsapi_userinfo"), QStringLiteral("s")},
        {"redirect to another host", good, QStringLiteral("http://evil.example/cb"), QStringLiteral("code"),
         QStringLiteral("snsapi_login"), QStringLiteral("s")},
        {"redirect with another scheme", good, QStringLiteral("file://127.0.0.1/etc/passwd"), QStringLiteral("code"),
         QStringLiteral("snsapi_login"), QStringLiteral("s")},
        {"no redirect", good, QString(), QStringLiteral("code"), QStringLiteral("snsapi_login"), QStringLiteral("s")},
        {"overlong state", good, here, QStringLiteral("code"), QStringLiteral("snsapi_login"),
         QString(129, QLatin1Char('s'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = get("/connect/qrconnect?" + pageQuery(c.appId, c.redirect, c.state, c.responseType, c.scope));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 400);
        EXPECT_EQ(page->body.find("/connect/confirm"), std::string::npos);
    }
    // A confirm link whose ticket no page in this test handed out, or one with no ticket at all,
    // gives 410 and no redirect.
    int status = 0;
    EXPECT_FALSE(confirm("/connect/confirm?ticket=00000000000000000000000000000000", &status).isValid());
    EXPECT_EQ(status, 410);
    EXPECT_FALSE(confirm("/connect/confirm", &status).isValid());
    EXPECT_EQ(status, 410);
}

TEST_F(WeChatEndpointsTest, AnExpiredPageCannotBeConfirmed)
{
    // With a lifetime of 0 a page expires as soon as it is made, so its link gives 410 instead of
    // a redirect.
    startServer(0);
    int status = 0;
    EXPECT_FALSE(confirm(openPage(callback(), QStringLiteral("s")), &status).isValid());
    EXPECT_EQ(status, 410);
}

} // namespace
