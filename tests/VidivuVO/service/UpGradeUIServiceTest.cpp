/*
 * Checks the upgrade query against a test server set up with a newest version code: what is sent,
 * how the reply's flag and description are read, and which replies end in failure. Each test
 * starts the server, points the web service settings at it, and runs check. check creates a
 * service, records either its finish or its fail report, and waits for one of them. Tear-down
 * drains the global pool and posted events before stopping the server and clearing the user's
 * token.
 */
#include "VidivuVO/service/UpGradeUIService.h"

#include <memory>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "VidivuVO/service/UpGrade.h"
#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/LibraryTestHome.h"

namespace {

// The same salt goes both to the server configuration and to WebServiceConfig, so both sides use
// one value.
const char* const kSalt = "upgrade-check-salt-Pz8Kc5";
const char* const kPath = "/api/appupgrade/v1/check";

// The stand-in server offering `newest` as its newest version, and what one check reported.
class UpGradeUIServiceTest : public LibraryTestHome
{
protected:
    void TearDown() override
    {
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::sendPostedEvents();
        if (m_server) {
            m_server->stop();
        }
        currentUser()->userToken.clear();
        LibraryTestHome::TearDown();
    }

    void startServer(int newest, const std::string& description = std::string())
    {
        ServerConfig config;
        config.signSalt = kSalt;
        config.recordRequests = true;
        config.newestVersionCode = newest;
        config.newestVersionDescription = description;
        m_server = std::make_unique<LumivelServer>(config);
        addServerEndpoints(*m_server);
        std::string error;
        // The server starts on port 0, and the address read from baseUrl afterwards is the one the
        // client is pointed at.
        ASSERT_TRUE(m_server->start(0, &error)) << error;
        WebServiceConfig::set(QString::fromStdString(m_server->baseUrl()), QString::fromLatin1(kSalt));
    }

    // Runs one check; true when it reported.
    bool check()
    {
        auto* service = new UpGradeUIService;
        QObject::connect(service, &UpGradeUIService::finish, &m_context, [this](const UpGrade& upGrade) {
            m_upGrade = std::make_unique<UpGrade>(upGrade);
            m_reported = true;
        });
        QObject::connect(service, &UpGradeUIService::fail, &m_context, [this](const QString& message) {
            m_failure = message;
            m_reported = true;
        });
        service->checkUpGrade();
        // Either report sets m_reported, so a true result only means one of them arrived; callers
        // read m_upGrade and m_failure to tell which. Nothing here clears m_reported, so repeated
        // checks must reset it first.
        return QTest::qWaitFor([this] { return m_reported; }, 30000);
    }

    std::unique_ptr<LumivelServer> m_server;
    QObject m_context;
    bool m_reported = false;
    std::unique_ptr<UpGrade> m_upGrade;
    QString m_failure;
};

TEST_F(UpGradeUIServiceTest, SendsTheVersionCodeWithoutAToken)
{
    startServer(74);
    // A logged-in user's token stays out of the check.
    currentUser()->userToken = QStringLiteral("token-of-the-user");
    ASSERT_TRUE(check());
    ASSERT_NE(m_upGrade, nullptr) << m_failure.toStdString();
    EXPECT_FALSE(m_upGrade->hasNewVersion);
    EXPECT_EQ(m_server->requestCount(kPath), 1);
    const RecordedRequest request = m_server->lastRequest(kPath);
    EXPECT_EQ(request.headers.count("token"), 0U);
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    // The client sends its version code 74 as text in param.data; the server's newest version is
    // also 74, which gives no new version, while 75 in the next test does.
    EXPECT_EQ(body.value(QStringLiteral("param")).toObject(),
              QJsonObject({{QStringLiteral("data"), QStringLiteral("74")}}));
    EXPECT_EQ(body.value(QStringLiteral("commonData")).toObject().value(QStringLiteral("terminal")).toString(),
              QStringLiteral("UnKnow"));
}

TEST_F(UpGradeUIServiceTest, ANewerVersionComesWithItsDescription)
{
    startServer(75, "Pages turn faster");
    ASSERT_TRUE(check());
    ASSERT_NE(m_upGrade, nullptr) << m_failure.toStdString();
    EXPECT_TRUE(m_upGrade->hasNewVersion);
    EXPECT_EQ(m_upGrade->description, QStringLiteral("Pages turn faster"));
}

TEST_F(UpGradeUIServiceTest, RepliesThatSayNothingUsableFail)
{
    startServer(74);
    // Each case replaces the reply. A numeric flag of 1 reads as true, and a text "1" still yields
    // a record but with the flag false. A reply without data fails with the fixed text, one with
    // an error code fails with the server's msg, and a non-JSON page fails with the format
    // message.
    const struct
    {
        const char* name;
        ServerFault fault;
        bool reportsRecord;
        bool hasNewVersion;
        const char* failure;
    } cases[] = {
        {"a number for the flag",
         ServerFault::raw("application/json", R"({"statusCode":900,"data":{"hasNewVersion":1}})"), true, true, ""},
        {"a text for the flag",
         ServerFault::raw("application/json", R"({"statusCode":900,"data":{"hasNewVersion":"1"}})"), true, false, ""},
        {"no data", ServerFault::raw("application/json", R"({"statusCode":900,"msg":"ok"})"), false, false,
         "Data no found !!"},
        {"an error code", ServerFault::raw("application/json", R"({"statusCode":903,"msg":"version code missing"})"),
         false, false, "version code missing"},
        {"not JSON", ServerFault::raw("text/html", "<html>down</html>"), false, false, "data format error !!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server->setFault(kPath, c.fault);
        // The report state is reset for each case, so check waits for this case's report and the
        // expectations never see an earlier one.
        m_reported = false;
        m_upGrade.reset();
        m_failure.clear();
        ASSERT_TRUE(check());
        EXPECT_EQ(m_upGrade != nullptr, c.reportsRecord);
        if (m_upGrade) {
            EXPECT_EQ(m_upGrade->hasNewVersion, c.hasNewVersion);
        }
        EXPECT_EQ(m_failure, QString::fromLatin1(c.failure));
    }
}

TEST_F(UpGradeUIServiceTest, AClosedPortFails)
{
    startServer(74);
    // With the server stopped the request cannot connect, and the failure must still carry a
    // non-empty message.
    m_server->stop();
    ASSERT_TRUE(check());
    EXPECT_EQ(m_upGrade, nullptr);
    EXPECT_FALSE(m_failure.isEmpty());
}

} // namespace
