#include "VidivuVO/ui/LumivelMainUIService.h"

#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMutexLocker>
#include <QPushButton>
#include <QRect>
#include <QResizeEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QSize>
#include <QTimer>
#include <gtest/gtest.h>

#include "VidivuVO/MainWindow.h"
#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/CategoryDatabase.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/UserDatabase.h"
#include "VidivuVO/service/UserService.h"
#include "VidivuVO/ui/FileShelfUIService.h"
#include "VidivuVO/ui/FileShelfView/FileIconMaker.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesListView.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"
#include "VidivuVO/ui/UserMainUIService.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Language.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"
#include "tests/VidivuVO/AppTestHome.h"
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

} // namespace
