/*
 * Tests for the task that downloads a cloud book into the local book folder. A cloud book stores
 * the server's path; the file is served under "/files/" plus the last part of that path. On
 * success the file lands under /reader/bp, the path and download flag are written to the book and
 * its row, and for an EPUB a cover is made. The tests also cover reusing a present local file,
 * refusing bad names, checking the content against the MD5 digest in the name, leaving nothing
 * behind on failure, and wording failure messages.
 */
#include "VidivuVO/service/BookDownLoadService.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/http/HttpFileDownLoad.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/SyncTestHome.h"

namespace {

class BookDownLoadServiceTest : public SyncTestHome
{
protected:
    // EPUB covers are read through the engine.
    static void SetUpTestSuite() { initPlatformSingletons(); }

    void SetUp() override
    {
        SyncTestHome::SetUp();
        // Points download resources at the test server's "/files/" folder; TearDown clears the
        // setting so later tests see no leftover base URL.
        WebServiceConfig::setResources(QString::fromStdString(m_host.baseUrl() + "/files/"), QString());
    }
    void TearDown() override
    {
        WebServiceConfig::setResources(QString(), QString());
        SyncTestHome::TearDown();
    }

    // A cloud-only book whose server path ends in `name`; the server offers `bytes` under that name.
    FileEntity* cloudBook(qint64 bookId, const QString& name, int fileType = 5)
    {
        // The server path ends in `name`, and that last part is what is fetched under "/files/".
        FileEntity* book
            = libraryBook(bookId, 4, QStringLiteral("Cloud"), QString(), QStringLiteral("/server/books/") + name);
        book->fileType = fileType;
        book->isUpLoad = 1;
        book->isDownLoad = 0;
        BookDatabase().updateBookByUserId(book, book->userId);
        return book;
    }

    struct Result
    {
        QStringList signals_;
        QList<int> percents;
        QString relative;
    };
    Result download(FileEntity* book)
    {
        Result result;
        auto* task = new BookDownLoadService(book);
        QObject::connect(task, &BookDownLoadService::downLoadProgress, &m_receiver,
                         [&result](qlonglong done, qlonglong total, FileEntity*) {
                             // Converted to a percentage, with qMax guarding against a total of 0
                             // or below; 50 of 200 bytes gives 25.
                             result.percents << static_cast<int>(done * 100 / qMax<qlonglong>(total, 1));
                         });
        QObject::connect(task, &BookDownLoadService::downLoadSuccess, &m_receiver,
                         [&result, book](FileEntity* done) { result.signals_ << (done == book ? "success" : "?"); });
        QObject::connect(task, &BookDownLoadService::downLoadFail, &m_receiver,
                         [&result](FileEntity*, const QString& message, const QString& relative) {
                             result.signals_ << "fail " + message;
                             result.relative = relative;
                         });
        task->setAutoDelete(false);
        m_pool.start(task);
        EXPECT_TRUE(waitUntil([&result] { return !result.signals_.isEmpty(); }));
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents();
        // Without a running event loop, deleteLater only takes effect when deferred deletes are
        // sent explicitly.
        task->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return result;
    }
    int fileRequests(const QString& name) { return m_host.server().requestCount("/files/" + name.toStdString()); }
    static QString rowOf(qint64 bookId)
    {
        return sql(QStringLiteral("SELECT isDownLoad || ' ' || bookPath FROM book WHERE bookId = %1").arg(bookId))
            .value(0);
    }
};

TEST_F(BookDownLoadServiceTest, ACloudBookArrivesInTheBookFolderWithItsCover)
{
    m_host.objects().copyTestBook("epub/wasteland.epub", "w1.epub");
    FileEntity* book = cloudBook(3, QStringLiteral("w1.epub"));
    const Result result = download(book);
    EXPECT_EQ(result.signals_, QStringList {"success"});
    EXPECT_FALSE(result.percents.isEmpty());
    EXPECT_EQ(book->isDownLoad, 1);
    // The stored path becomes relative to the data folder, under /reader/bp, with the server's
    // file name.
    EXPECT_EQ(book->bookPath, "/reader/bp/w1.epub");
    EXPECT_EQ(rowOf(3), "1 /reader/bp/w1.epub");
    // Compares the lengths of the saved file and of the served bytes.
    EXPECT_EQ(QString::fromStdString(readWholeFile(userFilePath(book->bookPath).toStdString())).size(),
              QString::fromStdString(m_host.objectBytes("w1.epub")).size());
    EXPECT_TRUE(book->coverPath.startsWith("/reader/btp/")) << book->coverPath.toStdString();
}

TEST_F(BookDownLoadServiceTest, APresentFileIsTakenButAMindMapIsFetchedAgain)
{
    struct Case
    {
        const char* name;
        int fileType;
        int requests;
    };
    // An existing local EPUB or text file is used without a request and keeps its local content; a
    // mind map (type 4) is always fetched again and overwrites it.
    const Case cases[] = {{"a.epub", 5, 0}, {"b.txt", 6, 0}, {"c.mindz", 4, 1}};
    qint64 id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        m_host.objects().writeFile(c.name, "server copy");
        QDir().mkpath(userFilePath(QStringLiteral("/reader/bp")));
        QFile local(userFilePath(bookFilePath(name)));
        ASSERT_TRUE(local.open(QIODevice::WriteOnly));
        local.write("local copy");
        local.close();
        FileEntity* book = cloudBook(++id, name, c.fileType);
        EXPECT_EQ(download(book).signals_, QStringList {"success"});
        EXPECT_EQ(fileRequests(name), c.requests);
        EXPECT_EQ(book->isDownLoad, 1);
        EXPECT_EQ(rowOf(id), "1 /reader/bp/" + name);
        EXPECT_EQ(readWholeFile(userFilePath(bookFilePath(name)).toStdString()),
                  c.requests == 1 ? "server copy" : "local copy");
    }
}

TEST_F(BookDownLoadServiceTest, AFailureLeavesNoFileAndABadNameIsNotFetched)
{
    // 200000 bytes but the server closes after 1000, so the transfer breaks off halfway.
    m_host.objects().writeFile("cut.epub", std::string(200000, 'x'));
    m_host.server().setFault("/files/cut.epub", ServerFault::closeAfter(1000));
    FileEntity* book = cloudBook(3, QStringLiteral("cut.epub"));
    const Result result = download(book);
    ASSERT_EQ(result.signals_.size(), 1);
    EXPECT_TRUE(result.signals_.front().startsWith("fail ")) << result.signals_.front().toStdString();
    // The failure signal names the relative path the file would have had.
    EXPECT_EQ(result.relative, "/reader/bp/cut.epub");
    EXPECT_FALSE(QFile::exists(userFilePath(result.relative)));
    // No partial file may remain, neither for the target nor for a ".download" file next to it.
    EXPECT_FALSE(QFile::exists(HttpFileDownLoad::partialPathOf(userFilePath(result.relative))));
    EXPECT_FALSE(QFile::exists(HttpFileDownLoad::partialPathOf(userFilePath(result.relative) + ".download")));
    EXPECT_EQ(book->isDownLoad, 0);
    // The row keeps the server path and a cleared download flag.
    EXPECT_EQ(rowOf(3), "0 /server/books/cut.epub");

    // A name of "..", an empty last part and a backslash path are each refused with a failure.
    for (const char* path : {"/server/books/..", "/server/books/", "..\\..\\x.epub"}) {
        SCOPED_TRACE(path);
        FileEntity* bad = cloudBook(40, QString());
        bad->bookPath = QString::fromLatin1(path);
        const Result refused = download(bad);
        ASSERT_EQ(refused.signals_.size(), 1);
        EXPECT_TRUE(refused.signals_.front().startsWith("fail "));
        EXPECT_EQ(bad->isDownLoad, 0);
        // The rejected book is taken out of the library before it is freed, so the map holds no
        // dangling pointer.
        takeBookOutOfLibrary(bad);
        delete bad;
    }
}

// A stored book is named by the MD5 of its content: a download whose content has another MD5 (replaced on the
// server, or damaged on the way) is discarded with a message and never becomes the book's file.
TEST_F(BookDownLoadServiceTest, ADownloadThatIsNotTheContentItsNameNamesIsDiscarded)
{
    const auto md5 = [](const std::string& text) {
        return QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex());
    };
    const struct
    {
        const char* name;
        QString file;
        std::string served;
        bool kept;
    } cases[] = {
        {"the stored book", md5("the book") + ".epub", "the book", true},
        {"a digest in capitals", md5("a text").toUpper() + ".txt", "a text", true},
        {"replaced by another install", md5("the book") + ".txt", "21 bytes of something", false},
        {"a mind map names no digest", QStringLiteral("7_1700000000000.mindz"), "any map", true},
    };
    qint64 id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.objects().writeFile(c.file.toStdString(), c.served);
        FileEntity* book = cloudBook(++id, c.file, c.file.endsWith(".mindz") ? 4 : 6);
        const Result result = download(book);
        const QString local = userFilePath(bookFilePath(c.file));
        EXPECT_FALSE(QFile::exists(local + ".download")) << "nothing of the download is left aside";
        if (c.kept) {
            EXPECT_EQ(result.signals_, QStringList {"success"});
            EXPECT_EQ(readWholeFile(local.toStdString()), c.served);
            EXPECT_EQ(book->isDownLoad, 1);
            continue;
        }
        // A discarded download leaves no file and keeps the row as it was.
        EXPECT_EQ(result.signals_, QStringList {"fail The downloaded file is not the stored book and was discarded"});
        EXPECT_FALSE(QFile::exists(local));
        EXPECT_EQ(book->isDownLoad, 0);
        EXPECT_EQ(rowOf(id), "0 /server/books/" + c.file);
    }
}

// Failure signals carry readable words, never a transfer's raw error text.
TEST_F(BookDownLoadServiceTest, AFailureIsToldInWordsNeverAsTheTransfersErrorText)
{
    m_host.objects().writeFile("cut.epub", std::string(200000, 'x'));
    m_host.server().setFault("/files/cut.epub", ServerFault::closeAfter(1000));
    const struct
    {
        const char* name;
        QString file;
        QString words;
    } kDownloads[] = {
        {"the connection breaks off", QStringLiteral("cut.epub"), QStringLiteral("fail Remote host closed")},
        {"the server has no such file", QStringLiteral("absent.epub"), QStringLiteral("fail Content not found")},
    };
    qint64 bookId = 60;
    for (const auto& c : kDownloads) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(download(cloudBook(++bookId, c.file)).signals_, QStringList({c.words}));
    }

    const struct
    {
        QString errorText;
        QString words;
    } kTexts[] = {
        {QStringLiteral("{\"code\":1003, \"msg\":\"File write fail \"}"), QStringLiteral("File write fail")},
        {QStringLiteral("{\"code\": 1000}"), QStringLiteral("Unknown error")},
        {QStringLiteral("not json"), QStringLiteral("not json")},
    };
    for (const auto& c : kTexts) {
        SCOPED_TRACE(c.errorText.toStdString());
        EXPECT_EQ(BookDownLoadService::failureText(c.errorText), c.words);
    }
}

} // namespace
