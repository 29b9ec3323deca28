#include "VidivuVO/MainWindow.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMutexLocker>
#include <QPoint>
#include <QResizeEvent>
#include <QSize>
#include <QSplitter>
#include <QUrl>
#include <QWindowStateChangeEvent>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/ui/LumivelMainUIService.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/service/Language.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "tests/VidivuVO/AppTestHome.h"

namespace {

// The main window with a record of every event that reached its own event handling, i.e. got past the event
// filters.
class RecordingMainWindow : public MainWindow
{
public:
    RecordingMainWindow()
        : MainWindow(qApp)
    { }

    QList<QEvent::Type> reached;

protected:
    bool event(QEvent* event) override
    {
        reached.append(event->type());
        return MainWindow::event(event);
    }
};

// While `constructing` is set, sends the main window a resize event to `size` at every other event the window
// receives once its controller exists (that is, between the controller's creation and the constructor's end).
class ResizeInjector : public QObject
{
public:
    bool constructing = false;
    int injected = 0;
    QSize size {777, 555};

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<MainWindow*>(watched);
        if (constructing && window != nullptr && window->controller() != nullptr && event->type() != QEvent::Resize) {
            QResizeEvent resize(size, window->size());
            QCoreApplication::sendEvent(window, &resize);
            ++injected;
        }
        return false;
    }
};

class MainWindowTest : public AppTestHome
{
protected:
    static void SetUpTestSuite()
    {
        AppResourceService::initResources();
        Language::initLanguageMap();
        initPlatformSingletons();
    }

    void TearDown() override
    {
        clearUserBooks();
        AppTestHome::TearDown();
    }

    static QSplitter* splitterOf(MainWindow* window)
    {
        return window->findChild<QSplitter*>(QStringLiteral("splitter"));
    }

    static QMimeData* mimeWithUrls(const QList<QUrl>& urls)
    {
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        return mime;
    }
};

TEST_F(MainWindowTest, DroppedBooksJoinTheGuestShelfOnlyWhenAllAreLocal)
{
    const QString epub = QString::fromStdString(m_home.copyTestBook("epub/wasteland.epub"));
    const QString txt = QString::fromStdString(m_home.copyTestBook("txt/sanguo-utf8.txt", "sanguo.txt"));
    const struct
    {
        const char* name;
        QList<QUrl> urls;
        QStringList names;
    } kCases[] = {
        {"a web link first", {QUrl(QStringLiteral("http://example.com/")), QUrl::fromLocalFile(epub)}, {}},
        {"a local file and a web link",
         {QUrl::fromLocalFile(epub), QUrl(QStringLiteral("https://example.com/c.epub"))},
         {}},
        {"two local books", {QUrl::fromLocalFile(txt), QUrl::fromLocalFile(epub)}, {"The Waste Land", "sanguo"}},
    };
    for (const auto& drop : kCases) {
        SCOPED_TRACE(drop.name);
        MainWindow window(qApp);
        const std::unique_ptr<QMimeData> mime(mimeWithUrls(drop.urls));
        // As a real drag: the drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        QStringList names;
        {
            QMutexLocker lock(&libraryMutex);
            for (const FileEntity* book : guestBookList) {
                names << book->bookName;
            }
        }
        names.sort();
        EXPECT_EQ(names, drop.names);
    }
}

TEST_F(MainWindowTest, DragIsAcceptedOnlyWithAUriList)
{
    MainWindow window(qApp);
    EXPECT_TRUE(window.acceptDrops());

    QMimeData uris;
    uris.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.epub"))});
    QDragEnterEvent withUris(QPoint(10, 10), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &withUris);
    EXPECT_TRUE(withUris.isAccepted());

    QMimeData text;
    text.setText(QStringLiteral("/tmp/x.epub"));
    QDragEnterEvent withText(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    withText.accept();
    QCoreApplication::sendEvent(&window, &withText);
    EXPECT_FALSE(withText.isAccepted());
}

TEST_F(MainWindowTest, ResizeIsForwardedOnlyAfterConstruction)
{
    ResizeInjector injector;
    qApp->installEventFilter(&injector);
    injector.constructing = true;
    auto window = std::make_unique<MainWindow>(qApp);
    injector.constructing = false;
    qApp->removeEventFilter(&injector);

    ASSERT_GT(injector.injected, 0) << "no resize could be sent during construction";
    QSplitter* splitter = splitterOf(window.get());
    ASSERT_NE(splitter, nullptr);
    // Laid out for the default saved size only.
    EXPECT_EQ(splitter->maximumSize(), QSize(1200, 768));

    QResizeEvent resize(QSize(777, 555), window->size());
    QCoreApplication::sendEvent(window.get(), &resize);
    EXPECT_EQ(splitter->maximumSize(), QSize(777, 555));
    auto* shelf = window->findChild<QWidget*>(QStringLiteral("fileArea"));
    auto* left = window->findChild<QWidget*>(QStringLiteral("leftPanel"));
    ASSERT_NE(shelf, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->maximumWidth(), 160);
    EXPECT_EQ(shelf->maximumWidth(), 777 - 160);
}

TEST_F(MainWindowTest, ActivationIsConsumedAndStateChangesGoOn)
{
    RecordingMainWindow window;
    setTitleBarLeftMargin(0);

    window.reached.clear();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    EXPECT_FALSE(window.reached.contains(QEvent::WindowActivate));
    // The controller set the caption's left inset: 2 x (left pane 160 + title tools 52).
    EXPECT_EQ(titleBarLeftMargin(), 424);

    QWindowStateChangeEvent stateChange(Qt::WindowNoState);
    QCoreApplication::sendEvent(&window, &stateChange);
    EXPECT_TRUE(window.reached.contains(QEvent::WindowStateChange));
}

TEST_F(MainWindowTest, TrayClickAndDoubleClickShowTheWindowOtherReasonsDoNot)
{
    const struct
    {
        QSystemTrayIcon::ActivationReason reason;
        bool shows;
    } kCases[] = {
        {QSystemTrayIcon::Trigger, true},
        {QSystemTrayIcon::DoubleClick, true},
        {QSystemTrayIcon::Context, false},
        {QSystemTrayIcon::MiddleClick, false},
    };
    MainWindow window(qApp);
    for (const auto& click : kCases) {
        SCOPED_TRACE(click.reason);
        window.hide();
        window.trayIcon()->show();
        emit window.trayIcon()->activated(click.reason);
        EXPECT_EQ(window.isVisible(), click.shows);
        // Window and icon swap: the icon goes when the window comes back.
        EXPECT_EQ(window.trayIcon()->isVisible(), !click.shows);
    }
}

TEST_F(MainWindowTest, WithoutASystemTrayHidingMinimisesInstead)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    MainWindow window(qApp);
    window.show();
    window.hideToSystemTray();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(window.trayIcon()->isVisible());

    window.showWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());

    // Opening a book minimised the window; closing the reader brings it back on the screen, where its close
    // button ends the program, instead of leaving it minimised with no window shown.
    window.hideToSystemTray();
    ASSERT_TRUE(window.isMinimized());
    window.controller()->activateMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());

    // Closed by the user while a book was open: closing the reader does not bring it back, so the program ends.
    EXPECT_TRUE(window.close());
    window.controller()->activateMainWindow();
    EXPECT_FALSE(window.isVisible());
    // Hidden to a tray, it comes back.
    window.trayIcon()->show();
    window.controller()->activateMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.trayIcon()->isVisible());
}

TEST_F(MainWindowTest, CloseStoresGeometryAndTheNextStartOpensThere)
{
    {
        MainWindow window(qApp);
        window.setGeometry(60, 70, 900, 650);
        EXPECT_TRUE(window.close());
    }
    EXPECT_EQ(appSetting(QStringLiteral("UserWindowPosKey")).toPoint(), QPoint(60, 70));
    EXPECT_EQ(appSetting(QStringLiteral("UserWindowSizeKey")).toSize(), QSize(900, 650));

    // Stored and restored as the same rectangle: repeated starts do not move or shrink the window.
    for (int start = 0; start < 2; ++start) {
        MainWindow window(qApp);
        EXPECT_EQ(window.geometry(), QRect(60, 70, 900, 650));
        window.close();
    }
}

TEST_F(MainWindowTest, ExitInTheTrayMenuClosesTheWindowAndStoresItsGeometry)
{
    MainWindow window(qApp);
    window.show();
    window.setGeometry(30, 40, 700, 500);
    QMenu* menu = window.trayIcon()->contextMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[1]->text(), QCoreApplication::translate("LumivelMainUIService", "Exit"));

    actions[1]->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(appSetting(QStringLiteral("UserWindowPosKey")).toPoint(), QPoint(30, 40));
    EXPECT_EQ(appSetting(QStringLiteral("UserWindowSizeKey")).toSize(), QSize(700, 500));
}

} // namespace
