/*
 * Exercises the library's shared book and category collections, which every call here reads or
 * changes under libraryMutex. It covers loading the user's and the guest's rows into lists and
 * into maps keyed by id, md5 name and category, then finding, searching, removing, deleting and
 * clearing books, and resolving stored paths to files below the storage folder. Each test writes
 * rows through BookDatabase or CategoryDatabase, calls one loading function, then checks the
 * collections while holding the mutex. The fixture creates both tables after the base setup and
 * empties the user's books and categories on teardown, so no loaded book outlives its test.
 */
#include "VidivuVO/service/Library.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QObject>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/BookReleaseNotifier.h"
#include "VidivuVO/service/CategoryDatabase.h"
#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/LibraryTestHome.h"
#include "tests/qtreader/common/service/MessageCapture.h"

namespace {

class LibraryTest : public LibraryTestHome
{
protected:
    void SetUp() override
    {
        LibraryTestHome::SetUp();
        // The tables can only be created after the base SetUp, which loads the settings that place
        // the database file in the new home folder.
        m_books.createTable();
        m_categories.createTable();
    }

    void TearDown() override
    {
        // The collections are shared state that outlives each test object, so they are emptied
        // before the base TearDown runs; clearUserBooks also empties the guest's list, as the
        // clearing test shows.
        clearUserBooks();
        clearUserCategories();
        LibraryTestHome::TearDown();
    }

    // Stores a row for the user.
    void store(const QString& userId, qint64 id, qint64 times, int category, const QString& path, int type = 5,
               const QString& md5 = QString())
    {
        FileEntity book;
        book.bookId = id;
        book.times = times;
        book.categoryId = category;
        book.bookPath = path;
        book.fileType = type;
        book.md5FileName = md5;
        // ASSERT_TRUE in a void helper ends only this helper, so a failed save is reported but the
        // calling test keeps running.
        ASSERT_TRUE(m_books.saveBookByUserId(&book, userId));
    }

    // Keeps the list's order, so comparisons check order as well as membership.
    static QList<qint64> ids(const QList<FileEntity*>& books)
    {
        QList<qint64> result;
        for (const FileEntity* book : books) {
            result << book->bookId;
        }
        return result;
    }

    BookDatabase m_books;
    CategoryDatabase m_categories;
};

TEST_F(LibraryTest, LoadingFillsEveryCollection)
{
    const QString md5 = "0123456789abcdef0123456789abcdef";
    store("7", 1, 30, 5, "/reader/bp/" + md5 + ".epub", 5, md5 + ".epub");
    store("7", 2, 20, 5, "/reader/bp/x.pdf", 1, ".hidden");
    store("7", 2, 10, 6, "/reader/bp/y.txt", 0);
    store("8", 9, 40, 5, "/reader/bp/z.epub");

    loadUserBooks("7");
    QMutexLocker lock(&libraryMutex);
    // Only user 7's three rows are loaded, in falling order of times (30, 20, 10); the repeated id
    // 2 still gives two list entries.
    ASSERT_EQ(ids(userBookList), QList<qint64>({1, 2, 2}));
    // The stored name's extension is cut: md5 + ".epub" loads as md5 alone.
    EXPECT_EQ(userBookList[0]->md5FileName, md5);
    // The md5 map points at the very object held in the list.
    EXPECT_EQ(userBookMd5Map.value(md5), userBookList[0]);
    EXPECT_EQ(userBookList[1]->md5FileName, ".hidden"); // its only "." is the first character
    EXPECT_EQ(userBookList[1]->fileType, 7); // stored 1, path ends in .pdf
    // Stored as 0, but the ".txt" path gives 6, so the type follows the path rather than the
    // stored value.
    EXPECT_EQ(userBookList[2]->fileType, 6);
    EXPECT_EQ(userBookMd5Map.size(), 2); // the empty name is not mapped
    // Three loaded rows but two ids, since id 2 appears twice.
    EXPECT_EQ(userBookIdMap.size(), 2);
    EXPECT_EQ(userBookIdMap.value(2), userBookList[2]); // the later row takes the id
    // Category 5 holds books 1 and 2 in load order; the third book alone is in category 6.
    EXPECT_EQ(ids(*findCategoryBookList(5)), QList<qint64>({1, 2}));
    // A category that no loaded book uses has no list at all, so callers must check for null.
    EXPECT_EQ(findCategoryBookList(42), nullptr);

    QList<FileEntity*> found;
    // Only book 2, whose path ends in ".pdf", has the derived type 7.
    findUserBooksByType("7", 7, &found);
    EXPECT_EQ(ids(found), QList<qint64>({2}));
    found.clear();
    // User 8's row is in the table, yet nothing comes back after only user 7 was loaded.
    findUserBooksByType("8", 5, &found);
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(LibraryTest, CategoriesAreGroupedByParent)
{
    QList<Category*> rows;
    // saveCategoryList takes raw pointers, so the unique_ptrs keep the rows alive through the save
    // and free them when the test ends.
    std::vector<std::unique_ptr<Category>> owned;
    for (const auto& [id, parent] : std::vector<std::pair<int, int>> {{1, -1}, {2, 1}, {3, 1}, {4, -1}}) {
        owned.push_back(std::make_unique<Category>());
        owned.back()->userId = "7";
        owned.back()->categoryId = id;
        owned.back()->parentId = parent;
        rows << owned.back().get();
    }
    ASSERT_TRUE(m_categories.saveCategoryList(&rows));

    loadUserCategories("7");
    QMutexLocker lock(&libraryMutex);
    EXPECT_EQ(categoryIdMap.size(), 4);
    // Children are grouped under their parent id: parent 1 gets 2 and 3, and the top-level parent
    // -1 gets 1 and 4.
    ASSERT_NE(categoryChildrenMap.value(1), nullptr);
    EXPECT_EQ(categoryChildrenMap.value(1)->size(), 2);
    // Children keep the order they were saved in.
    EXPECT_EQ(categoryChildrenMap.value(1)->at(0)->categoryId, 2);
    EXPECT_EQ(categoryChildrenMap.value(-1)->size(), 2);
}

TEST_F(LibraryTest, GuestBooksAreReadOnceAndCounted)
{
    // No one is logged in, so the guest's rows are the ones stored under user "-1".
    ASSERT_EQ(currentUser()->userId, User::NoneLoginUserId);
    store("-1", -1, 3, 0, "/reader/bp/a.epub", 0);
    store("-1", -2, 2, 0, "/reader/bp/b.txt", 5);
    store("-1", -1005, 1, 0, "/reader/bp/c.pdf", 5);

    loadGuestBooks();
    // Added after the first load, so its absence below proves the second call skipped the table.
    store("-1", -3, 4, 0, "/reader/bp/d.epub");
    loadGuestBooks(); // already loaded: the table is not read again

    QMutexLocker lock(&libraryMutex);
    // Loaded in falling order of times, 3, 2, 1, without the row added later.
    EXPECT_EQ(ids(guestBookList), QList<qint64>({-1, -2, -1005}));
    EXPECT_EQ(guestBookList[1]->fileType, 6); // always from the path
    EXPECT_EQ(guestBookIdMap.size(), 3);
    // The count is not the list size: of the three loaded books, two are counted.
    EXPECT_EQ(countGuestBooks(), 2);
}

TEST_F(LibraryTest, RemovingAndDeletingKeepNoCollectionPointingAtAFreedBook)
{
    store("7", 1, 30, 5, "/reader/bp/a.epub", 5, "aaaa");
    store("7", 2, 20, 5, "/reader/bp/b.epub", 5, "bbbb");
    store("7", 3, 10, 6, "/reader/bp/c.epub", 5, "cccc");
    loadUserBooks("7");

    FileEntity* third = nullptr;
    {
        QMutexLocker lock(&libraryMutex);
        // Kept so the test can free the book itself once the library has let go of it.
        third = userBookIdMap.value(3);
        // Filling the search list lets the later category delete be shown to empty it; book 3 is
        // taken out of it by hand before being freed.
        searchBookList = userBookList;
        // A book whose category has no list is still taken out of the list and the maps.
        delete FileEBookCategoryGroupMap.take(6);
    }
    // Takes the book out of the list and both maps without freeing it; the test deletes it
    // afterwards.
    removeBookFromLibrary(third);
    {
        QMutexLocker lock(&libraryMutex);
        EXPECT_EQ(ids(userBookList), QList<qint64>({1, 2}));
        EXPECT_FALSE(userBookIdMap.contains(3));
        EXPECT_FALSE(userBookMd5Map.contains("cccc"));
        // Done before the delete so no collection holds a freed pointer when the later checks read
        // them.
        searchBookList.removeAll(third);
    }
    delete third;

    // Deleting category 5 frees books 1 and 2 and empties every user collection, the search list
    // included, while the category's own list stays, now empty.
    deleteCategoryBooks(5);
    QMutexLocker lock(&libraryMutex);
    EXPECT_TRUE(userBookList.isEmpty());
    EXPECT_TRUE(userBookIdMap.isEmpty());
    EXPECT_TRUE(userBookMd5Map.isEmpty());
    EXPECT_TRUE(searchBookList.isEmpty());
    ASSERT_NE(findCategoryBookList(5), nullptr);
    EXPECT_TRUE(findCategoryBookList(5)->isEmpty());
}

TEST_F(LibraryTest, GuestDeleteRemovesRowFileAndBook)
{
    // The home's ".lumivel" folder is the storage location, so this is the file that the stored
    // path "/reader/bp/a.epub" names.
    m_home.writeFile(".lumivel/reader/bp/a.epub", "epub");
    store("-1", -1, 1, 0, "/reader/bp/a.epub");
    loadGuestBooks();
    FileEntity* book = nullptr;
    {
        QMutexLocker lock(&libraryMutex);
        ASSERT_EQ(guestBookList.size(), 1);
        book = guestBookList[0];
    }
    // The stored path is resolved below the cleaned storage folder.
    const QString file = userFilePath(book->bookPath);
    EXPECT_EQ(file, QDir::cleanPath(AppConfigService::storageLocation()) + "/reader/bp/a.epub");
    EXPECT_TRUE(QFile::exists(file));

    // Removes the file, the table row and the guest's list and map entries; book must not be used
    // after this call.
    deleteLocalBook(book);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(sql("select count(*) from book"), QStringList({"0"}));
    QMutexLocker lock(&libraryMutex);
    EXPECT_TRUE(guestBookList.isEmpty());
    EXPECT_TRUE(guestBookIdMap.isEmpty());
}

TEST_F(LibraryTest, ClearingFreesBooksAndCategories)
{
    store("7", 1, 2, 5, "/reader/bp/a.epub");
    store("7", 1, 1, 5, "/reader/bp/a2.epub"); // same id: only in the list, freed all the same
    store("-1", -1, 1, 0, "/reader/bp/b.epub");
    loadUserBooks("7");
    loadGuestBooks();

    // A login clears only the user's books and category groups; the guest's book stays loaded.
    clearUserLibrary();
    {
        QMutexLocker lock(&libraryMutex);
        EXPECT_TRUE(userBookList.isEmpty());
        EXPECT_TRUE(FileEBookCategoryGroupMap.isEmpty());
        EXPECT_EQ(guestBookList.size(), 1); // the guest's books stay
    }
    // Clearing the books also empties the guest's list and id map.
    clearUserBooks();
    QMutexLocker lock(&libraryMutex);
    EXPECT_TRUE(guestBookList.isEmpty());
    EXPECT_TRUE(guestBookIdMap.isEmpty());
}

TEST_F(LibraryTest, EveryPathThatDeletesBooksLetsTheirHoldersGoFirst)
{
    // Each case is one way of freeing books; leaving is the sorted set of ids that booksLeaving
    // must report before they go.
    const struct
    {
        const char* name;
        std::function<void()> free;
        QList<qint64> leaving;
    } kCases[] = {
        {"a change of user", [] { clearUserBooks(); }, {-1, 1, 2, 3}},
        {"a login", [] { clearUserLibrary(); }, {1, 2, 3}},
        {"a deleted category", [] { deleteCategoryBooks(5); }, {1, 2}},
        {"the guest's delete",
         [] {
             FileEntity* guest = nullptr;
             {
                 QMutexLocker lock(&libraryMutex);
                 guest = guestBookList.value(0);
             }
             deleteLocalBook(guest);
         },
         {-1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty collections and an empty book table, then loads user 7's
        // three books in categories 5 and 6 plus the guest's book.
        clearUserBooks();
        sql(QStringLiteral("DELETE FROM book"));
        store("7", 1, 30, 5, "/reader/bp/a.epub");
        store("7", 2, 20, 5, "/reader/bp/b.epub");
        store("7", 3, 10, 6, "/reader/bp/c.epub");
        store("-1", -1, 10, 0, "/reader/bp/g.epub");
        loadUserBooks("7");
        {
            // The guest's book, as loadGuestBooks() gives it to the guest.
            auto* guest = new FileEntity;
            guest->bookId = -1;
            guest->bookPath = QStringLiteral("/reader/bp/g.epub");
            QMutexLocker lock(&libraryMutex);
            guestBookList.append(guest);
            guestBookIdMap.insert(-1, guest);
        }
        QList<qint64> leaving;
        // Stays true only if no book named by any emission is still in the user's or the guest's
        // list at that moment.
        bool outOfTheLibrary = true;
        QObject holder;
        // The checks after free() rely on this slot having run during that call, while the
        // reported books still lived.
        QObject::connect(BookReleaseNotifier::instance(), &BookReleaseNotifier::booksLeaving, &holder,
                         [&](const QList<FileEntity*>& books) {
                             // Read while they still live: the sanitizer would see a book freed before.
                             leaving << ids(books);
                             QMutexLocker lock(&libraryMutex);
                             for (FileEntity* book : books) {
                                 outOfTheLibrary
                                     = outOfTheLibrary && !userBookList.contains(book) && !guestBookList.contains(book);
                             }
                         });

        c.free();

        // Sorted so the check does not depend on how many emissions carry the ids or in what
        // order.
        std::sort(leaving.begin(), leaving.end());
        EXPECT_EQ(leaving, c.leaving);
        EXPECT_TRUE(outOfTheLibrary);
    }
}

TEST_F(LibraryTest, PathHelpers)
{
    // bookFilePath prefixes the stored-book folder; cloudFileName keeps the last path part, or the
    // whole name when there is no separator.
    EXPECT_EQ(bookFilePath("abc.epub"), "/reader/bp/abc.epub");
    FileEntity book;
    book.bookPath = "/reader/bp/abc.epub";
    EXPECT_EQ(cloudFileName(&book), "abc.epub");
    book.bookPath = "plain.epub";
    EXPECT_EQ(cloudFileName(&book), "plain.epub");
    // Nothing is removed for this bare name, so the call reports false.
    EXPECT_FALSE(deleteLocalBookFile(&book));
}

// Stored paths come from the server: whatever they hold, no file outside the storage folder is named, and so
// none is ever removed or read.
TEST_F(LibraryTest, StoredPathsNeverLeaveTheStorageFolder)
{
    const QString storage = QDir::cleanPath(AppConfigService::storageLocation());
    // Storage lies inside the home folder, so "outside" is a sibling that no path below storage
    // may reach.
    ASSERT_TRUE(storage.startsWith(QString::fromStdString(m_home.path())));
    const QString victim = QString::fromStdString(m_home.writeFile("outside/victim.epub", "not the library's"));
    const QString books = storage + "/reader/bp/";
    // Four links are made in the books folder: a folder link leading out, a file link to victim, a
    // link to a missing file and a link to another book inside.
    ASSERT_TRUE(QFile::link(QString::fromStdString(m_home.filePath("outside")), books + "linkdir"));
    ASSERT_TRUE(QFile::link(victim, books + "linkfile.epub"));
    ASSERT_TRUE(QFile::link(QString::fromStdString(m_home.filePath("missing/x.epub")), books + "dangling.epub"));
    ASSERT_TRUE(QFile::link(books + "inside.epub", books + "innerlink.epub"));

    const struct
    {
        const char* name;
        const char* bookPath;
        const char* resolved; // below the storage folder; null when refused
        bool deletes;
    } kCases[] = {
        {"a stored book", "/reader/bp/inside.epub", "/reader/bp/inside.epub", true},
        {"\"..\" that stays inside", "/reader/bp/../bp/inside.epub", "/reader/bp/inside.epub", true},
        {"doubled separators", "//reader//bp/inside.epub", "/reader/bp/inside.epub", true},
        {"\"..\" out of the folder", "/reader/../../outside/victim.epub", nullptr, false},
        {"\"..\" first, without a separator", "../outside/victim.epub", nullptr, false},
        {"an absolute path stays below the folder", "/etc/passwd", "/etc/passwd", false},
        {"the folder itself", "/reader/..", nullptr, false},
        {"empty", "", nullptr, false},
        {"a folder link out", "/reader/bp/linkdir/victim.epub", nullptr, false},
        {"a file link out", "/reader/bp/linkfile.epub", nullptr, false},
        {"a link to nothing", "/reader/bp/dangling.epub", nullptr, false},
        {"a link that stays inside", "/reader/bp/innerlink.epub", "/reader/bp/innerlink.epub", true},
        {"a \"?\" name is a file name", "/reader/bp/what?.epub", "/reader/bp/what?.epub", true},
        {"\"..\" out behind a \"?\"", "/reader/bp/x?/../../../../outside/victim.epub", nullptr, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Rewritten on every pass because the cases that delete remove them.
        m_home.writeFile(".lumivel/reader/bp/inside.epub", "inside");
        m_home.writeFile(".lumivel/reader/bp/what?.epub", "question");
        // The inner link is deleted by its own case, so it is made again for the passes after it.
        if (!QFileInfo::exists(books + "innerlink.epub")) {
            ASSERT_TRUE(QFile::link(books + "inside.epub", books + "innerlink.epub"));
        }
        // Collects the log, where each refused path must give exactly one "refused : <path>" line.
        MessageCapture capture;
        const QString path = userFilePath(QString::fromUtf8(c.bookPath));
        // A leading "/" stays below the storage folder, so "/etc/passwd" becomes storage +
        // "/etc/passwd", and deletes nothing since no file lies there.
        EXPECT_EQ(path, c.resolved != nullptr ? storage + QString::fromUtf8(c.resolved) : QString());
        if (c.resolved == nullptr) {
            EXPECT_EQ(capture.messages().filter("refused : " + QString::fromUtf8(c.bookPath)).size(), 1)
                << capture.messages().join('\n').toStdString();
        }
        FileEntity book;
        book.bookPath = QString::fromUtf8(c.bookPath);
        EXPECT_EQ(deleteLocalBookFile(&book), c.deletes);
        // Whatever the case, the file outside storage survives.
        EXPECT_TRUE(QFile::exists(victim));
    }
}

TEST_F(LibraryTest, TheSearchFindsNamedBooksIgnoringCaseAndKeepsOnlyTheLastMatches)
{
    for (const auto& named : {std::make_pair(1, "Pride and Prejudice"), std::make_pair(2, ""),
                              std::make_pair(3, "Emma"), std::make_pair(4, "PRIDE OF LIONS")}) {
        FileEntity book;
        book.bookId = named.first;
        // times equals the id, so a higher id is newer; book 2 has no name.
        book.times = named.first;
        book.categoryId = 5;
        book.bookPath = QStringLiteral("/reader/bp/x.epub");
        book.bookName = QString::fromLatin1(named.second);
        ASSERT_TRUE(m_books.saveBookByUserId(&book, QStringLiteral("7")));
    }
    loadUserBooks(QStringLiteral("7"));
    const struct
    {
        const char* text;
        QList<qint64> found;
    } kCases[] = {
        {"PRIDE", {4, 1}}, // newest first, as loaded
        {"pride and", {1}},
        {"", {4, 3, 1}}, // every book with a name, never the nameless one
        {"zzz", {}},
    };
    for (const auto& search : kCases) {
        SCOPED_TRACE(search.text);
        // Each search returns its matches and also replaces searchBookList with them, which the
        // next check reads.
        EXPECT_EQ(ids(searchUserBooks(QString::fromLatin1(search.text))), search.found);
        QMutexLocker lock(&libraryMutex);
        EXPECT_EQ(ids(searchBookList), search.found);
    }

    // The guest's books are searched the same way.
    auto* guestBook = new FileEntity;
    guestBook->bookId = -1;
    guestBook->bookName = QStringLiteral("Pride, again");
    {
        QMutexLocker lock(&libraryMutex);
        guestBookList.append(guestBook);
    }
    // searchBooks matches any list it is given the same way, ignoring case.
    EXPECT_EQ(ids(searchBooks(QStringLiteral("pRiDe"), guestBookList)), QList<qint64> {-1});
}

TEST(LibraryJoinTest, JoinBookIdsSeparatesTheIdsWithSemicolons)
{
    const struct
    {
        QList<qint64> ids;
        QString joined;
    } cases[] = {
        {{7, 12, 40}, "7;12;40"},
        {{7}, "7"},
        {{}, ""},
        {{-1005, 3}, "-1005;3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joined.toStdString());
        QList<FileEntity*> books;
        for (qint64 id : c.ids) {
            books << new FileEntity;
            books.back()->bookId = id;
        }
        // Ids are joined in list order with ";" between them and none after the last; an empty
        // list gives an empty string and negative ids keep their sign.
        EXPECT_EQ(joinBookIds(&books), c.joined);
        // joinBookIds only reads the list, so the test frees the books it made.
        qDeleteAll(books);
    }
}

} // namespace
