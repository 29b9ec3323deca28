/*
 * Tests for the task that renames a book on the server: it sends the new name and id, then stores
 * the name and update time from the reply on the book and its row, without moving the user's book
 * sync mark. A reply without a data object gives no signal, and a refused rename keeps the old
 * name in memory and in the table.
 */
#include "VidivuVO/service/BookEditService.h"

#include <gtest/gtest.h>

#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/book/v1/edit";

class BookEditServiceTest : public SyncTestHome
{
protected:
    QStringList rename(FileEntity* book, const QString& name)
    {
        QStringList results;
        auto* task = new BookEditService(m_token, name, book);
        QObject::connect(task, &BookEditService::finish, &m_receiver, [&results] { results << "finish"; });
        QObject::connect(task, &BookEditService::fail, &m_receiver,
                         [&results](const QString& message) { results << "fail " + message; });
        runTask(task, task);
        return results;
    }
    static QString rowName(qint64 bookId)
    {
        // Reads name and times together as "name/times", so a single check covers both fields.
        return sql(QStringLiteral("SELECT bookName || '/' || times FROM book WHERE bookId = %1").arg(bookId)).value(0);
    }
};

TEST_F(BookEditServiceTest, TheReplysNameAndTimeWinAndTheSyncMarkStays)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    // The sync mark is set to 5 so the check at the end can show it did not move.
    m_userConfig->setBookLastTimes(5);
    EXPECT_EQ(rename(book, QStringLiteral("Asked")), QStringList {"finish"});
    EXPECT_EQ(lastParam(kPath).value("bookName").toString(), "Asked");
    EXPECT_EQ(lastParam(kPath).value("id").toString(), QString::number(book->bookId));
    EXPECT_EQ(book->bookName, "Asked");
    // With the default reply the time comes from the server, so it changes from the stored value.
    EXPECT_GT(book->times, 1);
    EXPECT_EQ(rowName(book->bookId), QStringLiteral("Asked/%1").arg(book->times));

    // A reply naming something else than was asked: its name and updateDate win over the request.
    answerWith(kPath, R"({"bookName":"Server's","updateDate":4242})");
    EXPECT_EQ(rename(book, QStringLiteral("Asked again")), QStringList {"finish"});
    EXPECT_EQ(book->bookName, "Server's");
    EXPECT_EQ(book->times, 4242);
    EXPECT_EQ(rowName(book->bookId), "Server's/4242");
    EXPECT_EQ(m_userConfig->bookLastTimes(), 5) << "only the book sync moves the mark";
}

TEST_F(BookEditServiceTest, NoDataObjectOrAFailureKeepsTheName)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    const QString before = rowName(book->bookId);
    // An array instead of an object: the task sends neither finish nor fail.
    answerWith(kPath, "[]");
    EXPECT_TRUE(rename(book, QStringLiteral("Other")).isEmpty()) << "no signal";
    m_host.server().clearFault(kPath);
    const QStringList failed = rename(book, QString());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.front().startsWith("fail ")) << "an empty name is refused";
    // The name given when the book was added is still in place.
    EXPECT_EQ(book->bookName, "epub/wasteland.epub");
    EXPECT_EQ(rowName(book->bookId), before);
}

} // namespace
