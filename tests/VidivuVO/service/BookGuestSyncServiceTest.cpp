/*
 * Tests the guest sync of preset books. Each run builds a service, records its finish and fail
 * signals as text through the fixture's receiver, and then reads the shared guest list and guest
 * id map under the library mutex. The checks cover how server ids become negative local ids, that
 * withdrawn rows are dropped and that the user's book table stays empty. They also check that a
 * reply that cannot be read, or a transport fault, leaves the guest list as it was.
 */
#include "VidivuVO/service/BookGuestSyncService.h"

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/user/v1/getSystemBooks";

class BookGuestSyncServiceTest : public SyncTestHome
{
protected:
    QStringList guestSync()
    {
        // Signals are recorded as "finish" or "fail " plus the message, so a test compares the
        // whole sequence, including the case where nothing was emitted.
        QStringList signals_;
        auto* task = new BookGuestSyncService;
        QObject::connect(task, &BookGuestSyncService::syncBookGuestFinish, &m_receiver,
                         [&signals_] { signals_ << QStringLiteral("finish"); });
        QObject::connect(task, &BookGuestSyncService::syncBookGuestFail, &m_receiver,
                         [&signals_](QString message) { signals_ << "fail " + message; });
        runTask(task, task);
        return signals_;
    }

    // Returns the guest ids in list order and checks on the way that the id map points at the same
    // entity, so list and map cannot drift apart unnoticed.
    static QList<qint64> guestIds()
    {
        QMutexLocker lock(&libraryMutex);
        QList<qint64> ids;
        for (const FileEntity* book : guestBookList) {
            ids << book->bookId;
            EXPECT_EQ(guestBookIdMap.value(book->bookId), book);
        }
        return ids;
    }
};

TEST_F(BookGuestSyncServiceTest, PresetBooksGetIdsBelowTheGuestsOwnAndStayOutOfTheTable)
{
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO systemBook (bookId, bookName, fileType, bookPath, md5FileName, isDel, updateDate) VALUES "
        "(1, 'One', 0, '/reader/bp/one.pdf', 'one.pdf', 0, 11), (42, 'Answer', 5, '/reader/bp/a.epub', 'a', 0, 12), "
        "(7, 'Withdrawn', 5, '/reader/bp/w.epub', 'w', 1, 13)"));
    EXPECT_EQ(guestSync(), QStringList {"finish"});
    // The guest sync is sent without a token header.
    EXPECT_EQ(m_host.server().lastRequest(kPath).headers.count("token"), 0u);
    // Each id maps to -1000 minus the server id: 42 gives -1042 and 1 gives -1001. The withdrawn
    // row 7 (isDel 1) gives no book.
    EXPECT_EQ(guestIds(), QList<qint64>({-1042, -1001}));
    QMutexLocker lock(&libraryMutex);
    const FileEntity* one = guestBookIdMap.value(-1001);
    EXPECT_EQ(one->bookName, "One");
    // The stored name "one.pdf" loses its suffix, type 0 becomes 7 and times takes the row's
    // updateDate of 11.
    EXPECT_EQ(one->md5FileName, "one");
    EXPECT_EQ(one->fileType, 7);
    EXPECT_EQ(one->isUpLoad, 1);
    EXPECT_EQ(one->times, 11);
    EXPECT_TRUE(sql("SELECT bookId FROM book").isEmpty());
}

TEST_F(BookGuestSyncServiceTest, ServerIdsMapBelowMinusAThousandAndDeletedRowsAreSkipped)
{
    answerWith(kPath,
               R"([{"bookId":0,"bookName":"Zero"},{"bookId":1,"bookName":"One","bookPath":null},)"
               R"({"bookId":5,"isDel":true},{"bookId":42,"bookName":"Answer"}])");
    EXPECT_EQ(guestSync(), QStringList {"finish"});
    // Id 0 maps to -1000, the row with isDel true is skipped and a null bookPath still yields a
    // book.
    EXPECT_EQ(guestIds(), QList<qint64>({-1042, -1001, -1000}));
    EXPECT_EQ(guestSync(), QStringList {"finish"});
    EXPECT_EQ(guestIds(), QList<qint64>({-1042, -1001, -1000})) << "a second run adds no copies";
    EXPECT_TRUE(sql("SELECT bookId FROM book").isEmpty());

    // An object where an array is expected fails with the parse message, and a transport fault
    // still emits exactly one signal; neither touches the three books.
    answerWith(kPath, R"({"bookId":1})");
    EXPECT_EQ(guestSync(), QStringList {"fail 数据解析错误，请联系技术支持!!"});
    clear(kPath);
    apply(transportFaults().front(), kPath);
    EXPECT_EQ(guestSync().size(), 1);
    clear(kPath);
    EXPECT_EQ(guestIds().size(), 3);
}

} // namespace
