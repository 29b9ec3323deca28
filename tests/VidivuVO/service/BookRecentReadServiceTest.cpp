/*
 * Tests replacing the recent-read list from the server. The service fills the list it is given
 * with the library's books for the server's ids, in the server's order, and writes those ids
 * joined by ';' to the user config. An empty array changes nothing, an object emits nothing, and a
 * status error emits fail with code and message while the list stays as it was.
 */
#include "VidivuVO/service/BookRecentReadService.h"

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/book/v1/getReadBookRecords";

class BookRecentReadServiceTest : public SyncTestHome
{
protected:
    // Books 7, 12 and 40 are in the library before each test; ids the library lacks cannot enter
    // the list.
    void SetUp() override
    {
        SyncTestHome::SetUp();
        for (qint64 id : {7, 12, 40}) {
            libraryBook(id, 4, QStringLiteral("Book %1").arg(id), QString(),
                        QStringLiteral("/reader/bp/%1.epub").arg(id));
        }
    }

    QStringList load()
    {
        QStringList signals_;
        auto* task = new BookRecentReadService(&m_recent, m_token, m_userConfig.get());
        QObject::connect(task, &BookRecentReadService::success, &m_receiver,
                         [&signals_] { signals_ << QStringLiteral("success"); });
        QObject::connect(task, &BookRecentReadService::fail, &m_receiver, [&signals_](int code, QString message) {
            signals_ << QStringLiteral("fail %1 %2").arg(code).arg(message);
        });
        runTask(task, task);
        return signals_;
    }

    // The list holds library entities, so it is read under the library mutex.
    QList<qint64> recentIds()
    {
        QMutexLocker lock(&libraryMutex);
        QList<qint64> ids;
        for (const FileEntity* book : m_recent) {
            ids << book->bookId;
        }
        return ids;
    }

    QList<FileEntity*> m_recent;
};

TEST_F(BookRecentReadServiceTest, TheServersListReplacesTheRecentListWithTheLibrarysBooks)
{
    m_recent << userBookIdMap.value(40);
    m_userConfig->setRecentRead("40");
    // Id 99 is not in the library and is dropped, and 40, already listed, appears once: the result
    // is 7, 12, 40 and "7;12;40".
    answerWith(kPath, "[7,99,12,40]");
    EXPECT_EQ(load(), QStringList {"success"});
    EXPECT_EQ(recentIds(), QList<qint64>({7, 12, 40}));
    EXPECT_EQ(m_userConfig->recentRead(), "7;12;40");

    answerWith(kPath, "[]");
    EXPECT_EQ(load(), QStringList {"success"});
    EXPECT_EQ(recentIds(), QList<qint64>({7, 12, 40})) << "an empty list changes nothing";
    EXPECT_EQ(m_userConfig->recentRead(), "7;12;40");

    answerWith(kPath, "{}");
    EXPECT_TRUE(load().isEmpty());
    clear(kPath);
    replyWith(kPath, R"({"statusCode":905,"msg":"token expired"})");
    EXPECT_EQ(load(), QStringList {"fail 905 token expired"});
    EXPECT_EQ(recentIds(), QList<qint64>({7, 12, 40}));
}

TEST_F(BookRecentReadServiceTest, TheServersRecordsComeMostRecentFirst)
{
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO book (bookId, userId, categoryId, bookName, fileType, bookPath, md5FileName, createDate, "
        "updateDate) VALUES (12, '7', 4, 'B12', 5, '/reader/bp/12.epub', 'x', 1, 1), "
        "(40, '7', 4, 'B40', 5, '/reader/bp/40.epub', 'y', 1, 1)"));
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO readRecord (userId, bookId, readDate) VALUES ('7', 12, 5), ('7', 40, 9)"));
    EXPECT_EQ(load(), QStringList {"success"});
    // The record for 40 has readDate 9 and the one for 12 has 5, so 40 comes first.
    EXPECT_EQ(recentIds(), QList<qint64>({40, 12}));
    EXPECT_EQ(m_userConfig->recentRead(), "40;12");
}

} // namespace
