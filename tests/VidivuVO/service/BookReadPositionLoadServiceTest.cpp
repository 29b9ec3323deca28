/*
 * Tests loading reading positions changed since a mark. The service sends the mark as lastSyncDate
 * with the user's token, emits success with a heap map from book id to page, and stores the newest
 * lastSyncDate of the reply as the new mark. A status error emits fail with its code and message.
 * A reply whose data is not an array emits no signal and keeps the old mark.
 */
#include "VidivuVO/service/BookReadPositionLoadService.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/book/v1/getPageIndex";

class BookReadPositionLoadServiceTest : public SyncTestHome
{
protected:
    // Runs a load from `since`; the received map, or null when success was not emitted.
    std::unique_ptr<QMap<long long, long long>> load(qint64 since, QStringList* failures = nullptr)
    {
        // Success hands over the map; taking it into the pointer frees it in every case and leaves
        // the result null when success never came.
        std::unique_ptr<QMap<long long, long long>> received;
        auto* task = new BookReadPositionLoadService(since, m_token, m_userConfig.get());
        QObject::connect(task, &BookReadPositionLoadService::success, &m_receiver,
                         [&received](QMap<long long, long long>* positions) { received.reset(positions); });
        // The fail lambda copies the pointer, so a null failures list simply drops the failure.
        QObject::connect(task, &BookReadPositionLoadService::fail, &m_receiver, [failures](int code, QString message) {
            if (failures != nullptr) {
                *failures << QStringLiteral("%1 %2").arg(code).arg(message);
            }
        });
        runTask(task, task);
        return received;
    }
};

TEST_F(BookReadPositionLoadServiceTest, TheLastEntryOfABookWinsAndTheNewestTimeBecomesTheMark)
{
    answerWith(kPath,
               R"([{"bookId":5,"pageIndex":1,"lastSyncDate":10},{"bookId":6,"pageIndex":3,)"
               R"("lastSyncDate":30},{"bookId":5,"pageIndex":2,"lastSyncDate":20}])");
    const auto positions = load(7);
    ASSERT_NE(positions, nullptr);
    // Book 5 comes twice, and its later entry (page 2) replaces page 1. The mark becomes the
    // largest time, 30, from book 6.
    EXPECT_EQ(*positions, (QMap<long long, long long> {{5, 2}, {6, 3}}));
    EXPECT_EQ(m_userConfig->readPositionLastTime(), 30);
    EXPECT_EQ(lastParam(kPath).value("lastSyncDate").toString(), "7");
}

TEST_F(BookReadPositionLoadServiceTest, AnEmptyListStoresZeroAndNoArrayGivesNoSignal)
{
    m_userConfig->setReadPositionLastTime(99);
    answerWith(kPath, "{}");
    // "{}" emits nothing and keeps 99, while "[]" succeeds with an empty map and resets the mark
    // to 0.
    EXPECT_EQ(load(99), nullptr);
    EXPECT_EQ(m_userConfig->readPositionLastTime(), 99);
    answerWith(kPath, "[]");
    const auto none = load(99);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(m_userConfig->readPositionLastTime(), 0);

    clear(kPath);
    replyWith(kPath, R"({"statusCode":905,"msg":"token expired"})");
    QStringList failures;
    EXPECT_EQ(load(0, &failures), nullptr);
    EXPECT_EQ(failures, QStringList {"905 token expired"});
}

TEST_F(BookReadPositionLoadServiceTest, PositionsSavedOnTheServerComeBack)
{
    libraryBook(3, 4, "B", "b", "/reader/bp/b.epub");
    ASSERT_TRUE(m_host.server().database().run("INSERT INTO readPosition (userId, bookId, pageIndex, lastSyncDate) "
                                               "VALUES ('7', 3, 120, 55), ('8', 3, 9, 56)"));
    const auto positions = load(0);
    ASSERT_NE(positions, nullptr);
    // Only user 7's row comes back, so book 3 gets page 120 and the mark 55, not 56.
    EXPECT_EQ(*positions, (QMap<long long, long long> {{3, 120}}));
    EXPECT_EQ(m_userConfig->readPositionLastTime(), 55);
}

} // namespace
