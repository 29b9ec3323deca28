/*
 * Tests the cover download for library books whose uploaded cover is not stored locally.
 * bookWithCover makes a book in cover state 2 whose cover address points at the test host, and
 * writes the cover there when asked. startCoverDownLoad marks the books at once and downloads in
 * the background; coverDownloadsEnded waits for the end. The tests then read each book's state
 * under the library mutex, the file in the user folder, the book row and the host's request
 * counts.
 */
#include "VidivuVO/service/BookCoverDownLoadService.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "VidivuVO/service/CoverDownLoadQueue.h"
#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

class BookCoverDownLoadServiceTest : public SyncTestHome
{
protected:
    // A book of the library whose uploaded cover is not here yet; the cover `key` is served when `stored`.
    FileEntity* bookWithCover(qint64 bookId, const std::string& key, bool stored)
    {
        FileEntity* book = libraryBook(bookId, 4, QStringLiteral("Book %1").arg(bookId), QString(),
                                       QStringLiteral("/reader/bp/b%1.epub").arg(bookId));
        // State 2 marks an uploaded cover that is not here yet; the service picks only such books.
        book->coverStatus = 2;
        book->coverPath = QString::fromStdString(m_host.baseUrl() + "/files/" + key);
        if (stored) {
            QFile file(QString::fromStdString(m_host.objects().filePath(key)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString("cover of " + key));
        }
        return book;
    }

    static QString coverFile(const QString& name) { return userFilePath(QStringLiteral("/reader/btp/") + name); }

    static int status(FileEntity* book)
    {
        // Download threads change coverStatus, so it is read under the same mutex.
        QMutexLocker lock(&libraryMutex);
        return book->coverStatus;
    }
};

TEST_F(BookCoverDownLoadServiceTest, AMissingCoverIsFetchedAndTheBookAndItsRowFollow)
{
    FileEntity* found = bookWithCover(1, "c1.jpg", true);
    FileEntity* missing = bookWithCover(2, "c2.jpg", false);
    FileEntity* local = bookWithCover(3, "c3.jpg", true);
    local->isDownLoad = 1;
    FileEntity* noAddress = bookWithCover(4, "c4.jpg", true);
    noAddress->coverPath.clear();
    startCoverDownLoad();
    // Marking to 5 happens inside startCoverDownLoad, before any download ends.
    EXPECT_EQ(status(found), 5) << "marked before the download ends";
    EXPECT_EQ(status(missing), 5);
    EXPECT_EQ(status(local), 2) << "a downloaded book keeps its cover state";
    EXPECT_EQ(status(noAddress), 5);
    ASSERT_TRUE(coverDownloadsEnded());

    EXPECT_EQ(status(found), 1);
    // A fetched cover replaces the address with a path under /reader/btp/, and the row follows.
    EXPECT_EQ(found->coverPath, "/reader/btp/c1.jpg");
    QFile file(coverFile("c1.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "cover of c1.jpg");
    EXPECT_EQ(sql("SELECT coverStatus || coverPath FROM book WHERE bookId = 1"), QStringList {"1/reader/btp/c1.jpg"});

    EXPECT_EQ(status(missing), 5) << "a cover the server does not have";
    EXPECT_FALSE(QFile::exists(coverFile("c2.jpg")));
    // A failed fetch leaves neither the cover nor its .part file behind.
    EXPECT_FALSE(QFile::exists(coverFile("c2.jpg.part")));
    // A book already downloaded and a book without a cover address cause no request at all.
    EXPECT_EQ(m_host.server().requestCount("/files/c3.jpg"), 0);
    EXPECT_EQ(m_host.server().requestCount("/files/c4.jpg"), 0);
}

TEST_F(BookCoverDownLoadServiceTest, OnlyPlainFileNamesAreDownloaded)
{
    const struct
    {
        const char* name;
        bool plain;
    } names[] = {{"c.jpg", true}, {"a..b", false}, {"..", false},  {".", false},
                 {"", false},     {"a\\b", false}, {"a/b", false}, {"cover 1.png", true}};
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BookCoverDownLoadService::isPlainFileName(QString::fromLatin1(c.name)), c.plain);
    }
    FileEntity* book = bookWithCover(1, "x.jpg", true);
    // The name after /files/ holds backslashes and "..", so it is refused before any request, and
    // the book stays in state 5.
    book->coverPath = QString::fromStdString(m_host.baseUrl()) + QStringLiteral("/files/..\\..\\x.jpg");
    startCoverDownLoad();
    ASSERT_TRUE(coverDownloadsEnded());
    EXPECT_EQ(status(book), 5);
    EXPECT_TRUE(ThreadSafeLog::instance().lines().contains("startCoverDownLoad cover name refused : ..\\..\\x.jpg"));
}

// Ten times as many covers as download at once: most wait in the queue, and every one arrives.
TEST_F(BookCoverDownLoadServiceTest, ManyCoversAllArriveAFewAtATime)
{
    // Ten times the queue's running limit, so most covers must wait their turn.
    const int count = 10 * CoverDownLoadQueue::kMaxRunning;
    QList<FileEntity*> books;
    for (int i = 1; i <= count; ++i) {
        books << bookWithCover(i, "many" + std::to_string(i) + ".png", true);
    }
    startCoverDownLoad();
    ASSERT_TRUE(coverDownloadsEnded());
    for (FileEntity* book : books) {
        EXPECT_EQ(status(book), 1) << book->bookId;
        EXPECT_TRUE(QFile::exists(coverFile(QStringLiteral("many%1.png").arg(book->bookId))));
    }
    // The highest number running at once stays between 1 and the limit.
    EXPECT_LE(CoverDownLoadQueue::instance().highestRunning(), CoverDownLoadQueue::kMaxRunning);
    EXPECT_GE(CoverDownLoadQueue::instance().highestRunning(), 1);
    EXPECT_EQ(sql("SELECT count(*) FROM book WHERE coverStatus = 1"), QStringList {QString::number(count)});
}

} // namespace
