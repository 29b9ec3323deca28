/*
 * Checks BookCategoryChangeService against the test server: move() builds a task for the current
 * user, connects its finish and fail signals to the fixture's receiver, runs it and returns the
 * signals in order. Each recorded line shows whether the list passed back is the list passed in,
 * with the category ids or message. The test then reads the parameters the server received.
 */
#include "VidivuVO/service/BookCategoryChangeService.h"

#include <gtest/gtest.h>

#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/book/v1/batchChangeCategory";

class BookCategoryChangeServiceTest : public SyncTestHome
{
protected:
    QStringList move(QList<FileEntity*>* books, int from, int to)
    {
        QStringList signals_;
        auto* task = new BookCategoryChangeService(currentUser(), books, from, to);
        QObject::connect(task, &BookCategoryChangeService::finish, &m_receiver,
                         [&signals_, books](QList<FileEntity*>* list, int f, int t) {
                             // arg(list == books) prints 1 when the signal returns the caller's
                             // own list and 0 otherwise.
                             signals_ << QStringLiteral("finish %1 %2 %3").arg(list == books).arg(f).arg(t);
                         });
        QObject::connect(task, &BookCategoryChangeService::fail, &m_receiver,
                         [&signals_, books](QList<FileEntity*>* list, QString message) {
                             signals_ << QStringLiteral("fail %1 %2").arg(list == books).arg(message);
                         });
        runTask(task, task);
        return signals_;
    }
};

TEST_F(BookCategoryChangeServiceTest, TheIdsGoTogetherAndNothingChangesHere)
{
    serverCategory(5, -1, "Target", 1);
    QList<FileEntity*> books {libraryBook(3, 4, "Three", QString(), "/reader/bp/3.epub"),
                              libraryBook(9, 6, "Nine", QString(), "/reader/bp/9.epub")};
    EXPECT_EQ(move(&books, 6, 5), QStringList {"finish 1 6 5"});
    EXPECT_EQ(lastParam(kPath).value("bookIds").toString(), "3,9");
    EXPECT_EQ(lastParam(kPath).value("categoryId").toString(), "5");
    // The books' category stays at 4 after a successful move: the service only reports, and its
    // receiver moves the books.
    EXPECT_EQ(books[0]->categoryId, 4) << "the receiver moves the books";
    // Category 77 does not exist on the server, so the task fails with its message.
    EXPECT_EQ(move(&books, 6, 77), QStringList {"fail 1 no such category"});
}

} // namespace
