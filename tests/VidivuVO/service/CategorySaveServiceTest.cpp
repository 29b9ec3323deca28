/*
 * Tests CategorySaveService. save() builds a new category with the test user's token and id and
 * the given name and parent, runs the task, and collects saved categories and failure messages. A
 * success must return a category with the server's id and time, indexed in categoryIdMap, listed
 * under its parent and stored in the table. A refusal, a reply whose data is just true, and a
 * transport fault each end with one failure and leave the library and table unchanged.
 */
#include "VidivuVO/service/CategorySaveService.h"

#include <gtest/gtest.h>

#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/category/v1/add";

class CategorySaveServiceTest : public SyncTestHome
{
protected:
    struct Outcome
    {
        QList<Category*> saved;
        QStringList failures;
    };

    Outcome save(const QString& name, int parentId)
    {
        auto* category = new Category;
        category->userToken = m_token;
        category->userId = QString::fromLatin1(kUserId);
        category->parentId = parentId;
        category->categoryName = name;
        Outcome outcome;
        auto* task = new CategorySaveService(category);
        QObject::connect(task, &CategorySaveService::categorySaveFinish, &m_receiver,
                         [&outcome](Category* saved) { outcome.saved << saved; });
        QObject::connect(task, &CategorySaveService::categorySaveFail, &m_receiver,
                         [&outcome](QString message) { outcome.failures << message; });
        runTask(task, task);
        return outcome;
    }
};

TEST_F(CategorySaveServiceTest, TheServersCategoryJoinsTheLibraryAndTheTable)
{
    serverCategory(2, -1, "Novels", 10);
    libraryCategory(2, -1, "Novels");
    const Outcome outcome = save("Poems", 2);
    ASSERT_EQ(outcome.saved.size(), 1);
    EXPECT_TRUE(outcome.failures.isEmpty());
    Category* saved = outcome.saved.front();
    EXPECT_TRUE(isLibraryCategory(saved));
    // The server assigns an id beyond the existing 2, and the requested parent is kept.
    EXPECT_GT(saved->categoryId, 2);
    EXPECT_EQ(saved->parentId, 2);
    EXPECT_GT(saved->times, 0);
    EXPECT_EQ(categoryIdMap.value(saved->categoryId), saved);
    EXPECT_EQ(childNames(2), QStringList {"Poems"});
    EXPECT_EQ(categoryRows(), QStringList({"Novels/-1", "Poems/2"}));
    EXPECT_EQ(lastParam(kPath).value("categoryName").toString(), "Poems");
    EXPECT_EQ(lastParam(kPath).value("parentId").toString(), "2");
}

TEST_F(CategorySaveServiceTest, ARefusalOrAReplyWithoutDataEndsTheCreationWithAFailure)
{
    serverCategory(2, -1, "Novels", 10);
    libraryCategory(2, -1, "Novels");
    // Novels already exists at the top level, so the server refuses the same name under -1.
    EXPECT_EQ(save("Novels", -1).failures, QStringList {"the name exists under that parent"});
    replyWith(kPath, R"({"statusCode":900,"msg":"success","data":true})");
    EXPECT_EQ(save("Other", -1).failures, QStringList {"data format error !!"});
    clear(kPath);
    // Only the first transport fault is tried here; one failure of any code is enough.
    apply(transportFaults().front(), kPath);
    EXPECT_EQ(save("Other", -1).failures.size(), 1);
    clear(kPath);
    EXPECT_EQ(childNames(-1), QStringList {"Novels"});
    EXPECT_EQ(categoryRows(), QStringList {"Novels/-1"});
}

} // namespace
