/*
 * Registers a phone number with RegisterService using a verification code that CheckCodeService
 * has the server put in its outbox, and checks the outcome. A successful registration must make
 * the new account current before registerFinish, save its row and exit status, and allow login
 * with the typed password only. Refused registrations must leave the logged-out user in place and
 * save no row.
 */
#include "VidivuVO/service/RegisterService.h"

#include <string>

#include <gtest/gtest.h>

#include "VidivuVO/service/CheckCodeResultService.h"
#include "VidivuVO/service/CheckCodeService.h"
#include "VidivuVO/service/LoginService.h"
#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

const char* const kPhone = "13800000000";

class RegisterServiceTest : public AccountTestHome
{
protected:
    // Requests a code for kPhone and waits until the server's outbox holds it.
    QString codeFromOutbox()
    {
        (new CheckCodeService(new CheckCodeResultService, QStringLiteral("0086"), QString::fromLatin1(kPhone)))
            ->requestCheckCode();
        EXPECT_TRUE(waitFor([&] { return !outboxCode(kPhone).isEmpty(); }));
        return outboxCode(kPhone);
    }

    void registerWith(const QString& code)
    {
        User typed;
        typed.nickName = QStringLiteral("New Reader");
        typed.userName = QString::fromLatin1(kPhone);
        typed.pwd = QStringLiteral("typed-pw");
        auto* service = new RegisterService(nullptr, m_userConfig.get());
        QObject::connect(service, &RegisterService::registerFinish, &m_context, [this] { record("registerFinish"); });
        QObject::connect(service, &RegisterService::registerFail, &m_context,
                         [this](const QString& message) { record("registerFail", message); });
        service->registerUser(&typed, code, QStringLiteral("0086"), QStringLiteral("123"));
        ASSERT_TRUE(waitForEmissions(1));
    }
};

TEST_F(RegisterServiceTest, TheCodeFromTheOutboxRegistersANewLoggedInUser)
{
    addSecret(QStringLiteral("typed-pw"));
    registerWith(codeFromOutbox());
    ASSERT_EQ(m_emitted.size(), 1u);
    EXPECT_EQ(m_emitted[0].signal, QStringLiteral("registerFinish"));
    User* current = currentUser();
    // The id is read inside the slot, so equality shows the current user changed before the
    // signal.
    EXPECT_EQ(m_emitted[0].userId, current->userId) << "the current user changed before the signal";
    EXPECT_NE(current->userId, User::NoneLoginUserId);
    EXPECT_EQ(current->userName, QString::fromLatin1(kPhone));
    EXPECT_EQ(current->nickName, QStringLiteral("New Reader"));
    EXPECT_EQ(current->pwd, QStringLiteral("typed-pw"));
    // The saved token is one the server maps to this very user.
    EXPECT_EQ(m_server->userIdForToken(current->userToken.toStdString()), current->userId.toStdString());
    addSecret(current->userToken);
    EXPECT_EQ(userRows(QStringLiteral("userId")), QStringList {current->userId});
    EXPECT_EQ(userRows(QStringLiteral("nickName")), QStringList {QStringLiteral("New Reader")});
    UserConfigService reread(AppConfigService::userConfigFilePath());
    reread.load(current->userId);
    // The new account is saved as not logged out.
    EXPECT_FALSE(reread.userExitStatus());

    // The account logs in with the password chosen in the form, and with no other.
    addSecret(QStringLiteral("other-pw"));
    // The account must log in with the password chosen at registration and fail with any other.
    for (const char* password : {"typed-pw", "other-pw"}) {
        SCOPED_TRACE(password);
        m_emitted.clear();
        User typed;
        typed.userName = QString::fromLatin1(kPhone);
        typed.pwd = QString::fromLatin1(password);
        auto* login = new LoginService(nullptr, m_userConfig.get());
        QObject::connect(login, &LoginService::loginFinish, &m_context, [this] { record("loginFinish"); });
        QObject::connect(login, &LoginService::loginFail, &m_context,
                         [this](const QString& message) { record("loginFail", message); });
        login->login(&typed, QString(), 1);
        ASSERT_TRUE(waitForEmissions(1));
        EXPECT_EQ(m_emitted[0].signal,
                  QString::fromLatin1(std::string(password) == "typed-pw" ? "loginFinish" : "loginFail"));
    }
    addSecret(currentUser()->userToken);
}

TEST_F(RegisterServiceTest, RefusedRegistrationsLeaveTheCurrentUserAsItWas)
{
    const struct
    {
        const char* name;
        std::string reply; // empty: the stand-in's own answer
        const char* message;
    } kCases[] = {
        {"wrong code", "", "wrong or expired verification code"},
        {"accepted without data", R"({"statusCode":900,"msg":"registration pending"})", "registration pending"},
        {"not JSON", "oops", "data format error !!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_emitted.clear();
        // With no prepared reply the server judges the code itself and refuses "000000", which was
        // never requested.
        if (!c.reply.empty()) {
            answer("/api/user/v1/register", c.reply);
        }
        registerWith(QStringLiteral("000000"));
        EXPECT_EQ(m_emitted[0].signal, QStringLiteral("registerFail"));
        EXPECT_EQ(m_emitted[0].message, QString::fromLatin1(c.message));
        EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
        EXPECT_TRUE(currentUser()->nickName.isEmpty()) << "the typed nick reaches nobody";
        EXPECT_TRUE(currentUser()->pwd.isEmpty());
        // A refused registration saves no user row.
        EXPECT_TRUE(userRows(QStringLiteral("userId")).isEmpty());
    }
}

} // namespace
