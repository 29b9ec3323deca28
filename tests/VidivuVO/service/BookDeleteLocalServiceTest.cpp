/*
 * Tests for the task that removes a book's local copy, one case for each combination of the
 * isUpLoad and isDownLoad flags. storedBook puts a book into the library, the table and the
 * storage folder. removeCopy runs the task on the fixture's pool and collects its single signal.
 * The checks then read the shared library map under its mutex, the table row and the file, and
 * count the delete requests the test server received.
 */
#include "VidivuVO/service/BookDeleteLocalService.h"

#include <QFile>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

const std::string kDeletePath = "/api/book/v1/del/batch";

class BookDeleteLocalServiceTest : public SyncTestHome
{
protected:
    // Writes the flags into the table row and creates a real file at the book's relative path, so
    // the task has something to remove.
    FileEntity* storedBook(qint64 bookId, int isUpLoad, int isDownLoad)
    {
        const QString relative = QStringLiteral("/reader/bp/local%1.epub").arg(bookId);
        FileEntity* book
            = libraryBook(bookId, 4, QStringLiteral("Book"), QStringLiteral("local%1").arg(bookId), relative);
        book->isUpLoad = isUpLoad;
        book->isDownLoad = isDownLoad;
        BookDatabase().updateBookByUserId(book, book->userId);
        QDir().mkpath(userFilePath(QStringLiteral("/reader/bp")));
        QFile file(userFilePath(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
        return book;
    }

    // Runs the task as the shelf does and returns its one signal, "finish" or "fail <message>".
    QString removeCopy(FileEntity* book)
    {
        QStringList results;
        // The fixture's pool is passed in so the task can run further work on it.
        auto* task = new BookDeleteLocalService(currentUser(), book, &m_pool);
        QObject::connect(task, &BookDeleteLocalService::deleteLocalBookFinish, &m_receiver,
                         [&results, book](FileEntity* done) { results << (done == book ? "finish" : "other"); });
        QObject::connect(task, &BookDeleteLocalService::deleteLocalBookFail, &m_receiver,
                         [&results](FileEntity*, const QString& message) { results << "fail " + message; });
        // Auto-delete is turned off so the test owns the task and can read its results before
        // deleting it.
        task->setAutoDelete(false);
        m_pool.start(task);
        EXPECT_TRUE(waitUntil([&results] { return !results.isEmpty(); }));
        // Both pools are drained and posted events delivered before the delete, so no pending work
        // or queued signal still refers to the task.
        m_pool.waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        delete task;
        return results.value(0);
    }

    static QString rowOf(qint64 bookId)
    {
        return sql(QStringLiteral("SELECT isUpLoad || '/' || isDownLoad FROM book WHERE bookId = %1").arg(bookId))
            .value(0, QStringLiteral("<none>"));
    }
    static bool inLibrary(qint64 bookId)
    {
        // The library map is shared with the task's threads, so it is read under libraryMutex.
        QMutexLocker lock(&libraryMutex);
        return userBookIdMap.contains(bookId);
    }
};

TEST_F(BookDeleteLocalServiceTest, TheCopyGoesAsTheBookIsHeld)
{
    struct Case
    {
        const char* name;
        int isUpLoad;
        int isDownLoad;
        int deleteRequests; // server deletes made
        bool staysInLibrary;
        const char* row; // afterwards
        bool fileStays;
    };
    // Only a book downloaded but never uploaded is deleted on the server and leaves library, table
    // and disk. A cloud-only book keeps its row and file untouched. The other two lose the file:
    // the uploaded one becomes 1/0, and one with neither flag keeps 0/0.
    const Case cases[] = {
        {"only in the cloud", 1, 0, 0, true, "1/0", true},
        {"never uploaded", 0, 1, 1, false, "<none>", false},
        {"uploaded and downloaded", 1, 1, 0, true, "1/0", false},
        {"neither", 0, 0, 0, true, "0/0", false},
    };
    qint64 id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = m_host.server().requestCount(kDeletePath);
        FileEntity* book = storedBook(++id, c.isUpLoad, c.isDownLoad);
        const QString path = userFilePath(book->bookPath);
        EXPECT_EQ(removeCopy(book), "finish");
        EXPECT_EQ(m_host.server().requestCount(kDeletePath) - before, c.deleteRequests);
        EXPECT_EQ(inLibrary(id), c.staysInLibrary);
        EXPECT_EQ(rowOf(id), c.row);
        EXPECT_EQ(QFile::exists(path), c.fileStays);
        if (c.deleteRequests == 1) {
            // The delete request names the book's id in its data field.
            EXPECT_EQ(lastParam(kDeletePath).value("data").toString(), QString::number(id));
            delete book; // out of the library: the shelf frees it
        } else if (c.staysInLibrary && c.isUpLoad == 1) {
            // The in-memory book follows the table: its download flag is cleared as well.
            EXPECT_EQ(book->isDownLoad, 0);
        }
    }
}

TEST_F(BookDeleteLocalServiceTest, AFailedServerDeleteKeepsBookAndFile)
{
    FileEntity* book = storedBook(31, 0, 1);
    // The server closes the connection before it replies, so the delete request fails.
    m_host.server().setFault(kDeletePath, ServerFault::closeAfter(0));
    EXPECT_TRUE(removeCopy(book).startsWith("fail "));
    EXPECT_TRUE(inLibrary(31));
    // Neither the row nor the file may change when the server delete fails.
    EXPECT_EQ(rowOf(31), "0/1");
    EXPECT_TRUE(QFile::exists(userFilePath(book->bookPath)));
}

} // namespace
