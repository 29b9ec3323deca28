/*
 * Tests the app upgrade check by starting a server with a chosen newest version code and
 * description, then posting a signed JSON envelope that carries the client's version code. The
 * reply's statusCode and its data object are compared with the code that was sent: lower codes
 * report a new version with its description, equal or higher codes report none, and text that is
 * empty or not a number is refused.
 */
#include "platform/server/UpgradeEndpoints.h"

#include <httplib.h>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "tests/support/TestFiles.h"

namespace {

const char* const kSalt = "upgrade-test-salt-Hd4Lw1";

class UpgradeEndpointsTest : public ::testing::Test
{
protected:
    // Each call builds a new server, so a test must call start() with its newest code before
    // check(). addServerEndpoints registers the endpoints that the server offers.
    void start(int newestVersionCode)
    {
        ServerConfig config;
        config.signSalt = kSalt;
        config.newestVersionCode = newestVersionCode;
        config.newestVersionDescription = "Faster pages";
        m_server = std::make_unique<LumivelServer>(config);
        addServerEndpoints(*m_server);
        std::string error;
        ASSERT_TRUE(m_server->start(0, &error)) << error;
    }

    // Posts the signed envelope without a token; the reply envelope.
    QJsonObject check(const QJsonObject& param)
    {
        // The envelope holds commonData (terminal and timestamp as strings) and the caller's
        // param.
        const QJsonObject envelope {{QStringLiteral("commonData"),
                                     QJsonObject {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                                                  {QStringLiteral("timestamp"), QStringLiteral("1700000000000")}}},
                                    {QStringLiteral("param"), param}};
        // The signature covers these exact compact bytes, so the body is serialized once and that
        // same buffer is both signed and sent.
        const QByteArray body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        httplib::Client client("127.0.0.1", m_server->port());
        auto result = client.Post("/api/appupgrade/v1/check", {{"sign", LumivelServer::signatureOf(kSalt, body)}},
                                  body.toStdString(), "application/json");
        EXPECT_TRUE(result);
        return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
    }

    std::unique_ptr<LumivelServer> m_server;
};

TEST_F(UpgradeEndpointsTest, ComparesTheSentCodeWithTheNewestOne)
{
    start(75);
    // With 75 newest, "74" reports a new version with the description, while "75" and "76" report
    // none. Empty or non-numeric codes give 903 and no data fields, so the defaults false and ""
    // are what get compared.
    const struct
    {
        const char* sent;
        int status;
        bool hasNewVersion;
        const char* description;
    } cases[] = {
        {"74", 900, true, "Faster pages"},
        {"75", 900, false, ""},
        {"76", 900, false, ""},
        {"", 903, false, ""},
        {"7x", 903, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const QJsonObject reply = check({{QStringLiteral("data"), QString::fromLatin1(c.sent)}});
        EXPECT_EQ(reply.value(QStringLiteral("statusCode")).toInt(), c.status);
        const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
        EXPECT_EQ(data.value(QStringLiteral("hasNewVersion")).toBool(), c.hasNewVersion);
        EXPECT_EQ(data.value(QStringLiteral("description")).toString(), QString::fromLatin1(c.description));
    }
}

TEST_F(UpgradeEndpointsTest, TheDefaultNewestVersionIsTheBuildsOwn)
{
    start(ServerConfig().newestVersionCode);
    const QJsonObject reply = check({{QStringLiteral("data"), QStringLiteral("74")}});
    EXPECT_EQ(reply.value(QStringLiteral("statusCode")).toInt(), 900);
    // toBool(true) makes a missing hasNewVersion read as true, so the check passes only if the key
    // is present and false. Sending 74 therefore proves the default newest code is at most 74.
    EXPECT_FALSE(reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("hasNewVersion")).toBool(true));
}

} // namespace
