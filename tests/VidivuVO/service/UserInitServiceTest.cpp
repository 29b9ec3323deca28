/*
 * Checks which user UserInitService restores at start-up and whether that user's books are loaded
 * into the shared in-memory library. After a login, user 7 is restored with book 71; after a
 * logout the guest is restored and nothing is loaded. SetUp stores book 71 for user 7 in the book
 * table. restore then clears the in-memory books, runs one task on a local pool and waits for
 * initUserFinish.
 */
#include "VidivuVO/service/UserInitService.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/UserService.h"
#include "tests/VidivuVO/service/AccountTestHome.h"

namespace {

class UserInitServiceTest : public AccountTestHome
{
protected:
    void SetUp() override
    {
        AccountTestHome::SetUp();
        BookDatabase books;
        books.createTable();
        FileEntity book;
        book.bookId = 71;
        book.bookName = QStringLiteral("Book of seven");
        book.bookPath = QStringLiteral("/reader/bp/71.epub");
        ASSERT_TRUE(books.saveBookByUserId(&book, QStringLiteral("7")));
    }

    // One start-up restore, as the program runs it; true when it reported back.
    void restore()
    {
        m_emitted.clear();
        clearUserBooks();
        auto* task = new UserInitService(m_userConfig.get());
        QObject::connect(task, &UserInitService::initUserFinish, &m_context, [this] { record("initUserFinish"); });
        // A local pool rather than the global one; its destructor waits for the task, while the
        // wait below is what checks that initUserFinish arrived.
        QThreadPool pool;
        pool.start(task);
        ASSERT_TRUE(waitForEmissions(1));
    }

    // The map is read under libraryMutex because the restore task, running on a pool thread, can
    // fill it.
    static bool libraryHolds(qint64 bookId)
    {
        QMutexLocker lock(&libraryMutex);
        return userBookIdMap.contains(bookId);
    }

    void login(const char* userId)
    {
        // Builds a login reply for the given uid, with phone "1380000000<uid>" and nick "User
        // <uid>", and parses it as the real login does, which sets the current user and clears the
        // exit status.
        ASSERT_TRUE(parseLoginResult(QByteArray(R"({"statusCode":900,"data":{"uid":)") + userId
                                         + R"(,"phone":"1380000000)" + userId + R"(","nickName":"User )" + userId
                                         + R"(","token":"t"}})",
                                     m_userConfig.get()));
    }

    // What the account side of a logout leaves behind.
    void logout()
    {
        // The exit status is set before the current user is reset and the guest's settings are
        // loaded, so the next restore sees that the last user left.
        m_userConfig->setUserExitStatus(true);
        UserService().resetCurrentUser();
        m_userConfig->load(User::NoneLoginUserId);
    }
};

TEST_F(UserInitServiceTest, LoginLogoutAndRestartFollowTheExitStatusOfTheLastUser)
{
    restore();
    EXPECT_EQ(m_emitted[0].userId, User::NoneLoginUserId) << "empty table: the guest";
    EXPECT_FALSE(libraryHolds(71));

    login("7");
    restore();
    EXPECT_EQ(m_emitted[0].userId, QStringLiteral("7")) << "applied before the signal";
    EXPECT_EQ(currentUser()->nickName, QStringLiteral("User 7"));
    EXPECT_TRUE(libraryHolds(71));

    logout();
    for (const char* start : {"after the logout", "after a restart"}) {
        SCOPED_TRACE(start);
        resetUser(currentUser());
        restore();
        EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
        // The guest id replaces only the id, so the nick still shows "User 7", yet no books are
        // loaded.
        EXPECT_EQ(currentUser()->nickName, QStringLiteral("User 7")) << "the last user's other fields stay";
        EXPECT_FALSE(libraryHolds(71)) << "nothing is loaded";
    }

    // Logging in again clears the exit status, so the following restore picks user 7 and its book
    // again.
    login("7");
    resetUser(currentUser());
    restore();
    EXPECT_EQ(currentUser()->userId, QStringLiteral("7")) << "restored at the next start";
    EXPECT_TRUE(libraryHolds(71));
}

} // namespace
