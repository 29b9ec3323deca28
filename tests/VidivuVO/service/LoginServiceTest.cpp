/*
 * Drives LoginService against the test server through the account fixture: login() creates a
 * service, records which of its two outcome signals fires and waits for one emission. The first
 * test feeds the server chosen replies and checks the signal, its message and the user that is
 * current when the slot runs. The second checks that a successful login clears the saved exit
 * status of that account alone.
 */
#include "VidivuVO/service/LoginService.h"

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

class LoginServiceTest : public AccountTestHome
{
protected:
    void login(const QString& phone, const QString& password, const QString& code, int type)
    {
        User typed;
        typed.userName = phone;
        typed.pwd = password;
        auto* service = new LoginService(nullptr, m_userConfig.get());
        QObject::connect(service, &LoginService::loginFinish, &m_context, [this] { record("loginFinish"); });
        QObject::connect(service, &LoginService::loginFail, &m_context,
                         [this](const QString& message) { record("loginFail", message); });
        service->login(&typed, code, type);
        // A failed wait ends only this helper; the caller's own size check then fails.
        ASSERT_TRUE(waitForEmissions(1));
    }
};

TEST_F(LoginServiceTest, RepliesBecomeTheCurrentUserBeforeTheSignalOrAFailureWithTheServersMessage)
{
    addSecret(QStringLiteral("T-login-token"));
    const struct
    {
        const char* name;
        std::string reply; // empty: the stand-in's own answer
        const char* signal;
        const char* message;
        const char* userId; // the current user when the slot runs
    } kCases[] = {
        {"login reply",
         R"({"statusCode":900,"data":{"uid":42,"phone":"13800000000","token":"T-login-token",)"
         R"("nickName":"N","invitationCode":"I"}})",
         "loginFinish", "", "42"},
        {"data is an array", R"({"statusCode":900,"data":[]})", "loginFail", "", "-1"},
        {"data is a text", R"({"statusCode":900,"data":"x"})", "loginFail", "", "-1"},
        {"server refuses", "", "loginFail", "wrong phone number or password", "-1"},
        {"not JSON", "<html>", "loginFail", "data format error !!", "-1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the logged-out user, whose id "-1" every failing case must leave
        // current.
        resetUser(currentUser());
        m_emitted.clear();
        if (c.reply.empty()) {
            // Without a prepared reply the server handles the request itself and refuses this
            // phone and password.
            m_server->clearFault("/api/user/v1/login");
        } else {
            answer("/api/user/v1/login", c.reply);
        }
        login(QStringLiteral("13800000000"), QStringLiteral("pw"), QString(), 1);
        ASSERT_EQ(m_emitted.size(), 1u);
        EXPECT_EQ(m_emitted[0].signal, QString::fromLatin1(c.signal));
        EXPECT_EQ(m_emitted[0].message, QString::fromUtf8(c.message));
        // The id is read inside the slot, so "42" shows the current user was set before
        // loginFinish.
        EXPECT_EQ(m_emitted[0].userId, QString::fromLatin1(c.userId));
    }
}

TEST_F(LoginServiceTest, AnotherAccountsLoginClearsItsOwnExitStatus)
{
    // Account 7 logged out last; account 42 had logged out earlier.
    for (const char* userId : {"42", "7"}) {
        m_userConfig->load(QString::fromLatin1(userId));
        m_userConfig->setUserExitStatus(true);
    }
    answer("/api/user/v1/login", R"({"statusCode":900,"data":{"uid":42,"phone":"13800000000","token":"t42"}})");
    login(QStringLiteral("13800000000"), QStringLiteral("pw"), QString(), 1);
    EXPECT_EQ(m_emitted[0].signal, QStringLiteral("loginFinish"));
    // A fresh reader of the config file checks what was saved, not the in-memory state.
    UserConfigService reread(AppConfigService::userConfigFilePath());
    reread.load(QStringLiteral("42"));
    EXPECT_FALSE(reread.userExitStatus());
    reread.load(QStringLiteral("7"));
    EXPECT_TRUE(reread.userExitStatus());
}

} // namespace
