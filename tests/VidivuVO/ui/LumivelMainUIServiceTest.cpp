#include "VidivuVO/ui/LumivelMainUIService.h"

#include <functional>
#include <httplib.h>
#include <memory>

#include <QApplication>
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

class LumivelMainUIServiceTest : public AppTestHome
{
protected:
    static void SetUpTestSuite()
    {
        AppResourceService::initResources();
        Language::initLanguageMap();
    }

    void TearDown() override
    {
        clearUserBooks();
        clearUserCategories();
        User* user = currentUser();
        user->userId = User::NoneLoginUserId;
        user->nickName.clear();
        user->userName.clear();
        user->userToken.clear();
        AppTestHome::TearDown();
    }

    // What an earlier run left in the home folder: the tables, and with `hasUser` one user "7" (nick "Seven"),
    // one book and one category of that user, whose exit status is `exited`.
    static void storeEarlierRun(bool hasUser, bool exited)
    {
        AppConfigService config;
        config.loadSettings(74);
        UserDatabase users;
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
        ASSERT_TRUE(users.saveUser(&user));
        FileEntity book;
        book.bookId = 71;
        book.bookName = QStringLiteral("Book of seven");
        book.bookPath = QStringLiteral("/reader/bp/71.epub");
        ASSERT_TRUE(books.saveBookByUserId(&book, QStringLiteral("7")));
        Category category;
        category.userId = QStringLiteral("7");
        category.categoryId = 5;
        category.categoryName = QStringLiteral("Five");
        ASSERT_TRUE(categories.saveCategory(&category));
        UserConfigService userConfig(AppConfigService::userConfigFilePath());
        userConfig.load(QStringLiteral("7"));
        userConfig.setUserExitStatus(exited);
    }

    static bool userExited(const QString& userId)
    {
        UserConfigService userConfig(AppConfigService::userConfigFilePath());
        userConfig.load(userId);
        return userConfig.userExitStatus();
    }

    // Runs `action`, which opens a modal dialog, and closes that dialog from inside its event loop. The title
    // and message the dialog showed, "|"-separated; empty when no dialog was open.
    static QString closeDialogOpenedBy(const std::function<void()>& action)
    {
        QString shown;
        QTimer::singleShot(0, qApp, [&shown]() {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) {
                return;
            }
            auto* title = dialog->findChild<QLabel*>(QStringLiteral("messageTitle"));
            auto* message = dialog->findChild<QLabel*>(QStringLiteral("messageText"));
            auto* close = dialog->findChild<QPushButton*>(QStringLiteral("messageCloseButton"));
            shown = (title != nullptr ? title->text() : QString()) + QLatin1Char('|')
                + (message != nullptr ? message->text() : QString());
            if (close != nullptr) {
                close->click();
            }
        });
        action();
        return shown;
    }

    // Waits until the controller's user restore has reported back on this thread.
    static void waitForUserData(LumivelMainUIService* controller)
    {
        ASSERT_TRUE(controller->threadPool()->waitForDone(30000));
        // All posted events, in order: the restored user is applied through the application object just before
        // the controller hears of the end.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(controller->isUserDataRestored());
    }
};

TEST_F(LumivelMainUIServiceTest, StartUpPreparesDataFolderSettingsAndTablesBeforeTheController)
{
    auto window = std::make_unique<MainWindow>(qApp);
    // Right after the constructor, before any event ran: folders, settings file and tables exist.
    for (const char* folder : {"config", "log", "reader/bp", "reader/btp"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(QFileInfo(dataPath(QString::fromLatin1(folder))).isDir());
    }
    EXPECT_TRUE(QFileInfo::exists(appConfigPath()));
    EXPECT_TRUE(QFileInfo(dataPath(QStringLiteral("data"))).isFile());
    const QStringList names = tables();
    for (const char* table : {"Category", "book", "config", "user"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(names.contains(QString::fromLatin1(table)));
    }
    EXPECT_FALSE(names.contains(QStringLiteral("StressStress"))) << "created with the first opened book only";
    waitForUserData(window->controller());
}

TEST_F(LumivelMainUIServiceTest, LanguageAndGeometryComeFromTheLoadedSettings)
{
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
    for (const auto& start : kCases) {
        SCOPED_TRACE(start.name);
        QFile::remove(appConfigPath());
        writeAppSettings(start.saved);
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();

        // Had the settings not been loaded before the controller, it would have seen no geometry and language 0.
        EXPECT_EQ(window.geometry(), start.geometry);
        EXPECT_EQ(window.minimumSize(), QSize(500, 400));
        const int expected = start.language != 0 ? start.language : Language::systemLanguage();
        EXPECT_EQ(controller->currentLanguage(), expected);
        EXPECT_EQ(appSetting(QStringLiteral("CurrentLanguage")).toInt(), expected);
        if (start.title != nullptr) {
            EXPECT_EQ(window.windowTitle(), QString::fromUtf8(start.title));
        }
        waitForUserData(controller);
    }
}

TEST_F(LumivelMainUIServiceTest, RestoresTheLastUserOrTheGuest)
{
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
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        storeEarlierRun(restore.hasUser, restore.exited);
        // The guest's name in the interface language in force when the controller is made.
        const QString guestName = QCoreApplication::translate("UserService", "Reader");

        MainWindow window(qApp);
        waitForUserData(window.controller());
        EXPECT_EQ(currentUser()->userId, QString::fromLatin1(restore.userId));
        // The other fields of the last user stay, also when shown as the guest; without one, the guest's name.
        EXPECT_EQ(currentUser()->nickName, restore.hasUser ? QStringLiteral("Seven") : guestName);
        EXPECT_EQ(window.controller()->isLogin(), restore.libraryLoaded);
        {
            QMutexLocker lock(&libraryMutex);
            EXPECT_EQ(userBookIdMap.contains(71), restore.libraryLoaded);
            EXPECT_EQ(categoryIdMap.contains(5), restore.libraryLoaded);
        }
        window.close();
        clearUserBooks();
        clearUserCategories();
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
    for (const auto& user : kCases) {
        SCOPED_TRACE(user.name);
        TempFolder home;
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        storeEarlierRun(user.hasUser, user.exited);
        {
            MainWindow window(qApp);
            LumivelMainUIService* controller = window.controller();
            waitForUserData(controller);
            controller->saveReadPosition(71, 555);
            EXPECT_EQ(controller->localReadPosition(71), user.kept);
            EXPECT_EQ(controller->readPosition(71), user.kept) << "the position the server is told of";
            EXPECT_EQ(controller->localReadPosition(72), 0);
            window.close();
        }
        // The local store is the INI file: it holds the position for the next start.
        QSettings positions(AppConfigService::readerPositionFilePath(), QSettings::IniFormat);
        EXPECT_EQ(positions.value(QStringLiteral("Position/7_71"), 0).toLongLong(), user.kept);
        clearUserBooks();
        clearUserCategories();
    }
}

TEST_F(LumivelMainUIServiceTest, ADropReachesTheShelfPage)
{
    initPlatformSingletons();
    storeEarlierRun(false, false);
    MainWindow window(qApp);
    waitForUserData(window.controller());
    const QString epub = QString::fromStdString(m_home.copyTestBook("epub/wasteland.epub"));
    window.controller()->addDroppedFiles({epub});
    QMutexLocker lock(&libraryMutex);
    ASSERT_EQ(guestBookList.size(), 1);
    EXPECT_EQ(guestBookList.first()->bookName, QStringLiteral("The Waste Land"));
    EXPECT_EQ(FileShelfItemMap.value(-1), guestBookList.first()) << "shown on the shelf";
}

TEST_F(LumivelMainUIServiceTest, AGuestsDroppedBooksShowTheirCoversInDayAndNight)
{
    initPlatformSingletons();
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
        if (guestBookList.isEmpty()) {
            controller->addDroppedFiles(books);
        }
        FileShelfUIService* shelf = controller->fileShelfUIService();
        ASSERT_EQ(shelf->model()->rowCount(), 3);
        QSignalSpy finished(shelf->iconMaker(), &FileIconMaker::buildingFinished);
        while (shelf->iconMaker()->isBuilding()) {
            ASSERT_TRUE(finished.wait(20000));
        }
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
        EXPECT_EQ(shelf->model()->rowCount(), 3);
#ifdef LUMIVEL_TEST_ARTIFACT_DIR
        window.grab().save(
            QStringLiteral(LUMIVEL_TEST_ARTIFACT_DIR "/shelf_guest_batch_%1.png").arg(QString::fromLatin1(theme)));
#endif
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
        userConfig.setRecentRead(QStringLiteral("71;"));
    }
    {
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();
        waitForUserData(controller);
        EXPECT_TRUE(controller->isLogin());
        ASSERT_EQ(controller->recentReadList()->size(), 1);
        EXPECT_EQ(controller->recentReadList()->first()->bookId, 71);

        controller->logout();
        waitForUserData(controller);
        EXPECT_FALSE(controller->isLogin());
        EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
        EXPECT_TRUE(controller->recentReadList()->isEmpty());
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
        ASSERT_TRUE(parseLoginResult(R"({"statusCode":900,"data":{"uid":7,"token":"token-7b"}})",
                                     controller->userMainUIService()->userConfig()));
        controller->initUserData();
        waitForUserData(controller);
        EXPECT_TRUE(controller->isLogin());
        EXPECT_EQ(currentUser()->userId, QStringLiteral("7"));
    }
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
        MainWindow window(qApp);
        LumivelMainUIService* controller = window.controller();
        waitForUserData(controller);
        ASSERT_EQ(currentUser()->userId, QStringLiteral("7"));

        MessageCapture capture;
        const QString message = QStringLiteral("message of %1").arg(failure.code);
        const QString shown = closeDialogOpenedBy([&]() { controller->synDataFail(failure.code, message); });

        // The message label ends the text with a line feed.
        EXPECT_EQ(shown,
                  QCoreApplication::translate("LumivelMainUIService", "Hint") + QLatin1Char('|') + message
                      + QLatin1Char('\n'));
        EXPECT_TRUE(capture.messages().contains(QStringLiteral(" synDataFail : ") + message))
            << capture.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(userExited(QStringLiteral("7")), failure.loggedOut);
        if (failure.loggedOut) {
            // The user data were restored again: the logged-out user is shown as the guest.
            waitForUserData(controller);
            EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
        } else {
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

    auto* left = window.findChild<QWidget*>(QStringLiteral("leftWidget"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->width(), 160);
    EXPECT_EQ(shelf->fileArea()->width(), 1040);
    EXPECT_EQ(shelf->titleBar()->width(), 1040);
    EXPECT_EQ(shelf->searchLine()->geometry(), QRect(1040 - 190, 10, 100, 20));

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
        EXPECT_EQ(frameHitTest(frame, window.mapToGlobal(point.point)), point.code);
    }
    WindowsWindowManger* buttons = shelf->windowButtons();
    for (SvgWidget* button : {buttons->minButton(), buttons->maxButton(), buttons->closeButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(button->isVisible());
        EXPECT_EQ(frameHitTest(frame, button->mapToGlobal(button->rect().center())), FrameHitClient);
    }

    // Resizing moves the search line and keeps the right inset.
    for (int width : {500, 777, 1600}) {
        SCOPED_TRACE(width);
        setTitleBarRightMargin(-1);
        window.resize(width, 600);
        QApplication::processEvents();
        EXPECT_EQ(shelf->fileArea()->width(), width - 160);
        EXPECT_EQ(shelf->searchLine()->geometry(), QRect(width - 160 - 190, 10, 100, 20));
        EXPECT_EQ(titleBarRightMargin(), 2 * 100 + 190);
    }
    waitForUserData(controller);
}

TEST_F(LumivelMainUIServiceTest, TheMaximiseButtonFollowsTheWindowState)
{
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
        EXPECT_EQ(bar.pixelColor(600, 40).name(), QString::fromLatin1(theme.shelfBackground).toLower());

        QColor dialogBackground;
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
    ASSERT_NE(shelf->searchLine()->font().family(), family);

    // The settings dialog stores the family first, then hands it on.
    controller->appConfig()->setFontFamily(family);
    controller->setFontFamily(family);
    EXPECT_EQ(shelf->searchLine()->font().family(), family);
    EXPECT_EQ(shelf->informationLabel()->font().family(), family);
}

// What zbarimg reads from a picture file; empty when it finds no code.
QString decodeQRCode(const QString& file)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    EXPECT_TRUE(zbar.waitForFinished(30000));
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

TEST_F(LumivelMainUIServiceTest, TheInvitationQRCodeIsMadeForTheCurrentLinkOnly)
{
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    const QString path = controller->qrCodeImagePath();
    EXPECT_EQ(path, QDir::cleanPath(dataPath(QStringLiteral("reader/bp"))) + QStringLiteral("/qr2.png"));
    const QString first = QStringLiteral("http://127.0.0.1:8090/register.html?ic=AAA111&terminal=UnKnow");
    const QString second = QStringLiteral("http://127.0.0.1:8090/register.html?ic=BBB222&terminal=UnKnow");

    controller->fetchInvitationQRCode(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 30000));
    EXPECT_EQ(decodeQRCode(path), first);
    EXPECT_EQ(QImage(path).size(), QSize(240, 240));

    // The picture already encodes this link: nothing is made again.
    const QByteArray made = QByteArray::fromStdString(readWholeFile(path.toStdString()));
    controller->fetchInvitationQRCode(first);
    EXPECT_TRUE(controller->findChildren<QRCodeService*>().isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(QByteArray::fromStdString(readWholeFile(path.toStdString())), made);

    // Another user's link makes a new one.
    controller->fetchInvitationQRCode(second);
    EXPECT_EQ(controller->findChildren<QRCodeService*>().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return decodeQRCode(path) == second; }, 30000));

    // Data that is no picture changes nothing, and no temporary file is left behind.
    const QByteArray current = QByteArray::fromStdString(readWholeFile(path.toStdString()));
    controller->code(QStringLiteral("bm90IGEgcGljdHVyZQ=="));
    EXPECT_EQ(QByteArray::fromStdString(readWholeFile(path.toStdString())), current);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("qr2.png")});
}

TEST_F(LumivelMainUIServiceTest, StartUpAsksOnceWhetherANewerVersionExists)
{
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->versionService()->upGrade() != nullptr; }, 30000));
        EXPECT_FALSE(controller->versionService()->upGrade()->hasNewVersion);
        EXPECT_EQ(controller->versionService()->dialog(), nullptr);
    }
    EXPECT_EQ(server.requestCount("/api/appupgrade/v1/check"), 1);
    server.stop();
    WebServiceConfig::set(QString::fromLatin1(WebServiceConfig::kDefaultApiBaseUrl), QString());
}

TEST_F(LumivelMainUIServiceTest, UserInformationReachesTheReceiverWithTheInvitationLink)
{
    TempFolder serverFiles;
    ServerConfig config;
    config.signSalt = "controller-info-salt";
    config.recordRequests = true;
    config.smsOutboxPath = serverFiles.filePath("outbox.txt");
    LumivelServer server(config);
    addServerEndpoints(server);
    ASSERT_TRUE(server.start(0));
    WebServiceConfig::set(QString::fromStdString(server.baseUrl()), QStringLiteral("controller-info-salt"));
    // A registered account, through the server's own requests.
    const auto post = [&](const char* path, const QJsonObject& param, const std::string& token) {
        const QJsonObject envelope {
            {QStringLiteral("commonData"), QJsonObject {{QStringLiteral("terminal"), QStringLiteral("UnKnow")}}},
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
    const std::string temp
        = post("/api/token/v1/temp", {{QStringLiteral("data"), QStringLiteral("1")}}, {}).toString().toStdString();
    post("/api/sms/v1/sendrigstersms",
         {{QStringLiteral("countryCode"), QStringLiteral("0086")},
          {QStringLiteral("phone"), QStringLiteral("13700000001")}},
         temp);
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
        controller->synUserInfo(&receiver, [&](const QString& link) { links << link; });
        EXPECT_EQ(server.requestCount("/api/user/v1/info"), 0) << "nothing for the guest";

        User* user = currentUser();
        user->userId = account.value(QStringLiteral("uid")).toVariant().toString();
        user->userToken = account.value(QStringLiteral("token")).toString();
        controller->synUserInfo(&receiver, [&](const QString& link) { links << link; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !links.isEmpty(); }, 30000));
        EXPECT_EQ(links,
                  QStringList {WebServiceConfig::webSiteUrl() + QStringLiteral("/register.html?ic=")
                               + account.value(QStringLiteral("invitationCode")).toString()
                               + QStringLiteral("&terminal=UnKnow")});
        EXPECT_EQ(user->totalSize, 1073741824);
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    }
    EXPECT_EQ(server.requestCount("/api/user/v1/info"), 1);
    server.stop();
    WebServiceConfig::set(QString::fromLatin1(WebServiceConfig::kDefaultApiBaseUrl), QString());
}

} // namespace

namespace {

class LumivelMainUIServiceSyncTest : public LumivelMainUIServiceTest
{
protected:
    void SetUp() override
    {
        LumivelMainUIServiceTest::SetUp();
        WebServiceConfig::set(QString::fromStdString(m_host.baseUrl()), QString::fromLatin1(kCloudTestSalt));
    }

    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        LumivelMainUIServiceTest::TearDown();
    }

    // An earlier run's user "7" with the default category 1 and "Novels" 2.
    static void storeUserWithCategories()
    {
        storeEarlierRun(true, false);
        for (int id : {1, 2}) {
            Category category;
            category.userId = QStringLiteral("7");
            category.categoryId = id;
            category.parentId = -1;
            category.categoryName = id == 1 ? QStringLiteral("defaultCategory") : QStringLiteral("Novels");
            ASSERT_TRUE(CategoryDatabase().saveCategory(&category));
        }
        UserConfigService userConfig(AppConfigService::userConfigFilePath());
        userConfig.load(QStringLiteral("7"));
        userConfig.setDefaultCategoryId(1);
    }

    CloudTestServer m_host;
};

TEST_F(LumivelMainUIServiceSyncTest, ARestoredUserSeesTheCategoryTreeAndPositionsReachTheServer)
{
    storeUserWithCategories();
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    CategoryUserUIService* categories = controller->categoryUserUIService();
    ASSERT_NE(categories, nullptr);
    auto* left = window.findChild<QWidget*>(QStringLiteral("leftWidget"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->findChild<TreeWidget*>(QStringLiteral("categoryTree")), categories->tree());
    EXPECT_EQ(categories->tree()->topLevelItemCount(), 3) << "recent reading, the default category, Novels";
    EXPECT_EQ(categories->currentCategoryId(), 1) << "no recent reading yet: the default category";

    controller->saveReadPosition(71, 120);
    EXPECT_EQ(controller->readerPositionService()->readPosition(71), 120);
    EXPECT_EQ(controller->userMainUIService()->readPosition(71), 120);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_host.server().requestCount("/api/book/v1/savePageIndex") == 1; }, 30000));
    const QJsonObject param
        = QJsonDocument::fromJson(
              QByteArray::fromStdString(m_host.server().lastRequest("/api/book/v1/savePageIndex").body))
              .object()
              .value(QStringLiteral("param"))
              .toObject();
    EXPECT_EQ(param.value(QStringLiteral("bookId")).toString(), "71");
    EXPECT_EQ(param.value(QStringLiteral("pageIndex")).toString(), "120");
}

// A login ends in a restore of the logged-in user: the books the guest added before it join the account.
TEST_F(LumivelMainUIServiceSyncTest, AfterALoginTheGuestsBooksJoinTheAccount)
{
    storeUserWithCategories();
    {
        User user;
        user.userId = QStringLiteral("7");
        user.nickName = QStringLiteral("Seven");
        user.userToken = QString::fromStdString(m_host.server().createSession("7"));
        user.times = 1000;
        ASSERT_TRUE(UserDatabase().updateUser(&user));
    }
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
    // The guest's own stored book, as the guest's adding left it.
    const QString relative = QStringLiteral("/reader/bp/guest.txt");
    QDir().mkpath(userFilePath(QStringLiteral("/reader/bp")));
    QFile stored(userFilePath(relative));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("a guest's own text");
    stored.close();
    {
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
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            QMutexLocker lock(&libraryMutex);
            return guestBookList.isEmpty();
        },
        30000));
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
    CategoryUserUIService* categories = controller->categoryUserUIService();
    auto* left = window.findChild<QWidget*>(QStringLiteral("leftWidget"));
    ASSERT_NE(left, nullptr);
    for (const char* theme : {"day", "night"}) {
        SCOPED_TRACE(theme);
        controller->appConfig()->setCurrentThemeName(QString::fromLatin1(theme));
        controller->updateStyleSheet();
        QApplication::processEvents();
        const PageStyle* style = controller->currentPageStyle();
        const QImage pane = left->grab().toImage();
        const QString folder = qEnvironmentVariable("LUMIVEL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            window.grab().save(QDir(folder).filePath(QStringLiteral("left-pane-%1.png").arg(theme)));
        }
        const int right = pane.width() - 1;
        const int below = pane.height() - 5;
        EXPECT_EQ(pane.pixelColor(right / 2, below), QColor(style->leftPanelColor()));
        EXPECT_EQ(pane.pixelColor(right, below), QColor(style->leftPanelBorderColor()));
        const QRect current = categories->tree()->visualItemRect(categories->entry(1));
        const QPoint inPane = categories->tree()->viewport()->mapTo(left, current.center());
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
    controller->appConfig()->setScrollBarWidth(13);
    controller->updateScrollBarStyle();
    EXPECT_TRUE(categories->tree()->verticalScrollBar()->styleSheet().contains("width: 13px"));
    EXPECT_TRUE(shelf->listView()->verticalScrollBar()->styleSheet().contains("width: 13px"));
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible);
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
    CategoryUserUIService* categories = controller->categoryUserUIService();
    FileShelfUIService* shelf = controller->fileShelfUIService();
    EXPECT_EQ(controller->selectedCategoryId(), 1);
    EXPECT_EQ(shelf->model()->bookIds(), QList<qint64> {72}) << "no recent reading yet: the default category";

    struct Press
    {
        int entry;
        QList<qint64> shown;
    };
    FileEntity* novel = nullptr;
    {
        QMutexLocker lock(&libraryMutex);
        novel = userBookIdMap.value(73);
    }
    ASSERT_NE(novel, nullptr);
    for (const Press& press : {Press {2, {73}}, Press {1, {72}}}) {
        SCOPED_TRACE(press.entry);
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
    EXPECT_TRUE(recentText.endsWith(QStringLiteral("(1)"))) << recentText.toStdString();
    categories->itemPressedSlot(categories->entry(CategoryUserUIService::kRecentReadingId), 0);
    EXPECT_EQ(controller->selectedCategoryId(), CategoryUserUIService::kRecentReadingId);
    EXPECT_EQ(shelf->model()->bookIds(), QList<qint64> {73});
}

TEST_F(LumivelMainUIServiceSyncTest, AGuestGetsThePresetBooksAndSavesNoPosition)
{
    storeEarlierRun(false, false);
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO systemBook (bookId, bookName, fileType, bookPath, md5FileName, updateDate) VALUES "
        "(3, 'Preset', 5, '/reader/bp/p.epub', 'p', 42)"));
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    waitForUserData(controller);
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
    EXPECT_EQ(controller->readerPositionService()->readPosition(71), 0);
    EXPECT_EQ(controller->userMainUIService()->readPosition(71), 0);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/savePageIndex"), 0);
}

} // namespace
