/*
 * Tests CategoryModifyService, which takes a request copy carrying the new name and token, plus
 * the library's existing category. rename() records the task's signals as text. A success must
 * send only the id and name, then carry the reply's values into the existing object and its row,
 * including the server's createDate as times. A refusal, a reply without data, or a category
 * already gone from the library must each leave name and row unchanged. In the last case the fail
 * signal carries no category.
 */
#include "VidivuVO/service/CategoryModifyService.h"

#include <gtest/gtest.h>

#include "VidivuVO/service/CategoryService.h"
#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/category/v1/edit";

class CategoryModifyServiceTest : public SyncTestHome
{
protected:
    // Renames `existing` to `name`; the signals as "finish <name>", "fail <name or null> <message>".
    QStringList rename(Category* existing, const QString& name)
    {
        // The new name goes on a copy, so a failed request leaves the existing object's name as it
        // was, as the failure test checks.
        Category* request = CategoryService::copyOf(*existing);
        request->categoryName = name;
        request->userToken = m_token;
        QStringList signals_;
        auto* task = new CategoryModifyService(request, existing);
        QObject::connect(task, &CategoryModifyService::categoryModifyFinish, &m_receiver,
                         [&signals_](Category* category) { signals_ << "finish " + category->categoryName; });
        QObject::connect(task, &CategoryModifyService::categoryModifyFail, &m_receiver,
                         [&signals_](Category* category, QString message) {
                             signals_ << QStringLiteral("fail %1 %2")
                                             .arg(category != nullptr ? category->categoryName : "null", message);
                         });
        runTask(task, task);
        return signals_;
    }
};

TEST_F(CategoryModifyServiceTest, TheReplysValuesReachTheCategoryAndItsRow)
{
    serverCategory(2, -1, "Novels", 10);
    serverCategory(3, -1, "Poems", 11);
    libraryCategory(2, -1, "Novels");
    Category* poems = libraryCategory(3, -1, "Poems");
    EXPECT_EQ(rename(poems, "Verse"), QStringList {"finish Verse"});
    // Only the id and the name are sent; no other field of the copy appears in the parameters.
    EXPECT_EQ(lastParam(kPath).keys(), QStringList({"categoryId", "categoryName"}));
    EXPECT_EQ(lastParam(kPath).value("categoryId").toString(), "3");
    EXPECT_EQ(poems->times, 11) << "the server's createDate";
    EXPECT_EQ(childNames(-1), QStringList({"Novels", "Verse"}));
    EXPECT_EQ(categoryRows(), QStringList({"Novels/-1", "Verse/-1"}));
}

TEST_F(CategoryModifyServiceTest, AFailureLeavesTheCategoryAsItWas)
{
    serverCategory(1, -1, "defaultCategory", 10);
    Category* known = libraryCategory(1, -1, "defaultCategory");
    EXPECT_EQ(rename(known, "Mine"), QStringList {"fail defaultCategory the default category cannot be renamed"});
    // A success status with no data is still reported as a format error.
    replyWith(kPath, R"({"statusCode":900,"msg":"success"})");
    EXPECT_EQ(rename(known, "Mine"), QStringList {"fail defaultCategory data format error !!"});
    EXPECT_EQ(categoryRows(), QStringList {"defaultCategory/-1"});

    // A synchronisation deleted the category while the request was under way: it is not touched.
    clear(kPath);
    serverCategory(4, -1, "Gone", 12);
    Category* gone = libraryCategory(4, -1, "Gone");
    // The category leaves the library but stays allocated, so the task still gets a valid pointer;
    // the test frees it afterwards.
    removeCategoryFromLibrary(gone);
    const std::unique_ptr<Category> owned(gone);
    EXPECT_EQ(rename(gone, "Back"), QStringList {"fail null Category not exist !"});
    EXPECT_EQ(gone->categoryName, "Gone");
}

} // namespace
