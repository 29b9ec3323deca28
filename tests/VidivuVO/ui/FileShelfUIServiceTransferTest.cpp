// The shelf page's adding and uploading for a logged-in user, against lumivel-server on 127.0.0.1 port 0.
#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/CloudStorageConfig.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/ui/FileShelfUIService.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "engine/qt/PlatformSingletons.h"
#include "platform/upload/DefaultUploadLibrary.h"
#include "qtreader/common/src/http/HttpService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "tests/VidivuVO/AppTestHome.h"
#include "tests/VidivuVO/ui/RecordingHandler.h"
#include "tests/platform/server/CloudTestServer.h"

namespace {

// The server path of the batch add. Tests read its request count before and after an action to
// tell whether the action reached the server.
const char* const kAddPath = "/api/book/v1/add/batch";
// The session's user id. It matches the '7' that the storage-quota row is written for in the
// failed-upload test.
const char* const kUserId = "7";
// The category inserted on the server in SetUp and set as the user's default, so each add that
// falls back to the default lands here.
const int kDefaultCategory = 12;

// Hashes the file's whole content and returns 32 lowercase hex characters. A file that cannot be
// opened records a test failure but still returns a value.
QString md5Of(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
}

// Polls the condition every 5 ms. qWait runs the event loop in between, so queued signals and
// network replies are delivered while waiting. It gives up after 30 seconds and returns false,
// which callers turn into a test failure.
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(30000)) {
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

// Each test gets a test server, an upload library, a logged-in user 7 whose default category is
// 12, and a shelf service with its file area.
class FileShelfUIServiceTransferTest : public AppTestHome
{
protected:
    static void SetUpTestSuite()
    {
        // The resources must be registered before any shelf widget is built in SetUp.
        ASSERT_TRUE(AppResourceService::initResources());
        initPlatformSingletons();
        // The network layer loads its plugins before this thread decodes any picture: plugins loaded after a
        // picture library gave this thread its thread-local block leave LeakSanitizer's record of that block stale,
        // and its scan at exit then crashes.
        QNetworkAccessManager network;
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        static_cast<void>(network.networkAccessible());
        QT_WARNING_POP
    }

    // The order of steps matters. The server address and cloud storage are set before the session
    // is created, and the token from createSession must exist before logIn copies it into the
    // current user.
    void SetUp() override
    {
        AppTestHome::SetUp();
        m_config = std::make_unique<AppConfigService>();
        m_config->loadSettings(74);
        BookDatabase().createTable();
        WebServiceConfig::set(QString::fromStdString(m_host.baseUrl()), QString::fromLatin1(kCloudTestSalt));
        CloudStorageConfig::set({QString::fromLatin1(kTestBucket), QString::fromLatin1(kTestAccessKey),
                                 QString::fromLatin1(kTestSecretKey), QString::fromStdString(m_host.baseUrl())});
        // Paired with globalCleanup in TearDown, so each test starts and ends with its own library
        // state.
        ASSERT_EQ(m_upload.globalInit(UploadLibrary::kUploadInitAll), kUploadOk);
        m_token = QString::fromStdString(m_host.server().createSession(kUserId));
        // The user's default category on the server, the one books are added to.
        ASSERT_TRUE(m_host.server().database().run(
            "INSERT INTO category (categoryId, userId, parentId, categoryName, createDate, isDel, updated) VALUES "
            "(?, ?, -1, 'defaultCategory', 1, 0, 1)",
            {static_cast<std::int64_t>(kDefaultCategory), std::string(kUserId)}));
        logIn();
        m_userConfig = std::make_unique<UserConfigService>(AppConfigService::userConfigFilePath());
        m_userConfig->load(QString::fromLatin1(kUserId));
        m_userConfig->setDefaultCategoryId(kDefaultCategory);
        // The mark is set to 555 so the first test can check that adding books leaves it unmoved.
        m_userConfig->setBookLastTimes(555);
        m_handler.selectedCategory = kDefaultCategory;
        // The recording handler is both the page's handler and, through its window, the parent of
        // what the page opens. Every hint, loading and login request is therefore recorded on
        // m_handler.
        m_shelf
            = std::make_unique<FileShelfUIService>(m_config.get(), m_userConfig.get(), &m_handler, &m_handler.window);
        // Replaces the modal box with a recorder that stores "title: text", so tests compare
        // strings instead of blocking on a dialog.
        m_shelf->setMessageBoxRunner([this](QMessageBox* box) { m_boxes << box->windowTitle() + ": " + box->text(); });
        m_area = m_shelf->createFileArea(&m_handler.window);
        m_area->resize(1040, 700);
        m_shelf->resetShelfViews();
        // The local book folders must exist before books are stored. The guest-sync test also
        // writes its preset file under /reader/bp.
        QDir().mkpath(userFilePath(QStringLiteral("/reader/bp")));
        QDir().mkpath(userFilePath(QStringLiteral("/reader/btp")));
    }

    // Tasks are drained before the shelf is reset, so no task runs against a deleted service. The
    // current user is shared between tests, so it is put back to a guest with zero sizes.
    void TearDown() override
    {
        drain();
        m_shelf.reset();
        clearUserBooks();
        clearUserCategories();
        User* user = currentUser();
        user->userId = User::NoneLoginUserId;
        user->userToken.clear();
        user->totalSize = user->usedSize = user->freeSize = 0;
        m_upload.globalCleanup();
        HttpService::setTransferTimeout(0);
        AppTestHome::TearDown();
    }

    // Lets every task end: a cover upload hops between the pools and this thread (transfer, record request, its
    // answer, the task's deletion), and every round lets one hop end.
    void drain()
    {
        // Six rounds cover the hops of a cover upload, with one hop ending per round. The waits on
        // all three pools plus a short event-loop turn let replies queued for this thread be
        // handled.
        for (int round = 0; round < 6; ++round) {
            m_shelf->uploadPool()->waitForDone();
            m_handler.pool.waitForDone();
            QThreadPool::globalInstance()->waitForDone();
            QTest::qWait(10);
        }
    }

    // Also used inside test cases to restore a logged-in state after a case changed it. The total
    // size is 1 << 30 = 1,073,741,824 bytes with nothing used.
    void logIn()
    {
        User* user = currentUser();
        user->userId = QString::fromLatin1(kUserId);
        user->userToken = m_token;
        user->totalSize = 1 << 30;
        user->usedSize = 0;
        m_handler.loggedIn = true;
    }

    // Copies a test book into the test home, optionally under another name, and returns the copy's
    // path. The shelf shows the name without its extension: "三国.txt" appears as "三国".
    QString chosen(const std::string& relative, const std::string& asName = std::string()) const
    {
        return QString::fromStdString(m_home.copyTestBook(relative, asName));
    }

    // Adds the files as the shelf does and waits for the add to end (the loading shown and hidden again).
    void addAndWait(const QStringList& paths)
    {
        // The add reports through loadings, so a count back at zero means the loading was shown
        // and hidden again. The pool wait then lets the handler's own work finish.
        m_shelf->addFilesCommon(paths);
        ASSERT_TRUE(waitUntil([this] { return m_handler.loadings == 0; }));
        m_handler.pool.waitForDone();
    }

    QStringList shownNames() const
    {
        // Reads the name role of each row in the page's model, in row order.
        QStringList names;
        for (int row = 0; row < m_shelf->model()->rowCount(); ++row) {
            names << m_shelf->model()->index(row).data(FileShelfFilesModel::kNameRole).toString();
        }
        return names;
    }

    // Parses the body of the last request on the path and returns its "param" object. A body that
    // is not a JSON object yields an empty object.
    QJsonObject lastParam(const std::string& path)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(m_host.server().lastRequest(path).body))
            .object()
            .value(QStringLiteral("param"))
            .toObject();
    }

    // Records every progress value the page gives the item.
    void recordProgress(FileEntity* item)
    {
        QObject::connect(m_shelf->model(), &QAbstractItemModel::dataChanged, &m_receiver,
                         [this, item](const QModelIndex&, const QModelIndex&, const QVector<int>& roles) {
                             if (roles.contains(FileShelfFilesModel::kProgressRole)
                                 && (m_progress.isEmpty() || m_progress.back() != item->uploadStage)) {
                                 m_progress << item->uploadStage;
                             }
                         });
    }

    // A book of the user, stored, registered on the server and shown.
    FileEntity* addBookOfUser(const std::string& testBook)
    {
        // The count is taken before the add so the wait below looks for exactly one more cover
        // record.
        const int covers = m_host.server().requestCount("/api/book/v1/addCoverPath");
        addAndWait({chosen(testBook)});
        // The EPUB's cover goes up on its own; the test starts once it is recorded.
        EXPECT_TRUE(waitUntil(
            [this, covers] { return m_host.server().requestCount("/api/book/v1/addCoverPath") == covers + 1; }));
        drain();
        // The library lists are shared with the pool threads, so they are read under libraryMutex.
        // If nothing was stored, the result is nullptr.
        QMutexLocker lock(&libraryMutex);
        return userBookList.isEmpty() ? nullptr : userBookList.first();
    }

    CloudTestServer m_host;
    DefaultUploadLibrary m_upload;
    QString m_token;
    RecordingHandler m_handler;
    std::unique_ptr<AppConfigService> m_config;
    std::unique_ptr<UserConfigService> m_userConfig;
    std::unique_ptr<FileShelfUIService> m_shelf;
    QWidget* m_area = nullptr;
    QObject m_receiver;
    QStringList m_boxes;
    QList<int> m_progress;
};

TEST_F(FileShelfUIServiceTransferTest, ALoggedInUsersFilesAreRegisteredShownAndTheirCoversGoUp)
{
    // The second pass uses the recent-reading entry, whose id is not above zero. The selected > 0
    // tests below tell the two passes apart.
    for (const int selected : {kDefaultCategory, FileShelfUIService::kRecentReadingCategoryId}) {
        SCOPED_TRACE(selected);
        m_handler.selectedCategory = selected;
        m_handler.selectedCategories.clear();
        const int adds = m_host.server().requestCount(kAddPath);
        // The second time only a new text: the EPUB's content is on the shelf already.
        const QStringList paths = selected > 0
            ? QStringList {chosen("epub/internallinks.epub"), chosen("txt/sanguo-gb18030.txt", "三国.txt")}
            : QStringList {chosen("txt/moby-dick.txt", "m.txt")};
        addAndWait(paths);
        EXPECT_TRUE(m_handler.hints.isEmpty()) << m_handler.hints.join(QLatin1Char('|')).toStdString();
        // Each pass, however many files it adds, sends a single batch add.
        EXPECT_EQ(m_host.server().requestCount(kAddPath), adds + 1);
        if (selected > 0) {
            EXPECT_TRUE(shownNames().contains(QStringLiteral("IDに漢字などを使用したサンプル")));
            EXPECT_TRUE(shownNames().contains(QStringLiteral("三国")));
            // The EPUB's cover goes up on its own and is recorded.
            EXPECT_TRUE(waitUntil([this] { return m_host.server().requestCount("/api/book/v1/addCoverPath") == 1; }));
        } else {
            EXPECT_EQ(m_handler.selectedCategories, QList<int> {kDefaultCategory})
                << "from the recent-reading entry the default category is selected";
            EXPECT_TRUE(shownNames().contains(QStringLiteral("m")));
        }
        EXPECT_EQ(m_userConfig->bookLastTimes(), 555) << "only the book sync moves the mark";
    }
}

TEST_F(FileShelfUIServiceTransferTest, AnAddThatCannotGoAheadSendsNothingAndSaysWhy)
{
    FileEntity* present = addBookOfUser("epub/internallinks.epub");
    ASSERT_NE(present, nullptr);
    // A local category with the default id, named Poems, so the duplicate message below can name
    // the category that already holds the book.
    auto* category = new Category;
    category->categoryId = kDefaultCategory;
    category->categoryName = QStringLiteral("Poems");
    addCategoryToLibrary(category);
    const int adds = m_host.server().requestCount(kAddPath);

    // A file already on the shelf stops the new one too.
    m_boxes.clear();
    // "again.epub" has the same content as the book already on the shelf. That alone raises the
    // box, and moby-dick is not added either.
    m_shelf->addFilesCommon({chosen("txt/moby-dick.txt"), chosen("epub/internallinks.epub", "again.epub")});
    EXPECT_EQ(m_boxes, QStringList {"Reminder: Poems category exists   : again.epub\n \n "});
    // No category to add to.
    m_handler.selectedCategory = -2;
    m_userConfig->setDefaultCategoryId(-1);
    m_shelf->addFilesCommon({chosen("txt/moby-dick.txt")});
    EXPECT_EQ(m_handler.hints.takeLast(), QStringLiteral("please, choose category"));
    m_shelf->newMind();
    EXPECT_EQ(m_handler.hints.takeLast(), QStringLiteral("please, choose category")) << "a new map as well";
    m_userConfig->setDefaultCategoryId(kDefaultCategory);
    // Nothing that can be stored.
    addAndWait({QString::fromStdString(m_home.filePath("gone.txt"))});
    EXPECT_EQ(m_handler.hints.takeLast(), QStringLiteral("The following e-books are not recognized : gone.txt\n"));
    EXPECT_EQ(m_host.server().requestCount(kAddPath), adds);
}

TEST_F(FileShelfUIServiceTransferTest, AfterALoginTheGuestsOwnBooksJoinTheAccount)
{
    // As the guest: two books of the own.
    currentUser()->userId = User::NoneLoginUserId;
    m_handler.loggedIn = false;
    const QString epub = chosen("epub/internallinks.epub");
    // Stored only locally as the guest's books, with no server request, which is why the add count
    // later is 1.
    m_shelf->addBooks({epub, chosen("txt/moby-dick.txt")});
    ASSERT_EQ(countGuestBooks(), 2);
    // A preset book the service offered the guest (server id 0), downloaded: not the guest's own.
    const QString presetPath = QStringLiteral("/reader/bp/preset.txt");
    QDir().mkpath(QFileInfo(userFilePath(presetPath)).absolutePath());
    QFile presetFile(userFilePath(presetPath));
    ASSERT_TRUE(presetFile.open(QIODevice::WriteOnly));
    presetFile.write("a preset book");
    presetFile.close();
    // A negative id and a downloaded flag mark this entry as the preset book. It goes into both
    // the guest list and the guest id map under the lock, as the shelf's own entries do.
    auto* preset = new FileEntity;
    preset->bookId = -1000;
    preset->bookName = QStringLiteral("preset");
    preset->bookPath = presetPath;
    preset->isDownLoad = 1;
    {
        QMutexLocker lock(&libraryMutex);
        guestBookList.prepend(preset);
        guestBookIdMap.insert(preset->bookId, preset);
    }
    // Logged in; the account holds the EPUB's content already.
    logIn();
    // An account book carrying the EPUB's content hash, so the sync finds the guest EPUB already
    // held and skips it.
    auto* held = new FileEntity;
    held->userId = QString::fromLatin1(kUserId);
    held->bookId = 900;
    held->md5FileName = md5Of(epub);
    {
        QMutexLocker lock(&libraryMutex);
        userBookList.append(held);
        userBookIdMap.insert(held->bookId, held);
        userBookMd5Map.insert(held->md5FileName, held);
    }

    m_handler.countedCategories.clear();
    m_shelf->syncGuestBooks();
    // The second call happens while the first is still running and must add no request, as the
    // single add checked below shows.
    m_shelf->syncGuestBooks(); // while the first runs: nothing more
    EXPECT_TRUE(waitUntil([] {
        QMutexLocker lock(&libraryMutex);
        return guestBookList.isEmpty();
    }));
    EXPECT_EQ(m_host.server().requestCount(kAddPath), 1);
    // Only moby-dick goes up. It is sent with the default category, a 32-character content hash
    // and a path under /reader/bp/.
    const QJsonArray sent = lastParam(kAddPath).value(QStringLiteral("bookList")).toArray();
    ASSERT_EQ(sent.size(), 1) << "neither the book the account holds nor the preset book";
    EXPECT_EQ(sent.at(0)[QStringLiteral("bookName")].toString(), QStringLiteral("moby-dick"));
    EXPECT_EQ(sent.at(0)[QStringLiteral("categoryId")].toInt(), kDefaultCategory);
    EXPECT_EQ(sent.at(0)[QStringLiteral("md5FileName")].toString().size(), 32);
    EXPECT_TRUE(sent.at(0)[QStringLiteral("bookPath")].toString().startsWith(QStringLiteral("/reader/bp/")));
    EXPECT_TRUE(sqlOn(AppConfigService::databasePath(), QStringLiteral("SELECT bookId FROM book WHERE userId = '-1'"))
                    .isEmpty());
    // The category tree counts the books that joined the default category.
    EXPECT_EQ(m_handler.countedCategories, QList<int> {kDefaultCategory});
    QMutexLocker lock(&libraryMutex);
    EXPECT_TRUE(guestBookIdMap.isEmpty());
    // The account now holds the book inserted as held plus moby-dick.
    EXPECT_EQ(userBookList.size(), 2);
}

TEST_F(FileShelfUIServiceTransferTest, TheUploadBadgeRefusesWhatCannotGoUp)
{
    FileEntity* book = addBookOfUser("epub/internallinks.epub");
    ASSERT_NE(book, nullptr);
    // Each case starts from a fresh login, then spoils one condition. The row gives the hints and
    // login prompts expected. In no case may the storage check reach the server.
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        QStringList hints;
        int logins;
    } kCases[] = {
        {"the guest",
         [] { currentUser()->userId = User::NoneLoginUserId; },
         {"Only after registration / login can books be uploaded to the cloud to achieve multi terminal "
          "synchronization ."},
         1},
        {"no storage figures yet", [] { currentUser()->totalSize = 0; }, {}, 0},
        {"a file that is gone", [book] { QFile::remove(userFilePath(book->bookPath)); }, {"file not exist"}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        logIn();
        m_handler.hints.clear();
        m_handler.logins = 0;
        c.prepare();
        m_shelf->upLoad(book);
        EXPECT_EQ(m_handler.hints, c.hints);
        EXPECT_EQ(m_handler.logins, c.logins);
        EXPECT_EQ(m_host.server().requestCount("/api/book/v1/checkFileStorage"), 0);
    }
}

TEST_F(FileShelfUIServiceTransferTest, AnUploadShowsItsStagesAndProgressOnTheItem)
{
    FileEntity* book = addBookOfUser("epub/internallinks.epub");
    ASSERT_NE(book, nullptr);
    const qint64 size = QFileInfo(userFilePath(book->bookPath)).size();
    // Both settings are a third of the file size plus one; for a 3000-byte file both are 1001.
    // These settings are used for this transfer and reset to defaults after it.
    UploadLibrary::setPutSettings({size / 3 + 1, size / 3 + 1, 30000});
    recordProgress(book);
    m_shelf->upLoad(book);
    // The state is 2 right after the click, before the task has run. A second click in that state
    // adds no storage check; the count stays 1.
    EXPECT_EQ(book->transferState, 2);
    m_shelf->upLoad(book); // a second click while the first waits
    EXPECT_TRUE(waitUntil([book] { return book->isUpLoad == 1 && book->transferState == 0; }));
    m_shelf->uploadPool()->waitForDone();
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/checkFileStorage"), 1);
    EXPECT_EQ(book->transferState, 0);
    // The first three distinct stages are 1, 2 and 3. From index 4 the values rise strictly to the
    // final 100. Index 3 is not checked.
    ASSERT_GE(m_progress.size(), 5);
    EXPECT_EQ(m_progress.mid(0, 3), QList<int>({1, 2, 3}));
    for (int i = 4; i < m_progress.size() - 1; ++i) {
        EXPECT_GT(m_progress.at(i), m_progress.at(i - 1));
    }
    EXPECT_EQ(m_progress.back(), 100);
    EXPECT_TRUE(m_handler.hints.isEmpty());
    UploadLibrary::setPutSettings({});

    // The percentages the item shows for reports of a transfer.
    const struct
    {
        qlonglong done;
        qlonglong total;
        int shown;
    } kReports[] = {{1, 1000, 5}, {370, 1000, 37}, {1000, 1000, 100}, {0, 0, 5}};
    for (const auto& r : kReports) {
        m_shelf->upLoadProgress(r.done, r.total, book);
        EXPECT_EQ(book->uploadStage, r.shown) << r.done << "/" << r.total;
        EXPECT_EQ(book->transferState, 3);
    }
    // A click while the item uploads starts nothing.
    m_shelf->startUpload(book);
    m_shelf->uploadPool()->waitForDone();
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/checkFileStorage"), 1);
}

TEST_F(FileShelfUIServiceTransferTest, AFailedUploadMarksTheItemOrAsksForSpace)
{
    FileEntity* book = addBookOfUser("epub/internallinks.epub");
    ASSERT_NE(book, nullptr);
    // The existence check fails: a failure with its message.
    m_host.server().setFault("/doc/sevenfile/v1/exists",
                             ServerFault::raw("application/json", R"({"statusCode":904,"msg":"disk on fire"})"));
    m_shelf->upLoad(book);
    EXPECT_TRUE(waitUntil([this] { return !m_handler.hints.isEmpty(); }));
    EXPECT_EQ(m_handler.hints, QStringList {"disk on fire"});
    EXPECT_EQ(book->transferState, 4);
    EXPECT_EQ(book->uploadStage, 100);
    m_host.server().clearFault("/doc/sevenfile/v1/exists");

    // Too little space: the storage text; the item may be uploaded again later.
    ASSERT_TRUE(m_host.server().database().run("INSERT INTO storageQuota (userId, totalSize) VALUES ('7', 1)"));
    m_handler.hints.clear();
    m_shelf->upLoad(book);
    EXPECT_TRUE(waitUntil([this] { return !m_handler.hints.isEmpty(); }));
    EXPECT_EQ(m_handler.hints,
              QStringList {"There is not enough storage space, please upgrade members or invite friends "
                           "to sign up for space ."});
    EXPECT_EQ(book->transferState, 1);
    EXPECT_EQ(book->isUpLoad, 0);
}

TEST_F(FileShelfUIServiceTransferTest, ACoverUploadShowsItsStepsAndRecordsTheCover)
{
    FileEntity* book = addBookOfUser("epub/internallinks.epub");
    ASSERT_NE(book, nullptr);
    // The cover that went up with the add does not count here.
    book->coverStatus = 1;

    // A type-7 book with a positive id shows "E-Book no cover." A type-5 book with a negative id
    // shows the login hint. Neither enters the library, so the heap one is deleted here.
    auto* pdf = new FileEntity;
    pdf->bookId = 901;
    pdf->fileType = 7;
    FileEntity guestBook;
    guestBook.bookId = -3;
    guestBook.fileType = 5;
    m_shelf->uploadCover(pdf);
    m_shelf->uploadCover(&guestBook);
    EXPECT_EQ(m_handler.hints, QStringList({"E-Book no cover.", "Log in and register before operation."}));
    delete pdf;

    m_handler.hints.clear();
    recordProgress(book);
    m_shelf->uploadCover(book);
    EXPECT_TRUE(waitUntil([book] { return book->coverStatus == 2; }));
    // The cover steps recorded are 1, 2, 3 and then 5. The local book row also stores cover status
    // 2.
    EXPECT_EQ(m_progress.mid(0, 4), QList<int>({1, 2, 3, 5}));
    EXPECT_EQ(sqlOn(AppConfigService::databasePath(),
                    QStringLiteral("SELECT coverStatus FROM book WHERE bookId = %1").arg(book->bookId)),
              QStringList {QStringLiteral("2")});
    EXPECT_TRUE(waitUntil([book] { return book->uploadStage == 100; }));

    // A failed cover record shows "Upload fail: " followed by the server's msg.
    m_host.server().setFault("/api/book/v1/addCoverPath",
                             ServerFault::raw("application/json", R"({"statusCode":904,"msg":"no room"})"));
    m_shelf->uploadCover(book);
    EXPECT_TRUE(waitUntil([this] { return !m_handler.hints.isEmpty(); }));
    EXPECT_EQ(m_handler.hints, QStringList {"Upload fail: no room"});
}

} // namespace
