/*
 * Tests CategoryDeleteService. remove() starts a delete task for an id and gathers the deleted
 * categories and failure messages sent to the receiver. A success must remove the category from
 * the library, from its parent's children and from the table, and hand the object itself to the
 * receiver. An unknown id sends no request, and a server refusal leaves library and table as they
 * were.
 */
#include "VidivuVO/service/CategoryDeleteService.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/category/v1/del";

class CategoryDeleteServiceTest : public SyncTestHome
{
protected:
    struct Outcome
    {
        QList<Category*> deleted;
        QStringList failures;
    };

    Outcome remove(int categoryId)
    {
        Outcome outcome;
        auto* task = new CategoryDeleteService(categoryId);
        QObject::connect(task, &CategoryDeleteService::categoryDeleteSuccess, &m_receiver,
                         [&outcome](Category* category) { outcome.deleted << category; });
        QObject::connect(task, &CategoryDeleteService::categoryDeleteFail, &m_receiver,
                         [&outcome](QString message) { outcome.failures << message; });
        runTask(task, task);
        return outcome;
    }
};

TEST_F(CategoryDeleteServiceTest, TheCategoryLeavesTheLibraryAndTheTableAndGoesToTheReceiver)
{
    serverCategory(2, -1, "Novels", 10);
    serverCategory(3, 2, "Poems", 11);
    libraryCategory(2, -1, "Novels");
    Category* poems = libraryCategory(3, 2, "Poems");
    const Outcome outcome = remove(3);
    ASSERT_EQ(outcome.deleted, QList<Category*> {poems});
    // The deleted category is out of the library but still allocated, so the test takes it over
    // and frees it.
    const std::unique_ptr<Category> owned(poems);
    EXPECT_FALSE(isLibraryCategory(poems));
    EXPECT_TRUE(childNames(2).isEmpty());
    EXPECT_EQ(categoryRows(), QStringList {"Novels/-1"});
    // The id travels as the string parameter data, with the user's token as a header.
    EXPECT_EQ(lastParam(kPath).value("data").toString(), "3");
    EXPECT_EQ(m_host.server().lastRequest(kPath).headers.find("token")->second, m_token.toStdString());
}

TEST_F(CategoryDeleteServiceTest, AnUnknownIdSendsNothingAndARefusalChangesNothing)
{
    // No library category has id 42, so nothing reaches the server.
    EXPECT_TRUE(remove(42).deleted.isEmpty());
    EXPECT_EQ(m_host.server().requestCount(kPath), 0);

    serverCategory(2, -1, "Novels", 10);
    serverCategory(3, 2, "Poems", 11);
    libraryCategory(2, -1, "Novels");
    libraryCategory(3, 2, "Poems");
    // Novels still holds Poems, so the server refuses and its message is passed through.
    EXPECT_EQ(remove(2).failures, QStringList {"the category holds sub-categories or books"});
    EXPECT_EQ(childNames(-1), QStringList {"Novels"});
    EXPECT_EQ(categoryRows(), QStringList({"Novels/-1", "Poems/2"}));
}

} // namespace
