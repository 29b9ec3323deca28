/*
 * Tests CategoryDatabase on the library test database. SetUp creates the Category table, and
 * names() reads one user's rows back as "name/parentId" strings. The tests check that the column
 * schema survives a second createTable. They check that saves, loads, updates and deletes of
 * single categories and lists touch only the matching rows. A list save with one row refused by a
 * unique index must log one error and still commit the others.
 */
#include "VidivuVO/service/CategoryDatabase.h"

#include <memory>
#include <vector>

#include "tests/VidivuVO/service/LibraryTestHome.h"

namespace {

// times is a fixed base plus the id, so each category gets a distinct, predictable value; id 2
// gives 1712345678903, which the load test expects back.
std::unique_ptr<Category> makeCategory(const QString& userId, int id, int parent, const QString& name)
{
    auto category = std::make_unique<Category>();
    category->userId = userId;
    category->categoryId = id;
    category->parentId = parent;
    category->categoryName = name;
    category->times = 1712345678901LL + id;
    return category;
}

class CategoryDatabaseTest : public LibraryTestHome
{
protected:
    void SetUp() override
    {
        LibraryTestHome::SetUp();
        m_categories.createTable();
    }

    QStringList names(const QString& userId)
    {
        QList<Category*> loaded;
        m_categories.loadByUserId(userId, &loaded);
        QStringList result;
        for (Category* category : loaded) {
            result << category->categoryName + "/" + QString::number(category->parentId);
        }
        // The loaded categories belong to the caller, so they are freed once their names are
        // copied.
        qDeleteAll(loaded);
        return result;
    }

    CategoryDatabase m_categories;
};

TEST_F(CategoryDatabaseTest, SchemaIsCreatedOnce)
{
    const QStringList expected
        = {"userId TEXT", "parentId INTEGER", "categoryId INTEGER", "categoryName TEXT", "times INTEGER"};
    EXPECT_EQ(schema("Category"), expected);
    m_categories.createTable();
    EXPECT_EQ(schema("Category"), expected);
}

TEST_F(CategoryDatabaseTest, SaveLoadUpdateAndDelete)
{
    // The unique_ptrs own the categories; the QLists handed to the database only borrow them.
    std::vector<std::unique_ptr<Category>> owned;
    owned.push_back(makeCategory("7", 1, -1, "defaultCategory"));
    owned.push_back(makeCategory("7", 2, 1, "Novels"));
    owned.push_back(makeCategory("8", 3, -1, "Other user"));
    QList<Category*> list;
    for (const auto& category : owned) {
        list << category.get();
    }
    ASSERT_TRUE(m_categories.saveCategoryList(&list));
    // User 8's row is saved in the same call but not returned for user 7.
    EXPECT_EQ(names("7"), QStringList({"defaultCategory/-1", "Novels/1"}));

    QList<Category*> loaded;
    m_categories.loadByUserId("7", &loaded);
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[1]->times, 1712345678903LL);
    EXPECT_EQ(loaded[1]->userId, "7");
    qDeleteAll(loaded);

    // An update renames and moves: a category the server put under another parent loads there next time.
    owned[1]->categoryName = "Poems";
    owned[1]->parentId = 99;
    EXPECT_TRUE(m_categories.updateCategory(owned[1].get()));
    EXPECT_EQ(names("7"), QStringList({"defaultCategory/-1", "Poems/99"}));

    // Deleting one category removes only its row; user 8 keeps its own.
    EXPECT_TRUE(m_categories.deleteCategory(owned[0].get()));
    EXPECT_EQ(names("7"), QStringList({"Poems/99"}));
    EXPECT_EQ(names("8").size(), 1);

    QList<Category*> rest = {owned[1].get(), owned[2].get()};
    // A list delete works across users: rows for both 7 and 8 go.
    EXPECT_TRUE(m_categories.deleteCategoryList(&rest));
    EXPECT_TRUE(names("7").isEmpty());
    EXPECT_TRUE(names("8").isEmpty());

    auto single = makeCategory("9", 5, -1, "One");
    EXPECT_TRUE(m_categories.saveCategory(single.get()));
    single->categoryName = "Uno";
    single->parentId = 4;
    QList<Category*> updates = {single.get()};
    EXPECT_TRUE(m_categories.updateCategoryList(&updates));
    EXPECT_EQ(names("9"), QStringList({"Uno/4"}));
}

TEST_F(CategoryDatabaseTest, FailingRecordsAreLoggedAndTheOthersCommitted)
{
    // The index makes the second (7, 1) insert fail, putting exactly one bad record between two
    // good ones.
    sql("create unique index only_once on Category(userId, categoryId)");
    auto first = makeCategory("7", 1, -1, "A");
    auto duplicate = makeCategory("7", 1, -1, "B");
    auto second = makeCategory("7", 2, -1, "C");
    QList<Category*> list = {first.get(), duplicate.get(), second.get()};
    MessageCapture capture;
    // The list save still reports true; the refused row is only logged.
    EXPECT_TRUE(m_categories.saveCategoryList(&list));
    EXPECT_EQ(names("7"), QStringList({"A/-1", "C/-1"}));
    ASSERT_EQ(capture.messages().size(), 1);
    EXPECT_TRUE(capture.messages()[0].startsWith("saveCategoryList error : "));
}

} // namespace
