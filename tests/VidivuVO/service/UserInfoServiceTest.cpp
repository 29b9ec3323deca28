/*
 * Checks that UserInfoService, run on the global thread pool with a token, sends that token as the
 * "token" header. It fills the current user from the reply's data object and emits an invitation
 * link, or emits fail with a message. requestInfo connects both signals and waits for one
 * emission, so each test can read m_emitted[0] afterwards.
 */
#include "VidivuVO/service/UserInfoService.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

class UserInfoServiceTest : public AccountTestHome
{
protected:
    void requestInfo(QString token)
    {
        auto* service = new UserInfoService(&token);
        // With auto-delete off, the pool does not delete the runnable after run(), so the object
        // whose signals are connected stays alive.
        service->setAutoDelete(false);
        QObject::connect(service, &UserInfoService::userInfoFinish, &m_context,
                         [this](const QString& link) { record("userInfoFinish", link); });
        QObject::connect(service, &UserInfoService::fail, &m_context,
                         [this](const QString& message) { record("fail", message); });
        QThreadPool::globalInstance()->start(service);
        ASSERT_TRUE(waitForEmissions(1));
    }
};

TEST_F(UserInfoServiceTest, TheReplyFillsTheCurrentUserAndGivesTheInvitationLink)
{
    currentUser()->userToken = QStringLiteral("kept-token");
    answer("/api/user/v1/info",
           R"({"statusCode":900,"data":{"hasWarnStorage":1,"userStorageVo":{"totalSize":"1073741824",)"
           R"("usedSize":1048576,"freeSize":1072693248},"invitationCode":"I","memberId":3,"expireTime":"2030-01-01",)"
           R"("userToken":"info-token","headImgUrl":"http://127.0.0.1/h.png","inviteDesc":"Invite",)"
           R"("defaultInvitationSize":52428800,"giveInvitationSize":0}})");
    requestInfo(QStringLiteral("request-token"));
    EXPECT_EQ(lastHeader("/api/user/v1/info", "token"), "request-token");
    ASSERT_EQ(m_emitted[0].signal, QStringLiteral("userInfoFinish"));
    // The link is the web site URL followed by the register page, the reply's invitation code "I"
    // as ic, and the terminal "UnKnow".
    EXPECT_TRUE(m_emitted[0].message.endsWith(QStringLiteral("/register.html?ic=I&terminal=UnKnow")))
        << m_emitted[0].message.toStdString();
    EXPECT_TRUE(m_emitted[0].message.startsWith(WebServiceConfig::webSiteUrl()));
    const User* user = currentUser();
    // Byte counts become megabyte strings: 52428800 / 1048576 = 50 gives "50M", and 0 gives "0M".
    EXPECT_EQ(user->defaultInvitationSize, QStringLiteral("50M"));
    EXPECT_EQ(user->giveInvitationSize, QStringLiteral("0M"));
    EXPECT_TRUE(user->hasWarnStorage);
    EXPECT_EQ(user->totalSize, 1073741824);
    EXPECT_EQ(user->usedSize, 1048576);
    EXPECT_EQ(user->freeSize, 1072693248);
    EXPECT_EQ(user->memberId, 3);
    EXPECT_EQ(user->expireTime, QStringLiteral("2030-01-01"));
    // The reply's "userToken" lands in infoToken, while userToken keeps the "kept-token" set
    // before the request (checked last).
    EXPECT_EQ(user->infoToken, QStringLiteral("info-token"));
    EXPECT_EQ(user->headImgUrl, QStringLiteral("http://127.0.0.1/h.png"));
    EXPECT_EQ(user->inviteDesc, QStringLiteral("Invite"));
    EXPECT_EQ(user->userToken, QStringLiteral("kept-token"));
}

TEST_F(UserInfoServiceTest, MissingDataAndFailuresAreReported)
{
    const struct
    {
        const char* name;
        std::string reply;
        const char* message;
    } kCases[] = {
        {"no data", R"({"statusCode":900})", "Data no found !!"},
        {"data is an array", R"({"statusCode":900,"data":[1]})", "Data no found !!"},
        {"unknown token", "", "login expired, please log in again"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_emitted.clear();
        // An empty reply marks the case whose scripted answer is removed with clearFault, so the
        // request meets the server's default handling of the token "unknown", which leads to the
        // expired-login message.
        if (c.reply.empty()) {
            m_server->clearFault("/api/user/v1/info");
        } else {
            answer("/api/user/v1/info", c.reply);
        }
        requestInfo(QStringLiteral("unknown"));
        EXPECT_EQ(m_emitted[0].signal, QStringLiteral("fail"));
        EXPECT_EQ(m_emitted[0].message, QString::fromLatin1(c.message));
    }
}

} // namespace
