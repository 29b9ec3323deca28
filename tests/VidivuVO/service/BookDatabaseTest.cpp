/*
 * Tests for the SQLite book table that BookDatabase manages: creating and upgrading its schema,
 * writing and reading rows per user, ordering, updates and deletes that stay within one user,
 * logging when a statement fails, and concurrent writes from several threads. Each test starts
 * from LibraryTestHome's setup and a freshly created table. Rows read back through load() are
 * owned by the fixture and freed when it is destroyed. The sql() and schema() helpers run raw
 * statements, so a test can check the stored columns directly rather than only what the loaders
 * return.
 */
#include "VidivuVO/service/BookDatabase.h"

#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <QSet>
#include <QSettings>

#include "tests/VidivuVO/service/LibraryTestHome.h"

namespace {

// Builds a book with every stored field set to a distinct value, so a round trip shows which
// fields survive. The path and md5FileName agree on the same digest name.
std::unique_ptr<FileEntity> makeBook(qint64 id, qint64 times, const QString& name = "Book")
{
    auto book = std::make_unique<FileEntity>();
    book->bookId = id;
    book->categoryId = 3;
    book->bookName = name;
    book->bookPath = "/reader/bp/0123456789abcdef0123456789abcdef.epub";
    book->fileType = 5;
    book->source = "upload";
    book->coverPath = "/reader/btp/cover.jpg";
    book->coverStatus = 1;
    book->author = "Author";
    book->publisher = "Publisher";
    book->md5FileName = "0123456789abcdef0123456789abcdef";
    book->isUpLoad = 1;
    book->isDownLoad = 1;
    book->times = times;
    return book;
}

class BookDatabaseTest : public LibraryTestHome
{
protected:
    // The table is created before every test, so each one starts with an empty book table of the
    // current schema.
    void SetUp() override
    {
        LibraryTestHome::SetUp();
        m_books.createTable();
    }

    // Loads and takes ownership of the user's books.
    QList<FileEntity*> load(const QString& userId)
    {
        QList<FileEntity*> books;
        m_books.loadBooksByUserId(userId, &books);
        // loadBooksByUserId hands back heap rows; moving each pointer into m_loaded frees it with
        // the fixture, and the raw pointers returned stay valid until the test ends.
        for (FileEntity* book : books) {
            m_loaded.emplace_back(book);
        }
        return books;
    }

    BookDatabase m_books;
    // Owns every row loaded through load(), across all calls in one test.
    std::vector<std::unique_ptr<FileEntity>> m_loaded;
};

// Covers the three ways createTable can find the database: no table, a table already current, and
// a table without the coverStatus column. Every start must end with the same columns, keep
// existing rows, stay unchanged on a second call and log nothing.
TEST_F(BookDatabaseTest, TheUpgradeAddsTheCoverStatusColumnOnlyWhereItIsMissing)
{
    const QStringList expected = {"bookId INTEGER",   "userId TEXT",           "categoryId INTEGER", "bookName TEXT",
                                  "bookPath TEXT",    "bookDownloadPath TEXT", "bookType INTEGER",   "source TEXT",
                                  "coverPath TEXT",   "coverStatus INTEGER",   "author TEXT",        "publisher TEXT",
                                  "isUpLoad INTEGER", "isDownLoad INTEGER",    "times INTEGER"};
    // The same columns as expected except coverStatus, so the upgrade has exactly one column to
    // add.
    const QString older = "create table book (bookId INTEGER, userId TEXT, categoryId INTEGER, bookName TEXT, "
                          "bookPath TEXT, bookDownloadPath TEXT, bookType INTEGER, source TEXT, coverPath TEXT, "
                          "author TEXT, publisher TEXT, isUpLoad INTEGER, isDownLoad INTEGER, times INTEGER)";
    const struct
    {
        const char* name;
        QString before; // run on an empty database
    } kCases[] = {
        {"no table yet (a first start)", QString()},
        {"a current table", "create table book (" + expected.join(", ") + ")"},
        {"a table older than the cover status", older},
    };
    for (const auto& start : kCases) {
        SCOPED_TRACE(start.name);
        sql("drop table if exists book");
        if (!start.before.isEmpty()) {
            sql(start.before);
            // A row that the upgrade must keep; the count check below depends on it.
            sql("insert into book (bookId, userId, bookName) values (1, '7', 'Kept')");
        }
        // Any message logged by either createTable call makes the check at the end of the loop
        // fail and prints the messages.
        MessageCapture capture;
        m_books.createTable();
        const QStringList columns = schema("book");
        // Compared as sets, so only the names and types of the columns count, not their order.
        EXPECT_EQ(QSet<QString>(columns.begin(), columns.end()), QSet<QString>(expected.begin(), expected.end()));
        // Zero rows after a first start, one where the row was inserted before the upgrade.
        EXPECT_EQ(sql("select count(*) from book"), QStringList({start.before.isEmpty() ? "0" : "1"}));
        // Twice: the second run finds everything in place.
        m_books.createTable();
        // The exact list, order included, must match the first run's.
        EXPECT_EQ(schema("book"), columns);
        EXPECT_TRUE(capture.messages().isEmpty()) << capture.messages().join('\n').toStdString();
    }
}

TEST_F(BookDatabaseTest, RowRoundTripKeepsEveryStoredField)
{
    // The times value is also larger than 32 bits, so both 64-bit columns are exercised.
    auto book = makeBook(5000000000LL, 1712345678901LL); // an id beyond 32 bits
    ASSERT_TRUE(m_books.saveBookByUserId(book.get(), "7"));

    const QList<FileEntity*> loaded = load("7");
    ASSERT_EQ(loaded.size(), 1);
    const FileEntity* row = loaded[0];
    EXPECT_EQ(row->bookId, 5000000000LL);
    EXPECT_EQ(row->userId, "7");
    EXPECT_EQ(row->categoryId, 3);
    EXPECT_EQ(row->bookName, "Book");
    EXPECT_EQ(row->bookPath, book->bookPath);
    EXPECT_EQ(row->fileType, 5);
    EXPECT_EQ(row->source, "upload");
    EXPECT_EQ(row->coverPath, "/reader/btp/cover.jpg");
    EXPECT_EQ(row->coverStatus, 1);
    EXPECT_EQ(row->author, "Author");
    EXPECT_EQ(row->md5FileName, book->md5FileName);
    EXPECT_EQ(row->publisher, ""); // never stored
    EXPECT_EQ(row->isUpLoad, 1);
    EXPECT_EQ(row->isDownLoad, 1);
    EXPECT_EQ(row->times, 1712345678901LL);
    // The publisher column stores md5FileName, and loading reads that column back into
    // md5FileName, which is why the publisher field above comes back empty.
    EXPECT_EQ(sql("select publisher from book"), QStringList({book->md5FileName}));
    // bookDownloadPath is never written by the save; the sql helper shows the missing value as the
    // text "NULL".
    EXPECT_EQ(sql("select bookDownloadPath from book"), QStringList({"NULL"}));

    // Rows are filtered by user, so another user's id finds none.
    EXPECT_TRUE(load("8").isEmpty());
}

TEST_F(BookDatabaseTest, UserBooksComeNewestFirst)
{
    QList<FileEntity*> books;
    std::vector<std::unique_ptr<FileEntity>> owned;
    // Saved in id order with times 20, 30 and 10; loading sorts by times descending, so the ids
    // come back as 2, 1, 3.
    for (const auto& [id, times] : std::vector<std::pair<qint64, qint64>> {{1, 20}, {2, 30}, {3, 10}}) {
        owned.push_back(makeBook(id, times));
        books.append(owned.back().get());
    }
    ASSERT_TRUE(m_books.saveBookListByUserId(&books, "7"));
    // A book of another user, absent from user 7's list but counted by loadAllBooks, which gives 3
    // + 1 = 4.
    auto other = makeBook(4, 99);
    ASSERT_TRUE(m_books.saveBookByUserId(other.get(), "8"));

    QList<qint64> ids;
    for (const FileEntity* book : load("7")) {
        ids << book->bookId;
    }
    EXPECT_EQ(ids, QList<qint64>({2, 1, 3}));

    std::unique_ptr<QList<FileEntity*>> all(m_books.loadAllBooks());
    EXPECT_EQ(all->size(), 4);
    // loadAllBooks leaves both the list and its rows to the caller: the unique_ptr frees the list,
    // qDeleteAll the rows.
    qDeleteAll(*all);

    QList<FileEntity*> empty;
    // An empty list is no failure: the save still reports true.
    EXPECT_TRUE(m_books.saveBookListByUserId(&empty, "7"));
}

// The same book is stored for users 7 and 8, then updated for 7 only. The update writes name,
// category, cover status, md5FileName and times, but keeps the stored fileType and source.
TEST_F(BookDatabaseTest, UpdateChangesOnlyTheRowOfThatUserAndKeepsTypeAndSource)
{
    auto book = makeBook(1, 10);
    ASSERT_TRUE(m_books.saveBookByUserId(book.get(), "7"));
    ASSERT_TRUE(m_books.saveBookByUserId(book.get(), "8"));

    book->bookName = "Renamed";
    book->categoryId = 9;
    book->fileType = 7;
    book->source = "server";
    book->coverStatus = 3;
    book->md5FileName = "ffffffffffffffffffffffffffffffff";
    book->times = 11;
    m_books.updateBookByUserId(book.get(), "7");

    const FileEntity* row = load("7").value(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->bookName, "Renamed");
    EXPECT_EQ(row->categoryId, 9);
    EXPECT_EQ(row->coverStatus, 3);
    EXPECT_EQ(row->md5FileName, "ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(row->times, 11);
    EXPECT_EQ(row->fileType, 5);
    EXPECT_EQ(row->source, "upload");
    EXPECT_EQ(load("8").value(0)->bookName, "Book");

    // No row for that user: nothing changes, nothing is reported.
    m_books.updateBookByUserId(book.get(), "9");
    // Both rows remain; an update never inserts a missing row.
    EXPECT_EQ(sql("select count(*) from book"), QStringList({"2"}));

    // The list variant applies the same per-user update to each book and reports success.
    QList<FileEntity*> list = {book.get()};
    book->bookName = "Again";
    EXPECT_TRUE(m_books.updateBookListByUserId(&list, "8"));
    EXPECT_EQ(load("8").value(0)->bookName, "Again");
}

TEST_F(BookDatabaseTest, DeleteRemovesOnlyThatUsersRow)
{
    auto first = makeBook(1, 10);
    auto second = makeBook(2, 20);
    ASSERT_TRUE(m_books.saveBookByUserId(first.get(), "7"));
    ASSERT_TRUE(m_books.saveBookByUserId(second.get(), "7"));
    ASSERT_TRUE(m_books.saveBookByUserId(first.get(), "8"));

    // Deletion matches bookId and user together, so user 8's copy of book 1 survives.
    EXPECT_TRUE(m_books.deleteBookByBookId(first.get(), "7"));
    EXPECT_EQ(load("7").size(), 1);
    EXPECT_EQ(load("8").size(), 1);

    QList<FileEntity*> list = {second.get()};
    EXPECT_TRUE(m_books.deleteBookListByBookId(&list, "7"));
    EXPECT_TRUE(load("7").isEmpty());
}

// With the table dropped, every call fails: loads give empty results (loadAllBooks a valid empty
// list, not null) and the save returns false.
TEST_F(BookDatabaseTest, FailingStatementsLogAndGiveTheEmptyResult)
{
    auto book = makeBook(1, 10);
    ASSERT_TRUE(m_books.saveBookByUserId(book.get(), "7"));
    sql("drop table book");

    MessageCapture capture;
    EXPECT_TRUE(load("7").isEmpty());
    std::unique_ptr<QList<FileEntity*>> all(m_books.loadAllBooks());
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->isEmpty());
    EXPECT_FALSE(m_books.saveBookByUserId(book.get(), "7"));
    m_books.updateBookByUserId(book.get(), "7");
    // One message per failing call, in call order: the per-user load, the full load, the save and
    // the update.
    ASSERT_EQ(capture.messages().size(), 4);
    EXPECT_TRUE(capture.messages()[0].endsWith("    "));
    EXPECT_TRUE(capture.messages()[2].startsWith("BookDatabase  saveBookByUserId bookId : 1 error text : "));
    EXPECT_TRUE(capture.messages()[3].startsWith("updateBookByUserId sql error : "));
}

TEST_F(BookDatabaseTest, FourThreadsWriteAtOnce)
{
    const int kThreads = 4;
    // Few writes each, but all threads start at once, so that they meet on the database's lock.
    const int kWrites = 25;
    std::vector<std::vector<std::unique_ptr<FileEntity>>> books(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kWrites; ++i) {
            books[t].push_back(makeBook(t * 1000 + i, i));
        }
    }
    std::vector<int> saved(kThreads, 0);
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            BookDatabase table; // each thread its own table object, like the background tasks
            start.wait();
            for (const auto& book : books[t]) {
                if (table.saveBookByUserId(book.get(), QString::number(t))) {
                    ++saved[t];
                }
            }
        });
    }
    // Releases all four threads together once each has built its table object and is waiting.
    go.set_value();
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        // Every save must succeed in every thread; a write lost to a busy database shows up here.
        EXPECT_EQ(saved[t], kWrites) << "thread " << t;
    }
    EXPECT_EQ(sql("select count(*) from book"), QStringList({QString::number(kThreads * kWrites)}));
    // Once the threads and their table objects are gone, no named database connection may remain
    // open.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
}

// Same load as above, but all threads share the fixture's one table object and user 7. The ids t *
// 1000 + i stay distinct, so 4 × 25 = 100 rows are expected.
TEST_F(BookDatabaseTest, SharedTableObjectServesSeveralThreads)
{
    const int kThreads = 4;
    const int kWrites = 25;
    std::vector<std::vector<std::unique_ptr<FileEntity>>> books(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kWrites; ++i) {
            books[t].push_back(makeBook(t * 1000 + i, i));
        }
    }
    std::vector<int> saved(kThreads, 0);
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.wait();
            for (const auto& book : books[t]) {
                if (m_books.saveBookByUserId(book.get(), "7")) {
                    ++saved[t];
                }
            }
        });
    }
    go.set_value();
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(saved[t], kWrites) << "thread " << t;
    }
    EXPECT_EQ(load("7").size(), kThreads * kWrites);
}

TEST_F(BookDatabaseTest, FirstStartRelativizesStoredBookPaths)
{
    // A first start after rows were stored with absolute paths below the data folder.
    auto inside = makeBook(1, 10);
    // A stored path under the data folder, which the first start must shorten to the part after
    // dataRoot().
    inside->bookPath = AppConfigService::dataRoot() + "/reader/bp/a.epub";
    auto outside = makeBook(2, 20);
    outside->bookPath = "/media/books/b.epub";
    ASSERT_TRUE(m_books.saveBookByUserId(inside.get(), "7"));
    // A path outside the data folder, stored for user -1, must come out unchanged.
    ASSERT_TRUE(m_books.saveBookByUserId(outside.get(), "-1"));
    {
        QSettings file(AppConfigService::appConfigFilePath(), QSettings::IniFormat);
        // Without this key the settings count as a first start, which triggers the rewrite of
        // stored paths.
        file.remove("app/UserFilePathKey");
    }

    AppConfigService config;
    config.loadSettings(74, &m_books);
    // The data-root prefix is gone, leaving the path relative to the data folder.
    EXPECT_EQ(load("7").value(0)->bookPath, "/reader/bp/a.epub");
    EXPECT_EQ(load("-1").value(0)->bookPath, "/media/books/b.epub");
}

} // namespace
