/*
 * Checks that UserEditService copies the typed nick name, phone and password into the current user
 * and its table row only when the bind reply has status 900 with data true. The fixture seeds user
 * 42 with token "edit-token" and nick "Old" and saves that row, so every case starts from one
 * known row. Each case scripts the bind reply and builds a service for a separate typed user. It
 * then waits for exactly one success or fail emission and compares the nick in memory and in the
 * table.
 */
#include "VidivuVO/service/UserEditService.h"

#include <gtest/gtest.h>

#include "VidivuVO/service/UserService.h"
#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

class UserEditServiceTest : public AccountTestHome
{
protected:
    void SetUp() override
    {
        AccountTestHome::SetUp();
        User* current = currentUser();
        current->userId = QStringLiteral("42");
        current->userToken = QStringLiteral("edit-token");
        current->userName = QStringLiteral("13800000000");
        current->nickName = QStringLiteral("Old");
        current->pwd = QStringLiteral("old-pw");
        current->times = 100;
        ASSERT_TRUE(UserService().saveUser(current));
    }
};

// The cases share the saved row and run in order, so the accepted case must stay last; placed
// earlier, the nick would already be "New" and the later cases expecting "Old" would not hold.
TEST_F(UserEditServiceTest, TheTypedValuesReachTheCurrentUserAndItsRowOnlyWhenTheServerAccepted)
{
    const struct
    {
        const char* name;
        std::string reply;
        const char* signal;
        const char* nick; // current user and row afterwards
    } kCases[] = {
        {"data false", R"({"statusCode":900,"data":false})", "fail", "Old"},
        {"no data", R"({"statusCode":900})", "fail", "Old"},
        {"refused", R"({"statusCode":912,"msg":"wrong code"})", "fail", "Old"},
        {"accepted", R"({"statusCode":900,"data":true})", "success", "New"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_emitted.clear();
        answer("/api/user/v1/bind", c.reply);
        User typed;
        typed.userId = QStringLiteral("42");
        typed.nickName = QStringLiteral("New");
        typed.userName = QStringLiteral("13900000000");
        typed.pwd = QStringLiteral("new-pw");
        // The token, the text message code and the confirm password are passed apart from the
        // typed user; the token is the value checked later as the request's "token" header.
        auto* service = new UserEditService(QStringLiteral("edit-token"), QStringLiteral("123456"),
                                            QStringLiteral("new-pw"), &typed);
        // The emitted pointer must be the shared current user rather than the local typed copy, so
        // the service applies the change to the current user before it emits success.
        QObject::connect(service, &UserEditService::success, &m_context, [this](User* user) {
            EXPECT_EQ(user, currentUser());
            record("success", user->nickName);
        });
        QObject::connect(service, &UserEditService::fail, &m_context,
                         [this](const QString& message) { record("fail", message); });
        service->editUser();
        ASSERT_TRUE(waitForEmissions(1));
        EXPECT_EQ(m_emitted[0].signal, QString::fromLatin1(c.signal));
        EXPECT_EQ(currentUser()->nickName, QString::fromLatin1(c.nick));
        EXPECT_EQ(userRows(QStringLiteral("nickName")), QStringList {QString::fromLatin1(c.nick)});
    }
    // These are checked once after all cases: only the accepted round could have written the phone
    // and password, so they show that it applied every typed field, not just the nick.
    EXPECT_EQ(currentUser()->userName, QStringLiteral("13900000000"));
    EXPECT_EQ(currentUser()->pwd, QStringLiteral("new-pw"));
    EXPECT_EQ(userRows(QStringLiteral("userName")), QStringList {QStringLiteral("13900000000")});
    EXPECT_EQ(lastHeader("/api/user/v1/bind", "token"), "edit-token");
}

} // namespace
