/*
 * Tests the cover upload task that runs on a thread pool. A book with a stored JPEG cover is
 * uploaded to the object store, its cloud name is recorded with addCoverPath, and its cover status
 * moves from 1 to 2 in memory and in the book table. The fixture writes a small cover image,
 * starts the task on its own pool, and turns the task's signals into text events. Failure cases
 * set a server fault on one path and clear it afterwards, so later uploads in the same test reach
 * a working server.
 */
#include "VidivuVO/service/CoverUpLoadService.h"

#include <QImage>
#include <QPointer>
#include <gtest/gtest.h>

#include "tests/VidivuVO/service/CloudServiceTestHome.h"

namespace {

class CoverUpLoadServiceTest : public CloudServiceTestHome
{
protected:
    // Gives the book a cover file "/reader/btp/<md5>.jpg" in the storage folder, in memory and in its row.
    static void giveCover(FileEntity* book)
    {
        // The folder is created first because QImage::save does not create missing directories.
        QDir().mkpath(userFilePath(QStringLiteral("/reader/btp")));
        book->coverPath = "/reader/btp/" + book->md5FileName + ".jpg";
        // The tests expect status 1 to stay on any failure and to become 2 only after a successful
        // upload.
        book->coverStatus = 1;
        QImage image(24, 32, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(userFilePath(book->coverPath), "JPEG"));
        // Writes the new coverPath and status to the row, so coverStatusRow reads "1" before any
        // upload.
        BookDatabase().updateBookByUserId(book, book->userId);
    }

    // Runs a cover upload for `books` as the shelf starts it and waits until the service has deleted itself.
    // Reports: "progress <bookId>" (once per book, at the end of its transfer), "success <bookId>",
    // "fail <bookId> <message>".
    void upload(const QList<FileEntity*>& books)
    {
        auto* service = new CoverUpLoadService(books, m_token, &m_pool);
        // The QPointer turns null once the service is destroyed. The wait below polls it, so
        // upload() returns only after the task has freed itself.
        QPointer<CoverUpLoadService> alive(service);
        // Only the final progress emission, where done equals total, is recorded. This keeps the
        // event list the same however many chunks a transfer takes.
        QObject::connect(service, &CoverUpLoadService::progress, &m_receiver,
                         [this](qlonglong done, qlonglong total, qlonglong id) {
                             if (done == total) {
                                 m_events << QStringLiteral("progress %1").arg(id);
                             }
                         });
        QObject::connect(service, &CoverUpLoadService::success, &m_receiver,
                         [this](qlonglong id) { m_events << QStringLiteral("success %1").arg(id); });
        QObject::connect(service, &CoverUpLoadService::fail, &m_receiver, [this](qlonglong id, QString message) {
            m_events << QStringLiteral("fail %1 %2").arg(id).arg(message);
        });
        // Stops QThreadPool from deleting the runnable after run(). The service is expected to
        // delete itself, which the QPointer wait confirms.
        service->setAutoDelete(false);
        m_pool.start(service);
        EXPECT_TRUE(waitUntil([&alive] { return alive.isNull(); })) << "the service frees itself";
    }

    QString coverStatusRow(FileEntity* book)
    {
        const QStringList rows
            = sql(QStringLiteral("SELECT coverStatus FROM book WHERE bookId = %1").arg(book->bookId));
        // Gives an empty string when the book has no row.
        return rows.isEmpty() ? QString() : rows.front();
    }

    QStringList m_events;
};

TEST_F(CoverUpLoadServiceTest, ACoverGoesUpAndIsRecordedAndBooksWithoutOneAreSkipped)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    FileEntity* withoutCover = addStoredBook("pdf/libtasn1.pdf", 7);
    giveCover(book);

    upload({book, withoutCover});
    EXPECT_EQ(
        m_events,
        QStringList({QStringLiteral("progress %1").arg(book->bookId), QStringLiteral("success %1").arg(book->bookId)}));
    EXPECT_EQ(book->coverStatus, 2);
    EXPECT_EQ(coverStatusRow(book), "2");
    // The book without a cover ends at -1 and produces no event.
    EXPECT_EQ(withoutCover->coverStatus, -1);
    // The cloud object is named by the md5 file name plus ".jpg", without the local folder. The
    // same name is what addCoverPath records.
    const QString cloudName = book->md5FileName + ".jpg";
    QFile cover(userFilePath(book->coverPath));
    ASSERT_TRUE(cover.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray::fromStdString(m_host.objectBytes(cloudName.toStdString())), cover.readAll());
    EXPECT_EQ(lastParam("/api/book/v1/addCoverPath").value("coverPath").toString(), cloudName);
    EXPECT_EQ(m_host.server().requestCount("/upload/file"), 1) << "one upload: the book without a cover is skipped";
    expectNoSecretInLog({"/upload/block", "/upload/file", "/api/book/v1/addCoverPath"});
}

TEST_F(CoverUpLoadServiceTest, FailuresKeepTheCoverStatusAndABookGoneFromTheLibraryStillSucceeds)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    giveCover(book);
    const qint64 id = book->bookId;
    // One case makes the block upload return 500, which fails with an empty message. The other
    // makes the record step return 500. The expected texts are compared exactly, trailing spaces
    // included.
    const struct
    {
        const char* name;
        std::string path;
        QString event;
    } failures[] = {
        {"the upload fails", "/upload/block", QStringLiteral("fail %1 ").arg(id)},
        {"the record fails", "/api/book/v1/addCoverPath", QStringLiteral("fail %1 InternalServerError  ").arg(id)},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        m_events.clear();
        // The fault is cleared at the end of each pass, so the next case and the removed-book
        // upload hit a working server.
        m_host.server().setFault(c.path, ServerFault::status(500, ""));
        upload({book});
        EXPECT_EQ(m_events.filter(QStringLiteral("fail")), QStringList {c.event});
        EXPECT_TRUE(m_events.filter(QStringLiteral("success")).isEmpty());
        // A failure leaves status 1 in memory and in the row, so each pass starts from the same
        // state.
        EXPECT_EQ(book->coverStatus, 1);
        EXPECT_EQ(coverStatusRow(book), "1");
        m_host.server().clearFault(c.path);
    }

    // Taken out of the library meanwhile: the record still succeeds and is reported.
    removeBookFromLibrary(book);
    m_events.clear();
    upload({book});
    EXPECT_EQ(m_events.filter(QStringLiteral("success")), QStringList {QStringLiteral("success %1").arg(id)});
    // The task still reports success, but the entity's status stays 1.
    EXPECT_EQ(book->coverStatus, 1) << "only books of the library are changed";
    // The entity is deleted here after it was removed from the library.
    delete book;

    // Nothing to upload: the service ends right after run().
    m_events.clear();
    // With an empty list the service still frees itself, which upload() checks, and it emits
    // nothing.
    upload({});
    EXPECT_TRUE(m_events.isEmpty());
}

} // namespace
