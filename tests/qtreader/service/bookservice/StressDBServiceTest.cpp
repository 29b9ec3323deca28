/*
 * Exercises StressDBService against an SQLite table named StressStress. It covers creating and
 * widening the schema, round-tripping every field, the filters and orders of the loads, lookup,
 * update and delete by the key of user, book and start number, list writes, failure paths, and
 * saves that must survive a killed process. Each test writes through the service's API and then
 * reads raw rows and schema with SQL through the fixture's HighlightTable. Loaded frees the
 * objects a load returns, and a unique_ptr frees each row found by isExistStressByNumber.
 */
#include "qtreader/src/service/bookservice/StressDBService.h"

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include "qtreader/src/service/text/StressQuery.h"
#include "tests/qtreader/service/bookservice/HighlightTable.h"

namespace {

// The loaded records, freed with the list.
class Loaded
{
public:
    Loaded() = default;
    // Loads hand back heap objects that the caller must delete, so the destructor frees every one.
    // Copying is deleted because two copies would delete the same objects twice.
    ~Loaded() { qDeleteAll(list); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    // The contents in list order.
    std::vector<std::string> contents() const
    {
        std::vector<std::string> result;
        for (const Stress* stress : list) {
            result.push_back(stress->content);
        }
        return result;
    }

    // The contents in any order.
    std::multiset<std::string> contentSet() const
    {
        // Used where a test checks which rows came back but not their order.
        const std::vector<std::string> all = contents();
        return std::multiset<std::string>(all.begin(), all.end());
    }

    // Passed by address to the service's load calls, which fill it.
    QList<Stress*> list;
};

class StressDBServiceTest : public ::testing::Test
{
protected:
    // Every test starts with the table in place; tests that need a missing or older table build
    // their own HighlightTable and service.
    void SetUp() override { m_table.createTable(); }

    // Saves a new mark and returns whether the table took it.
    bool save(const std::string& userId, const std::string& bookId, int64_t start, const std::string& content,
              int32_t type = 2, int64_t times = 0, int32_t deleted = 0, int32_t upload = 0)
    {
        // The end is start plus 2 only to give a non-empty span. The defaults (type 2, times 0,
        // not deleted, not uploaded) make a live, unpushed mark, and the object is freed once the
        // save returns.
        std::unique_ptr<Stress> stress = makeStress(userId, bookId, start, start + 2, type, content);
        stress->times = times;
        stress->deleted = deleted;
        stress->upload = upload;
        return m_table.saveStress(stress.get());
    }

    // Returns contents in the order the service loaded them, so callers can assert ordering; the
    // Loaded frees the objects on return.
    std::vector<std::string> loadStresses(const QString& userId, const QString& bookId)
    {
        Loaded loaded;
        m_table.loadStresses(StressQuery(userId, bookId), &loaded.list);
        return loaded.contents();
    }

    // Declared before m_table, so it is built first. The older-table test expects a service made
    // after a HighlightTable to work on that HighlightTable's file.
    HighlightTable m_file;
    StressDBService m_table;
};

using Contents = std::vector<std::string>;

TEST_F(StressDBServiceTest, CreatesTheTwentyColumnsWithoutKeyOnce)
{
    // Each row is cid|name|type|notnull|pk. The last field is 0 for every column, so the table has
    // no primary key, which lets two rows share a key as a later test needs.
    const QStringList expected = {
        "0|stressId|INTEGER|0|0",
        "1|userId|TEXT|1|0",
        "2|bookId|INTEGER|1|0",
        "3|catalogId|INTEGER|0|0",
        "4|content|TEXT|1|0",
        "5|commentcontent|TEXT|0|0",
        "6|stressType|INTEGER|0|0",
        "7|dataType|INTEGER|0|0",
        "8|color|TEXT|0|0",
        "9|background|TEXT|0|0",
        "10|startNumber|INTEGER|1|0",
        "11|endNumber|INTEGER|1|0",
        "12|allMindNodeNotePos|TEXT|0|0",
        "13|chapterMindNodePos|TEXT|0|0",
        "14|times|INTEGER|1|0",
        "15|upload|INTEGER|1|0",
        "16|deleted|INTEGER|1|0",
        "17|ext1|TEXT|0|0",
        "18|ext2|TEXT|0|0",
        "19|ext3|TEXT|0|0",
    };
    const QString info
        = QStringLiteral("SELECT cid, name, type, \"notnull\", pk FROM pragma_table_info('StressStress')");
    EXPECT_EQ(m_file.sql(info), expected);
    // There is no index either, so nothing rejects duplicate keys.
    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'")), QStringList {"0"});

    // A row is saved before createTable runs again, so the test sees that repeating it keeps the
    // schema text identical and keeps the data.
    ASSERT_TRUE(save("7", "42", numberAt(1, 0), "kept"));
    const QStringList schema = m_file.sql(QStringLiteral("SELECT sql FROM sqlite_master"));
    m_table.createTable();
    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT sql FROM sqlite_master")), schema);
    EXPECT_EQ(m_file.sql(info), expected);
    EXPECT_EQ(loadStresses("7", "42"), Contents {"kept"});
}

TEST_F(StressDBServiceTest, AnOlderTableGainsTheLaterColumnsAndTakesInserts)
{
    // Builds a table with only the fourteen original columns (lacking catalogId, the two mind-node
    // positions and ext1 to ext3) and puts one row in it.
    HighlightTable older;
    older.sql(QStringLiteral(
        "CREATE TABLE StressStress (stressId INTEGER, userId TEXT NOT NULL, bookId INTEGER NOT NULL,"
        " content TEXT NOT NULL, commentcontent TEXT, stressType INTEGER, dataType INTEGER, color TEXT,"
        " background TEXT, startNumber INTEGER NOT NULL, endNumber INTEGER NOT NULL, times INTEGER NOT NULL,"
        " upload INTEGER NOT NULL, deleted INTEGER NOT NULL)"));
    older.sql(QStringLiteral("INSERT INTO StressStress VALUES (5, '7', 42, 'old', '', 2, 1, '', '1', %1, %2, 9, 1, 0)")
                  .arg(numberAt(1, 0))
                  .arg(numberAt(1, 3)));

    StressDBService table;
    table.createTable();
    // Added columns go to the end of the table, so they take cids 14 to 19. For example, catalogId
    // is cid 14 here but cid 3 in a freshly created table.
    EXPECT_EQ(older.sql(QStringLiteral("SELECT name FROM pragma_table_info('StressStress') WHERE cid >= 14")),
              (QStringList {"catalogId", "allMindNodeNotePos", "chapterMindNodePos", "ext1", "ext2", "ext3"}));
    std::unique_ptr<Stress> added = makeStress("7", "42", numberAt(2, 0), numberAt(2, 1), 3, "new");
    added->ext1 = QStringLiteral("e1");
    EXPECT_TRUE(table.saveStress(added.get()));

    Loaded loaded;
    table.loadStresses(StressQuery("7", "42"), &loaded.list);
    ASSERT_EQ(loaded.contents(), (Contents {"old", "new"}));
    // The old row's own values, stressId 5 and times 9, survive the widening.
    EXPECT_EQ(loaded.list[0]->stressId, 5);
    EXPECT_EQ(loaded.list[0]->times, 9);
    EXPECT_EQ(loaded.list[1]->ext1, QStringLiteral("e1"));
}

TEST_F(StressDBServiceTest, EveryFieldComesBackAsSaved)
{
    const struct
    {
        const char* name;
        int32_t type;
    } cases[] = {{"highlight", 3}, {"translation mark", 6}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // 5 × 10^11 + 700003 = 500000700003 needs more than 32 bits, so a start stored or read as
        // 32-bit would come back changed. The same holds for bookId 4294967302 (2^32 + 6) and
        // stressId 8589934597 (2^33 + 5).
        const int64_t start = 5LL * 100000000000LL + 700003; // far above 2^32
        std::unique_ptr<Stress> saved
            = makeStress("7", "4294967302", start, start + 4, test.type, "text \"quoted\" it's 汉字");
        saved->stressId = 8589934597LL;
        saved->catalogId = 12;
        saved->commentcontent = "note\nline";
        saved->dataType = 1;
        saved->color = "#ff0000";
        saved->background = "3";
        saved->allMindNodeNotePos = QStringLiteral("1,2");
        saved->chapterMindNodePos = QStringLiteral("3");
        saved->times = 1700000000123LL;
        saved->upload = 1;
        saved->ext1 = QStringLiteral("one");
        saved->setDestSoundUrl(QStringLiteral("http://sound/dest.mp3"));
        saved->setSourceSoundUrl(QStringLiteral("http://sound/source.mp3"));
        ASSERT_TRUE(m_table.saveStress(saved.get()));

        const QPointer<Stress> read
            = m_table.isExistStressByNumber(start, QStringLiteral("4294967302"), QStringLiteral("7"));
        ASSERT_FALSE(read.isNull());
        // isExistStressByNumber hands over a new object. The unique_ptr deletes it at the end of
        // each case, while read still names it for the checks.
        const std::unique_ptr<Stress> owned(read.data());
        EXPECT_EQ(read->stressId, saved->stressId);
        EXPECT_EQ(read->userId, saved->userId);
        EXPECT_EQ(read->bookId, saved->bookId);
        EXPECT_EQ(read->catalogId, saved->catalogId);
        EXPECT_EQ(read->content, saved->content);
        EXPECT_EQ(read->commentcontent, saved->commentcontent);
        EXPECT_EQ(read->stressType, saved->stressType);
        EXPECT_EQ(read->dataType, saved->dataType);
        EXPECT_EQ(read->color, saved->color);
        EXPECT_EQ(read->background, saved->background);
        EXPECT_EQ(read->getStartNumber(), start);
        EXPECT_EQ(read->endPosition.getCurrentNumber(), start + 4);
        EXPECT_EQ(read->allMindNodeNotePos, saved->allMindNodeNotePos);
        EXPECT_EQ(read->chapterMindNodePos, saved->chapterMindNodePos);
        EXPECT_EQ(read->times, saved->times);
        EXPECT_EQ(read->upload, saved->upload);
        EXPECT_EQ(read->deleted, saved->deleted);
        EXPECT_EQ(read->ext1, saved->ext1);
        EXPECT_EQ(read->ext2, saved->ext2);
        EXPECT_EQ(read->ext3, saved->ext3);
        // Only a translation mark takes its pronunciations back from ext2 and ext3.
        const bool translation = test.type == 6;
        EXPECT_EQ(read->destSoundUrl, translation ? saved->ext2 : QString());
        EXPECT_EQ(read->getSourceSoundUrl(), translation ? saved->ext3 : QString());
        // Both cases use the same user, book and start. Deleting the row here keeps the second
        // case's lookup from finding the first case's row.
        ASSERT_TRUE(m_table.deleteStress(*saved));
    }
}

TEST_F(StressDBServiceTest, LoadsOneUsersBookWithoutDeletedRowsByStart)
{
    // Rows are saved out of start order, alongside a deleted row, another book, another user and
    // the guest id -1. The expected list shows the load sorts by start and leaves all of those
    // out.
    ASSERT_TRUE(save("7", "42", numberAt(9, 0), "third"));
    ASSERT_TRUE(save("7", "42", numberAt(1, 0), "first"));
    ASSERT_TRUE(save("7", "42", numberAt(5, 0), "deleted", 2, 0, 1));
    ASSERT_TRUE(save("7", "42", numberAt(3, 0), "second"));
    ASSERT_TRUE(save("7", "43", numberAt(2, 0), "other book"));
    ASSERT_TRUE(save("8", "42", numberAt(2, 0), "other user"));
    ASSERT_TRUE(save("-1", "42", numberAt(4, 0), "guest"));

    EXPECT_EQ(loadStresses("7", "42"), (Contents {"first", "second", "third"}));
    EXPECT_EQ(loadStresses("-1", "42"), Contents {"guest"});
    // A book with no rows gives an empty list rather than a failure.
    EXPECT_EQ(loadStresses("7", "44"), Contents {});
}

TEST_F(StressDBServiceTest, LoadsAllBooksNewestFirstAndTheRowsNotPushed)
{
    // The arguments after content are type, times, deleted and upload. The type-2 row with times
    // 300 is expected below, so loadAllTranslate does not drop it for its type, and it orders by
    // times, highest first: 300, 200, 100.
    ASSERT_TRUE(save("7", "42", numberAt(1, 0), "old", 6, 100));
    ASSERT_TRUE(save("7", "43", numberAt(1, 0), "newest", 2, 300, 0, 1));
    ASSERT_TRUE(save("7", "44", numberAt(1, 0), "middle", 6, 200));
    // With times 400 this row would come first if deleted rows were loaded; it is absent from the
    // first load.
    ASSERT_TRUE(save("7", "42", numberAt(2, 0), "deleted", 6, 400, 1));
    ASSERT_TRUE(save("8", "42", numberAt(3, 0), "other user", 6, 500));

    Loaded all;
    m_table.loadAllTranslate(&all.list, QStringLiteral("7"));
    EXPECT_EQ(all.contents(), (Contents {"newest", "middle", "old"}));

    // Not pushed: deleted rows too, since their deletion has to reach the note service.
    Loaded everyBook;
    // Only rows with upload 0 come back: the uploaded row and the other user's row are missing,
    // while the deleted one is present.
    m_table.loadStressesNoneUpload(QStringLiteral("7"), &everyBook.list);
    EXPECT_EQ(everyBook.contentSet(), (std::multiset<std::string> {"old", "middle", "deleted"}));
    Loaded oneBook;
    // This overload takes the book first and the user second, and limits the same set to book 42.
    m_table.loadStressesNoneUpload(QStringLiteral("42"), QStringLiteral("7"), &oneBook.list);
    EXPECT_EQ(oneBook.contentSet(), (std::multiset<std::string> {"old", "deleted"}));
}

TEST_F(StressDBServiceTest, FindsARowByItsKey)
{
    ASSERT_TRUE(save("7", "42", numberAt(1, 0), "stored", 2, 1700000000999LL, 0, 1));
    // Lookup takes start, book id and user id in that order, the reverse of save's user-then-book
    // order.
    const QPointer<Stress> found = m_table.isExistStressByNumber(numberAt(1, 0), "42", "7");
    ASSERT_FALSE(found.isNull());
    const std::unique_ptr<Stress> owned(found.data());
    EXPECT_EQ(found->times, 1700000000999LL);
    EXPECT_EQ(found->upload, 1);

    // The reference overload only answers whether a row with that object's key exists.
    EXPECT_TRUE(m_table.isExistStressByNumber(*found));
    // Each miss changes exactly one of start, book and user, showing that all three are part of
    // the key.
    const struct
    {
        const char* name;
        int64_t start;
        const char* bookId;
        const char* userId;
    } misses[] = {
        {"another start", numberAt(1, 1), "42", "7"},
        {"another book", numberAt(1, 0), "43", "7"},
        {"another user", numberAt(1, 0), "42", "8"},
    };
    for (const auto& miss : misses) {
        SCOPED_TRACE(miss.name);
        EXPECT_TRUE(m_table.isExistStressByNumber(miss.start, miss.bookId, miss.userId).isNull());
        std::unique_ptr<Stress> probe = makeStress(miss.userId, miss.bookId, miss.start, miss.start);
        EXPECT_FALSE(m_table.isExistStressByNumber(*probe));
    }
}

TEST_F(StressDBServiceTest, EmptyAndDeadListsWriteNothingAndSucceed)
{
    ASSERT_TRUE(save("7", "42", numberAt(1, 0), "kept"));
    // A QPointer clears itself when the QObject it watches is deleted, so after the block dead is
    // null.
    QPointer<Stress> dead;
    {
        std::unique_ptr<Stress> gone = makeStress("7", "42", numberAt(1, 0), numberAt(1, 1), 2, "gone");
        dead = gone.get();
    }
    // For both an empty list and a list holding only a null pointer, every list operation returns
    // true and the stored row remains.
    for (const QList<QPointer<Stress>>& list : {QList<QPointer<Stress>> {}, QList<QPointer<Stress>> {dead}}) {
        EXPECT_TRUE(m_table.saveStress(list));
        EXPECT_TRUE(m_table.updateStress(list));
        EXPECT_TRUE(m_table.deleteStressList(list));
    }
    EXPECT_EQ(loadStresses("7", "42"), Contents {"kept"});
}

TEST_F(StressDBServiceTest, UpdatesEveryFieldButTheKeyOfEveryRowOfTheKey)
{
    ASSERT_TRUE(save("7", "42", numberAt(1, 0), "before"));
    // Same user, book and start as the saved row, but a new end, type 5, content, stressId 77,
    // comment, upload and times.
    std::unique_ptr<Stress> changed = makeStress("7", "42", numberAt(1, 0), numberAt(1, 9), 5, "after");
    changed->stressId = 77;
    changed->commentcontent = "note";
    changed->upload = 1;
    changed->times = 5000;
    EXPECT_TRUE(m_table.updateStress(changed.get()));

    std::unique_ptr<Stress> missing = makeStress("7", "43", numberAt(1, 0), numberAt(1, 9), 5, "nowhere");
    EXPECT_TRUE(m_table.updateStress(missing.get())) << "a key without rows is no failure";

    // The single row shows every field rewritten, stressId included, and no row was inserted for
    // the missing key.
    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT stressId, bookId, content, commentcontent, stressType, endNumber, "
                                        "times, upload FROM StressStress")),
              QStringList {QStringLiteral("77|42|after|note|5|%1|5000|1").arg(numberAt(1, 9))});
}

TEST_F(StressDBServiceTest, DeletesEveryRowOfAKeyTogether)
{
    // Runs the same scenario once through deleteStress and once through deleteStressList.
    for (const auto* deleteAs : {"one", "list"}) {
        SCOPED_TRACE(deleteAs);
        // Two identical rows share a key, which the table allows since it has no primary key.
        ASSERT_TRUE(save("7", "42", numberAt(1, 0), "twice"));
        ASSERT_TRUE(save("7", "42", numberAt(1, 0), "twice"));
        ASSERT_TRUE(save("7", "42", numberAt(2, 0), "other"));
        std::unique_ptr<Stress> key = makeStress("7", "42", numberAt(1, 0), numberAt(1, 0));
        if (std::string(deleteAs) == "one") {
            EXPECT_TRUE(m_table.deleteStress(*key));
        } else {
            EXPECT_TRUE(m_table.deleteStressList({QPointer<Stress>(key.get())}));
        }
        EXPECT_EQ(loadStresses("7", "42"), Contents {"other"});
        // Removes the other row so the next pass starts empty. The temporary Stress lives until
        // the end of the full expression, so its pointer is valid during the call, and its end of
        // 0 still deletes the row.
        ASSERT_TRUE(m_table.deleteStressList({QPointer<Stress>(makeStress("7", "42", numberAt(2, 0), 0).get())}));
    }
}

TEST_F(StressDBServiceTest, UserIdsAreValuesNeverSql)
{
    // These are a bare double quote, a string that would close a quoted literal and add a
    // condition true for every row, the column's own name, and a plain id. Pasted into SQL text,
    // they would break the statement or match other users' rows; for example, userId = userId
    // holds on every row.
    const char* const userIds[] = {"\"", "' OR 1=1 --", "userId", "abc"};
    for (const char* userId : userIds) {
        ASSERT_TRUE(save(userId, "42", numberAt(1, 0), std::string("mark of ") + userId, 6));
    }
    ASSERT_TRUE(save("7", "42", numberAt(1, 0), "mark of 7", 6));

    for (const char* userId : userIds) {
        SCOPED_TRACE(userId);
        const QString user = QString::fromUtf8(userId);
        const Contents own {std::string("mark of ") + userId};
        EXPECT_EQ(loadStresses(user, "42"), own);
        Loaded translations;
        m_table.loadAllTranslate(&translations.list, user);
        EXPECT_EQ(translations.contents(), own);
        Loaded notPushed;
        m_table.loadStressesNoneUpload(user, &notPushed.list);
        EXPECT_EQ(notPushed.contents(), own);
        const QPointer<Stress> found = m_table.isExistStressByNumber(numberAt(1, 0), "42", user);
        ASSERT_FALSE(found.isNull());
        const std::unique_ptr<Stress> owned(found.data());
        EXPECT_EQ(found->content, own.front());

        std::unique_ptr<Stress> key = makeStress(userId, "42", numberAt(1, 0), numberAt(1, 0));
        // Deleting by this user's key must leave the row of user 7, which has the same book and
        // start and is checked after the loop.
        EXPECT_TRUE(m_table.deleteStress(*key));
        EXPECT_EQ(loadStresses(user, "42"), Contents {});
    }
    EXPECT_EQ(loadStresses("7", "42"), Contents {"mark of 7"}) << "other users' rows stay";
}

TEST_F(StressDBServiceTest, ARowTheTableRefusesMakesTheListWriteFail)
{
    // Makes the file refuse content "refused". The expectations below show this covers inserts,
    // updates and deletes, and that the insert refusal can be dropped as the trigger refuseINSERT.
    m_file.refuseContent("refused");
    std::unique_ptr<Stress> first = makeStress("7", "42", numberAt(1, 0), numberAt(1, 1), 2, "first");
    std::unique_ptr<Stress> refused = makeStress("7", "42", numberAt(2, 0), numberAt(2, 1), 2, "refused");
    std::unique_ptr<Stress> last = makeStress("7", "42", numberAt(3, 0), numberAt(3, 1), 2, "last");
    const QList<QPointer<Stress>> list {first.get(), refused.get(), last.get()};

    // The list save returns false when any row fails, yet still writes the other rows.
    EXPECT_FALSE(m_table.saveStress(list));
    EXPECT_EQ(loadStresses("7", "42"), (Contents {"first", "last"})) << "the other rows are still written";
    EXPECT_FALSE(m_table.saveStress(refused.get()));

    // Giving first the refused content makes its update fail both alone and inside the list; the
    // content is put back afterwards.
    first->content = "refused";
    EXPECT_FALSE(m_table.updateStress(list));
    EXPECT_FALSE(m_table.updateStress(first.get()));
    first->content = "first";

    m_file.sql(QStringLiteral("DROP TRIGGER refuseINSERT"));
    // With the insert refusal gone the row can be stored, but deleting it is still refused.
    // deleteStressList removes first and last and returns false, leaving only that row.
    ASSERT_TRUE(m_table.saveStress(refused.get()));
    EXPECT_FALSE(m_table.deleteStress(*refused));
    EXPECT_FALSE(m_table.deleteStressList(list));
    EXPECT_EQ(loadStresses("7", "42"), Contents {"refused"});
}

TEST_F(StressDBServiceTest, AnUnopenableFileFailsEveryOperationQuietly)
{
    HighlightTable broken;
    // The path names a directory, which SQLite cannot open as a database. createTable gives no
    // result, so it only has to return; every other call reports failure and the load leaves its
    // list empty.
    DataBase::setReaderDataBasePath(QString::fromStdString(broken.folder().path())); // a folder, not a file
    StressDBService table;
    table.createTable();
    std::unique_ptr<Stress> stress = makeStress("7", "42", numberAt(1, 0), numberAt(1, 1));
    EXPECT_FALSE(table.saveStress(stress.get()));
    EXPECT_FALSE(table.updateStress(stress.get()));
    EXPECT_FALSE(table.deleteStress(*stress));
    EXPECT_FALSE(table.deleteStressList({QPointer<Stress>(stress.get())}));
    EXPECT_FALSE(table.isExistStressByNumber(*stress));
    Loaded loaded;
    table.loadStresses(StressQuery("7", "42"), &loaded.list);
    EXPECT_TRUE(loaded.list.isEmpty());
}

// A child process saves marks as fast as it can and reports each key once its save has returned true; it is
// killed at random moments. Whatever it reported must be in the file, and the file must stay sound.
TEST_F(StressDBServiceTest, MarksWhoseSaveReturnedSurviveAKill)
{
    // The seed is printed with any failure, so a failing run's kill points can be replayed by
    // seeding with it.
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::set<int64_t> reported;
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        // The child's stderr goes straight to the test's own stderr; stdout stays separate for the
        // reports.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The arguments are the file path and a base of round × 1000000, which runs from 0 to
        // 5000000 and differs each round.
        child.start(QStringLiteral(LUMIVEL_STRESS_SAVE_CHILD),
                    {m_file.path(), QString::number(static_cast<qint64>(round) * 1000000)});
        ASSERT_TRUE(child.waitForStarted(30000));
        // Sets how many reports to wait for before the kill, from 0 to 40. With 0 the loop never
        // runs and the child is killed as soon as it has started.
        const int wanted = std::uniform_int_distribution<int>(0, 40)(random);
        int received = 0;
        QByteArray pending;
        // Only whole lines count: a line the kill cut off names a save that may not have returned.
        const auto takeLines = [&] {
            int end = 0;
            while ((end = pending.indexOf('\n')) >= 0) {
                // Each complete line is one reported start number; a trailing fragment stays in
                // pending until its newline arrives.
                reported.insert(pending.left(end).toLongLong());
                pending.remove(0, end + 1);
                ++received;
            }
        };
        // Reading stops on enough reports, on the child's exit, or after 30 seconds with no
        // output.
        while (received < wanted && child.state() == QProcess::Running && child.waitForReadyRead(30000)) {
            pending += child.readAllStandardOutput();
            takeLines();
        }
        // A child that exited on its own was never killed mid-save, so the round would prove
        // nothing.
        ASSERT_EQ(child.state(), QProcess::Running) << "the child ended by itself";
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        // Lines written before the child died may still be buffered. Reading them after the kill
        // counts every save that had returned true.
        pending += child.readAllStandardOutput();
        takeLines();
    }

    // After all six kills, the file must still pass SQLite's integrity check.
    EXPECT_EQ(m_file.sql(QStringLiteral("PRAGMA integrity_check")), QStringList {"ok"});
    std::set<int64_t> stored;
    for (const QString& row : m_file.sql(QStringLiteral("SELECT startNumber FROM StressStress"))) {
        stored.insert(row.toLongLong());
    }
    // Every start number the child reported must be among the stored rows.
    for (const int64_t key : reported) {
        EXPECT_EQ(stored.count(key), 1u) << "reported mark " << key << " is missing or doubled";
    }
}

} // namespace
