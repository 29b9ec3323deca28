/*
 * Tests CategorySyncService, which asks the server for category changes since the user's last
 * mark. It applies them to the library maps, the per-category book groups, the Category table and
 * the user config's mark and default id. sync() runs one task and renders its signals; record()
 * and replyRecords() build canned replies whose timestamp becomes the new mark. The tests cover a
 * full and an incremental sync against the server, table-driven canned replies, how the timestamp
 * sets the mark, and replies that must change nothing.
 */
#include "VidivuVO/service/CategorySyncService.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/category/v1/sync";

class CategorySyncServiceTest : public SyncTestHome
{
protected:
    // Runs one sync; its signals as "finish" and "fail <code> <message>".
    QStringList sync()
    {
        QStringList signals_;
        auto* task = new CategorySyncService(m_userConfig.get(), currentUser());
        QObject::connect(task, &CategorySyncService::syncCategoryFinish, &m_receiver,
                         [&signals_] { signals_ << QStringLiteral("finish"); });
        QObject::connect(task, &CategorySyncService::syncCategoryFail, &m_receiver,
                         [&signals_](int code, QString message) {
                             signals_ << QStringLiteral("fail %1 %2").arg(code).arg(message);
                         });
        runTask(task, task);
        return signals_;
    }

    // createDate is 100 plus the id, so record 60 carries 160; deleted sets isDel.
    static QString record(int id, int parentId, const QString& name, bool deleted = false)
    {
        return QStringLiteral(R"({"categoryId":%1,"parentId":%2,"categoryName":"%3","createDate":%4,"isDel":%5})")
            .arg(id)
            .arg(parentId)
            .arg(name)
            .arg(100 + id)
            .arg(deleted ? "true" : "false");
    }

    // The timestamp goes in unquoted, so a number or null can be passed; the default 77 is the
    // mark the table-driven test expects.
    void replyRecords(const QStringList& records, const QString& timestamp = QStringLiteral("77"))
    {
        replyWith(kPath,
                  QStringLiteral(R"({"statusCode":900,"msg":"success","timestamp":%1,"data":[%2]})")
                      .arg(timestamp, records.join(QLatin1Char(',')))
                      .toStdString());
    }
};

TEST_F(CategorySyncServiceTest, TheFirstSyncBringsEveryCategoryAndTheNextOnlyTheChanges)
{
    serverCategory(1, -1, "defaultCategory", 10);
    serverCategory(2, -1, "Novels", 11);
    serverCategory(3, 2, "Poems", 12);
    serverCategory(4, 3, "Sonnets", 13);
    EXPECT_EQ(sync(), QStringList {"finish"});
    // The first sync sends mark 0 with syncType 2; the new mark becomes the newest server time,
    // 13.
    EXPECT_EQ(lastParam(kPath).value("lastSyncDate").toString(), "0");
    EXPECT_EQ(lastParam(kPath).value("syncType").toString(), "2");
    EXPECT_EQ(m_host.server().lastRequest(kPath).headers.find("token")->second, m_token.toStdString());
    EXPECT_EQ(m_userConfig->categoryLastTimes(), 13);
    // The defaultCategory record's id, 1, is remembered as the default.
    EXPECT_EQ(m_userConfig->defaultCategoryId(), 1);
    EXPECT_EQ(childNames(-1), QStringList({"defaultCategory", "Novels"}));
    EXPECT_EQ(childNames(2), QStringList {"Poems"});
    EXPECT_EQ(childNames(3), QStringList {"Sonnets"});
    EXPECT_EQ(categoryRows(), QStringList({"defaultCategory/-1", "Novels/-1", "Poems/2", "Sonnets/3"}));
    {
        // Every synced category, empty ones included, gets an empty book group; the map is read
        // under libraryMutex.
        QMutexLocker lock(&libraryMutex);
        for (int id : {1, 2, 3, 4}) {
            ASSERT_NE(FileEBookCategoryGroupMap.value(id, nullptr), nullptr) << id;
            EXPECT_TRUE(FileEBookCategoryGroupMap.value(id)->isEmpty());
        }
    }

    // On the server: Poems moves to the top level under another name, Novels goes.
    ASSERT_TRUE(m_host.server().database().run(
        "UPDATE category SET parentId = -1, categoryName = 'Verse', updated = 14 WHERE categoryId = 3"));
    ASSERT_TRUE(m_host.server().database().run("UPDATE category SET isDel = 1, updated = 15 WHERE categoryId = 2"));
    EXPECT_EQ(sync(), QStringList {"finish"});
    // The second sync sends the previous mark, 13, and moves it to the latest update time, 15.
    EXPECT_EQ(lastParam(kPath).value("lastSyncDate").toString(), "13");
    EXPECT_EQ(m_userConfig->categoryLastTimes(), 15);
    EXPECT_EQ(childNames(-1), QStringList({"defaultCategory", "Verse"}));
    EXPECT_TRUE(childNames(2).isEmpty()) << "the moved category left its old parent's list";
    // Novels' row is gone, while Sonnets keeps parent 3 and its row.
    EXPECT_EQ(categoryRows(), QStringList({"defaultCategory/-1", "Verse/-1", "Sonnets/3"}));

    // The table holds the new parent too: the library reloads the same tree.
    clearUserCategories();
    loadUserCategories(QString::fromLatin1(kUserId));
    EXPECT_EQ(childNames(-1), QStringList({"defaultCategory", "Verse"}));
    EXPECT_EQ(childNames(3), QStringList {"Sonnets"});
}

TEST_F(CategorySyncServiceTest, RepliesChangeTheLibraryTheTableAndTheMarksAsTheirRecordsSay)
{
    struct Case
    {
        const char* what;
        QStringList records;
        QStringList children; // of the top level afterwards
        QStringList rows;
        int defaultId;
    };
    // Two records for id 60 leave one category named Second, and moving C under B and then
    // deleting it leaves C in neither the top level nor the table.
    const Case cases[] = {
        {"an empty reply changes only the mark", {}, {"A", "B", "C"}, {"A/-1", "B/-1", "C/-1", "Gone/-1"}, -1},
        {"a deletion of an unknown id deletes only its row",
         {record(50, -1, "Gone", true)},
         {"A", "B", "C"},
         {"A/-1", "B/-1", "C/-1"},
         -1},
        {"a renamed category keeps its place",
         {record(2, -1, "Bee")},
         {"A", "Bee", "C"},
         {"A/-1", "Bee/-1", "C/-1", "Gone/-1"},
         -1},
        {"the default category is remembered, also when known",
         {record(1, -1, "defaultCategory")},
         {"defaultCategory", "B", "C"},
         {"defaultCategory/-1", "B/-1", "C/-1", "Gone/-1"},
         1},
        {"two records of one new id: added, then updated",
         {record(60, -1, "First"), record(60, -1, "Second")},
         {"A", "B", "C", "Second"},
         {"A/-1", "B/-1", "C/-1", "Gone/-1", "Second/-1"},
         -1},
        {"a parent change, then a delete",
         {record(3, 2, "C"), record(3, 2, "C", true)},
         {"A", "B"},
         {"A/-1", "B/-1", "Gone/-1"},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from A, B and C in the library (ids 1 to 3), a table-only Gone row with
        // id 50, mark 5 and no default id.
        clearUserCategories();
        sql("DELETE FROM Category");
        m_userConfig->setDefaultCategoryId(-1);
        m_userConfig->setCategoryLastTimes(5);
        libraryCategory(1, -1, "A");
        libraryCategory(2, -1, "B");
        libraryCategory(3, -1, "C");
        // Gone exists only in the table, so it shows what a deletion of an id the library does not
        // hold does.
        sql("INSERT INTO Category (userId, parentId, categoryId, categoryName, times) VALUES ('7', -1, 50, 'Gone', 1)");
        Category* b = categoryIdMap.value(2);

        replyRecords(c.records);
        EXPECT_EQ(sync(), QStringList {"finish"});
        // Every case's reply carries timestamp 77.
        EXPECT_EQ(m_userConfig->categoryLastTimes(), 77);
        EXPECT_EQ(childNames(-1), c.children);
        EXPECT_EQ(categoryRows(), c.rows);
        EXPECT_EQ(m_userConfig->defaultCategoryId(), c.defaultId);
        // Updates must reuse the existing object, so b still points at the library's category.
        EXPECT_EQ(categoryIdMap.value(2), b) << "a known category stays the same object";
        // Every list holds live categories only (a freed one would fail here under AddressSanitizer).
        for (const QList<Category*>* list : qAsConst(categoryChildrenMap)) {
            for (const Category* category : *list) {
                EXPECT_EQ(categoryIdMap.value(category->categoryId), category);
            }
        }
    }
}

TEST_F(CategorySyncServiceTest, TheTimestampIsTheMarkUnlessItIsNull)
{
    // A missing timestamp sets the mark to 0, while a null one keeps the previous 5.
    const struct
    {
        const char* body;
        qint64 mark;
    } cases[] = {
        {R"({"statusCode":900,"timestamp":1712345678901,"data":[]})", 1712345678901LL},
        {R"({"statusCode":900,"data":[]})", 0},
        {R"({"statusCode":900,"timestamp":null,"data":[]})", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        m_userConfig->setCategoryLastTimes(5);
        replyWith(kPath, c.body);
        EXPECT_EQ(sync(), QStringList {"finish"});
        EXPECT_EQ(m_userConfig->categoryLastTimes(), c.mark);
    }
}

TEST_F(CategorySyncServiceTest, AReplyWithoutAnArrayOrAFailureChangesNothing)
{
    libraryCategory(2, -1, "B");
    m_userConfig->setCategoryLastTimes(5);
    // data as an object instead of an array ends the task with no signal and only a log line.
    replyWith(kPath, R"({"statusCode":900,"timestamp":99,"data":{}})");
    EXPECT_TRUE(sync().isEmpty());
    EXPECT_TRUE(ThreadSafeLog::instance().lines().contains("!jsonValue.isArray()"));
    clear(kPath);

    for (const auto& fault : transportFaults()) {
        SCOPED_TRACE(fault.name);
        apply(fault, kPath);
        const QStringList signals_ = sync();
        ASSERT_EQ(signals_.size(), 1);
        EXPECT_TRUE(signals_.front().startsWith(QStringLiteral("fail %1 ").arg(fault.code)))
            << signals_.front().toStdString();
        clear(kPath);
    }
    // Status 905 is passed through as the fail code along with its message.
    replyWith(kPath, R"({"statusCode":905,"msg":"token expired"})");
    EXPECT_EQ(sync(), QStringList {"fail 905 token expired"});
    // None of these replies moved the mark or touched the library or the table.
    EXPECT_EQ(m_userConfig->categoryLastTimes(), 5);
    EXPECT_EQ(childNames(-1), QStringList {"B"});
    EXPECT_EQ(categoryRows(), QStringList {"B/-1"});
}

} // namespace
