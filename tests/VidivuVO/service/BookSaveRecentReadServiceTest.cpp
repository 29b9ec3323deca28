/*
 * Tests recording that a book was read. The service sends the book id as data and takes the
 * reply's number as the book's times, in memory and in the book table. It moves the book to the
 * front of its category and of the recent list, and writes that list to the config. The book sync
 * mark is left alone.
 */
#include "VidivuVO/service/BookSaveRecentReadService.h"

#include <gtest/gtest.h>

#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/book/v1/saveLatestReadBook";

class BookSaveRecentReadServiceTest : public SyncTestHome
{
protected:
    QStringList save(qint64 bookId)
    {
        QStringList signals_;
        auto* task = new BookSaveRecentReadService(currentUser(), bookId, &m_recent, m_userConfig.get());
        QObject::connect(task, &BookSaveRecentReadService::success, &m_receiver,
                         [&signals_](qlonglong id) { signals_ << QStringLiteral("success %1").arg(id); });
        QObject::connect(task, &BookSaveRecentReadService::fail, &m_receiver,
                         [&signals_](QString message) { signals_ << "fail " + message; });
        runTask(task, task);
        return signals_;
    }

    QList<FileEntity*> m_recent;
};

TEST_F(BookSaveRecentReadServiceTest, TheBookTakesTheServersTimeAndLeadsItsCategoryButNotTheSyncMark)
{
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO book (bookId, userId, categoryId, bookName, fileType, bookPath, md5FileName, createDate, "
        "updateDate) VALUES (12, '7', 4, 'B12', 5, '/reader/bp/12.epub', 'x', 1, 1)"));
    libraryBook(7, 4, "B7", QString(), "/reader/bp/7.epub");
    FileEntity* read = libraryBook(12, 4, "B12", QString(), "/reader/bp/12.epub");
    m_recent << read << userBookIdMap.value(7);
    m_userConfig->setBookLastTimes(5);
    // The server's time is taken after this moment, so it is a lower bound for the book's new
    // times.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();

    EXPECT_EQ(save(12), QStringList {"success 12"});
    EXPECT_EQ(lastParam(kPath).value("data").toString(), "12");
    EXPECT_GE(read->times, before);
    EXPECT_EQ(sql("SELECT times FROM book WHERE bookId = 12"), QStringList {QString::number(read->times)});
    EXPECT_EQ(categoryBookIds(4), QList<qint64>({12, 7}));
    EXPECT_EQ(m_userConfig->recentRead(), "12;7");
    EXPECT_EQ(m_userConfig->bookLastTimes(), 5) << "only the book sync moves the mark";
}

TEST_F(BookSaveRecentReadServiceTest, AReplyWithoutDataIsAFailureAndAnUnknownBookOnlyWritesTheList)
{
    FileEntity* book = libraryBook(12, 4, "B12", QString(), "/reader/bp/12.epub");
    m_recent << book;
    answerWith(kPath, "null");
    // A null reply is a failure: the book keeps times 1 and no list is written.
    EXPECT_EQ(save(12), QStringList {"fail Data parse error !!"});
    EXPECT_EQ(book->times, 1);
    EXPECT_TRUE(m_userConfig->recentRead().isEmpty());

    answerWith(kPath, "1712345678901");
    // Book 99 is not in the library, yet success is emitted and the list is written from the books
    // already held ("12"); no book's times change.
    EXPECT_EQ(save(99), QStringList {"success 99"});
    EXPECT_EQ(book->times, 1);
    EXPECT_EQ(m_userConfig->recentRead(), "12");
    clear(kPath);
    // Without the stubbed answer the server itself rejects the unknown book.
    EXPECT_EQ(save(99), QStringList {"fail no such book"});
}

} // namespace
