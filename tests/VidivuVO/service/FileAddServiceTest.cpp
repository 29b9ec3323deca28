/*
 * Tests the add task, which copies chosen book files into the user's folder named by their MD5 and
 * registers them with one batch request. On success the replied books join the user's list, their
 * category and the book table; on failure it gives one report and no request or row. The fixture
 * copies test books and builds the task in list or single-entity form. runTask waits for a report
 * and the task's deletion, then drains both thread pools so any late signal or second deletion
 * would show. Shared library lists and maps are read under libraryMutex.
 */
#include "VidivuVO/service/FileAddService.h"

#include <atomic>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/FileUIService.h"
#include "VidivuVO/service/Library.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Category.h"
#include "tests/VidivuVO/AppTestHome.h"
#include "tests/VidivuVO/service/CloudServiceTestHome.h"

namespace {

const char* const kAddPath = "/api/book/v1/add/batch";

// Hex MD5 of the file's bytes. Stored copies are named by it, e.g. "/reader/bp/<md5>.epub".
QString md5Of(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
}

// A logged-in user (id "7") adds chosen files: the task stores them and registers them with the stand-in server.
class FileAddServiceTest : public CloudServiceTestHome
{
protected:
    // Runs once per suite, before any test uses the platform singletons.
    static void SetUpTestSuite() { initPlatformSingletons(); }

    void SetUp() override
    {
        CloudServiceTestHome::SetUp();
        // Books go to /reader/bp and covers to /reader/btp. The unwritable-folder case replaces
        // the first with a plain file.
        QDir().mkpath(userFilePath(QStringLiteral("/reader/bp")));
        QDir().mkpath(userFilePath(QStringLiteral("/reader/btp")));
    }

    void TearDown() override
    {
        // Categories are cleared before the base teardown, so those made by one test are gone
        // before the next.
        clearUserCategories();
        CloudServiceTestHome::TearDown();
    }

    QString chosen(const std::string& relative, const std::string& asName = std::string()) const
    {
        // Returns the copied file's path. An optional new name, such as "三国.txt", changes the file
        // name the book name is taken from.
        return QString::fromStdString(m_home.copyTestBook(relative, asName));
    }

    // Starts a list-form task for the paths and waits for its one report: "finish" or "fail <message>".
    QString addFiles(const QStringList& paths, int categoryId)
    {
        QList<FileEntity*> records;
        // Builds one entity per path for user 7; these are the records the list-form task is
        // given.
        makeFileEntityList(paths, &records, QString::fromLatin1(kUserId));
        // List form with false as the last argument; the guest test passes true with already
        // stored entities.
        auto* task = new FileAddService(QString::fromLatin1(kUserId), m_token, categoryId, records, false);
        return runTask(task);
    }

    // Reports start with "list", "one" or "fail" and are joined with '|'. So "list |one The Waste
    // Land" means the list signal came before the entity signal.
    QString runTask(FileAddService* task)
    {
        m_reports.clear();
        m_added.clear();
        m_deletions = 0;
        // qOverload picks between the two addBookFinish signals, one for a list and one for a
        // single entity.
        QObject::connect(
            task, qOverload<QList<FileEntity*>, QObject*, QString, qlonglong>(&FileAddService::addBookFinish),
            &m_receiver, [this](const QList<FileEntity*>& books, QObject*, const QString& message, qlonglong time) {
                m_reports << QStringLiteral("list ") + message;
                m_added = books;
                m_serverTime = time;
            });
        QObject::connect(task, qOverload<FileEntity*, QObject*, QString, qlonglong>(&FileAddService::addBookFinish),
                         &m_receiver, [this](FileEntity* book, QObject*, const QString&, qlonglong) {
                             m_reports << QStringLiteral("one ") + book->bookName;
                         });
        QObject::connect(task, &FileAddService::addBookFail, &m_receiver,
                         [this](QObject*, const QString& message) { m_reports << QStringLiteral("fail ") + message; });
        start(task, task, &m_deletions);
        // Waits for both a report and exactly one deletion of the task.
        EXPECT_TRUE(waitUntil([this] { return !m_reports.isEmpty() && m_deletions.load() == 1; }));
        // Nothing more arrives afterwards.
        QThreadPool::globalInstance()->waitForDone();
        m_pool.waitForDone();
        QTest::qWait(20);
        EXPECT_EQ(m_deletions.load(), 1);
        return m_reports.join(QLatin1Char('|'));
    }

    QStringList rowsOfUser() const
    {
        // Rows of user 7 as "bookId|categoryId|bookPath", ordered by bookId. The failure tests
        // expect none.
        return sqlOn(
            AppConfigService::databasePath(),
            QStringLiteral("SELECT bookId || '|' || categoryId || '|' || bookPath FROM book WHERE userId = '7' "
                           "ORDER BY bookId"));
    }

    QStringList m_reports;
    QList<FileEntity*> m_added;
    qlonglong m_serverTime = 0;
    // Atomic because it is read here while the task may be destroyed on another thread.
    std::atomic<int> m_deletions {0};
};

TEST_F(FileAddServiceTest, AnEpubAndAGbkTextAreStoredAndRegisteredInOneRequest)
{
    const QString epub = chosen("epub/wasteland.epub");
    // A GB18030 text copied under a Chinese name. Its book name becomes "三国", the file name
    // without ".txt".
    const QString txt = chosen("txt/sanguo-gb18030.txt", "三国.txt");
    const QString epubMd5 = md5Of(epub);
    const QString txtMd5 = md5Of(txt);

    // "list " with nothing after it: the list signal carried an empty message.
    EXPECT_EQ(addFiles({epub, txt}, 12).toStdString(), "list ");
    // Both files travel in a single batch request.
    EXPECT_EQ(m_host.server().requestCount(kAddPath), 1);

    // The request names the stored copies only, both in the task's category.
    const QJsonArray sent = lastParam(kAddPath).value(QStringLiteral("bookList")).toArray();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0)[QStringLiteral("bookPath")].toString(), QStringLiteral("/reader/bp/%1.epub").arg(epubMd5));
    EXPECT_EQ(sent.at(0)[QStringLiteral("md5FileName")].toString(), epubMd5);
    EXPECT_EQ(sent.at(0)[QStringLiteral("bookName")].toString(), QStringLiteral("The Waste Land"));
    EXPECT_EQ(sent.at(1)[QStringLiteral("bookPath")].toString(), QStringLiteral("/reader/bp/%1.txt").arg(txtMd5));
    EXPECT_EQ(sent.at(1)[QStringLiteral("bookName")].toString(), QStringLiteral("三国"));
    for (const QJsonValue& book : sent) {
        EXPECT_EQ(book[QStringLiteral("categoryId")].toInt(), 12);
    }
    // The text is stored as UTF-8.
    QFile stored(userFilePath(QStringLiteral("/reader/bp/%1.txt").arg(txtMd5)));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The stored copy decodes as UTF-8 and contains the name, showing the GB18030 text was
    // converted.
    EXPECT_TRUE(QString::fromUtf8(stored.read(4000)).contains(QStringLiteral("三国")));

    // The reply's books lead the user's list and their category, and have rows.
    ASSERT_EQ(m_added.size(), 2);
    std::vector<SqlRow> created;
    // The reported time equals the latest createDate on the server for this user.
    ASSERT_TRUE(m_host.server().database().run("SELECT MAX(createDate) FROM book WHERE userId = '7'", {}, &created));
    EXPECT_EQ(m_serverTime, std::get<std::int64_t>(created.front().front()));
    // Holds the library lock while reading the shared lists and maps.
    QMutexLocker lock(&libraryMutex);
    ASSERT_EQ(userBookList.size(), 2);
    EXPECT_TRUE(userBookList.contains(m_added.at(0)) && userBookList.contains(m_added.at(1)));
    QList<FileEntity*>* category = FileEBookCategoryGroupMap.value(12, nullptr);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->size(), 2);
    for (FileEntity* book : m_added) {
        EXPECT_GT(book->bookId, 0);
        EXPECT_EQ(userBookIdMap.value(book->bookId), book);
        EXPECT_EQ(userBookMd5Map.value(book->md5FileName), book);
        EXPECT_EQ(book->isDownLoad, 1);
        EXPECT_EQ(book->isUpLoad, 0);
    }
    EXPECT_EQ(m_added.at(0)->coverStatus, 1) << "the EPUB's cover was stored while adding";
    EXPECT_EQ(rowsOfUser().size(), 2);
}

TEST_F(FileAddServiceTest, AOneEntityTaskReportsTheListThenTheEntity)
{
    auto* book = new FileEntity;
    book->bookPath = chosen("epub/wasteland.epub");
    auto* task = new FileAddService(QString::fromLatin1(kUserId), m_token, 12, book);
    EXPECT_EQ(runTask(task).toStdString(), "list |one The Waste Land");
    // The given entity is changed in place to point at the stored copy. The test still owns it and
    // deletes it.
    EXPECT_EQ(book->bookPath, bookFilePath(md5Of(chosen("epub/wasteland.epub")) + QStringLiteral(".epub")))
        << "the given entity stays its starter's, prepared";
    delete book;
}

TEST_F(FileAddServiceTest, FilesThatCannotBeStoredAreNamedAndNeverSent)
{
    // Names a path that is never created.
    const QString missing = QString::fromStdString(m_home.filePath("gone.epub"));
    // Starts with the zip signature but is not a zip, so it passes as an EPUB yet cannot be
    // opened.
    const QString broken = QString::fromStdString(m_home.writeFile("broken.epub", "PK\x03\x04 not a zip"));
    const QString brokenMd5 = md5Of(broken);
    const QString text = chosen("txt/sanguo-gb18030.txt", "story.txt");
    const struct
    {
        const char* name;
        QStringList paths;
        bool unwritableFolder;
        std::string report;
    } kCases[] = {
        {"nothing readable", {missing}, false, "fail The following e-books are not recognized : gone.epub\n"},
        {"an EPUB the reader cannot open",
         {broken},
         false,
         "fail The following e-books are not recognized : " + brokenMd5.toStdString() + ".epub\n"},
        {"a text whose copy cannot be written",
         {text},
         true,
         "fail The following e-books are not recognized : story.txt\n"},
        {"no file at all", {}, false, "fail There are no ebooks to add."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString folder = userFilePath(QStringLiteral("/reader/bp"));
        if (c.unwritableFolder) {
            // The books' folder is a file: nothing can be written below it.
            ASSERT_TRUE(QDir(folder).removeRecursively());
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(addFiles(c.paths, 12).toStdString(), c.report);
        EXPECT_EQ(m_host.server().requestCount(kAddPath), 0);
        EXPECT_TRUE(rowsOfUser().isEmpty());
        // Restores the folder so later cases can store files again.
        if (c.unwritableFolder) {
            QFile::remove(folder);
            QDir().mkpath(folder);
        }
    }
}

TEST_F(FileAddServiceTest, AFailedRequestOrAReplyWithoutABookArrayReportsOnceAndChangesNothing)
{
    const QString epub = chosen("epub/wasteland.epub");
    // Each transport fault on the add path must give a single fail report, with no '|' and no
    // second signal.
    for (const TransportFault& fault : transportFaults()) {
        SCOPED_TRACE(fault.name);
        apply(fault, kAddPath);
        const QString report = addFiles({epub}, 12);
        EXPECT_TRUE(report.startsWith(QStringLiteral("fail "))) << report.toStdString();
        EXPECT_EQ(report.count(QLatin1Char('|')), 0);
        clear(kAddPath);
    }
    // A reply with no book array fails with the parse message and changes nothing.
    answerWith(kAddPath, "{}");
    EXPECT_EQ(addFiles({epub}, 12).toStdString(), "fail 数据解析失败,请联系客服 !!");
    m_host.server().clearFault(kAddPath);
    QMutexLocker lock(&libraryMutex);
    // Neither the shared list nor the book table gained anything from the failed adds.
    EXPECT_TRUE(userBookList.isEmpty());
    EXPECT_TRUE(rowsOfUser().isEmpty());
}

TEST_F(FileAddServiceTest, TheGuestsStoredBooksGoOutUnchanged)
{
    // A guest entity with user "-1", bookId -1 and an already stored path.
    auto* guest = new FileEntity;
    guest->userId = QStringLiteral("-1");
    guest->bookId = -1;
    guest->bookName = QStringLiteral("Guest book");
    guest->fileType = 6;
    guest->bookPath = QStringLiteral("/reader/bp/0123.txt");
    guest->md5FileName = QStringLiteral("0123");
    // The true flag tells the task its entities are already stored.
    auto* task = new FileAddService(QString::fromLatin1(kUserId), m_token, 12, {guest}, true);
    EXPECT_EQ(runTask(task).toStdString(), "list ");
    const QJsonArray sent = lastParam(kAddPath).value(QStringLiteral("bookList")).toArray();
    ASSERT_EQ(sent.size(), 1);
    // The stored path and md5 are sent unchanged, not re-copied under a new name.
    EXPECT_EQ(sent.at(0)[QStringLiteral("bookPath")].toString(), guest->bookPath);
    EXPECT_EQ(sent.at(0)[QStringLiteral("md5FileName")].toString(), QStringLiteral("0123"));
    EXPECT_EQ(guest->bookId, -1) << "the guest's record itself is not registered";
    delete guest;
}

// checkExistFile over the library of a logged-in user with the stand-in server.
TEST_F(FileAddServiceTest, ABookWhoseCategoryIsGoneJoinsTheCategoryOfTheAddHereAndOnTheServer)
{
    // An existing book of the user, whose category is then set to one that no longer exists.
    FileEntity* orphan = addStoredBook("epub/wasteland.epub");
    {
        QMutexLocker lock(&libraryMutex);
        orphan->categoryId = 9; // no such category any more
    }
    QString message;
    // The chosen copy matches the existing book, so nothing is returned to add, and the message
    // names the file.
    EXPECT_TRUE(checkExistFile({chosen("epub/wasteland.epub")}, 3, message).isEmpty());
    EXPECT_EQ(message.toStdString(), "defaultCategory category exists  \"  : wasteland.epub\n");
    // The category change is sent in the background, so the test waits for the request, then
    // drains the global pool.
    EXPECT_TRUE(waitUntil([this] { return m_host.server().requestCount("/api/book/v1/batchChangeCategory") == 1; }));
    QThreadPool::globalInstance()->waitForDone();
    const QJsonObject sent = lastParam("/api/book/v1/batchChangeCategory");
    EXPECT_EQ(sent.value(QStringLiteral("bookIds")).toString(), QString::number(orphan->bookId));
    EXPECT_EQ(sent.value(QStringLiteral("categoryId")).toString(), QStringLiteral("3"));
    EXPECT_EQ(orphan->categoryId, 3);
    EXPECT_EQ(sqlOn(AppConfigService::databasePath(),
                    QStringLiteral("SELECT categoryId FROM book WHERE bookId = %1").arg(orphan->bookId)),
              QStringList {QStringLiteral("3")});
    QList<FileEntity*>* list = findCategoryBookList(3);
    ASSERT_NE(list, nullptr);
    // The moved book is placed first in category 3's list.
    EXPECT_EQ(list->first(), orphan);
}

} // namespace
