/*
 * Tests the book sync. The service sends the last mark as lastSyncDate, with syncType 2 and the
 * token, then merges each reply row into the shared library: the list, the id and md5 maps, the
 * categories and the local book table. Rows marked isDel are removed from every holder, and the
 * mark moves to the largest updateDate. Books whose file lies in the book folder count as
 * downloaded, and an EPUB found there gives the book its cover. Library state is read under the
 * library mutex.
 */
#include "VidivuVO/service/BookSyncService.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QObject>
#include <QPointer>
#include <gtest/gtest.h>

#include "VidivuVO/service/BookReleaseNotifier.h"
#include "engine/qt/PlatformSingletons.h"
#include "tests/VidivuVO/service/SyncTestHome.h"
#include "tests/support/TestFiles.h"

namespace {

const std::string kPath = "/api/book/v1/sync";
const QString kParseError = QStringLiteral("数据解析错误，请联系技术支持!!");

class BookSyncServiceTest : public SyncTestHome
{
protected:
    // Local EPUBs are opened through the engine.
    static void SetUpTestSuite() { initPlatformSingletons(); }

    // The lambdas write through the given pointer, so the list must outlive the task's signals.
    BookSyncService* newTask(QStringList* signals_)
    {
        auto* task = new BookSyncService(m_userConfig.get(), m_config.get(), QString::fromLatin1(kUserId), m_token);
        QObject::connect(task, &BookSyncService::syncBookFinish, &m_receiver,
                         [signals_] { *signals_ << QStringLiteral("finish"); });
        QObject::connect(task, &BookSyncService::syncBookFail, &m_receiver, [signals_](int code, QString message) {
            *signals_ << QStringLiteral("fail %1 %2").arg(code).arg(message);
        });
        return task;
    }

    QStringList sync()
    {
        QStringList signals_;
        BookSyncService* task = newTask(&signals_);
        runTask(task, task);
        return signals_;
    }

    // A reply row; `extra` adds or replaces members ("bookPath":null and the like).
    static QString row(qint64 bookId, const QString& extra = QString())
    {
        // For example, row(5) gives bookName "Book 5", md5FileName "m5.epub", bookPath
        // "/reader/bp/m5.epub" and updateDate 1005. Extra members are appended after these.
        QString text = QStringLiteral(R"({"categoryId":4,"bookId":%1,"bookName":"Book %1","author":"A",)"
                                      R"("md5FileName":"m%1.epub","bookPath":"/reader/bp/m%1.epub","source":"s",)"
                                      R"("fileType":5,"isUpload":1,"coverIsUpload":false,"isDel":false,)"
                                      R"("updateDate":%2)")
                           .arg(bookId)
                           .arg(1000 + bookId);
        if (!extra.isEmpty()) {
            text += QLatin1Char(',') + extra;
        }
        return text + QLatin1Char('}');
    }

    void reply(const QStringList& rows) { answerWith(kPath, ("[" + rows.join(',') + "]").toStdString()); }

    static FileEntity* book(qint64 bookId)
    {
        QMutexLocker lock(&libraryMutex);
        // Looks up without inserting, so an id the sync did not create gives null.
        return userBookIdMap.value(bookId, nullptr);
    }

    // Puts a file into the book folder of the storage location.
    static void storeLocally(const QString& name)
    {
        ASSERT_TRUE(QDir().mkpath(userFilePath(QStringLiteral("/reader/bp"))));
        QFile file(userFilePath(bookFilePath(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("book");
    }

    // Copies a shared test book into the book folder as `name`.
    static void storeTestBook(const char* relative, const QString& name)
    {
        ASSERT_TRUE(QDir().mkpath(userFilePath(QStringLiteral("/reader/bp"))));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(testDataPath(relative)), userFilePath(bookFilePath(name))));
    }
};

TEST_F(BookSyncServiceTest, ReplyRowsBecomeBooksAsTheLibraryKeepsThem)
{
    const struct
    {
        const char* what;
        QString extra;
        QString md5;
        int fileType;
        QString bookPath;
        int coverStatus;
        QString coverPath;
    } cases[] = {
        {"a name with its suffix", R"("md5FileName":"abc.epub")", "abc", 5, "/reader/bp/m%1.epub", 3, ""},
        {"a name that only starts with a dot", R"("md5FileName":".epub")", ".epub", 5, "/reader/bp/m%1.epub", 3, ""},
        {"a name without a suffix", R"("md5FileName":"abc")", "abc", 5, "/reader/bp/m%1.epub", 3, ""},
        {"type 0 of a PDF", R"("fileType":0,"bookPath":"/reader/bp/x%1.pdf")", "m%1", 7, "/reader/bp/x%1.pdf", 3, ""},
        {"type 1 of a text", R"("fileType":1,"bookPath":"/reader/bp/x%1.txt")", "m%1", 6, "/reader/bp/x%1.txt", 3, ""},
        {"no path", R"("bookPath":null)", "m%1", 5, "", 3, ""},
        {"a cover that was not uploaded", R"("coverPath":"/reader/btp/c.jpg")", "m%1", 5, "/reader/bp/m%1.epub", 3, ""},
    };
    qint64 id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        // Replacing "%1" with the id gives every case paths of its own.
        reply({row(id, QString(c.extra).replace(QStringLiteral("%1"), QString::number(id)))});
        EXPECT_EQ(sync(), QStringList {"finish"});
        FileEntity* synced = book(id);
        ASSERT_NE(synced, nullptr);
        EXPECT_EQ(synced->md5FileName, c.md5.arg(id));
        EXPECT_EQ(synced->fileType, c.fileType);
        EXPECT_EQ(synced->bookPath, c.bookPath.arg(id));
        EXPECT_EQ(synced->coverStatus, c.coverStatus);
        EXPECT_EQ(synced->coverPath, c.coverPath);
        EXPECT_EQ(synced->isDownLoad, 0);
        EXPECT_EQ(synced->userId, QString::fromLatin1(kUserId));
        // times takes the row's updateDate, here 1000 + id.
        EXPECT_EQ(synced->times, 1000 + id);
        EXPECT_EQ(categoryBookIds(4).front(), id) << "a new book leads its category";
        EXPECT_EQ(sql(QStringLiteral("SELECT bookName FROM book WHERE bookId = %1").arg(id)),
                  QStringList {QStringLiteral("Book %1").arg(id)});
    }
}

TEST_F(BookSyncServiceTest, TheLargestUpdateDateBecomesTheMarkUnlessAllAreZero)
{
    m_userConfig->setBookLastTimes(5);
    // With every updateDate at 0 the mark stays at 5. Otherwise the largest value wins: 17, even
    // though 16 comes later.
    reply({row(1, R"("updateDate":0)"), row(2, R"("updateDate":0)")});
    EXPECT_EQ(sync(), QStringList {"finish"});
    EXPECT_EQ(m_userConfig->bookLastTimes(), 5);
    reply({row(3, R"("updateDate":17)"), row(4, R"("updateDate":16)")});
    EXPECT_EQ(sync(), QStringList {"finish"});
    EXPECT_EQ(m_userConfig->bookLastTimes(), 17);
    // The request carried the mark from before the sync, 5.
    EXPECT_EQ(lastParam(kPath).value("lastSyncDate").toString(), "5");
    EXPECT_EQ(lastParam(kPath).value("syncType").toString(), "2");
}

TEST_F(BookSyncServiceTest, RepliesThatCannotBeReadChangeNothing)
{
    libraryBook(7, 4, "Kept", "k", "/reader/bp/k.epub");
    m_userConfig->setBookLastTimes(5);
    {
        QStringList signals_;
        BookSyncService* task = newTask(&signals_);
        // Feeding text that is not JSON straight into onSuccess gives code -1. The task never ran,
        // so it is deleted here.
        task->onSuccess("not json");
        delete task;
        EXPECT_EQ(signals_, QStringList {QStringLiteral("fail -1 ") + kParseError});
    }
    answerWith(kPath, R"({"bookId":7,"isDel":true})");
    // An object instead of an array gives code -2.
    EXPECT_EQ(sync(), QStringList {QStringLiteral("fail -2 ") + kParseError});
    clear(kPath);
    answerWith(kPath, "[]");
    EXPECT_EQ(sync(), QStringList {"finish"});
    clear(kPath);
    apply(transportFaults().front(), kPath);
    EXPECT_EQ(sync().size(), 1);
    clear(kPath);
    EXPECT_EQ(m_userConfig->bookLastTimes(), 5);
    EXPECT_EQ(book(7)->bookName, "Kept");
    // None of the failed or empty replies moved the mark or changed the library.
    EXPECT_EQ(userBookList.size(), 1);
}

TEST_F(BookSyncServiceTest, ANewBookWhoseFileIsHereArrivesDownloaded)
{
    storeLocally(QStringLiteral("m1.epub"));
    ASSERT_TRUE(QDir().mkpath(userFilePath(bookFilePath(QStringLiteral("m2.epub")))));
    // Only book 1's file is in the book folder, so it takes the local path and isDownLoad 1. The
    // others keep the server's path.
    reply({row(1, R"("bookPath":"/server/files/m1.epub")"), row(2, R"("bookPath":"/server/files/m2.epub")"),
           row(3, R"("bookPath":"/server/files/m3.epub")")});
    EXPECT_EQ(sync(), QStringList {"finish"});
    EXPECT_EQ(book(1)->isDownLoad, 1);
    EXPECT_EQ(book(1)->bookPath, "/reader/bp/m1.epub");
    EXPECT_EQ(book(2)->isDownLoad, 0) << "a folder of that name is no book";
    EXPECT_EQ(book(2)->bookPath, "/server/files/m2.epub");
    EXPECT_EQ(book(3)->isDownLoad, 0);
    EXPECT_EQ(book(3)->bookPath, "/server/files/m3.epub");
    EXPECT_EQ(sql("SELECT isDownLoad || bookPath FROM book WHERE bookId = 1"), QStringList {"1/reader/bp/m1.epub"});
}

TEST_F(BookSyncServiceTest, AChangedBookTakesTheRowsFieldsAndTheMd5MapFollowsIt)
{
    FileEntity* local = libraryBook(1, 4, "Old", "old", "/reader/bp/m1.epub");
    local->isDownLoad = 1;
    local->coverPath = QStringLiteral("/reader/btp/old.jpg");
    FileEntity* cloudOnly = libraryBook(2, 4, "Cloud", "", "");
    cloudOnly->isUpLoad = 0;
    cloudOnly->transferState = 3;
    cloudOnly->isDownLoad = 1;
    libraryBook(3, 9, "Other", "", "/reader/bp/o.epub");
    storeLocally(QStringLiteral("m1.epub"));
    // Book 1 moves to category 9 and its md5 changes to "new". Book 2 gets an uploaded cover at
    // the test host and the md5 "fresh".
    reply({row(1, R"("categoryId":9,"md5FileName":"new.epub","isUpload":0)"),
           row(2,
               R"("coverIsUpload":true,"coverPath":")" + QString::fromStdString(m_host.baseUrl())
                   + R"(/files/c2.jpg","md5FileName":"fresh")")});
    EXPECT_EQ(sync(), QStringList {"finish"});

    EXPECT_EQ(book(1), local) << "the library's book is updated, not replaced";
    EXPECT_EQ(local->bookName, "Book 1");
    EXPECT_EQ(local->author, "A");
    EXPECT_EQ(local->times, 1001);
    EXPECT_EQ(local->bookPath, "/reader/bp/m1.epub") << "a book with a path keeps it";
    EXPECT_EQ(local->isDownLoad, 1);
    EXPECT_EQ(local->coverStatus, 1) << "its file is here";
    EXPECT_EQ(local->coverPath, "/reader/btp/old.jpg");
    EXPECT_EQ(categoryBookIds(9), QList<qint64>({1, 3})) << "a moved book leads its new category";
    EXPECT_EQ(categoryBookIds(4), QList<qint64> {2});
    {
        QMutexLocker lock(&libraryMutex);
        // The old md5 key is dropped when a book's md5 changes, so no stale key still points at
        // it.
        EXPECT_FALSE(userBookMd5Map.contains("old"));
        EXPECT_EQ(userBookMd5Map.value("new"), local);
        // The entry points at the library's book, never at the reply's record.
        ASSERT_EQ(userBookMd5Map.value("fresh"), cloudOnly);
        EXPECT_EQ(userBookMd5Map.value("fresh")->bookName, "Book 2");
    }
    EXPECT_EQ(cloudOnly->bookPath, "/reader/bp/m2.epub") << "a book without a path takes the row's";
    EXPECT_EQ(cloudOnly->isDownLoad, 0) << "its upload state changed and its file is not here";
    EXPECT_EQ(cloudOnly->isUpLoad, 1);
    EXPECT_EQ(cloudOnly->transferState, 0);
    // Its cover is not here: it takes the address, and the download that starts finds nothing there.
    EXPECT_TRUE(coverDownloadsEnded());
    EXPECT_EQ(cloudOnly->coverPath.toStdString(), m_host.baseUrl() + "/files/c2.jpg");
    EXPECT_EQ(cloudOnly->coverStatus, 5);
    EXPECT_EQ(sql("SELECT bookName || '/' || categoryId || '/' || publisher FROM book WHERE bookId = 1"),
              QStringList {"Book 1/9/new"});
}

TEST_F(BookSyncServiceTest, ADeletedBookLeavesEveryHolderBeforeItIsFreedOnThisThread)
{
    // Book 1 is also put into the search list, so the deletion must reach that list too.
    FileEntity* gone = libraryBook(1, 4, "Gone", "g", "/reader/bp/g.epub");
    libraryBook(2, 4, "Stays", "s", "/reader/bp/s.epub");
    storeLocally(QStringLiteral("g.epub"));
    {
        QMutexLocker lock(&libraryMutex);
        searchBookList << gone;
    }
    // A holder outside the library (as the recent list and the shelf are): it still reads the book when told.
    QList<FileEntity*> held {gone};
    QStringList told;
    // Goes before the lists it fills (the library tells the holders again when the test ends).
    QObject holder;
    QObject::connect(BookReleaseNotifier::instance(), &BookReleaseNotifier::booksLeaving, &holder,
                     [&](QList<FileEntity*> books) {
                         for (FileEntity* book : books) {
                             told << book->bookName;
                             held.removeAll(book);
                         }
                     });
    // The guard turns null once the entity is destroyed, which the test reads as freed.
    const QPointer<FileEntity> watch(gone);
    // Row 99 is unknown to the library, and its deletion is expected to change nothing.
    reply({row(1, R"("isDel":true)"), row(99, R"("isDel":true)")});
    EXPECT_EQ(sync(), QStringList {"finish"});
    // Delivers posted events so that the queued notice and the freeing happen here, before the
    // checks.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(told, QStringList {"Gone"});
    EXPECT_TRUE(held.isEmpty());
    EXPECT_TRUE(watch.isNull()) << "freed once the holders let go";
    {
        QMutexLocker lock(&libraryMutex);
        EXPECT_EQ(userBookList.size(), 1);
        EXPECT_FALSE(userBookIdMap.contains(1));
        EXPECT_FALSE(userBookMd5Map.contains("g"));
        EXPECT_TRUE(searchBookList.isEmpty());
    }
    EXPECT_EQ(categoryBookIds(4), QList<qint64> {2});
    EXPECT_EQ(sql("SELECT bookId FROM book ORDER BY bookId"), QStringList {"2"});
    // Deleting the book removes it from the lists, the maps, the category and the table, but its
    // file stays.
    EXPECT_TRUE(QFile::exists(userFilePath(QStringLiteral("/reader/bp/g.epub")))) << "the file stays";
}

TEST_F(BookSyncServiceTest, TheServersBooksArriveAndTheNextSyncAsksOnlyForLaterChanges)
{
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO book (userId, categoryId, bookName, fileType, bookPath, md5FileName, createDate, updateDate) "
        "VALUES ('7', 4, 'First', 5, '/reader/bp/a.epub', 'a', 1, 20), "
        "('7', 4, 'Second', 7, '/reader/bp/b.pdf', 'b', 1, 30), ('8', 4, 'Theirs', 5, '/reader/bp/c.epub', 'c', 1, "
        "40)"));
    EXPECT_EQ(sync(), QStringList {"finish"});
    EXPECT_EQ(userBookList.size(), 2);
    // User 8's row is filtered out, leaving two books and the mark 30, the larger of 20 and 30.
    EXPECT_EQ(m_userConfig->bookLastTimes(), 30);
    EXPECT_EQ(m_host.server().lastRequest(kPath).headers.find("token")->second, m_token.toStdString());
    ASSERT_TRUE(m_host.server().database().run("UPDATE book SET bookName = 'Renamed', updateDate = 31 WHERE "
                                               "bookName = 'First'"));
    EXPECT_EQ(sync(), QStringList {"finish"});
    // The second sync asks only for changes after 30 and gets the renamed row, which updates the
    // book instead of adding one.
    EXPECT_EQ(lastParam(kPath).value("lastSyncDate").toString(), "30");
    EXPECT_EQ(userBookList.size(), 2);
    EXPECT_EQ(sql("SELECT bookName FROM book ORDER BY bookName"), QStringList({"Renamed", "Second"}));
}

TEST_F(BookSyncServiceTest, AnEpubThatIsHereGivesTheBookItsOwnCover)
{
    // A cover file that exists already is trusted: it keeps its bytes.
    ASSERT_TRUE(QDir().mkpath(userFilePath(QStringLiteral("/reader/btp"))));
    const QImage stored(4, 4, QImage::Format_RGB32);
    // A stored 4 x 4 JPEG at the path case 6 would write lets the test see whether it is
    // overwritten.
    ASSERT_TRUE(stored.save(userFilePath(QStringLiteral("/reader/btp/m6.jpg")), "JPEG"));
    const struct
    {
        const char* what;
        qint64 bookId;
        const char* book; // a shared test book; null: a file that is no EPUB
        bool known; // the library holds the book already (with the cover path "/reader/btp/old.jpg")
        QString coverPath;
        int coverStatus;
        const char* format; // of the cover file; null: no file is checked
    } cases[] = {
        {"a new book with a JPEG cover", 1, "epub/wasteland.epub", false, "/reader/btp/m1.jpg", 2, "jpeg"},
        {"a new book without a cover", 2, "epub/kusamakura-preview.epub", false, "", 2, nullptr},
        {"a new book whose file is no EPUB keeps the row's cover", 3, nullptr, false, "/server/c3.jpg", 2, nullptr},
        {"a known book with a PNG cover", 4, "epub/internallinks.epub", true, "/reader/btp/m4.png", 1, "png"},
        {"a known book whose file has no cover keeps its own", 5, "epub/kusamakura-preview.epub", true,
         "/reader/btp/old.jpg", 1, nullptr},
        {"a cover file that exists is kept", 6, "epub/wasteland.epub", false, "/reader/btp/m6.jpg", 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("m%1.epub").arg(c.bookId);
        if (c.book != nullptr) {
            storeTestBook(c.book, name);
        } else {
            storeLocally(name);
        }
        if (c.known) {
            // A known book carries the old cover path and counts as downloaded before the sync.
            FileEntity* known = libraryBook(c.bookId, 4, "Known", "", bookFilePath(name));
            known->isDownLoad = 1;
            known->coverPath = QStringLiteral("/reader/btp/old.jpg");
        }
        // Each row offers a server cover, so a case that keeps a local or empty cover shows that
        // the local EPUB won.
        reply({row(c.bookId, QStringLiteral(R"("coverIsUpload":true,"coverPath":"/server/c%1.jpg")").arg(c.bookId))});
        EXPECT_EQ(sync(), QStringList {"finish"});
        FileEntity* synced = book(c.bookId);
        ASSERT_NE(synced, nullptr);
        EXPECT_EQ(synced->coverPath, c.coverPath);
        // New books are expected with cover status 2 and known ones with 1.
        EXPECT_EQ(synced->coverStatus, c.coverStatus);
        EXPECT_EQ(synced->isDownLoad, 1);
        EXPECT_EQ(sql(QStringLiteral("SELECT IFNULL(coverPath, '') FROM book WHERE bookId = %1").arg(c.bookId)),
                  QStringList {c.coverPath});
        if (c.format != nullptr) {
            QImageReader reader(userFilePath(c.coverPath));
            EXPECT_EQ(reader.format(), QByteArray(c.format));
            EXPECT_FALSE(reader.read().isNull());
        }
    }
    // The pre-existing m6 cover still has its 4 x 4 size, so it was never rewritten.
    EXPECT_EQ(QImage(userFilePath(QStringLiteral("/reader/btp/m6.jpg"))).size(), QSize(4, 4));
}

} // namespace
