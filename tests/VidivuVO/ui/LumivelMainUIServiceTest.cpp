#include "VidivuVO/ui/LumivelMainUIService.h"

#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QRect>
#include <QResizeEvent>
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
#include "VidivuVO/ui/TreeWidget.h"
#include "VidivuVO/ui/UserMainUIService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Language.h"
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

        MainWindow window(qApp);
        waitForUserData(window.controller());
        EXPECT_EQ(currentUser()->userId, QString::fromLatin1(restore.userId));
        if (restore.hasUser) {
            // The other fields of the last user stay, also when shown as the guest.
            EXPECT_EQ(currentUser()->nickName, QStringLiteral("Seven"));
        }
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

TEST_F(LumivelMainUIServiceTest, CaptionInsetsFollowResizeAndActivation)
{
    MainWindow window(qApp);
    LumivelMainUIService* controller = window.controller();
    // Right of the search line (100 wide, 190 from the shelf pane's right edge) nothing is caption, whatever
    // the width.
    const int rightInset = 2 * 100 + 190;
    for (int width : {500, 777, 1600}) {
        SCOPED_TRACE(width);
        setTitleBarLeftMargin(-1);
        setTitleBarRightMargin(-1);
        QResizeEvent resize(QSize(width, 600), window.size());
        QCoreApplication::sendEvent(&window, &resize);
        EXPECT_EQ(titleBarRightMargin(), rightInset);
        EXPECT_EQ(titleBarLeftMargin(), -1) << "a resize sets the right inset only";

        setTitleBarRightMargin(-1);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window, &activate);
        // 2 x (left pane 160 + title tools 52).
        EXPECT_EQ(titleBarLeftMargin(), 424);
        EXPECT_EQ(titleBarRightMargin(), rightInset);
    }
    EXPECT_EQ(controller->titleRightToolWidth(), rightInset);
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
        WindowsWindowManger* buttons = controller->windowButtons();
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

        // The button itself maximises the window, and its icon follows.
        emit buttons->maxButton()->clicked();
        EXPECT_TRUE(window.isMaximized());
        EXPECT_EQ(buttons->maxButton()->getNormalFile(), restore);
        waitForUserData(controller);
    }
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

    CloudTestServer m_host;
};

TEST_F(LumivelMainUIServiceSyncTest, ARestoredUserSeesTheCategoryTreeAndPositionsReachTheServer)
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
    {
        UserConfigService userConfig(AppConfigService::userConfigFilePath());
        userConfig.load(QStringLiteral("7"));
        userConfig.setDefaultCategoryId(1);
    }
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

    controller->saveReadPosition(71, 120);
    EXPECT_EQ(controller->readerPositionService()->readPosition(71), 0);
    EXPECT_EQ(controller->userMainUIService()->readPosition(71), 0);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/savePageIndex"), 0);
}

} // namespace
