/*
 * Tests the user table: creating it, saving, loading the most recent user or one by id, updating,
 * and a failing query. save fills a user whose fields derive from the id and stores it; pwd is
 * set, but the loaded row comes back with it empty.
 */
#include "VidivuVO/service/UserDatabase.h"

#include <memory>

#include "tests/VidivuVO/service/LibraryTestHome.h"

namespace {

class UserDatabaseTest : public LibraryTestHome
{
protected:
    void SetUp() override
    {
        LibraryTestHome::SetUp();
        // createTable runs before every test, so the second call in the first test checks that
        // calling it again neither changes the columns nor drops rows.
        m_users.createTable();
    }

    bool save(const QString& id, qint64 times, const QString& nick = "nick")
    {
        User user;
        user.userId = id;
        user.userToken = "token-" + id;
        user.userName = "1380000" + id;
        user.nickName = nick;
        user.times = times;
        user.pwd = "never stored";
        return m_users.saveUser(&user);
    }

    UserDatabase m_users;
};

TEST_F(UserDatabaseTest, SchemaIsCreatedOnce)
{
    const QStringList expected
        = {"userId INTEGER", "userToken TEXT", "userName TEXT", "nickName TEXT", "times INTEGER"};
    EXPECT_EQ(schema("user"), expected);
    ASSERT_TRUE(save("42", 1));
    m_users.createTable();
    EXPECT_EQ(schema("user"), expected);
    EXPECT_EQ(sql("select count(*) from user"), QStringList({"1"}));
}

TEST_F(UserDatabaseTest, LastLoggedInUserComesFirst)
{
    // On an empty table loadAllUsers gives null. With rows it gives the one with the largest
    // times, here user 43, whose times is 98 above user 42's; the caller owns the returned user,
    // hence the unique_ptr.
    EXPECT_EQ(m_users.loadAllUsers(), nullptr);
    ASSERT_TRUE(save("42", 1712345678901LL, "first"));
    ASSERT_TRUE(save("43", 1712345678999LL, "latest"));
    ASSERT_TRUE(save("44", 1712345678000LL, "oldest"));

    std::unique_ptr<User> last(m_users.loadAllUsers());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->userId, "43");
    EXPECT_EQ(last->userToken, "token-43");
    EXPECT_EQ(last->userName, "138000043");
    EXPECT_EQ(last->nickName, "latest");
    EXPECT_EQ(last->times, 1712345678999LL);
    EXPECT_EQ(last->pwd, "");

    std::unique_ptr<User> byId(m_users.loadUserById("44"));
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->nickName, "oldest");
    EXPECT_EQ(m_users.loadUserById("45"), nullptr);
}

TEST_F(UserDatabaseTest, UpdateRewritesTheUsersRow)
{
    ASSERT_TRUE(save("42", 1));
    User user;
    user.userId = "42";
    user.userName = "139";
    user.nickName = "renamed";
    user.userToken = "new-token";
    user.times = 2;
    // The row for user 42 is rewritten with the new token, nickname and times.
    EXPECT_TRUE(m_users.updateUser(&user));
    std::unique_ptr<User> row(m_users.loadUserById("42"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nickName, "renamed");
    EXPECT_EQ(row->userToken, "new-token");
    EXPECT_EQ(row->times, 2);
}

TEST_F(UserDatabaseTest, FailingQueryLogsAndGivesNone)
{
    ASSERT_TRUE(save("42", 1));
    // Dropping the table makes the next load fail; the log then ends with four spaces, and none of
    // its messages contains the saved token.
    sql("drop table user");
    MessageCapture capture;
    EXPECT_EQ(m_users.loadAllUsers(), nullptr);
    ASSERT_FALSE(capture.messages().isEmpty());
    EXPECT_TRUE(capture.messages().last().endsWith("    "));
    // The token is never written to the log.
    for (const QString& message : capture.messages()) {
        EXPECT_FALSE(message.contains("token-42"));
    }
}

} // namespace
