/*
 * End-to-end Google Test suites for the main window's controller: each test builds a MainWindow in
 * a fresh home folder, lets the user restore it starts finish, and checks the controller, the
 * shelf, the category tree, the files on disk and the requests a local test server received.
 * Helpers write what an earlier run would have left (tables, user "7", a book, categories, exit
 * status), so the constructor has something to restore. Library state lives in globals guarded by
 * libraryMutex (guest and user book lists, id maps, categories) and in currentUser(), so every
 * test clears them, and TearDown resets the user and the API address. Each window must finish its
 * restore (waitForUserData) before it is inspected or destroyed. The sync fixture adds two
 * categories, a wait for the synchronisation steps, and server faults that hold or replace replies
 * to test step order, expired logins and a run that outlives its user.
 */
#include "VidivuVO/ui/LumivelMainUIService.h"

#include <functional>
#include <httplib.h>
#include <memory>
#include <ostream>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMutexLocker>
#include <QProcess>
#include <QPushButton>
#include <QRect>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSize>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "VidivuVO/MainWindow.h"
#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/CategoryDatabase.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/UserDatabase.h"
#include "VidivuVO/service/UserService.h"
#include "VidivuVO/ui/CategoryUserUIService.h"
#include "VidivuVO/ui/FileShelfUIService.h"
#include "VidivuVO/ui/FileShelfView/FileIconMaker.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesListView.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"
#include "VidivuVO/ui/LeftUIService.h"
#include "VidivuVO/ui/QRCodeService.h"
#include "VidivuVO/ui/TreeWidget.h"
#include "VidivuVO/ui/UserMainUIService.h"
#include "VidivuVO/ui/VersionService.h"
#include "engine/qt/PlatformSingletons.h"
#include "platform/server/AccountEndpoints.h"
#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Language.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ReaderPositionService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"
#include "tests/VidivuVO/AppTestHome.h"
#include "tests/platform/server/CloudTestServer.h"
#include "tests/qtreader/common/service/MessageCapture.h"

namespace {

// Fixture shared by every suite here; it builds on AppTestHome and owns the test server that each
// window's requests go to.
class LumivelMainUIServiceTest : public AppTestHome
{
protected:
    // Runs once per suite, before the first MainWindow, because every test builds at least one
    // window and needs the resources and language table already loaded.
    static void SetUpTestSuite()
    {
        AppResourceService::initResources();
        Language::initLanguageMap();
    }

    // Every restored user synchronises: the stand-in server answers, and knows the tokens the tests store.
    void SetUp() override
    {
        AppTestHome::SetUp();
        // The app signs its requests with this salt, so it must match the server's salt or every
        // request would be refused.
        WebServiceConfig::set(QString::fromStdString(m_host.baseUrl()), QString::fromLatin1(kCloudTestSalt));
        // Two sessions for user 7: "token-7" is the token storeEarlierRun saves, and "token-7b" is
        // the token a later login in the logout test receives. A failing insert ends SetUp and the
        // test body does not run.
        for (const char* token : {"token-7", "token-7b"}) {
            ASSERT_TRUE(m_host.server().database().run(
                "INSERT INTO session (token, userId, created) VALUES (?, '7', 1)", {std::string(token)}));
        }
    }

    void TearDown() override
    {
        // Background tasks may still post results; waiting for them, then delivering the posted
        // events, lets those results land before the shared lists are emptied instead of refilling
        // them for the next test.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        clearUserBooks();
        clearUserCategories();
        // The current user is shared across tests, so it goes back to the guest id with empty
        // names and token; the next window otherwise starts from this test's user.
        User* user = currentUser();
        user->userId = User::NoneLoginUserId;
        user->nickName.clear();
        user->userName.clear();
        user->userToken.clear();
        // Points the app back at the default API address with no salt, so nothing later talks to
        // this fixture's server after it is gone.
        WebServiceConfig::set(QString::fromLatin1(WebServiceConfig::kDefaultApiBaseUrl), QString());
        AppTestHome::TearDown();
    }

    // Lives for the whole test, across every loop case; tests read its request counts as
    // differences from a saved baseline for that reason.
    CloudTestServer m_host;

    // What an earlier run left in the home folder: the tables, and with `hasUser` one user "7" (nick "Seven"),
    // one book and one category of that user, whose exit status is `exited`.
    static void storeEarlierRun(bool hasUser, bool exited)
    {
        AppConfigService config;
        config.loadSettings(74);
        UserDatabase users;
        // The tables are made even without a user, so a start with an empty user table still finds
        // them and restores the guest.
        users.createTable();
        BookDatabase books;
        books.createTable();
        CategoryDatabase categories;
        categories.createTable();
        if (!hasUser) {
            return;
        }
        User user;
        user.userId = QStringLiteral("7");
        user.nickName = QStringLiteral("Seven");
        user.userToken = QStringLiteral("token-7");
        user.times = 1000;
        // ASSERT_TRUE in a helper returning void only leaves the helper; the failure is recorded,
        // but the calling test carries on.
        ASSERT_TRUE(users.saveUser(&user));
        FileEntity book;
        book.bookId = 71;
        book.bookName = QStringLiteral("Book of seven");
        book.bookPath = QStringLiteral("/reader/bp/71.epub");
        // Book 71 of user 7: the tests look for key 71 in userBookIdMap to see whether this user's
        // library was loaded.
        ASSERT_TRUE(books.saveBookByUserId(&book, QStringLiteral("7")));
        Category category;
        category.userId = QStringLiteral("7");
        category.categoryId = 5;
        category.categoryName = QStringLiteral("Five");
        // Category 5 is likewise looked up in categoryIdMap to tell a loaded library from an
        // unloaded one.
        ASSERT_TRUE(categories.saveCategory(&category));
        UserConfigService userConfig(AppConfigService::userConfigFilePath());
        userConfig.load(QStringLiteral("7"));
        // The exit status is kept per user in the user config file; true makes the next start show
        // the guest although the user row stays.
        userConfig.setUserExitStatus(exited);
    }

    static bool userExited(const QString& userId)
    {
        // A new config object read from the file each time, so the result is what the controller
        // last wrote, not a value cached in the test.
        UserConfigService userConfig(AppConfigService::userConfigFilePath());
        userConfig.load(userId);
        return userConfig.userExitStatus();
    }

    // Runs `action`, which opens a modal dialog, and closes that dialog from inside its event loop. The title
    // and message the dialog showed, "|"-separated; empty when no dialog was open.
    static QString closeDialogOpenedBy(const std::function<void()>& action)
    {
        QString shown;
        // The zero-delay timer is queued before action() runs; the modal dialog's own event loop
        // then fires it while action() is still blocked, which is why capturing `shown` by
        // reference works here.
        QTimer::singleShot(0, qApp, [&shown]() {
            QWidget* dialog = QApplication::activeModalWidget();
            // Without a modal widget the lambda changes nothing, so `shown` stays empty.
            if (dialog == nullptr) {
                return;
            }
            auto* title = dialog->findChild<QLabel*>(QStringLiteral("messageTitle"));
            auto* message = dialog->findChild<QLabel*>(QStringLiteral("messageText"));
            auto* close = dialog->findChild<QPushButton*>(QStringLiteral("messageCloseButton"));
            // Missing labels give empty text but the separator stays: title "Hint" and message
            // "m\n" give "Hint|m\n".
            shown = (title != nullptr ? title->text() : QString()) + QLatin1Char('|')
                + (message != nullptr ? message->text() : QString());
            if (close != nullptr) {
                // Clicking the close button ends the dialog's event loop, which lets action()
                // return.
                close->click();
            }
        });
        action();
        return shown;
    }

    // Waits until the controller's user restore has reported back on this thread.
    static void waitForUserData(LumivelMainUIService* controller)
    {
        // The restore runs on the controller's own pool; 30 s is the limit, and a timeout leaves
        // the helper through the failed assertion.
        ASSERT_TRUE(controller->threadPool()->waitForDone(30000));
        // All posted events, in order: the restored user is applied through the application object just before
        // the controller hears of the end.
        QCoreApplication::sendPostedEvents();
        // Checked only after the posted events ran, since the flag is set when the controller
        // hears of the end.
        ASSERT_TRUE(controller->isUserDataRestored());
    }
};

TEST_F(LumivelMainUIServiceTest, StartUpPreparesDataFolderSettingsAndTablesBeforeTheController)
{
    // Held in a unique_ptr so the window lives until the end of the test, after the final restore
    // wait.
    auto window = std::make_unique<MainWindow>(qApp);
    // Right after the constructor, before any event ran: folders, settings file and tables exist.
    for (const char* folder : {"config", "log", "reader/bp", "reader/btp"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(QFileInfo(dataPath(QString::fromLatin1(folder))).isDir());
    }
    EXPECT_TRUE(QFileInfo::exists(appConfigPath()));
    // "data" is the database file itself, so it is checked as a file, unlike the folders above.
    EXPECT_TRUE(QFileInfo(dataPath(QStringLiteral("data"))).isFile());
    const QStringList names = tables();
    // The four tables the start-up makes; names() comes from the database as it stands right after
    // the constructor.
    for (const char* table : {"Category", "book", "config", "user"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(names.contains(QString::fromLatin1(table)));
    }
    EXPECT_FALSE(names.contains(QStringLiteral("StressStress"))) << "created with the first opened book only";
    // Lets the restore the constructor started finish before the window is destroyed at the end of
    // the test.
    waitForUserData(window->controller());
}

TEST_F(LumivelMainUIServiceTest, LanguageAndGeometryComeFromTheLoadedSettings)
{
    // Each case writes only its own keys; language 0 means the system language is expected, and a
    // null title means the title is not checked because it depends on that language.
    const struct
    {
        const char* name;
        QList<QPair<QString, QVariant>> saved;
        QRect geometry;
        int language;
        const char* title;
    } kCases[] = {
        {"first start: defaults, the system language is saved", {}, QRect(100, 100, 1200, 768), 0, nullptr},
        {"saved English and geometry",
         {{"CurrentLanguage", 1}, {"UserWindowPosKey", QPoint(40, 50)}, {"UserWindowSizeKey", QSize(900, 700)}},
         QRect(40, 50, 900, 700),
         1,
         "Lumivel"},
        {"saved Chinese; partly off the desktop and below the minimum size",
         {{"CurrentLanguage", 2}, {"UserWindowPosKey", QPoint(-200, -100)}, {"UserWindowSizeKey", QSize(300, 200)}},
         QRect(-200, -100, 500, 400),
         2,
         "Lumivel 阅读器"},
    };
    // The settings file is removed per case, so a value saved by the first case (the system
    // language) cannot leak into the next.
    for (const auto& start : kCases) {
        SCOPED_TRACE(start.name);
        QFile::remove(appConfigPath());
        writeAppSettings(start.saved);
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();

        // Had the settings not been loaded before the controller, it would have seen no geometry and language 0.
        EXPECT_EQ(window.geometry(), start.geometry);
        // The third case shows the minimum at work: a saved 300 x 200 comes back as 500 x 400,
        // while its off-screen position -200, -100 is kept.
        EXPECT_EQ(window.minimumSize(), QSize(500, 400));
        const int expected = start.language != 0 ? start.language : Language::systemLanguage();
        EXPECT_EQ(controller->currentLanguage(), expected);
        // The chosen language is also written back, which is how the first start saves the system
        // language.
        EXPECT_EQ(appSetting(QStringLiteral("CurrentLanguage")).toInt(), expected);
        if (start.title != nullptr) {
            EXPECT_EQ(window.windowTitle(), QString::fromUtf8(start.title));
        }
        waitForUserData(controller);
    }
}

TEST_F(LumivelMainUIServiceTest, RestoresTheLastUserOrTheGuest)
{
    // libraryLoaded is true only when the last user is still logged in; a logged-out user and an
    // empty table both end as the guest id "-1".
    const struct
    {
        const char* name;
        bool hasUser;
        bool exited;
        const char* userId;
        bool libraryLoaded;
    } kCases[] = {
        {"empty user table: the guest", false, false, "-1", false},
        {"last user still logged in", true, false, "7", true},
        {"last user logged out: shown as the guest", true, true, "-1", false},
    };
    for (const auto& restore : kCases) {
        SCOPED_TRACE(restore.name);
        TempFolder home;
        // HOME points into the case's own folder, so the databases and config files start empty
        // each time.
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        storeEarlierRun(restore.hasUser, restore.exited);
        // The guest's name in the interface language in force when the controller is made.
        const QString guestName = QCoreApplication::translate("UserService", "Reader");

        MainWindow window(qApp);
        waitForUserData(window.controller());
        EXPECT_EQ(currentUser()->userId, QString::fromLatin1(restore.userId));
        // The other fields of the last user stay, also when shown as the guest; without one, the guest's name.
        EXPECT_EQ(currentUser()->nickName, restore.hasUser ? QStringLiteral("Seven") : guestName);
        // isLogin is expected to agree with whether the user's book and category reached the
        // global maps.
        EXPECT_EQ(window.controller()->isLogin(), restore.libraryLoaded);
        {
            // The maps are shared with background loaders, so they are read under libraryMutex.
            QMutexLocker lock(&libraryMutex);
            EXPECT_EQ(userBookIdMap.contains(71), restore.libraryLoaded);
            EXPECT_EQ(categoryIdMap.contains(5), restore.libraryLoaded);
        }
        // Closing and clearing the global lists lets the next case start with empty maps.
        window.close();
        clearUserBooks();
        clearUserCategories();
    }
}

// The scroll-bar choice of the settings dialog holds after a restart, for a user and for the guest.
TEST_F(LumivelMainUIServiceTest, TheSavedScrollBarChoiceHoldsAfterARestart)
{
    // Four cases: a logged-in user and the guest, each with the scroll bar always shown and shown
    // as needed.
    for (const bool hasUser : {true, false}) {
        for (const bool shown : {true, false}) {
            SCOPED_TRACE(std::string(hasUser ? "user" : "guest") + (shown ? ", always shown" : ", as needed"));
            TempFolder home;
            qputenv("HOME", QByteArray::fromStdString(home.path()));
            storeEarlierRun(hasUser, false);
            {
                // Scoped so the saved choice is written out before the window reads its settings.
                AppConfigService config;
                config.loadSettings(74);
                config.setScrollBarIsShow(shown);
            }
            MainWindow window(qApp);
            waitForUserData(window.controller());
            // True means Qt::ScrollBarAlwaysOn, false means Qt::ScrollBarAsNeeded on the shelf's
            // list view.
            EXPECT_EQ(window.controller()->fileShelfUIService()->listView()->verticalScrollBarPolicy(),
                      shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
            window.close();
            clearUserBooks();
            clearUserCategories();
        }
    }
}

TEST_F(LumivelMainUIServiceTest, ReadingPositionsAreKeptLocallyForALoggedInUserOnly)
{
    const struct
    {
        const char* name;
        bool hasUser;
        bool exited;
        qint64 kept;
    } kCases[] = {
        {"logged in", true, false, 555},
        {"a user who logged out, shown as the guest", true, true, 0},
        {"the guest", false, false, 0},
    };
    // Only the logged-in case keeps 555; in both guest cases saving is ignored, so every reading
    // returns 0.
    for (const auto& user : kCases) {
        SCOPED_TRACE(user.name);
        TempFolder home;
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        storeEarlierRun(user.hasUser, user.exited);
        {
            MainWindow window(qApp);
            LumivelMainUIService* controller = window.controller();
            waitForUserData(controller);
            // Position 555 for book 71; book 72 is never saved, so it reads 0 in every case.
            controller->saveReadPosition(71, 555);
            EXPECT_EQ(controller->localReadPosition(71), user.kept);
            EXPECT_EQ(controller->readPosition(71), user.kept) << "the position the server is told of";
            EXPECT_EQ(controller->localReadPosition(72), 0);
            // The window is closed and destroyed in this scope, before the INI file is read.
            window.close();
        }
        // The local store is the INI file: it holds the position for the next start.
        QSettings positions(AppConfigService::readerPositionFilePath(), QSettings::IniFormat);
        // Keys are "Position/" followed by user id, "_" and book id: user 7 and book 71 give
        // "Position/7_71". The guest cases never wrote that key, so the default 0 comes back.
        EXPECT_EQ(positions.value(QStringLiteral("Position/7_71"), 0).toLongLong(), user.kept);
        clearUserBooks();
        clearUserCategories();
    }
}

TEST_F(LumivelMainUIServiceTest, ADropReachesTheShelfPage)
{
    // Set up before the window, as in the other test that adds dropped files.
    initPlatformSingletons();
    storeEarlierRun(false, false);
    MainWindow window(qApp);
    waitForUserData(window.controller());
    const QString epub = QString::fromStdString(m_home.copyTestBook("epub/wasteland.epub"));
    // A guest start, so the dropped book goes to the guest list, not to a user's library.
    window.controller()->addDroppedFiles({epub});
    QMutexLocker lock(&libraryMutex);
    ASSERT_EQ(guestBookList.size(), 1);
    EXPECT_EQ(guestBookList.first()->bookName, QStringLiteral("The Waste Land"));
    // The shelf map holds the very pointer at the head of the guest list under key -1, so the
    // shelf shows the same object.
    EXPECT_EQ(FileShelfItemMap.value(-1), guestBookList.first()) << "shown on the shelf";
}

TEST_F(LumivelMainUIServiceTest, AGuestsDroppedBooksShowTheirCoversInDayAndNight)
{
    initPlatformSingletons();
    // Copied once for both themes; the guest list is global and survives the first window, so the
    // second window shows the same three books.
    const QStringList books {QString::fromStdString(m_home.copyTestBook("epub/wasteland.epub")),
                             QString::fromStdString(m_home.copyTestBook("txt/moby-dick.txt")),
                             QString::fromStdString(m_home.copyTestBook("epub/childrens-literature.epub"))};
    for (const char* theme : {"day", "night"}) {
        SCOPED_TRACE(theme);
        writeAppSettings(
            {{QStringLiteral("CurrentThemeName"), QString::fromLatin1(theme)}, {QStringLiteral("CurrentLanguage"), 1}});
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();
        waitForUserData(controller);
        window.resize(1200, 768);
        window.show();
        // Books are dropped only in the first iteration; doing it again would add them a second
        // time.
        if (guestBookList.isEmpty()) {
            controller->addDroppedFiles(books);
        }
        FileShelfUIService* shelf = controller->fileShelfUIService();
        ASSERT_EQ(shelf->model()->rowCount(), 3);
        // The spy exists before the loop, so a batch that finishes between the check and the wait
        // is still counted; the loop covers more than one batch.
        QSignalSpy finished(shelf->iconMaker(), &FileIconMaker::buildingFinished);
        while (shelf->iconMaker()->isBuilding()) {
            ASSERT_TRUE(finished.wait(20000));
        }
        // Lets the list repaint with the finished icons before the window is grabbed.
        QApplication::processEvents();
        const QImage shot = window.grab().toImage();
#ifdef LUMIVEL_TEST_ARTIFACT_DIR
        shot.save(QStringLiteral(LUMIVEL_TEST_ARTIFACT_DIR "/shelf_guest_%1.png").arg(QString::fromLatin1(theme)));
#endif
        // Every item shows its composed icon, drawn where the list put it.
        QListView* list = shelf->listView();
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            FileEntity* item = shelf->model()->index(row).data(Qt::DisplayRole).value<FileEntity*>();
            ASSERT_NE(item, nullptr);
            ASSERT_TRUE(item->coverLoaded);
            const QRect rect = list->visualRect(shelf->model()->index(row));
            // A point 75, 100 in from the item's top-left corner, mapped into the window; it is
            // compared with the cover pixmap's pixel at the same offset, so the cover must be
            // drawn from the item's corner.
            const QPoint middle = list->viewport()->mapTo(&window, rect.topLeft() + QPoint(75, 100));
            EXPECT_EQ(shot.pixelColor(middle), item->coverPixmap.toImage().pixelColor(75, 100));
        }

        // Batch mode marks every icon; a search without result says so in red and keeps the items.
        shelf->batch();
        shelf->model()->index(0).data(Qt::DisplayRole).value<FileEntity*>()->selected = true;
        shelf->refresh(shelf->model()->index(0).data(Qt::DisplayRole).value<FileEntity*>());
        shelf->seachFiles(QStringLiteral("no such book"));
        while (shelf->iconMaker()->isBuilding()) {
            ASSERT_TRUE(finished.wait(20000));
        }
        QApplication::processEvents();
        // The failed search keeps all three rows in the model.
        EXPECT_EQ(shelf->model()->rowCount(), 3);
#ifdef LUMIVEL_TEST_ARTIFACT_DIR
        window.grab().save(
            QStringLiteral(LUMIVEL_TEST_ARTIFACT_DIR "/shelf_guest_batch_%1.png").arg(QString::fromLatin1(theme)));
#endif
        // Leaves batch mode before the window closes and the next theme starts.
        shelf->batchCancelButton();
        window.close();
    }
}

TEST_F(LumivelMainUIServiceTest, LogoutLeavesTheGuestNowAndAtTheNextStartAndALoginIsRestored)
{
    {
        // An earlier run: user 7 logged in, with a book and a recent-reading list.
        AppConfigService config;
        config.loadSettings(74);
        UserDatabase users;
        users.createTable();
        BookDatabase books;
        books.createTable();
        User user;
        user.userId = QStringLiteral("7");
        user.userToken = QStringLiteral("token-7");
        user.times = 1000;
        ASSERT_TRUE(users.saveUser(&user));
        FileEntity book;
        book.bookId = 71;
        book.bookPath = QStringLiteral("/reader/bp/71.epub");
        ASSERT_TRUE(books.saveBookByUserId(&book, QStringLiteral("7")));
        UserConfigService userConfig(AppConfigService::userConfigFilePath());
        userConfig.load(QStringLiteral("7"));
        // "71;" is the recent-read list as stored; the checks below read it back as book 71 alone.
        userConfig.setRecentRead(QStringLiteral("71;"));
    }
    {
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();
        waitForUserData(controller);
        EXPECT_TRUE(controller->isLogin());
        ASSERT_EQ(controller->recentReadList()->size(), 1);
        EXPECT_EQ(controller->recentReadList()->first()->bookId, 71);

        // Logging out starts a second restore, so its end is awaited like the first.
        controller->logout();
        waitForUserData(controller);
        EXPECT_FALSE(controller->isLogin());
        EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
        EXPECT_TRUE(controller->recentReadList()->isEmpty());
        // After logout the shelf is drawn again and the user's book is gone from the global map.
        EXPECT_TRUE(controller->shelfPaintEnabled());
        QMutexLocker lock(&libraryMutex);
        EXPECT_FALSE(userBookIdMap.contains(71));
    }
    {
        // The next start: still the guest, nothing loaded.
        MainWindow window(qApp);
        waitForUserData(window.controller());
        EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
        QMutexLocker lock(&libraryMutex);
        EXPECT_FALSE(userBookIdMap.contains(71));
    }
    {
        // A login of the same account, then a start: restored.
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();
        waitForUserData(controller);
        // Code 900 with uid 7 and token "token-7b", which SetUp registered, is a login that
        // succeeds; parseLoginResult stores it in the user config.
        ASSERT_TRUE(parseLoginResult(R"({"statusCode":900,"data":{"uid":7,"token":"token-7b"}})",
                                     controller->userMainUIService()->userConfig()));
        // Starts the same restore a successful login dialog starts, then waits for it.
        controller->initUserData();
        waitForUserData(controller);
        EXPECT_TRUE(controller->isLogin());
        EXPECT_EQ(currentUser()->userId, QStringLiteral("7"));
    }
    // A fourth start after that login: user 7 and book 71 are back.
    MainWindow window(qApp);
    waitForUserData(window.controller());
    EXPECT_EQ(currentUser()->userId, QStringLiteral("7"));
    QMutexLocker lock(&libraryMutex);
    EXPECT_TRUE(userBookIdMap.contains(71));
}

TEST_F(LumivelMainUIServiceTest, SynchronisationFailureWithAnExpiredLoginLogsTheUserOut)
{
    const struct
    {
        const char* name;
        int code;
        bool loggedOut;
    } kCases[] = {
        {"905: the login has expired", 905, true},
        {"another code: the user stays", 1003, false},
    };
    for (const auto& failure : kCases) {
        SCOPED_TRACE(failure.name);
        TempFolder home;
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        storeEarlierRun(true, false);
        // User 7 is logged in; the assertion below makes sure of that before the failure is sent.
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();
        waitForUserData(controller);
        ASSERT_EQ(currentUser()->userId, QStringLiteral("7"));

        // Collects log output while the failure is handled, so the logged line can be checked.
        MessageCapture capture;
        const QString message = QStringLiteral("message of %1").arg(failure.code);
        // synDataFail opens a modal hint; the helper reads it and closes it from inside the
        // dialog's loop.
        const QString shown = closeDialogOpenedBy([&]() { controller->synDataFail(failure.code, message); });

        // The message label ends the text with a line feed.
        EXPECT_EQ(shown,
                  QCoreApplication::translate("LumivelMainUIService", "Hint") + QLatin1Char('|') + message
                      + QLatin1Char('\n'));
        // The log line carries " synDataFail : " before the message text.
        EXPECT_TRUE(capture.messages().contains(QStringLiteral(" synDataFail : ") + message))
            << capture.messages().join(QLatin1Char('\n')).toStdString();
        // Only code 905 writes the exit status; 1003 leaves user 7 logged in.
        EXPECT_EQ(userExited(QStringLiteral("7")), failure.loggedOut);
        if (failure.loggedOut) {
            // The user data were restored again: the logged-out user is shown as the guest.
            waitForUserData(controller);
            EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
        } else {
            // For other codes the first restore is the only one, so the flag is still set and user
            // 7 stays.
            EXPECT_TRUE(controller->isUserDataRestored()) << "no second restore started";
            EXPECT_EQ(currentUser()->userId, QStringLiteral("7"));
        }
        window.close();
        clearUserBooks();
        clearUserCategories();
    }
}

TEST_F(LumivelMainUIServiceTest, TheFramelessWindowSplitsIntoPanesAndKeepsItsToolsOutOfTheCaption)
{
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    FileShelfUIService* shelf = controller->fileShelfUIService();
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    window.show();
    window.resize(1200, 768);
    QApplication::processEvents();

    auto* left = window.findChild<QWidget*>(QStringLiteral("leftPanel"));
    ASSERT_NE(left, nullptr);
    // The left pane is 160 wide, so the file area and title bar take the rest: 1200 - 160 = 1040.
    EXPECT_EQ(left->width(), 160);
    EXPECT_EQ(shelf->fileArea()->width(), 1040);
    EXPECT_EQ(shelf->titleBar()->width(), 1040);
    // The search line sits 190 left of the file area's right edge: 1040 - 190 = 850, at y 10, 100
    // wide and 20 high.
    EXPECT_EQ(shelf->searchLine()->geometry(), QRect(1040 - 190, 10, 100, 20));

    // Both margins are reset to -1 and a WindowActivate event is sent, so the values read next
    // come from a fresh calculation.
    setTitleBarLeftMargin(-1);
    setTitleBarRightMargin(-1);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    // 2 x (left pane 160 + the logo's 52); right of the search line's left edge, and the search line's width
    // twice over, are not caption.
    EXPECT_EQ(titleBarLeftMargin(), 424);
    EXPECT_EQ(titleBarRightMargin(), 2 * 100 + 190);
    EXPECT_EQ(shelf->titleRightToolWidth(), 2 * 100 + 190);

    const QRect frame = window.frameGeometry();
    const struct
    {
        const char* name;
        QPoint point; // in the window
        int code;
    } kPoints[] = {
        {"just right of the left inset", QPoint(425, 10), FrameHitCaption},
        {"just left of the right inset", QPoint(1200 - 390, 10), FrameHitCaption},
        {"the logo", QPoint(160 + 30, 22), FrameHitClient},
        {"the search line", shelf->searchLine()->mapTo(&window, QPoint(50, 10)), FrameHitClient},
        {"below the caption band", QPoint(600, 70), FrameHitClient},
    };
    for (const auto& point : kPoints) {
        SCOPED_TRACE(point.name);
        // Points are given in window coordinates and turned into global ones, since frameHitTest
        // gets the frame's geometry and a global point.
        EXPECT_EQ(frameHitTest(frame, window.mapToGlobal(point.point)), point.code);
    }
    WindowsWindowManger* buttons = shelf->windowButtons();
    for (SvgWidget* button : {buttons->minButton(), buttons->maxButton(), buttons->closeButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(button->isVisible());
        // Each window button's centre must count as client, so a press reaches the button instead
        // of starting a window drag.
        EXPECT_EQ(frameHitTest(frame, button->mapToGlobal(button->rect().center())), FrameHitClient);
    }

    // Resizing moves the search line and keeps the right inset.
    for (int width : {500, 777, 1600}) {
        SCOPED_TRACE(width);
        // The right margin is reset before each resize; the resize alone must bring it back to
        // 390.
        setTitleBarRightMargin(-1);
        window.resize(width, 600);
        QApplication::processEvents();
        EXPECT_EQ(shelf->fileArea()->width(), width - 160);
        // Width 500 gives a file area of 340 and the search line at 340 - 190 = 150.
        EXPECT_EQ(shelf->searchLine()->geometry(), QRect(width - 160 - 190, 10, 100, 20));
        EXPECT_EQ(titleBarRightMargin(), 2 * 100 + 190);
    }
    waitForUserData(controller);
}

TEST_F(LumivelMainUIServiceTest, TheMaximiseButtonFollowsTheWindowState)
{
    // Theme icons come from this resource folder: windows_max_ for maximise, window_normal_ for
    // restore, each followed by the theme name.
    const QString folder = QStringLiteral(":/newbookshelf/newbookshelf/");
    for (const char* theme : {"day", "night"}) {
        SCOPED_TRACE(theme);
        QFile::remove(appConfigPath());
        writeAppSettings({{QStringLiteral("CurrentThemeName"), QString::fromLatin1(theme)}});
        MainWindow window(qApp);
        window.show();
        LumivelMainUIService* controller = window.controller();
        WindowsWindowManger* buttons = controller->fileShelfUIService()->windowButtons();
        ASSERT_NE(buttons, nullptr);
        const QString maximise = folder + QStringLiteral("windows_max_%1.svg").arg(QLatin1String(theme));
        const QString restore = folder + QStringLiteral("window_normal_%1.svg").arg(QLatin1String(theme));
        EXPECT_EQ(buttons->maxButton()->getNormalFile(), maximise);
        EXPECT_TRUE(QFile::exists(maximise));
        EXPECT_TRUE(QFile::exists(restore));

        // Calls on the window itself; the controller's state and the button icon follow.
        window.showMaximized();
        EXPECT_TRUE(controller->windowState().testFlag(Qt::WindowMaximized));
        EXPECT_EQ(buttons->maxButton()->getNormalFile(), restore);

        window.showNormal();
        EXPECT_FALSE(controller->windowState().testFlag(Qt::WindowMaximized));
        EXPECT_EQ(buttons->maxButton()->getNormalFile(), maximise);

        // The button itself maximises and restores the window, and its icon follows.
        emit buttons->maxButton()->clicked();
        EXPECT_TRUE(window.isMaximized());
        EXPECT_EQ(buttons->maxButton()->getNormalFile(), restore);
        emit buttons->maxButton()->clicked();
        EXPECT_FALSE(window.isMaximized());
        EXPECT_EQ(buttons->maxButton()->getNormalFile(), maximise);
        waitForUserData(controller);
    }
}

TEST_F(LumivelMainUIServiceTest, TheSavedThemeColoursTheWindowAndTheCommonDialogs)
{
    const struct
    {
        const char* saved;
        const char* key;
        const char* dialogBackground;
        const char* shelfBackground;
    } kCases[] = {
        {"day", "day", "#F8F9F9", "#ffffff"},
        {"night", "night", "#525252", "#3a3a3a"},
        {"an unknown name", "day", "#F8F9F9", "#ffffff"},
    };
    for (const auto& theme : kCases) {
        SCOPED_TRACE(theme.saved);
        QFile::remove(appConfigPath());
        writeAppSettings({{QStringLiteral("CurrentThemeName"), QString::fromLatin1(theme.saved)}});
        MainWindow window(qApp);
        window.show();
        window.resize(1000, 600);
        QApplication::processEvents();
        LumivelMainUIService* controller = window.controller();
        ASSERT_NE(controller->currentPageStyle(), nullptr);
        EXPECT_EQ(controller->currentPageStyle()->key, QString::fromLatin1(theme.key));
        EXPECT_EQ(controller->pageStyle(QString::fromLatin1(theme.saved)) != nullptr,
                  QString::fromLatin1(theme.saved) == QString::fromLatin1(theme.key));

        // The title bar, between the information line and the search line.
        const QImage bar = controller->fileShelfUIService()->titleBar()->grab().toImage();
        // The title bar at x 600, y 40, between the information line and the search line, must
        // show the shelf background.
        EXPECT_EQ(bar.pixelColor(600, 40).name(), QString::fromLatin1(theme.shelfBackground).toLower());

        QColor dialogBackground;
        // The same zero-delay technique as closeDialogOpenedBy: the hint's dialog loop fires the
        // timer, which samples the panel 4 px from its left edge at mid height, then closes the
        // dialog.
        QTimer::singleShot(0, qApp, [&dialogBackground]() {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) {
                return;
            }
            auto* panel = dialog->findChild<QWidget*>(QStringLiteral("messagePanel"));
            if (panel != nullptr) {
                const QImage image = panel->grab().toImage();
                dialogBackground = image.pixelColor(4, image.height() / 2);
            }
            dialog->findChild<QPushButton*>(QStringLiteral("messageCloseButton"))->click();
        });
        controller->showHintMessage(QStringLiteral("a hint"));
        // The hint dialog uses the theme's dialog colour, not the shelf colour.
        EXPECT_EQ(dialogBackground.name(), QString::fromLatin1(theme.dialogBackground).toLower());
        waitForUserData(controller);
    }
}

TEST_F(LumivelMainUIServiceTest, ANewFontFamilyReachesTheShelfPage)
{
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    FileShelfUIService* shelf = controller->fileShelfUIService();
    const QString family = QStringLiteral("DejaVu Serif");
    // The family must differ at first, or the later checks would pass without any change.
    ASSERT_NE(shelf->searchLine()->font().family(), family);

    // The settings dialog stores the family first, then hands it on.
    controller->appConfig()->setFontFamily(family);
    // Stored first and then handed to the controller, the order the settings dialog uses; the
    // search line and information label both take it.
    controller->setFontFamily(family);
    EXPECT_EQ(shelf->searchLine()->font().family(), family);
    EXPECT_EQ(shelf->informationLabel()->font().family(), family);
}

// What zbarimg reads from a picture file; empty when it finds no code.
QString decodeQRCode(const QString& file)
{
    QProcess zbar;
    // --quiet and --raw leave only the decoded text on standard output.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    EXPECT_TRUE(zbar.waitForFinished(30000));
    // trimmed() drops the line feed after the decoded text, so it compares equal to the link.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

TEST_F(LumivelMainUIServiceTest, TheInvitationQRCodeIsMadeForTheCurrentLinkOnly)
{
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    const QString path = controller->qrCodeImagePath();
    // The picture lives in the data folder's reader/bp as qr2.png.
    EXPECT_EQ(path, QDir::cleanPath(dataPath(QStringLiteral("reader/bp"))) + QStringLiteral("/qr2.png"));
    const QString first = QStringLiteral("http://127.0.0.1:8090/register.html?ic=AAA111&terminal=UnKnow");
    const QString second = QStringLiteral("http://127.0.0.1:8090/register.html?ic=BBB222&terminal=UnKnow");

    controller->fetchInvitationQRCode(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 30000));
    EXPECT_EQ(decodeQRCode(path), first);
    // The generated picture is 240 x 240.
    EXPECT_EQ(QImage(path).size(), QSize(240, 240));

    // The picture already encodes this link: nothing is made again.
    const QByteArray made = QByteArray::fromStdString(readWholeFile(path.toStdString()));
    controller->fetchInvitationQRCode(first);
    // A repeat of the encoded link makes no QRCodeService child; with posted events run, the
    // file's bytes stay the same.
    EXPECT_TRUE(controller->findChildren<QRCodeService*>().isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(QByteArray::fromStdString(readWholeFile(path.toStdString())), made);

    // Another user's link makes a new one.
    controller->fetchInvitationQRCode(second);
    // A different link creates exactly one QRCodeService child, and the file is rewritten until it
    // decodes to the new link.
    EXPECT_EQ(controller->findChildren<QRCodeService*>().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return decodeQRCode(path) == second; }, 30000));

    // Data that is no picture changes nothing, and no temporary file is left behind.
    const QByteArray current = QByteArray::fromStdString(readWholeFile(path.toStdString()));
    controller->code(QStringLiteral("bm90IGEgcGljdHVyZQ=="));
    EXPECT_EQ(QByteArray::fromStdString(readWholeFile(path.toStdString())), current);
    // Hidden files are listed too, so any temporary file written along the way would show up here;
    // only qr2.png may remain.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("qr2.png")});
}

TEST_F(LumivelMainUIServiceTest, StartUpAsksOnceWhetherANewerVersionExists)
{
    // A server of its own with request recording and its own salt, so the one upgrade check can be
    // counted.
    ServerConfig config;
    config.signSalt = "controller-upgrade-salt";
    config.recordRequests = true;
    LumivelServer server(config);
    addServerEndpoints(server);
    ASSERT_TRUE(server.start(0));
    WebServiceConfig::set(QString::fromStdString(server.baseUrl()), QStringLiteral("controller-upgrade-salt"));
    {
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();
        waitForUserData(controller);
        ASSERT_NE(controller->versionService(), nullptr);
        // Polls until the version service has the upgrade answer; the server reports no newer
        // version, so no dialog is made.
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->versionService()->upGrade() != nullptr; }, 30000));
        EXPECT_FALSE(controller->versionService()->upGrade()->hasNewVersion);
        EXPECT_EQ(controller->versionService()->dialog(), nullptr);
    }
    // Counted after the window is destroyed: the start asked once and nothing later asked again.
    EXPECT_EQ(server.requestCount("/api/appupgrade/v1/check"), 1);
    server.stop();
    // Stops this server and points the app back at the default address, as TearDown does for
    // m_host.
    WebServiceConfig::set(QString::fromLatin1(WebServiceConfig::kDefaultApiBaseUrl), QString());
}

TEST_F(LumivelMainUIServiceTest, UserInformationReachesTheReceiverWithTheInvitationLink)
{
    TempFolder serverFiles;
    ServerConfig config;
    config.signSalt = "controller-info-salt";
    config.recordRequests = true;
    // The server writes the SMS codes it sends into this file, and latestOutboxCode reads the
    // registration code back from it.
    config.smsOutboxPath = serverFiles.filePath("outbox.txt");
    LumivelServer server(config);
    addServerEndpoints(server);
    ASSERT_TRUE(server.start(0));
    WebServiceConfig::set(QString::fromStdString(server.baseUrl()), QStringLiteral("controller-info-salt"));
    // A registered account, through the server's own requests.
    const auto post = [&](const char* path, const QJsonObject& param, const std::string& token) {
        // A registration carries the time it was sent, as the app's requests do.
        const QJsonObject envelope {
            {QStringLiteral("commonData"),
             QJsonObject {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                          {QStringLiteral("timestamp"), static_cast<double>(QDateTime::currentMSecsSinceEpoch())}}},
            {QStringLiteral("param"), param}};
        const QByteArray body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        httplib::Headers headers {{"sign", LumivelServer::signatureOf(config.signSalt, body)}};
        if (!token.empty()) {
            headers.emplace("token", token);
        }
        httplib::Client client("127.0.0.1", server.port());
        auto result = client.Post(path, headers, body.toStdString(), "application/json");
        EXPECT_TRUE(result);
        return result
            ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object().value(QStringLiteral("data"))
            : QJsonValue();
    };
    // A temporary token first; the SMS request below must carry it.
    const std::string temp
        = post("/api/token/v1/temp", {{QStringLiteral("data"), QStringLiteral("1")}}, {}).toString().toStdString();
    post("/api/sms/v1/sendrigstersms",
         {{QStringLiteral("countryCode"), QStringLiteral("0086")},
          {QStringLiteral("phone"), QStringLiteral("13700000001")}},
         temp);
    // Registration with the code read from the outbox; its data hold the uid, token and invitation
    // code used below.
    const QJsonObject account = post("/api/user/v1/register",
                                     {{QStringLiteral("channel"), QStringLiteral("1")},
                                      {QStringLiteral("countryCode"), QStringLiteral("0086")},
                                      {QStringLiteral("nickName"), QStringLiteral("Info")},
                                      {QStringLiteral("phone"), QStringLiteral("13700000001")},
                                      {QStringLiteral("smsCode"),
                                       QString::fromStdString(latestOutboxCode(config.smsOutboxPath, "13700000001"))}},
                                     {})
                                    .toObject();
    ASSERT_FALSE(account.value(QStringLiteral("token")).toString().isEmpty());
    {
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();
        waitForUserData(controller);
        QObject receiver;
        QStringList links;
        // As the guest, synUserInfo sends nothing and the receiver's callback is not called.
        controller->synUserInfo(&receiver, [&](const QString& link) { links << link; });
        EXPECT_EQ(server.requestCount("/api/user/v1/info"), 0) << "nothing for the guest";

        User* user = currentUser();
        // The registered account is put straight onto the current user, without a login.
        user->userId = account.value(QStringLiteral("uid")).toVariant().toString();
        user->userToken = account.value(QStringLiteral("token")).toString();
        controller->synUserInfo(&receiver, [&](const QString& link) { links << link; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !links.isEmpty(); }, 30000));
        // The callback gets one link: the web site's register page with the account's invitation
        // code and the terminal.
        EXPECT_EQ(links,
                  QStringList {WebServiceConfig::webSiteUrl() + QStringLiteral("/register.html?ic=")
                               + account.value(QStringLiteral("invitationCode")).toString()
                               + QStringLiteral("&terminal=UnKnow")});
        EXPECT_EQ(user->totalSize, 1073741824);
        // Background tasks finish before the window is destroyed and the request count is read.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    }
    // One info request in all: none for the guest, one for the account.
    EXPECT_EQ(server.requestCount("/api/user/v1/info"), 1);
    server.stop();
    WebServiceConfig::set(QString::fromLatin1(WebServiceConfig::kDefaultApiBaseUrl), QString());
}

} // namespace

namespace {

// Adds two top-level categories for user 7 and a wait for the synchronisation run a restore
// starts.
class LumivelMainUIServiceSyncTest : public LumivelMainUIServiceTest
{
protected:
    // An earlier run's user "7" with the default category 1 and "Novels" 2.
    static void storeUserWithCategories()
    {
        storeEarlierRun(true, false);
        for (int id : {1, 2}) {
            Category category;
            category.userId = QStringLiteral("7");
            category.categoryId = id;
            // parentId -1 puts both categories at the top of the tree; with the recent-reading
            // entry that makes three top-level items.
            category.parentId = -1;
            category.categoryName = id == 1 ? QStringLiteral("defaultCategory") : QStringLiteral("Novels");
            ASSERT_TRUE(CategoryDatabase().saveCategory(&category));
        }
        UserConfigService userConfig(AppConfigService::userConfigFilePath());
        userConfig.load(QStringLiteral("7"));
        // Category 1 is the user's default category, where the guest's books go on a login.
        userConfig.setDefaultCategoryId(1);
    }

    // Waits until the run that the restore started has finished its positions and recently read steps.
    static void waitForSync(LumivelMainUIService* controller)
    {
        // Polls syncStepsDone for up to 30 s, then lets global pool tasks end and delivers their
        // queued results.
        ASSERT_TRUE(QTest::qWaitFor([controller] { return controller->syncStepsDone(); }, 30000));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }
    static int requests(LumivelServer& server, const char* path) { return server.requestCount(path); }
    static QString stepText(const char* step) { return QCoreApplication::translate("LumivelMainUIService", step); }
    static QTimer* statusTimer(LumivelMainUIService* controller)
    {
        // The shelf's status-line timer, found by its object name.
        return controller->fileShelfUIService()->findChild<QTimer*>(QStringLiteral("informationTimer"));
    }
};

// Closes every modal dialog that opens while it lives and keeps the messages they showed.
class HintCloser
{
public:
    HintCloser()
    {
        // Every 5 ms the timer looks for a modal dialog; it also fires inside a dialog's own event
        // loop, which is how open hints get closed.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) {
                return;
            }
            auto* message = dialog->findChild<QLabel*>(QStringLiteral("messageText"));
            auto* close = dialog->findChild<QPushButton*>(QStringLiteral("messageCloseButton"));
            // Only dialogs with both a message label and a close button are recorded and closed.
            if (message != nullptr && close != nullptr) {
                // trimmed() drops the line feed the message label ends with, so messages compare
                // with plain text.
                messages << message->text().trimmed();
                close->click();
            }
        });
        m_timer.start(5);
    }
    QStringList messages;

private:
    // Owned by the object, so the polling stops when the HintCloser goes out of scope.
    QTimer m_timer;
};

TEST_F(LumivelMainUIServiceSyncTest, ARestoredUserSeesTheCategoryTreeAndPositionsReachTheServer)
{
    storeUserWithCategories();
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    CategoryUserUIService* categories = controller->categoryUserUIService();
    ASSERT_NE(categories, nullptr);
    auto* left = window.findChild<QWidget*>(QStringLiteral("leftPanel"));
    ASSERT_NE(left, nullptr);
    // The tree inside the left panel is the very tree the category service manages.
    EXPECT_EQ(left->findChild<TreeWidget*>(QStringLiteral("categoryTree")), categories->tree());
    waitForSync(controller);
    EXPECT_EQ(categories->tree()->topLevelItemCount(), 3) << "recent reading, the default category, Novels";
    // The first recently read result of the run selects the recent-reading entry.
    EXPECT_EQ(categories->currentCategoryId(), CategoryUserUIService::kRecentReadingId)
        << "the first recently read result shows the recent list";

    controller->saveReadPosition(71, 120);
    EXPECT_EQ(controller->readerPositionService()->readPosition(71), 120);
    // The position reaches both the position service and the user service as 120.
    EXPECT_EQ(controller->userMainUIService()->readPosition(71), 120);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_host.server().requestCount("/api/book/v1/savePageIndex") == 1; }, 30000));
    const QJsonObject param
        = QJsonDocument::fromJson(
              QByteArray::fromStdString(m_host.server().lastRequest("/api/book/v1/savePageIndex").body))
              .object()
              .value(QStringLiteral("param"))
              .toObject();
    // The server receives book id and page index as strings: "71" and "120".
    EXPECT_EQ(param.value(QStringLiteral("bookId")).toString(), "71");
    EXPECT_EQ(param.value(QStringLiteral("pageIndex")).toString(), "120");
}

// A login ends in a restore of the logged-in user: the books the guest added before it join the account.
TEST_F(LumivelMainUIServiceSyncTest, AfterALoginTheGuestsBooksJoinTheAccount)
{
    storeUserWithCategories();
    // The default category is the account's on the server too: the guest's books join it there.
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO category (categoryId, userId, parentId, categoryName, createDate, isDel, updated) VALUES "
        "(1, '7', -1, 'defaultCategory', 1, 0, 1)"));
    {
        User user;
        user.userId = QStringLiteral("7");
        user.nickName = QStringLiteral("Seven");
        // A fresh server session for user 7 replaces the stored token before the window starts.
        user.userToken = QString::fromStdString(m_host.server().createSession("7"));
        user.times = 1000;
        ASSERT_TRUE(UserDatabase().updateUser(&user));
    }
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    // The guest's own stored book, as the guest's adding left it.
    const QString relative = QStringLiteral("/reader/bp/guest.txt");
    // A real file under the user's folder, at the relative path the guest book records, so there
    // is something to upload.
    QDir().mkpath(userFilePath(QStringLiteral("/reader/bp")));
    QFile stored(userFilePath(relative));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("a guest's own text");
    stored.close();
    {
        // Allocated here and handed to the global guest list and map under the lock; clearing the
        // lists takes it from there.
        auto* book = new FileEntity;
        book->userId = User::NoneLoginUserId;
        book->bookId = -1;
        book->bookName = QStringLiteral("Guest text");
        book->bookPath = relative;
        book->fileType = 6;
        ASSERT_TRUE(BookDatabase().saveBookByUserId(book, User::NoneLoginUserId));
        QMutexLocker lock(&libraryMutex);
        guestBookList.append(book);
        guestBookIdMap.insert(book->bookId, book);
    }

    controller->initUserData(); // what the login dialog does once the login has succeeded
    waitForUserData(controller);
    // The guest list empties once the guest's books have moved to the account.
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            QMutexLocker lock(&libraryMutex);
            return guestBookList.isEmpty();
        },
        30000));
    // One batch request carries the guest's single book, with its relative path and category 1.
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/add/batch"), 1);
    const QJsonArray sent
        = QJsonDocument::fromJson(QByteArray::fromStdString(m_host.server().lastRequest("/api/book/v1/add/batch").body))
              .object()
              .value(QStringLiteral("param"))
              .toObject()
              .value(QStringLiteral("bookList"))
              .toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0)[QStringLiteral("bookPath")].toString(), relative);
    EXPECT_EQ(sent.at(0)[QStringLiteral("categoryId")].toInt(), 1) << "the default category";
    // The guest's rows ("-1") are gone from the local book table as well.
    EXPECT_TRUE(sqlOn(AppConfigService::databasePath(), QStringLiteral("SELECT bookId FROM book WHERE userId = '-1'"))
                    .isEmpty());
}

// The tree in the left pane as the user sees it in each theme (into LUMIVEL_SCREENSHOT_DIR when it is set, to look
// at it): the pane's colour below the entries, the selection's colour on the current entry, and one border line at
// the pane's right edge only.
TEST_F(LumivelMainUIServiceSyncTest, TheCategoryTreeFillsTheLeftPaneInBothThemes)
{
    storeUserWithCategories();
    MainWindow window(qApp);
    window.resize(1000, 600);
    window.show();
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    waitForSync(controller);
    CategoryUserUIService* categories = controller->categoryUserUIService();
    // Category 1 is made current, so its row shows the selection colour.
    categories->selectCategory(1);
    auto* left = window.findChild<QWidget*>(QStringLiteral("leftPanel"));
    ASSERT_NE(left, nullptr);
    for (const char* theme : {"day", "night"}) {
        SCOPED_TRACE(theme);
        // The theme is changed at run time and the style sheet reapplied, without a new window.
        controller->appConfig()->setCurrentThemeName(QString::fromLatin1(theme));
        controller->updateStyleSheet();
        QApplication::processEvents();
        const PageStyle* style = controller->currentPageStyle();
        const QImage pane = left->grab().toImage();
        const QString folder = qEnvironmentVariable("LUMIVEL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            window.grab().save(QDir(folder).filePath(QStringLiteral("left-pane-%1.png").arg(theme)));
        }
        // The last pixel column of the pane, where the border line is drawn.
        const int right = pane.width() - 1;
        // Below the tree's entries, above the tools.
        const int below = categories->tree()->mapTo(left, QPoint(0, categories->tree()->height() - 5)).y();
        EXPECT_EQ(pane.pixelColor(right / 2, below), QColor(style->leftPanelColor()));
        EXPECT_EQ(pane.pixelColor(right, below), QColor(style->leftPanelBorderColor()));
        const QRect current = categories->tree()->visualItemRect(categories->entry(1));
        const QPoint inPane = categories->tree()->viewport()->mapTo(left, current.center());
        // 10 px in from the right on the current entry's row shows the selection colour color41.
        EXPECT_EQ(pane.pixelColor(right - 10, inPane.y()), QColor(style->color41));
    }
}

TEST_F(LumivelMainUIServiceSyncTest, TheSettingsFontAndScrollBarsReachTheShelfListAndTheCategoryTree)
{
    storeUserWithCategories();
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    CategoryUserUIService* categories = controller->categoryUserUIService();
    FileShelfUIService* shelf = controller->fileShelfUIService();
    const QString family = QStringLiteral("DejaVu Serif");
    ASSERT_NE(categories->entry(2)->font(0).family(), family);

    // The settings dialog stores each value first, then tells the controller.
    controller->appConfig()->setFontFamily(family);
    controller->setFontFamily(family);
    EXPECT_EQ(categories->entry(2)->font(0).family(), family);
    EXPECT_EQ(shelf->searchLine()->font().family(), family);
    // Width 13 reaches both scroll bars' style sheets as "width: 13px" after updateScrollBarStyle.
    controller->appConfig()->setScrollBarWidth(13);
    controller->updateScrollBarStyle();
    EXPECT_TRUE(categories->tree()->verticalScrollBar()->styleSheet().contains("width: 13px"));
    EXPECT_TRUE(shelf->listView()->verticalScrollBar()->styleSheet().contains("width: 13px"));
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        // The visibility switch changes the shelf list's policy only; the tree is not checked
        // here.
        controller->setScrollBarVisible(visible);
        EXPECT_EQ(shelf->listView()->verticalScrollBarPolicy(),
                  visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    }
}

// The shelf page shows what the tree's current entry stands for: the default category after the restore, the
// category pressed, the recent-reading list; what the shelf reports reaches the tree's counts.
TEST_F(LumivelMainUIServiceSyncTest, TheCategoryTreeChoosesWhatTheShelfShows)
{
    storeUserWithCategories();
    BookDatabase books;
    // Book 72 goes into category 1 and book 73 into category 2, so each press shows exactly one
    // book.
    for (const auto& row : {std::make_pair(72, 1), std::make_pair(73, 2)}) {
        FileEntity book;
        book.bookId = row.first;
        book.categoryId = row.second;
        book.bookName = QStringLiteral("Book %1").arg(row.first);
        book.bookPath = QStringLiteral("/reader/bp/%1.epub").arg(row.first);
        ASSERT_TRUE(books.saveBookByUserId(&book, QStringLiteral("7")));
    }
    MainWindow window(qApp);
    window.resize(1000, 600);
    window.show();
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    waitForSync(controller);
    CategoryUserUIService* categories = controller->categoryUserUIService();
    FileShelfUIService* shelf = controller->fileShelfUIService();
    EXPECT_EQ(controller->selectedCategoryId(), CategoryUserUIService::kRecentReadingId);
    // The run's first recently read result selects the recent list, which is empty at this point.
    EXPECT_TRUE(shelf->model()->bookIds().isEmpty()) << "the first recently read result: the (empty) recent list";

    struct Press
    {
        int entry;
        QList<qint64> shown;
    };
    FileEntity* novel = nullptr;
    {
        QMutexLocker lock(&libraryMutex);
        // Pointer to book 73 taken under the lock; saveRecentRead below uses it.
        novel = userBookIdMap.value(73);
    }
    ASSERT_NE(novel, nullptr);
    for (const Press& press : {Press {2, {73}}, Press {1, {72}}}) {
        SCOPED_TRACE(press.entry);
        // The item is made current before the press slot runs, as a mouse press would do.
        categories->tree()->setCurrentItem(categories->entry(press.entry));
        categories->itemPressedSlot(categories->entry(press.entry), 0);
        EXPECT_EQ(controller->selectedCategoryId(), press.entry);
        EXPECT_EQ(shelf->model()->bookIds(), press.shown);
        EXPECT_FALSE(shelf->listView()->isHidden());
    }

    // The reader read the novel: it leads the recent list, whose entry counts it and shows it when pressed.
    shelf->saveRecentRead(novel);
    // The name is the interface language's.
    const QString recentText = categories->entry(CategoryUserUIService::kRecentReadingId)->text(0);
    // Only the trailing count is checked, because the entry's name depends on the interface
    // language.
    EXPECT_TRUE(recentText.endsWith(QStringLiteral("(1)"))) << recentText.toStdString();
    categories->itemPressedSlot(categories->entry(CategoryUserUIService::kRecentReadingId), 0);
    EXPECT_EQ(controller->selectedCategoryId(), CategoryUserUIService::kRecentReadingId);
    EXPECT_EQ(shelf->model()->bookIds(), QList<qint64> {73});
}

TEST_F(LumivelMainUIServiceSyncTest, AGuestGetsThePresetBooksAndSavesNoPosition)
{
    storeEarlierRun(false, false);
    // A preset book with server id 3; the wait below expects it in the guest map under -1003.
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO systemBook (bookId, bookName, fileType, bookPath, md5FileName, updateDate) VALUES "
        "(3, 'Preset', 5, '/reader/bp/p.epub', 'p', 42)"));
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    // The guest has no category tree entries.
    EXPECT_EQ(controller->categoryUserUIService()->tree()->topLevelItemCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            QMutexLocker lock(&libraryMutex);
            return guestBookIdMap.contains(-1003);
        },
        30000));
    // The guest's shelf shows the preset book once it has arrived.
    FileShelfUIService* shelf = controller->fileShelfUIService();
    EXPECT_TRUE(QTest::qWaitFor([shelf] { return shelf->model()->indexOfBookId(-1003).isValid(); }, 30000));

    controller->saveReadPosition(71, 120);
    // For the guest the saved position is dropped: both services read 0, and no request reaches
    // the server.
    EXPECT_EQ(controller->readerPositionService()->readPosition(71), 0);
    EXPECT_EQ(controller->userMainUIService()->readPosition(71), 0);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/savePageIndex"), 0);
}

// One run: positions, user information and categories at once; the books after the categories; the recently read
// list after the books. The status line collects each step's text and hides 8000 ms after the later of the
// positions and the recently read step.
TEST_F(LumivelMainUIServiceSyncTest, TheRunGoesStepByStepAndTheStatusLineHidesAfterTheLaterStep)
{
    struct Case
    {
        const char* held;
        int booksBeforeRelease;
        int recentBeforeRelease;
    };
    // The held endpoint decides how far the run gets: holding the categories step sends neither
    // books nor recent; holding the books step sends books only; holding the positions step lets
    // both books and recent go.
    const Case cases[] = {
        {"/api/category/v1/sync", 0, 0},
        {"/api/book/v1/sync", 1, 0},
        {"/api/book/v1/getPageIndex", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        TempFolder home;
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        storeUserWithCategories();
        LumivelServer& server = m_host.server();
        // Baselines, since the server and its counters live on across the loop's cases.
        const int books = requests(server, "/api/book/v1/sync");
        const int recent = requests(server, "/api/book/v1/getReadBookRecords");
        const int positions = requests(server, "/api/book/v1/getPageIndex");
        const int info = requests(server, "/api/user/v1/info");
        const int categories = requests(server, "/api/category/v1/sync");
        // The held endpoint keeps its request waiting at the server until releaseHeld.
        server.setFault(c.held, ServerFault::hold());
        {
            MainWindow window(qApp);
            LumivelMainUIService* controller = window.controller();
            waitForUserData(controller);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return requests(server, "/api/book/v1/getPageIndex") == positions + 1
                        && requests(server, "/api/user/v1/info") == info + 1
                        && requests(server, "/api/category/v1/sync") == categories + 1
                        && requests(server, "/api/book/v1/sync") == books + c.booksBeforeRelease
                        && requests(server, "/api/book/v1/getReadBookRecords") == recent + c.recentBeforeRelease;
                },
                30000));
            // Gives queued work one turn, so any request sent too early would be counted by the
            // next check.
            QTest::qWait(0);
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(requests(server, "/api/book/v1/sync"), books + c.booksBeforeRelease);
            EXPECT_FALSE(controller->syncStepsDone());
            // The status timer must not start while a step is still waiting.
            EXPECT_FALSE(statusTimer(controller)->isActive());
            server.releaseHeld();
            // The fault is cleared after the release, so later requests to that path are answered
            // normally.
            server.clearFault(c.held);
            waitForSync(controller);
            EXPECT_EQ(requests(server, "/api/book/v1/sync"), books + 1);
            EXPECT_EQ(requests(server, "/api/book/v1/getReadBookRecords"), recent + 1);
            ASSERT_TRUE(statusTimer(controller)->isActive());
            // Once all steps ended, the status line hides 8000 ms later.
            EXPECT_EQ(statusTimer(controller)->interval(), 8000);
            const QString message = controller->fileShelfUIService()->informationLabel()->text();
            for (const char* step :
                 {"synCategoryFinish", "synEBookFinish", "synRecentReadingFinish", "synReadPositionFinish"}) {
                // Each step's translated text appears followed by three spaces.
                EXPECT_TRUE(message.contains(stepText(step) + QStringLiteral("   "))) << message.toStdString();
            }
            window.close();
        }
        clearUserBooks();
        clearUserCategories();
    }
}

TEST_F(LumivelMainUIServiceSyncTest, OnlyTheFirstRecentlyReadResultShowsTheRecentList)
{
    storeUserWithCategories();
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    waitForSync(controller);
    EXPECT_EQ(controller->selectedCategoryId(), CategoryUserUIService::kRecentReadingId);
    CategoryUserUIService* categories = controller->categoryUserUIService();
    categories->tree()->setCurrentItem(categories->entry(2));
    categories->itemPressedSlot(categories->entry(2), 0);
    ASSERT_EQ(controller->selectedCategoryId(), 2);
    const int run = controller->syncRunNumber();
    // A second run started by hand; the run number goes up by one and the steps count as not done.
    controller->synReadPosition();
    EXPECT_EQ(controller->syncRunNumber(), run + 1);
    EXPECT_FALSE(controller->syncStepsDone());
    waitForSync(controller);
    // The recent list is chosen only by a run's first result; this later run leaves category 2
    // selected.
    EXPECT_EQ(controller->selectedCategoryId(), 2) << "a later run keeps the shelf the user is on";
}

// The reply code 905 on the positions or the books step logs the user out; on the categories step it is only
// shown and the books are not synchronised; another code on the books step is shown and the user stays. One test
// per case, so that they run side by side.
struct ExpiredLoginCase
{
    const char* name;
    const char* path;
    int code;
    bool loggedOut;
    int booksAsked; // -1: either, the positions and the categories answer in any order
};

// Lets Google Test print a case as its path and code in failure output.
void PrintTo(const ExpiredLoginCase& c, std::ostream* out)
{
    *out << c.path << " " << c.code;
}

// Parameterised form of the sync fixture; each instance gets one ExpiredLoginCase.
class LumivelMainUIServiceExpiredLoginTest : public LumivelMainUIServiceSyncTest,
                                             public ::testing::WithParamInterface<ExpiredLoginCase>
{
};

TEST_P(LumivelMainUIServiceExpiredLoginTest, AnExpiredLoginDuringARunLogsOutOnlyFromThePositionsOrBooksStep)
{
    const ExpiredLoginCase& c = GetParam();
    TempFolder home;
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    storeUserWithCategories();
    LumivelServer& server = m_host.server();
    const int books = requests(server, "/api/book/v1/sync");
    // Builds a reply with the case's code, e.g. 905 gives {"statusCode":905,"msg":"answer 905"}.
    const std::string body
        = R"({"statusCode":)" + std::to_string(c.code) + R"(,"msg":"answer )" + std::to_string(c.code) + "\"}";
    // The raw reply replaces that endpoint's answer for the whole restore's run.
    server.setFault(c.path, ServerFault::raw("application/json", body));
    // Made before the window, so the hint the run shows is caught and closed.
    HintCloser hints;
    {
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();
        waitForUserData(controller);
        const QString shown = QStringLiteral("answer %1").arg(c.code);
        ASSERT_TRUE(QTest::qWaitFor([&hints, &shown] { return hints.messages.contains(shown); }, 30000));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        if (c.loggedOut) {
            // A logout restarts the restore, which is awaited before the user is checked.
            waitForUserData(controller);
        }
        EXPECT_EQ(userExited(QStringLiteral("7")), c.loggedOut);
        EXPECT_EQ(currentUser()->userId, c.loggedOut ? User::NoneLoginUserId : QStringLiteral("7"));
        if (c.booksAsked >= 0) {
            EXPECT_EQ(requests(server, "/api/book/v1/sync") - books, c.booksAsked);
        }
        // Exactly one hint with the reply's message is shown.
        EXPECT_EQ(hints.messages, QStringList {shown});
        // Cleared before closing, so requests after the test's checks get normal answers.
        server.clearFault(c.path);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        window.close();
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    clearUserBooks();
    clearUserCategories();
}

INSTANTIATE_TEST_SUITE_P(Steps, LumivelMainUIServiceExpiredLoginTest,
                         ::testing::Values(ExpiredLoginCase {"positions905", "/api/book/v1/getPageIndex", 905, true,
                                                             -1},
                                           ExpiredLoginCase {"books905", "/api/book/v1/sync", 905, true, 1},
                                           ExpiredLoginCase {"categories905", "/api/category/v1/sync", 905, false, 0},
                                           ExpiredLoginCase {"books903", "/api/book/v1/sync", 903, false, 1}),
                         [](const ::testing::TestParamInfo<ExpiredLoginCase>& info) { return info.param.name; });

// User A logs in and out, user B logs in while A's run waits at the server: nothing of A's run reaches B's library
// or screen, and A's expired token (905) does not log B out.
TEST_F(LumivelMainUIServiceSyncTest, AnOlderRunOfAnotherUserChangesNothing)
{
    storeUserWithCategories();
    LumivelServer& server = m_host.server();
    // A category only user 7's run would bring; it must not show up in user 8's map.
    ASSERT_TRUE(server.database().run(
        "INSERT INTO category (categoryId, userId, parentId, categoryName, createDate, isDel, updated) VALUES "
        "(70, '7', -1, 'Of seven', 5, 0, 5)"));
    // Both endpoints are held, so user 7's run waits at the server with its requests open.
    server.setFault("/api/category/v1/sync", ServerFault::hold());
    server.setFault("/api/book/v1/getPageIndex", ServerFault::hold());
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    // User 7's run has reached the server before the logout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests(server, "/api/category/v1/sync") >= 1; }, 30000));
    // Made only now, so any hint A's later replies would cause is caught, and none is expected.
    HintCloser hints;

    controller->logout();
    waitForUserData(controller);
    ASSERT_EQ(currentUser()->userId, User::NoneLoginUserId);
    // A's session is gone on the server: whatever A's held requests bring now is a 905.
    server.removeSession("token-7");
    const std::string tokenB = server.createSession("8");
    // A successful login (code 900) for user 8 with the new session's token.
    const QByteArray login = QByteArray(R"({"statusCode":900,"data":{"uid":8,"token":")") + tokenB.c_str() + R"("}})";
    ASSERT_TRUE(parseLoginResult(login, controller->userMainUIService()->userConfig()));
    // Cleared before B's restore, so B's own requests are answered at once.
    server.clearFault("/api/category/v1/sync");
    server.clearFault("/api/book/v1/getPageIndex");
    controller->initUserData();
    waitForUserData(controller);
    ASSERT_EQ(currentUser()->userId, QStringLiteral("8"));
    // A's replies arrive while B's run goes on (held, they would also keep B's requests from being sent).
    server.releaseHeld();
    waitForSync(controller);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QTest::qWait(0);

    EXPECT_EQ(currentUser()->userId, QStringLiteral("8"));
    EXPECT_TRUE(controller->isLogin());
    EXPECT_FALSE(userExited(QStringLiteral("8")));
    EXPECT_TRUE(hints.messages.isEmpty()) << hints.messages.join(" | ").toStdString();
    QMutexLocker lock(&libraryMutex);
    EXPECT_FALSE(categoryIdMap.contains(70));
    // Category 2 was A's local one; it went with A's logout and must not reappear for B.
    EXPECT_FALSE(categoryIdMap.contains(2)) << "A's local categories left with A";
}

TEST_F(LumivelMainUIServiceSyncTest, TheRecentListKeepsABookOnceInFrontAndOnlyAUserIsHeard)
{
    storeUserWithCategories();
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    waitForSync(controller);
    FileEntity* book = nullptr;
    {
        QMutexLocker lock(&libraryMutex);
        book = userBookIdMap.value(71);
    }
    ASSERT_NE(book, nullptr);
    const int before = m_host.server().requestCount("/api/book/v1/saveLatestReadBook");
    // Saving the same book twice keeps one entry at the front, while the server is told each time.
    controller->saveRecentRead(book);
    controller->saveRecentRead(book);
    EXPECT_EQ(*controller->recentReadList(), QList<FileEntity*> {book});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_host.server().requestCount("/api/book/v1/saveLatestReadBook") == before + 2; }, 30000));
    // Removing it empties the list.
    controller->removeRecentRead(book);
    EXPECT_TRUE(controller->recentReadList()->isEmpty());
    controller->threadPool()->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();

    controller->logout();
    waitForUserData(controller);
    FileEntity guestBook;
    // After logout the guest's save is ignored: nothing enters the list and the server count stays
    // at before + 2.
    controller->saveRecentRead(&guestBook);
    EXPECT_TRUE(controller->recentReadList()->isEmpty());
    controller->threadPool()->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/saveLatestReadBook"), before + 2);
}

// The left panel beside the shelf as a user sees it, for a logged-in user and for the guest, in day and night (left
// in the build folder as pictures, to be looked at): the account area, Sync and Share, New, the tree and the tools.
class LeftPanelLookTest : public LumivelMainUIServiceSyncTest
{
protected:
    void lookAtTheLeftPanel(bool guest);
};

// Starts user 7 with categories; with `guest` the exit status is set first, so the start shows the
// guest. A picture per theme and account state is saved into the artefact folder.
void LeftPanelLookTest::lookAtTheLeftPanel(bool guest)
{
    {
        TempFolder home;
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        storeUserWithCategories();
        if (guest) {
            UserConfigService userConfig(AppConfigService::userConfigFilePath());
            userConfig.load(QStringLiteral("7"));
            userConfig.setUserExitStatus(true);
        }
        MainWindow window(qApp);
        window.resize(1200, 768);
        window.show();
        LumivelMainUIService* controller = window.controller();
        waitForUserData(controller);
        if (!guest) {
            // Only a user has a run to wait for.
            waitForSync(controller);
        }
        auto* panel = window.findChild<QWidget*>(QStringLiteral("leftPanel"));
        ASSERT_NE(panel, nullptr);
        for (const char* theme : {"day", "night"}) {
            SCOPED_TRACE(std::string(theme) + (guest ? " guest" : " user"));
            controller->appConfig()->setCurrentThemeName(QString::fromLatin1(theme));
            controller->updateStyleSheet();
            // The guest state is applied first and, for a user, the login state after it, so the
            // last state set is the one checked.
            controller->leftUIService()->showGuestState();
            if (!guest) {
                controller->leftUIService()->showLoginState();
            }
            QApplication::processEvents();
            const PageStyle* style = controller->currentPageStyle();
            const QImage image = window.grab().toImage();
            image.save(QStringLiteral(LUMIVEL_TEST_ARTIFACT_DIR "/left-panel-%1-%2.png")
                           .arg(QString::fromLatin1(theme), guest ? QStringLiteral("guest") : QStringLiteral("user")));
            auto* tools = panel->findChild<QWidget*>(QStringLiteral("toolArea"));
            ASSERT_NE(tools, nullptr);
            // A point 5 px in from the tool area's bottom-right corner must show the block colour.
            const QPoint inTools = tools->mapTo(&window, QPoint(tools->width() - 5, tools->height() - 5));
            EXPECT_EQ(image.pixelColor(inTools), QColor(style->leftPanelBlockColor()));
            auto* account
                = panel->findChild<QWidget*>(guest ? QStringLiteral("loginArea") : QStringLiteral("userArea"));
            ASSERT_NE(account, nullptr);
            EXPECT_TRUE(account->isVisible());
            // 2 px in from the account area's top-left corner shows the pane colour.
            const QPoint inAccount = account->mapTo(&window, QPoint(2, 2));
            EXPECT_EQ(image.pixelColor(inAccount), QColor(style->leftPanelColor()));
        }
        window.close();
        clearUserBooks();
        clearUserCategories();
    }
}

TEST_F(LeftPanelLookTest, ForAUserInDayAndNight)
{
    // Runs the look check as logged-in user 7.
    lookAtTheLeftPanel(false);
}

TEST_F(LeftPanelLookTest, ForTheGuestInDayAndNight)
{
    // Runs the look check with user 7 logged out, shown as the guest.
    lookAtTheLeftPanel(true);
}

} // namespace
