/*
 * Tests for the batch delete task: it sends every id of a list to the server in one request and,
 * on success, removes each book from the table, the shared library map, its category and the disk,
 * and takes the storage figures from the reply. storedBook builds such a book and its file;
 * remove() runs the task through runTask and gathers its signals, each tagged with whether the
 * list passed back is the list handed in. A failing reply must leave everything in place, and a
 * file also named by a guest row must stay.
 */
#include "VidivuVO/service/BookDeleteService.h"

#include <QFile>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kPath = "/api/book/v1/del/batch";

class BookDeleteServiceTest : public SyncTestHome
{
protected:
    // A book of the library, the table and the storage folder (its file holds its name).
    FileEntity* storedBook(qint64 bookId, const QString& file)
    {
        // The file name also serves as the digest name, so distinct books get distinct files.
        FileEntity* book = libraryBook(bookId, 4, QStringLiteral("Book %1").arg(bookId), file,
                                       QStringLiteral("/reader/bp/") + file + QStringLiteral(".epub"));
        book->isDownLoad = 1;
        BookDatabase().updateBookByUserId(book, book->userId);
        writeStoredFile(book->bookPath);
        return book;
    }
    static void writeStoredFile(const QString& relative)
    {
        QDir().mkpath(userFilePath(QStringLiteral("/reader/bp")));
        QFile file(userFilePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
    }

    QStringList remove(QList<FileEntity*>* books)
    {
        QStringList results;
        auto* task = new BookDeleteService(currentUser(), books);
        QObject::connect(
            task, &BookDeleteService::deleteBookFinish, &m_receiver,
            [&results, books](QList<FileEntity*>* list) { results << QStringLiteral("finish %1").arg(list == books); });
        QObject::connect(task, &BookDeleteService::deleteBookFail, &m_receiver,
                         [&results, books](QList<FileEntity*>* list, const QString& message) {
                             results << QStringLiteral("fail %1 %2").arg(list == books).arg(message);
                         });
        runTask(task, task);
        return results;
    }

    static bool inLibrary(qint64 bookId)
    {
        QMutexLocker lock(&libraryMutex);
        return userBookIdMap.contains(bookId);
    }
    static int rows(qint64 bookId)
    {
        return sql(QStringLiteral("SELECT bookId FROM book WHERE bookId = %1").arg(bookId)).size();
    }
};

TEST_F(BookDeleteServiceTest, TheIdsGoInListOrderAndEachBookLeavesTableLibraryAndDisk)
{
    struct Case
    {
        QList<qint64> ids;
        QString data;
    };
    // Ids are joined with commas in list order: {3, 9} gives "3,9"; a single id is sent alone.
    for (const Case& c : {Case {{3, 9}, "3,9"}, Case {{3}, "3"}}) {
        SCOPED_TRACE(c.data.toStdString());
        QList<FileEntity*> books;
        for (qint64 id : c.ids) {
            books << storedBook(id, QStringLiteral("f%1").arg(id));
        }
        // A copy of the pointers, used for the checks and for freeing the books afterwards.
        const QList<FileEntity*> held = books;
        // All three figures are set to -1 first, so the checks below show they were overwritten
        // from the reply.
        currentUser()->totalSize = currentUser()->usedSize = currentUser()->freeSize = -1;
        EXPECT_EQ(remove(&books), QStringList {"finish 1"});
        EXPECT_EQ(lastParam(kPath).value("data").toString(), c.data);
        EXPECT_GT(currentUser()->totalSize, 0) << "the reply's storage figures";
        EXPECT_EQ(currentUser()->usedSize, 0);
        EXPECT_EQ(currentUser()->freeSize, currentUser()->totalSize);
        for (FileEntity* book : held) {
            EXPECT_FALSE(inLibrary(book->bookId));
            EXPECT_EQ(rows(book->bookId), 0);
            EXPECT_FALSE(QFile::exists(userFilePath(book->bookPath)));
            // The book must also have left category 4's list of ids.
            EXPECT_EQ(categoryBookIds(4).count(book->bookId), 0);
        }
        // Once out of the library, the books belong to the receiver, which in this test is the
        // test itself.
        qDeleteAll(held); // the receiver frees them
    }
}

TEST_F(BookDeleteServiceTest, WithoutADataObjectOrOnFailureNothingChanges)
{
    FileEntity* book = storedBook(3, QStringLiteral("kept"));
    QList<FileEntity*> books {book};
    // A reply whose data is an array, not an object, gives the "No data" failure.
    answerWith(kPath, "[1]");
    EXPECT_EQ(remove(&books), QStringList {"fail 1 No data"});
    m_host.server().clearFault(kPath);
    for (const TransportFault& fault : transportFaults()) {
        SCOPED_TRACE(fault.name);
        // Every transport fault must give exactly one failure signal that still carries the
        // original list.
        apply(fault, kPath);
        const QStringList results = remove(&books);
        clear(kPath);
        ASSERT_EQ(results.size(), 1);
        EXPECT_TRUE(results.front().startsWith("fail 1 ")) << results.front().toStdString();
    }
    // After all these failures, book 3 stays in the library, the table and on disk.
    EXPECT_TRUE(inLibrary(3));
    EXPECT_EQ(rows(3), 1);
    EXPECT_TRUE(QFile::exists(userFilePath(book->bookPath)));
}

TEST_F(BookDeleteServiceTest, AFileThatAGuestRowAlsoNamesSurvives)
{
    FileEntity* book = storedBook(3, QStringLiteral("shared"));
    // A guest row naming the same file as the signed-in user's book.
    FileEntity guestCopy;
    guestCopy.bookId = -1;
    guestCopy.userId = User::NoneLoginUserId;
    guestCopy.bookPath = book->bookPath;
    guestCopy.isDownLoad = 1;
    ASSERT_TRUE(BookDatabase().saveBookByUserId(&guestCopy, guestCopy.userId));
    QList<FileEntity*> books {book};
    EXPECT_EQ(remove(&books), QStringList {"finish 1"});
    EXPECT_EQ(rows(3), 0);
    // The file survives because the guest row still names it, although the user's row is gone.
    EXPECT_TRUE(QFile::exists(userFilePath(guestCopy.bookPath)));
    // The last one to go takes the file.
    ASSERT_TRUE(BookDatabase().deleteBookByBookId(&guestCopy, guestCopy.userId));
    EXPECT_TRUE(deleteLocalBookFile(&guestCopy));
    EXPECT_FALSE(QFile::exists(userFilePath(guestCopy.bookPath)));
    // The task has taken this book out of the library, so the test frees it.
    delete book;
}

} // namespace
