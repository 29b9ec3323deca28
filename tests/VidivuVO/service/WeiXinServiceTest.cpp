/*
 * Runs WeiXinService::wxLogin once for each of three login replies and checks the one signal
 * recorded for each run, its message and the user id. Before every row, the current user and the
 * recorded emissions are reset. The row then either scripts the reply of the login path or clears
 * any fault on it, so the server answers by itself.
 */
#include "VidivuVO/service/WeiXinService.h"

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

class WeiXinServiceTest : public AccountTestHome
{
};

TEST_F(WeiXinServiceTest, ALoginReplyLogsOnlyItsSizeAndAMissingDataObjectIsNamed)
{
    // The token the first reply carries is registered with the home through addSecret.
    addSecret(QStringLiteral("wx-secret-token"));
    const struct
    {
        const char* name;
        std::string reply;
        const char* signal;
        const char* message;
        const char* userId;
    } kCases[] = {
        {"login reply", R"({"statusCode":900,"data":{"uid":5,"phone":"13900000000","token":"wx-secret-token"}})",
         "success", "", "5"},
        {"no data", R"({"statusCode":900,"msg":"ok"})", "fail", "Can't found data !!", "-1"},
        {"a code the stand-in never issued", "", "fail", "the WeChat login code is unknown, used or expired", "-1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        resetUser(currentUser());
        m_emitted.clear();
        // An empty reply means no scripted answer, and the server's own answer to the code "ABC"
        // gives the third row's failure message.
        if (c.reply.empty()) {
            m_server->clearFault("/api/user/v1/wxOpenWebSiteLogin");
        } else {
            answer("/api/user/v1/wxOpenWebSiteLogin", c.reply);
        }
        auto* service = new WeiXinService(m_userConfig.get());
        QObject::connect(service, &WeiXinService::success, &m_context, [this] { record("success"); });
        QObject::connect(service, &WeiXinService::fail, &m_context,
                         [this](const QString& message) { record("fail", message); });
        service->wxLogin(QStringLiteral("ABC"));
        // Fails the row if no emission is recorded; only the first one is read.
        ASSERT_TRUE(waitForEmissions(1));
        EXPECT_EQ(m_emitted[0].signal, QString::fromLatin1(c.signal));
        EXPECT_EQ(m_emitted[0].message, QString::fromLatin1(c.message));
        // A success leaves the reply's uid 5 as the recorded user id, and both failures leave -1.
        EXPECT_EQ(m_emitted[0].userId, QString::fromLatin1(c.userId));
    }
}

} // namespace
