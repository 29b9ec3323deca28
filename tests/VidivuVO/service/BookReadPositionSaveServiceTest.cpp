/*
 * Tests saving a reading position: the service sends bookId and pageIndex with the token. It emits
 * success with the book id only when the reply's data is the JSON literal true; a status error
 * emits fail with the message.
 */
#include "VidivuVO/service/BookReadPositionSaveService.h"

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/book/v1/savePageIndex";

class BookReadPositionSaveServiceTest : public SyncTestHome
{
protected:
    QStringList save(qint64 bookId, qint64 pageIndex)
    {
        QStringList signals_;
        auto* task = new BookReadPositionSaveService(pageIndex, bookId, m_token);
        QObject::connect(task, &BookReadPositionSaveService::success, &m_receiver,
                         [&signals_](qlonglong id) { signals_ << QStringLiteral("success %1").arg(id); });
        QObject::connect(task, &BookReadPositionSaveService::fail, &m_receiver,
                         [&signals_](QString message) { signals_ << "fail " + message; });
        runTask(task, task);
        return signals_;
    }
};

TEST_F(BookReadPositionSaveServiceTest, OnlyAReplyOfTrueCountsAsSaved)
{
    EXPECT_EQ(save(3, 120), QStringList {"success 3"});
    EXPECT_EQ(lastParam(kPath).value("bookId").toString(), "3");
    EXPECT_EQ(lastParam(kPath).value("pageIndex").toString(), "120");
    std::vector<SqlRow> rows;
    // The server's table now holds page 120 for user 7, so the request reached storage.
    ASSERT_TRUE(m_host.server().database().run("SELECT pageIndex FROM readPosition WHERE userId = '7' AND bookId = 3",
                                               {}, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(rows.front().front()), 120);

    // false, a number, the string "true" and null each produce neither success nor fail.
    for (const char* data : {"false", "1", "\"true\"", "null"}) {
        SCOPED_TRACE(data);
        answerWith(kPath, data);
        EXPECT_TRUE(save(3, 121).isEmpty());
    }
    replyWith(kPath, R"({"statusCode":905,"msg":"token expired"})");
    EXPECT_EQ(save(3, 122), QStringList {"fail token expired"});
}

} // namespace
