// The reader window over stand-in reading areas: opening and switching tabs, closing and dragging them, positions,
// the theme it follows, the stored window size, the template copy, the TXT chapter words, the title bar, the recent
// menu and the navigation column.
#include "qtreader/src/page/ReaderWindow.h"

#include <initializer_list>
#include <memory>

#define QTEST_QPA_MOUSE_HANDLING // pointer moves go through the window system: real enter and leave events
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "engine/formats/client/EngineSettings.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"
#include "qtreader/common/src/service/DataBase.h"
#include "qtreader/src/page/PDFContentListView.h"
#include "qtreader/src/page/PDFWidget.h"
#include "qtreader/src/page/PanelService.h"
#include "qtreader/src/page/ReaderWidget.h"
#include "qtreader/src/page/pdf/PDFPageRenderer.h"
#include "qtreader/src/page/ReaderArea.h"
#include "qtreader/src/page/ReaderWidgetService.h"
#include "qtreader/src/page/ui/NaviWidgetService.h"
#include "qtreader/src/page/ui/SeachTextUIService.h"
#include "qtreader/src/page/widget/ReaderWindowHandler.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/support/TestFiles.h"

namespace {

// What the stand-in areas of one test did, by book id (the areas go with their tabs).
struct AreaLog
{
    // Counts closeReaderWindow calls per book id; a test compares it with 0 or 1 to tell whether a
    // tab's area was let go.
    QMap<qint64, int> closes;
    // Counts clearReader calls per book id; the window clears an area only when its tab really
    // goes, so a refused close leaves this at 0.
    QMap<qint64, int> clears;
    // Counts saveData calls per book id, which tells whether the window saved changes before
    // closing a tab.
    QMap<qint64, int> saves;
    // How often each area was told to close what the reader is still editing in it.
    QMap<qint64, int> editorCloses;
    // Books whose area refuses to close (as after a failed save the user keeps), and how often each was asked.
    QSet<qint64> keepOpen;
    // Counts confirmClose calls per book id, one for each time the window asks the area whether it
    // may close.
    QMap<qint64, int> closeQuestions;
    // Every size handed to resizeReaderSize for a book, in call order, so a test reads the last
    // one after a resize.
    QMap<qint64, QList<QSize>> resizes;
    // Panel actions asked of each area ("show:<code>", "hide:<side>"), and what its panel service was asked
    // ("setting", "listen", "simple", "traditional").
    QMap<qint64, QStringList> panels;
};

// A reading area that reports a fixed position and records what the window asks of it.
class StandInArea : public QWidget, public ReaderArea, public PanelService
{
public:
    // Only the book id is taken from the file, and only here, so the area never reads the
    // FileEntity again; tests that free the item while its tab is still closing depend on that.
    // Position and unsaved flag stay fixed for the area's life.
    StandInArea(FileEntity* file, AreaLog* log, qint64 position, bool unsaved, QWidget* parent)
        : QWidget(parent)
        , m_bookId(file->bookId)
        , m_log(log)
        , m_position(position)
        , m_unsaved(unsaved)
    { }

    // The area is its own widget and its own panel service, so both the tab page content and the
    // column's target are this object.
    QWidget* widget() override { return this; }
    PanelService* panelService() override { return this; }
    PageStyle* pageStyle() override { return nullptr; }
    void resizeReaderSize(QSize size) override { m_log->resizes[m_bookId].append(size); }
    void changeStyle() override { }
    void repaintReader() override { }
    // Always the position fixed at creation (m_areaPositions, default 7), so a test knows exactly
    // what the window should store when the tab closes.
    qint64 getCurrentReadPosition() override { return m_position; }
    void closeReaderWindow() override { ++m_log->closes[m_bookId]; }
    void clearReader() override { ++m_log->clears[m_bookId]; }
    // Fixed when the area is made from m_unsaved, so a test must set m_unsaved before openBook for
    // it to count.
    bool hasUnsavedData() override { return m_unsaved; }
    void saveData() override { ++m_log->saves[m_bookId]; }
    void closeEditors() override { ++m_log->editorCloses[m_bookId]; }
    // Each question is counted. The area refuses only while its book id is in keepOpen, so a test
    // can clear keepOpen and close again to see the window let go.
    bool confirmClose() override
    {
        ++m_log->closeQuestions[m_bookId];
        return !m_log->keepOpen.contains(m_bookId);
    }
    // Sides shown, and the script after the character switch (panel code 8).
    bool isTraditional() override { return m_traditional; }
    bool isPanelShow(int side) override { return m_shownSides.contains(side); }
    // Forgets the side and logs "hide:<side>", so the log shows the order of show and hide
    // requests.
    void hidePanel(int side) override
    {
        m_shownSides.remove(side);
        m_log->panels[m_bookId].append(QStringLiteral("hide:%1").arg(side));
    }
    // Only codes 0 and 1 are kept as shown sides. Code 8 flips the script each time, so two calls
    // return it to simplified. Every code, including others, is logged as "show:<code>".
    void showPanel(int type) override
    {
        if (type == 0 || type == 1) {
            m_shownSides.insert(type);
        } else if (type == 8) {
            m_traditional = !m_traditional;
        }
        m_log->panels[m_bookId].append(QStringLiteral("show:%1").arg(type));
    }
    void start() override { }
    void stop() override { }

    // PanelService.
    bool isLeftPanelHidden() override { return !m_shownSides.contains(0); }
    void showSettingPanel() override { m_log->panels[m_bookId].append(QStringLiteral("setting")); }
    void showListenPanel() override { m_log->panels[m_bookId].append(QStringLiteral("listen")); }
    // Sets the script outright rather than flipping it as showPanel(8) does, so a repeated call
    // leaves it simplified.
    void convertSimple() override
    {
        m_traditional = false;
        m_log->panels[m_bookId].append(QStringLiteral("simple"));
    }
    // Sets the script to traditional outright and logs it; the column's script button reaches this
    // path.
    void convertTraditional() override
    {
        m_traditional = true;
        m_log->panels[m_bookId].append(QStringLiteral("traditional"));
    }

private:
    const qint64 m_bookId;
    AreaLog* const m_log;
    const qint64 m_position;
    const bool m_unsaved;
    // Sides shown through showPanel and not hidden since; empty at first, so both panels start
    // hidden.
    QSet<int> m_shownSides;
    bool m_traditional = false;
};

// The window's handler for these tests: positions are read from cloud and local and written to
// saved and local, so a test can tell a position the window wrote from one it only read.
class FakeHandler : public ReaderWindowHandler
{
public:
    // The interface is const but returns a mutable User, so the member's address is cast; tests
    // fill user before making the window.
    User* currentUser() const override { return const_cast<User*>(&user); }
    AppConfigService* appConfig() const override { return nullptr; }
    PageStyle* currentPageStyle() const override { return nullptr; }
    // Each read is counted so a test can see that bringing an open tab forward reads nothing; a
    // book without an entry gives 0.
    qint64 readPosition(qint64 bookId) const override
    {
        ++positionReads;
        return cloud.value(bookId, 0);
    }
    qint64 localReadPosition(qint64 bookId) const override { return local.value(bookId, 0); }
    // Writes go to saved, never to cloud, so a later readPosition still returns the value the test
    // put in, and saved shows only what the window wrote.
    void saveReadPosition(qint64 bookId, qint64 position) override
    {
        saved.insert(bookId, position);
        ++writes[bookId];
    }
    // Overwrites local, which localReadPosition returns too, so a test sees the new local position
    // through both.
    void saveLocalReadPosition(qint64 bookId, qint64 position) override
    {
        local.insert(bookId, position);
        ++writes[bookId];
    }
    // Null unless a test points it at its own list, which must stay alive while the window may
    // build its recent menu.
    QList<FileEntity*>* recentReadList() override { return recent; }

    User user;
    QMap<qint64, qint64> cloud;
    QMap<qint64, qint64> local;
    QMap<qint64, qint64> saved;
    // Position writes of either kind, by book.
    QMap<qint64, int> writes;
    mutable int positionReads = 0;
    QList<FileEntity*>* recent = nullptr;
};

// A global because qInstallMessageHandler takes a plain function pointer, which cannot capture a
// test's own list.
QStringList g_messages;

// Keeps the text of every message of any type; tests clear the list before installing the handler
// and restore the previous handler afterwards.
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.append(text);
}

class ReaderWindowTest : public ::testing::Test
{
protected:
    // HOME points at the test's temporary folder from here until TearDown restores the old value;
    // the storage folder is made and set before any window exists.
    void SetUp() override
    {
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(m_home.path()));
        ThemeService().initPageStyles();
        m_storage = QString::fromStdString(m_home.filePath("storage"));
        QDir().mkpath(m_storage);
        ASSERT_TRUE(m_appConfig.setStorageLocation(m_storage));
        // Types 4, 5 and 6 get a maker that builds a StandInArea logging into m_log. Its position
        // comes from m_areaPositions (7 when none is set), and m_unsaved is read when the area is
        // made, not when it is asked.
        for (int type : {4, 5, 6}) {
            ReaderWidgetService::setAreaMaker(type, [this](const ReaderWidgetService::Request& request) {
                return new StandInArea(request.file, &m_log, m_areaPositions.value(request.file->bookId, 7), m_unsaved,
                                       request.container);
            });
        }
    }

    // m_window is a QPointer, so a window that already deleted itself leaves it null and is
    // skipped here.
    void TearDown() override
    {
        if (m_window != nullptr) {
            m_window->setAttribute(Qt::WA_DeleteOnClose, false);
            delete m_window;
        }
        // A null maker brings back the reader's own areas, which is what useRealAreasWithBooks
        // depends on too.
        for (int type : {4, 5, 6}) {
            ReaderWidgetService::setAreaMaker(type, nullptr);
        }
        // Items are freed after the window, so no tab still holds one; a test that frees an item
        // itself takes it out of m_files first to avoid a second delete.
        qDeleteAll(m_files);
        qputenv("HOME", m_oldHome);
    }

    // Each call replaces m_window, so only the latest window is deleted in TearDown; tests that
    // make one window per case delete it before the next. Questions are recorded and answered with
    // m_answer, and messages are dropped.
    ReaderWindow* makeWindow(PageStyle* shelfTheme = nullptr)
    {
        m_window = new ReaderWindow(&m_handler, &m_appConfig, shelfTheme);
        m_window->setQuestion([this](const QString&, const QString& text) {
            m_questions.append(text);
            return m_answer;
        });
        m_window->setMessageShower([](const QString&) {});
        m_window->initTabWidget();
        m_window->resize(1000, 700);
        return m_window;
    }

    // Type 5 by default, which the StandInArea maker covers; an empty name becomes "Book <id>",
    // for example "Book 2". The item stays owned by m_files.
    FileEntity* book(qint64 id, int type = 5, const QString& name = QString())
    {
        auto* file = new FileEntity;
        file->bookId = id;
        file->fileType = type;
        file->bookName = name.isEmpty() ? QStringLiteral("Book %1").arg(id) : name;
        m_files.append(file);
        return file;
    }

    // Real reading areas over a real database, and `files` (paths in the test data) copied into the storage
    // folder's books, where an item whose bookPath is "/reader/bp/<file name>" finds them.
    void useRealAreasWithBooks(std::initializer_list<const char*> files)
    {
        initPlatformSingletons();
        DataBase::setReaderDataBasePath(m_storage + QStringLiteral("/lumivel.db"));
        for (int type : {4, 5, 6}) {
            ReaderWidgetService::setAreaMaker(type, nullptr);
        }
        const QString books = m_storage + QStringLiteral("/reader/bp/");
        QDir().mkpath(books);
        for (const char* file : files) {
            const QString name = QFileInfo(QString::fromLatin1(file)).fileName();
            ASSERT_TRUE(QFile::copy(QString::fromStdString(testDataPath(file)), books + name));
        }
    }

    // Closes the tab at `index` as its close button does.
    void clickClose(int index)
    {
        // The button is picked by position, but the window learns which tab to close from the data
        // it gave the button, so this also checks that the data still matches after tabs move.
        SvgWidget* button = m_window->tabCloseButtons().at(index);
        emit button->clicked(button->getData(), button);
    }

    TempFolder m_home;
    QByteArray m_oldHome;
    QString m_storage;
    AppConfigService m_appConfig;
    FakeHandler m_handler;
    AreaLog m_log;
    QMap<qint64, qint64> m_areaPositions;
    bool m_unsaved = false;
    bool m_answer = false;
    QStringList m_questions;
    QPointer<ReaderWindow> m_window;
    QList<FileEntity*> m_files;
};

// The window's own close (its close() is the signal the shelf listens to).
void closeWindow(ReaderWindow* window)
{
    // The cast reaches QWidget::close, which sends the close event that saves and stores; called
    // on ReaderWindow the name would only emit the signal.
    static_cast<QWidget*>(window)->close();
}

// The invariant: every tab position maps to its book and record, and the button lists follow the tab bar.
void expectConsistent(ReaderWindow* window)
{
    // The ASSERTs end only this helper on failure; the caller goes on with its next checks.
    QTabWidget* tabs = window->tabWidget();
    ASSERT_EQ(window->tabs().size(), tabs->count());
    ASSERT_EQ(window->tabCloseButtons().size(), tabs->count());
    ASSERT_EQ(window->tabOpenIcons().size(), tabs->count());
    // For each index: the tab record's page is the tab widget's page, the book maps back to that
    // index, and the close button and open icon are the ones on the right and left of that tab.
    for (int i = 0; i < tabs->count(); ++i) {
        ReaderTab* tab = window->tabs().value(i);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->container, tabs->widget(i));
        EXPECT_EQ(window->bookTabs().value(tab->file->bookId, -1), i);
        EXPECT_EQ(window->tabCloseButtons().at(i), tabs->tabBar()->tabButton(i, QTabBar::RightSide));
        EXPECT_EQ(window->tabOpenIcons().at(i), tabs->tabBar()->tabButton(i, QTabBar::LeftSide));
    }
}

// Ids as strings so they compare directly with a QStringList literal; every index must have a tab
// record.
QStringList bookIdsInTabOrder(ReaderWindow* window)
{
    QStringList ids;
    for (int i = 0; i < window->tabWidget()->count(); ++i) {
        ids << QString::number(window->tabs().value(i)->file->bookId);
    }
    return ids;
}

TEST_F(ReaderWindowTest, AnOpenBookOnlyComesToTheFront)
{
    ReaderWindow* window = makeWindow();
    FileEntity* first = book(1);
    window->openBook(first);
    window->openBook(book(2));
    // Read after both opens, so the comparison below counts only the reopening of the first book.
    const int reads = m_handler.positionReads;

    // The first book is already in tab 0, so this only makes tab 0 current: no new tab and no
    // position read.
    window->openBook(first);

    EXPECT_EQ(window->tabWidget()->count(), 2);
    EXPECT_EQ(window->tabWidget()->currentIndex(), 0);
    EXPECT_EQ(m_handler.positionReads, reads);
    expectConsistent(window);
}

TEST_F(ReaderWindowTest, ClosingTheMiddleTabKeepsMapsAndButtonsInStep)
{
    ReaderWindow* window = makeWindow();
    // Only book 2 gets its own position; books 1 and 3 report the default 7, so a saved 200000 can
    // only come from the closed tab.
    m_areaPositions.insert(2, 200000);
    for (qint64 id : {1, 2, 3}) {
        window->openBook(book(id));
    }

    // Index 1 is book 2. Afterwards book 3 moves to index 1, and its close button must still close
    // book 3, as checked next.
    clickClose(1);

    EXPECT_EQ(bookIdsInTabOrder(window), QStringList({"1", "3"}));
    expectConsistent(window);
    EXPECT_EQ(m_handler.saved.value(2, -1), 200000);
    EXPECT_EQ(m_log.closes.value(2), 1);
    EXPECT_EQ(m_log.clears.value(2), 1);
    // The last close button still closes its own tab.
    clickClose(1);
    EXPECT_EQ(bookIdsInTabOrder(window), QStringList({"1"}));
    EXPECT_EQ(m_log.closes.value(3), 1);
    EXPECT_EQ(m_log.closes.value(1), 0);
    expectConsistent(window);
    EXPECT_EQ(window->currentTab()->file->bookId, 1);
}

TEST_F(ReaderWindowTest, ADraggedTabKeepsItsBookAreaAndCloseButton)
{
    ReaderWindow* window = makeWindow();
    for (qint64 id : {1, 2, 3}) {
        window->openBook(book(id));
    }
    ReaderTab* firstTab = window->tabs().value(0);
    ReaderArea* firstArea = firstTab->area;
    SvgWidget* firstClose = window->tabCloseButtons().at(0);

    // moveTab on the bar is what a drag does; the window must remap its records and buttons so
    // that 1, 2, 3 becomes 2, 3, 1.
    window->tabWidget()->tabBar()->moveTab(0, 2);

    EXPECT_EQ(bookIdsInTabOrder(window), QStringList({"2", "3", "1"}));
    expectConsistent(window);
    EXPECT_EQ(window->tabs().value(2), firstTab);
    EXPECT_EQ(window->tabs().value(2)->area, firstArea);
    EXPECT_EQ(window->tabCloseButtons().at(2), firstClose);
    clickClose(2);
    EXPECT_EQ(bookIdsInTabOrder(window), QStringList({"2", "3"}));
    EXPECT_EQ(m_log.closes.value(1), 1);
}

TEST_F(ReaderWindowTest, ClosingTheOnlyTabSavesItsPositionAndClosesTheWindow)
{
    ReaderWindow* window = makeWindow();
    // 300000000000 does not fit in 32 bits, so the stored value shows the position is not cut down
    // on its way to the handler.
    m_areaPositions.insert(5, 300000000000LL);
    window->openBook(book(5));
    // Spies on ReaderWindow's own close signal, which the shelf listens to, not on QWidget::close.
    QSignalSpy closed(window, &ReaderWindow::close);

    clickClose(0);
    // The window goes through deleteLater, so posted deferred deletions are run before checking
    // that the QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(m_handler.saved.value(5, -1), 300000000000LL);
    EXPECT_EQ(m_log.closes.value(5), 1);
    EXPECT_TRUE(m_window.isNull());
}

TEST_F(ReaderWindowTest, BooksAboutToBeFreedCloseTheirTabsSavingThemAndThePagesGoAtOnce)
{
    ReaderWindow* window = makeWindow();
    // Together with isSaved = 1 below, every area reports changes, so each closed tab must save
    // without asking (see the unsaved-data test below).
    m_unsaved = true;
    for (qint64 id : {1, 2, 3}) {
        m_areaPositions.insert(id, id * 1000);
    }
    FileEntity* first = book(1);
    FileEntity* second = book(2);
    FileEntity* third = book(3);
    for (FileEntity* file : {first, second, third}) {
        file->isSaved = 1;
        window->openBook(file);
    }
    // Guarded by QPointer so the test can see whether the page was deleted at once rather than
    // later.
    const QPointer<QWidget> secondPage = window->tabs().value(1)->container;
    QSignalSpy closed(window, &ReaderWindow::close);

    // A book that no tab shows changes nothing.
    window->closeBooks({second, book(9)});

    EXPECT_TRUE(secondPage.isNull()) << "the page (and the area reading the item) is gone before the item is freed";
    EXPECT_EQ(bookIdsInTabOrder(window), QStringList({"1", "3"}));
    expectConsistent(window);
    EXPECT_EQ(m_handler.saved.value(2, -1), 2000);
    EXPECT_EQ(m_log.saves.value(2), 1);
    EXPECT_EQ(m_log.closes.value(2), 1);
    EXPECT_EQ(m_log.editorCloses.value(2), 1) << "a note being written in the tab is kept";
    EXPECT_EQ(closed.count(), 0);

    // Given in a different order from the tabs; both must still close, and closing the last one
    // closes the window.
    window->closeBooks({third, first});

    EXPECT_EQ(closed.count(), 1) << "the last tab closed the window";
    EXPECT_EQ(m_handler.saved.value(1, -1), 1000);
    EXPECT_EQ(m_handler.saved.value(3, -1), 3000);
    EXPECT_EQ(m_log.editorCloses, (QMap<qint64, int> {{1, 1}, {2, 1}, {3, 1}}));
    // The window deletes itself later, so deferred deletions are run before checking it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_window.isNull());
}

TEST_F(ReaderWindowTest, TheStorageFoldersFollowAMoveOfTheStorageLocation)
{
    ReaderWindow* window = makeWindow();
    const QString moved = QString::fromStdString(m_home.filePath("moved"));
    QDir().mkpath(moved);

    // The location changes after the window was made; the window must pick up the new folder
    // without being rebuilt.
    ASSERT_TRUE(m_appConfig.setStorageLocation(moved));

    EXPECT_EQ(window->storageLocation(), moved);
    EXPECT_EQ(window->storageFilePath(QStringLiteral("reader/bp/a.epub")), moved + QStringLiteral("/reader/bp/a.epub"));
    // What a window made now would use.
    ReaderWindow fresh(&m_handler, &m_appConfig, nullptr);
    EXPECT_EQ(window->bookImagePath(), fresh.bookImagePath());
    EXPECT_EQ(window->audioPath(), fresh.audioPath());
    EXPECT_EQ(window->bookDataPath(), fresh.bookDataPath());
    EXPECT_TRUE(window->bookDataPath().startsWith(moved));
    EXPECT_TRUE(QFileInfo::exists(moved + QStringLiteral("/xhtml.temp"))) << "the TXT chapter template is there too";
}

// Stands for the platform's focus handling: while a book's page goes down with the tabs, the window is sent an
// event (on X11, the input method's query as the focus leaves the page).
class EventOnDestruction : public QWidget
{
public:
    // Sends its event synchronously from the destructor, so the window receives it while its tab
    // pages are being destroyed.
    EventOnDestruction(QWidget* parent, QObject* window)
        : QWidget(parent)
        , m_window(window)
    { }
    ~EventOnDestruction() override
    {
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(m_window, &event);
    }

private:
    QObject* const m_window;
};

TEST_F(ReaderWindowTest, EventsReachingTheWindowWhileItsTabsGoDownAreSafe)
{
    // The window's event filter must no longer use the half-destroyed tab widget (UBSan: a downcast of an object
    // that is only a QWidget any more).
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    window->openBook(book(2));
    // A child of the current area's widget, so it is destroyed with the tab pages when the window
    // is deleted.
    new EventOnDestruction(window->currentTab()->area->widget(), window);

    // Without WA_DeleteOnClose the plain delete below is the only deletion.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    delete window;

    EXPECT_TRUE(m_window.isNull());
}

TEST_F(ReaderWindowTest, ANegativePositionIsNeverStored)
{
    ReaderWindow* window = makeWindow();
    // The area reports -1 while a local position of 42 is already stored; neither the direct save
    // below nor the close may replace it.
    m_areaPositions.insert(9, -1);
    m_handler.local.insert(9, 42);
    window->openBook(book(9));
    window->show();

    // A direct save of -1 must be dropped, as must the -1 the area reports when the window closes.
    window->realSaveBookReaderPosition(9, -1);
    closeWindow(window);

    EXPECT_EQ(m_log.closes.value(9), 1);

    EXPECT_FALSE(m_handler.saved.contains(9));
    EXPECT_EQ(m_handler.local.value(9), 42);
    // A valid position goes to the local store only; saved, the handler's other store, stays
    // without an entry for book 9.
    window->realSaveBookReaderPosition(9, 500);
    EXPECT_EQ(m_handler.local.value(9), 500);
    EXPECT_FALSE(m_handler.saved.contains(9));
}

// A real book that cannot be opened (its archive lacks every chapter its package names): its message is shown, and
// closing its tab keeps the reading position the reader had.
TEST_F(ReaderWindowTest, ClosingTheTabOfABookThatCouldNotBeOpenedKeepsItsReadingPosition)
{
    ASSERT_NO_FATAL_FAILURE(useRealAreasWithBooks({"epub/kusamakura-preview.epub"}));
    FileEntity* broken = book(3, 5, QStringLiteral("Kusamakura"));
    broken->bookPath = QStringLiteral("/reader/bp/kusamakura-preview.epub");
    // The same value on both sides, so no question about differing positions comes up, and the
    // value does not fit in 32 bits.
    const qint64 kept = 300000000000LL;
    m_handler.cloud.insert(3, kept);
    m_handler.local.insert(3, kept);
    ReaderWindow* window = makeWindow();
    QStringList shown;
    window->setMessageShower([&shown](const QString& text) { shown.append(text); });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    window->openBook(broken);
    // Opening runs outside this call, so the test waits up to 60 s for the message the window
    // shows on failure.
    ASSERT_TRUE(QTest::qWaitFor([&shown]() { return !shown.isEmpty(); }, 60000));
    // The message opens with the book's name in quotes, so the reader knows which book failed.
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("\"Kusamakura\" "))) << shown.first().toStdString();
    clickClose(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(m_window.isNull());
    EXPECT_FALSE(m_handler.saved.contains(3)) << m_handler.saved.value(3);
    EXPECT_EQ(m_handler.local.value(3), kept);
    // Undoes the database path set by useRealAreasWithBooks.
    DataBase::setReaderDataBasePath(QString());
}

// A synchronisation or the shelf takes a book out of the library while a modal dialog of its tab runs its own event
// loop: the tab closes there and then, and the library frees the item. When the dialog is answered and returns,
// nothing may touch the area, its services, the item or the window any more; the tab's reading position is kept,
// and the page goes (with the window, when it was the last tab) once the dialog's loop has ended.
TEST_F(ReaderWindowTest, ABookLeavingWhileItsTabRunsAModalDialogClosesSafely)
{
    ASSERT_NO_FATAL_FAILURE(useRealAreasWithBooks({"epub/wasteland.epub", "epub/kusamakura-preview.epub"}));
    // This computer's position for each book; cases with positionsDiffer keep twice this value on
    // the server.
    const qint64 local = 100000000000LL;
    struct Case
    {
        const char* dialog;
        // The position kept with the synchronised data differs from this computer's: the question comes up while
        // the book opens.
        bool positionsDiffer;
        // Brings the dialog up once the first page shows (nothing for the question above).
        std::function<void(ReaderWindow*)> open;
        // Opens a dialog from within the dialog that came up first (null: the first one is the one).
        std::function<void(QWidget* dialog)> nest;
        // Another book's tab is open beside it and stays, with the window.
        bool otherTab;
        // The dialogs belong to the tab and close with it; the others are left for the reader to close.
        bool closeWithTab;
        // The reader's answer to a question left open (NoButton: Escape).
        QMessageBox::StandardButton answer;
    };
    // Opens the reading settings panel of the current tab, which runs as a modal dialog.
    const auto settings = [](ReaderWindow* window) { window->handleSetting(); };
    const Case cases[] = {
        {"read position differs", true, nullptr, nullptr, false, false, QMessageBox::NoButton},
        {"reading settings panel", false, settings, nullptr, false, true, QMessageBox::NoButton},
        {"reading settings panel, another tab open", false, settings, nullptr, true, true, QMessageBox::NoButton},
        // Answered Yes after the tab has closed: the question's caller asks the closed area to turn back.
        {"back to the page before the search", false,
         [](ReaderWindow* window) {
             window->handleSeach();
             auto* area = dynamic_cast<ReaderWidget*>(window->currentTab()->area);
             ASSERT_NE(area, nullptr);
             // As the search panel's hide button does.
             area->searchPanel()->hideSearchResultPanel();
         },
         nullptr, false, false, QMessageBox::Yes},
        {"custom background colour over the settings panel", false, settings,
         [](QWidget* dialog) {
             for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                 if (button->text() == QStringLiteral("customBackground")) {
                     button->click();
                     return;
                 }
             }
             ADD_FAILURE() << "no custom background button";
         },
         false, true, QMessageBox::NoButton},
    };
    // Ids go on growing across cases, so each case has fresh ids; with otherTab the other book's
    // id is one less than the book's, which the check of id - 1 below relies on.
    qint64 bookId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        // A window per case; when the last tab closes, the window closes with it.
        ReaderWindow* window = makeWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        if (c.otherTab) {
            // A tab whose book cannot be opened is a tab all the same.
            FileEntity* other = book(++bookId, 5, QStringLiteral("Kusamakura"));
            other->bookPath = QStringLiteral("/reader/bp/kusamakura-preview.epub");
            window->openBook(other);
        }
        FileEntity* file = book(++bookId, 5, QStringLiteral("The Waste Land"));
        file->bookPath = QStringLiteral("/reader/bp/wasteland.epub");
        m_handler.local.insert(bookId, local);
        // For example local 100000000000 and server 200000000000 when positionsDiffer, which
        // brings up the question while the book opens.
        m_handler.cloud.insert(bookId, c.positionsDiffer ? 2 * local : local);

        // Inside the loop of the innermost dialog: the book leaves the library as a synchronisation takes it out
        // (its tab closes, then the item is freed), and then the reader closes the dialogs.
        QList<QPointer<QWidget>> dialogs;
        QPointer<QWidget> page;
        bool removed = false;
        int writesAtClose = -1;
        // A timer fires inside any event loop, including a modal dialog's, so polling every 20 ms
        // sees each dialog while it runs.
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&]() {
            QWidget* modal = QApplication::activeModalWidget();
            // Nothing to do once the book is gone, while no dialog runs, or while the dialog seen
            // last is still the one on top.
            if (removed || modal == nullptr || (!dialogs.isEmpty() && dialogs.last() == modal)) {
                return;
            }
            dialogs.append(modal);
            // With nest, the first dialog opens the second from its own loop; the call is queued
            // with the dialog as context, so it is dropped if that dialog goes first.
            if (c.nest && dialogs.size() == 1) {
                QTimer::singleShot(0, modal, [&c, modal]() { c.nest(modal); });
                return;
            }
            removed = true;
            // The page is taken before closeBooks, because after it the book has no tab to look
            // up.
            page = m_window->tabs().value(m_window->bookTabs().value(file->bookId))->container;
            m_window->closeBooks({file});
            // The number of position writes right after the tab closed; any later write for the
            // book fails the check after the loop.
            writesAtClose = m_handler.writes.value(file->bookId);
            // Removed from m_files before delete so TearDown does not free the item twice.
            m_files.removeOne(file);
            delete file;
            // Dialogs still shown are answered with queued calls, so each returns from its own
            // loop after this slot; QMessageBox::button(NoButton) is null, so such a box is
            // rejected as Escape does.
            for (const QPointer<QWidget>& dialog : qAsConst(dialogs)) {
                auto* open = qobject_cast<QDialog*>(dialog.data());
                if (open == nullptr || !open->isVisible()) {
                    continue;
                }
                EXPECT_FALSE(c.closeWithTab) << "a dialog of the closed tab stayed open";
                auto* box = qobject_cast<QMessageBox*>(open);
                QAbstractButton* answer = box != nullptr ? box->button(c.answer) : nullptr;
                if (answer != nullptr) {
                    QTimer::singleShot(0, answer, &QAbstractButton::click);
                } else {
                    QTimer::singleShot(0, open, &QDialog::reject);
                }
            }
        });
        watch.start();

        // With positionsDiffer the question can come up inside this call, and the watch timer then
        // runs in its loop.
        window->openBook(file);
        const qint64 id = bookId;
        qint64 shownPosition = -1;
        if (c.open) {
            auto* area = dynamic_cast<ReaderWidget*>(window->tabs().value(window->bookTabs().value(id))->area);
            ASSERT_NE(area, nullptr);
            // Waits until the book can be used, so the dialog opens over a laid-out page and the
            // position read next is the one shown.
            ASSERT_TRUE(QTest::qWaitFor([area]() { return area->isInteractionOn(); }, 60000));
            shownPosition = area->getCurrentReadPosition();
            c.open(window);
        }
        // Done once the book is gone and every modal dialog has returned.
        ASSERT_TRUE(QTest::qWaitFor([&]() { return removed && QApplication::activeModalWidget() == nullptr; }, 60000));
        watch.stop();

        EXPECT_TRUE(QTest::qWaitFor([&page]() { return page.isNull(); }, 5000));
        if (c.otherTab) {
            ASSERT_FALSE(m_window.isNull());
            EXPECT_EQ(bookIdsInTabOrder(window), QStringList({QString::number(id - 1)}));
            expectConsistent(window);
        } else {
            EXPECT_TRUE(QTest::qWaitFor([this]() { return m_window.isNull(); }, 5000))
                << "the window closed with its last tab";
        }
        for (const QPointer<QWidget>& dialog : qAsConst(dialogs)) {
            EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
        }
        EXPECT_EQ(m_handler.writes.value(id), writesAtClose) << "a position was written after the book left";
        // shownPosition is set only when a dialog was opened over a shown page; in the question
        // case no page was laid out, so the local position must stay untouched.
        if (shownPosition >= 0) {
            EXPECT_EQ(m_handler.saved.value(id, -1), shownPosition);
        } else {
            EXPECT_EQ(m_handler.local.value(id, -1), local) << "no position was made up for the book";
        }
    }
    DataBase::setReaderDataBasePath(QString());
}

// A menu runs an event loop of its own (QMenu::exec) and runs the chosen action inside it: the shelf's "New" menu
// opens a new mind map so, before any book was opened from the shelf's own loop. A dialog of that tab, run modally
// later from the outer loop, still runs nested over it: a tab closed inside that dialog's loop stays until the
// dialog has returned to its caller, which resumes on the area.
TEST_F(ReaderWindowTest, ATabOpenedInsideAMenuLoopOutlivesADialogRunOverItsArea)
{
    ReaderWindow* window = makeWindow();
    FileEntity* file = book(1);
    {
        // Runs a nested loop as QMenu::exec would, so the book is opened one loop level deeper
        // than the dialog below.
        QEventLoop menu;
        QTimer::singleShot(0, &menu, [&]() {
            window->openBook(file);
            menu.quit();
        });
        menu.exec();
    }
    ASSERT_EQ(window->tabWidget()->count(), 1);
    const QPointer<QWidget> page = window->tabWidget()->widget(0);

    bool aliveInside = false;
    QDialog dialog;
    // Queued with the dialog as context, so it runs inside the dialog's own loop once exec has
    // started.
    QTimer::singleShot(0, &dialog, [&]() {
        // The book leaves the library while the dialog runs.
        window->closeBooks({file});
        aliveInside = !page.isNull();
        dialog.reject();
    });
    dialog.exec();

    EXPECT_TRUE(aliveInside) << "the page went inside the dialog's loop";
    EXPECT_FALSE(page.isNull()) << "the page went before the dialog's caller resumed";
    // After the dialog returned, the page and then the window go on later events.
    EXPECT_TRUE(QTest::qWaitFor([&page]() { return page.isNull(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([this]() { return m_window.isNull(); }, 5000));
}

// The application's own loop is the outer one (the start-up names its level), whatever loop a book was opened from
// before (a test opening books with no loop running): closing the last tab from that loop's own events closes the
// window and deletes the page there and then.
TEST_F(ReaderWindowTest, TheLastTabClosedInTheApplicationsLoopClosesTheWindowThere)
{
    // Opened with no loop running; qWaitFor then processes the events that close and delete the
    // window.
    makeWindow()->openBook(book(1));
    clickClose(0);
    EXPECT_TRUE(QTest::qWaitFor([this]() { return m_window.isNull(); }, 5000));

    QPointer<QWidget> page;
    QEventLoop application;
    QTimer::singleShot(0, &application, [&]() {
        ReaderWindow* window = makeWindow();
        window->openBook(book(2));
        page = window->tabWidget()->widget(0);
        clickClose(0);
    });
    QTimer done;
    done.setInterval(10);
    // Stops the loop as soon as both the page and the window are gone.
    QObject::connect(&done, &QTimer::timeout, [&]() {
        if (!page.isNull() || !m_window.isNull()) {
            return;
        }
        application.quit();
    });
    done.start();
    // Stops the loop when the window stays.
    QTimer::singleShot(5000, &application, &QEventLoop::quit);
    // The level is saved and restored so later tests keep the default. exec enters one level
    // deeper than now, for example 0 becomes 1, so this loop counts as the application's.
    const int outer = ReaderWindow::outerLoopLevel();
    ReaderWindow::setOuterLoopLevel(QThread::currentThread()->loopLevel() + 1);
    application.exec();
    ReaderWindow::setOuterLoopLevel(outer);

    EXPECT_TRUE(page.isNull()) << "the closed tab's page stayed, hidden";
    EXPECT_TRUE(m_window.isNull()) << "the window stayed open without a tab";
}

// Real areas of every kind the reader builds itself, their books taken out of the library (their tabs closed, then
// their items freed) inside a dialog's loop: the pages stay, hidden, while the loop runs, and then go without
// reading the freed items (the sanitizer watches); the positions shown are kept.
TEST_F(ReaderWindowTest, PagesOfEveryKindClosedInsideADialogsLoopGoAfterItWithoutTheirItems)
{
    ASSERT_NO_FATAL_FAILURE(useRealAreasWithBooks({"pdf/libtasn1.pdf", "epub/wasteland.epub"}));
    struct Case
    {
        const char* book;
        int type;
    };
    // One PDF (type 7) and one EPUB (type 5), both built by the reader's own areas.
    const Case cases[] = {{"pdf/libtasn1.pdf", 7}, {"epub/wasteland.epub", 5}};
    ReaderWindow* window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QList<FileEntity*> files;
    qint64 id = 0;
    for (const Case& c : cases) {
        const QString name = QFileInfo(QString::fromLatin1(c.book)).fileName();
        FileEntity* file = book(++id, c.type, name);
        file->bookPath = QStringLiteral("/reader/bp/") + name;
        window->openBook(file);
        files.append(file);
    }
    ASSERT_EQ(window->tabWidget()->count(), 2);
    // The EPUB is the second tab; the test waits for it to lay out so both pages are live when
    // their books leave.
    auto* epub = dynamic_cast<ReaderWidget*>(window->tabs().value(1)->area);
    ASSERT_NE(epub, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([epub]() { return epub->isInteractionOn(); }, 60000));
    QList<QPointer<QWidget>> pages;
    for (int i = 0; i < 2; ++i) {
        pages.append(window->tabs().value(i)->container);
    }

    bool aliveInside = false;
    QMap<qint64, int> writesAtClose;
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&]() {
        window->closeBooks(files);
        // A copy of every write so far, so a write for either book after this point fails the
        // check below.
        writesAtClose = m_handler.writes;
        for (FileEntity* file : qAsConst(files)) {
            m_files.removeOne(file);
            delete file;
        }
        aliveInside = !pages.at(0).isNull() && !pages.at(1).isNull();
        // The pages are painted and asked for their position while hidden (as a return of the dialog's caller may).
        QCoreApplication::processEvents();
        dialog.reject();
    });
    dialog.exec();

    EXPECT_TRUE(aliveInside);
    for (const QPointer<QWidget>& page : qAsConst(pages)) {
        EXPECT_TRUE(QTest::qWaitFor([&page]() { return page.isNull(); }, 5000));
    }
    EXPECT_TRUE(QTest::qWaitFor([this]() { return m_window.isNull(); }, 5000));
    // Both books got a position when their tabs closed, though their items were freed right after.
    EXPECT_TRUE(m_handler.saved.contains(1));
    EXPECT_TRUE(m_handler.saved.contains(2));
    EXPECT_EQ(m_handler.writes, writesAtClose) << "a position was written after its book left";
    DataBase::setReaderDataBasePath(QString());
}

TEST_F(ReaderWindowTest, ClosingStoresTheNormalGeometry)
{
    ReaderWindow* window = makeWindow();
    window->setGeometry(150, 160, 900, 640);
    window->show();
    const QRect before = window->geometry();

    // The stored position and size are those the window had before close, when it was in its
    // normal state.
    closeWindow(window);

    EXPECT_EQ(window->configCoreService()->getReaderWindowPos(), before.topLeft());
    EXPECT_EQ(window->configCoreService()->getReaderWindowSize(), before.size());
}

TEST_F(ReaderWindowTest, AnOversizeStoredSizeOpensMaximisedInsideTheDesktop)
{
    ReaderWindow* window = makeWindow();
    window->configCoreService()->setReaderWindowSize(QSize(100000, 100000));

    window->showReaderWindow();

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    // 100 px is kept free on every side; for example on a 1920 × 1080 available area the normal
    // geometry is (100, 100, 1720, 880).
    EXPECT_EQ(window->normalGeometry(), QRect(100, 100, available.width() - 200, available.height() - 200));
}

TEST_F(ReaderWindowTest, TheShelfsNightThemeGivesTheNightStyle)
{
    PageStyle day;
    day.key = QStringLiteral("day");
    PageStyle night;
    night.key = QStringLiteral("night");
    const struct
    {
        const char* name;
        PageStyle* shelf;
        const char* styleName;
        const char* expected;
    } kCases[] = {
        {"day keeps the reader's style", &day, "3", "3"},
        {"night overrides it", &night, "3", "4"},
        {"a name without a style gives the default", &day, "9", "2"},
        {"no shelf theme keeps the reader's style", nullptr, "1", "1"},
    };
    // Each case gets a window made with the day style as shelf theme, then follows the case's
    // shelf theme; the stored style name decides the rest.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ReaderWindow* window = makeWindow(&day);
        window->configCoreService()->setStyleName(QString::fromLatin1(c.styleName));
        window->followMainBookShelfTheme(c.shelf);
        ASSERT_NE(window->pageStyle(), nullptr);
        EXPECT_EQ(window->pageStyle()->key, QString::fromLatin1(c.expected));
        // Deleted in the loop because makeWindow replaces m_window and TearDown only deletes the
        // last one.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
    }
}

TEST_F(ReaderWindowTest, UnsavedDataIsSavedOrAskedForBeforeATabCloses)
{
    const struct
    {
        const char* name;
        int isSaved;
        bool unsaved;
        bool answer;
        bool asked;
        int saves;
    } kCases[] = {
        {"a stored item with changes is saved without asking", 1, true, false, false, 1},
        {"a stored item without changes is left alone", 1, false, false, false, 0},
        {"a new mind map, answer No: nothing is saved", 0, true, false, true, 0},
        {"a new mind map, answer Yes: saved", 0, true, true, true, 1},
    };
    // Ids start above 100 and each case adds one, for example mind map 101 beside book 1101, so
    // the logs of the cases do not mix.
    qint64 id = 100;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ReaderWindow* window = makeWindow();
        m_unsaved = c.unsaved;
        m_answer = c.answer;
        m_questions.clear();
        FileEntity* mind = book(++id, 4, QStringLiteral("Main Mind"));
        mind->isSaved = c.isSaved;
        window->openBook(book(1000 + id));
        window->openBook(mind);

        // Index 1 is the mind map, opened after the other book.
        clickClose(1);

        EXPECT_EQ(m_log.saves.value(id), c.saves);
        if (c.asked) {
            // The question names the map in 《》 marks; only an item not yet stored (isSaved 0) is
            // asked about.
            EXPECT_EQ(m_questions, QStringList({QStringLiteral("is Save 《Main Mind》?")}));
        } else {
            EXPECT_TRUE(m_questions.isEmpty());
        }
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
    }
}

TEST_F(ReaderWindowTest, AnAreaThatMustStayKeepsItsTabAndTheWindowOpen)
{
    const struct
    {
        const char* name;
        bool keepMap;
        int tabsAfterCloseButton;
        bool windowCloses;
    } kCases[] = {
        {"the area lets go: its tab and then the window close", false, 1, true},
        {"the area stays (its save failed and the user keeps it)", true, 2, false},
    };
    qint64 id = 200;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ReaderWindow* window = makeWindow();
        const qint64 mapId = ++id;
        const qint64 bookId = 1000 + id;
        if (c.keepMap) {
            m_log.keepOpen.insert(mapId);
        }
        window->openBook(book(bookId));
        window->openBook(book(mapId, 4, QStringLiteral("Main Mind")));
        QSignalSpy closed(window, &ReaderWindow::close);

        // The close button asks the map's area once and closes its editors first; a refusal leaves
        // both tabs and their buttons in place.
        clickClose(1);
        EXPECT_EQ(m_log.closeQuestions.value(mapId), 1);
        EXPECT_EQ(m_log.editorCloses.value(mapId), 1);
        EXPECT_EQ(window->tabCloseButtons().size(), c.tabsAfterCloseButton);
        EXPECT_EQ(m_log.closes.value(mapId), c.keepMap ? 0 : 1);

        // A close event sent directly: the window accepts it only when every area agrees, and
        // clears no tab while one refuses.
        QCloseEvent event;
        QCoreApplication::sendEvent(window, &event);
        EXPECT_EQ(event.isAccepted(), c.windowCloses);
        EXPECT_EQ(closed.count(), c.windowCloses ? 1 : 0);
        EXPECT_EQ(m_log.clears.value(bookId), c.windowCloses ? 1 : 0) << "no tab is cleared while one stays";
        // Each question to the other book's area comes after its editors were closed, so the two
        // counts match.
        EXPECT_EQ(m_log.editorCloses.value(bookId), m_log.closeQuestions.value(bookId));
        if (c.keepMap) {
            // Once the area lets go, the window closes.
            m_log.keepOpen.clear();
            QCloseEvent again;
            QCoreApplication::sendEvent(window, &again);
            EXPECT_TRUE(again.isAccepted());
            EXPECT_EQ(m_log.clears.value(mapId), 1);
        }
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
    }
}

TEST_F(ReaderWindowTest, TypesWithoutAReadingAreaOpenNoTab)
{
    ReaderWindow* window = makeWindow();
    for (int type : {3, 8}) {
        SCOPED_TRACE(type);
        g_messages.clear();
        // The handler is installed only around openBook, so only messages from the open are
        // captured.
        QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        window->openBook(book(200 + type, type));
        qInstallMessageHandler(previous);
        EXPECT_EQ(window->tabWidget()->count(), 0);
        EXPECT_TRUE(g_messages.contains(QStringLiteral(" None ebook !!")));
    }
}

TEST_F(ReaderWindowTest, TheCurrentTabShowsTheHoverIcons)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    window->openBook(book(2));
    const QString open = QStringLiteral(":/newreader/newreader/tab_open.svg");
    const QString openHover = QStringLiteral(":/newreader/newreader/tab_open_hover.svg");
    const QString close = QStringLiteral(":/newreader/newreader/tab_close.svg");
    const QString closeHover = QStringLiteral(":/newreader/newreader/tab_close_hover.svg");
    // Current 1 and then 0, so the icons are checked after switching both ways.
    for (int current : {1, 0}) {
        SCOPED_TRACE(current);
        window->tabWidget()->setCurrentIndex(current);
        for (int i = 0; i < 2; ++i) {
            // The current tab shows its hover icons as its normal ones; the other tabs show the
            // plain icons.
            EXPECT_EQ(window->tabOpenIcons().at(i)->getNormalFile(), i == current ? openHover : open);
            EXPECT_EQ(window->tabCloseButtons().at(i)->getNormalFile(), i == current ? closeHover : close);
            EXPECT_TRUE(window->tabCloseButtons().at(i)->getHoverFile().isEmpty());
        }
        EXPECT_TRUE(QFile::exists(openHover));
        EXPECT_TRUE(QFile::exists(close));
    }
}

TEST_F(ReaderWindowTest, ResizingTheWindowResizesEveryArea)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    window->openBook(book(2));
    window->show();
    // Cleared after opening and showing, so only the resize below is counted.
    m_log.resizes.clear();

    window->resize(1200, 800);

    const int tabBar = window->tabWidget()->tabBar()->height();
    for (qint64 id : {1, 2}) {
        ASSERT_FALSE(m_log.resizes.value(id).isEmpty());
        // Each area is given the window's width and its height minus the tab bar and 1 px; for
        // example 800 - 30 - 1 = 769 with a 30 px bar.
        EXPECT_EQ(m_log.resizes.value(id).last(), QSize(1200, 800 - tabBar - 1));
    }
}

// The page of the book just opened, or of the tab chosen, takes the keys; the tab bar never does, so Left and
// Right turn pages instead of switching tabs.
TEST_F(ReaderWindowTest, TheCurrentBooksPageTakesTheKeys)
{
    ReaderWindow* window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto pageOf = [window](int index) { return window->tabs().value(index)->area->widget(); };
    window->openBook(book(1));
    EXPECT_EQ(window->focusWidget(), pageOf(0));
    window->openBook(book(2));
    EXPECT_EQ(window->focusWidget(), pageOf(1));

    QTabBar* bar = window->tabWidget()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    EXPECT_EQ(window->tabWidget()->currentIndex(), 0);
    EXPECT_EQ(window->focusWidget(), pageOf(0));
    // m_files keeps books in the order made, so index 1 is book 2.
    window->openBook(m_files.at(1)); // already open: its tab comes to the front
    EXPECT_EQ(window->focusWidget(), pageOf(1));
}

// A maximise lays out again only the areas that lay out a book; the others are not asked (no call by name to a
// method they lack, which Qt would report at every maximise).
TEST_F(ReaderWindowTest, AMaximiseAsksOnlyTheAreasThatLayOutABook)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    // The message handler is installed only around maximise and restore, so only warnings from the
    // relayout are collected.
    window->showMaximized();
    QCoreApplication::processEvents();
    window->showNormal();
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    for (const QString& line : qAsConst(g_messages)) {
        EXPECT_FALSE(line.contains(QStringLiteral("No such method"))) << line.toStdString();
    }
}

// The whole window as a reader sees it, in every style: title bar, two tabs, an EPUB page and, in the other tab,
// a PDF page. Set LUMIVEL_SHOT_DIR to keep the pictures.
TEST_F(ReaderWindowTest, TheWholeWindowWithAnEpubAndAPdfInEveryStyle)
{
    ASSERT_NO_FATAL_FAILURE(useRealAreasWithBooks({"epub/wasteland.epub", "pdf/libtasn1.pdf"}));
    FileEntity* epub = book(1, 5, QStringLiteral("The Waste Land"));
    epub->bookPath = QStringLiteral("/reader/bp/wasteland.epub");
    FileEntity* pdf = book(2, 7, QStringLiteral("GNU Libtasn1 manual"));
    pdf->bookPath = QStringLiteral("/reader/bp/libtasn1.pdf");

    // In English, as a reader who chose it sees the window.
    AppResourceService::initResources();
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/language/language/lang_English.qm")));
    QCoreApplication::installTranslator(&english);
    ReaderWindow* window = makeWindow();
    window->resize(1200, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The PDF first: the book's tab then opens and lays out once, as the current tab.
    window->openBook(pdf);
    window->openBook(epub);
    ASSERT_EQ(window->tabWidget()->count(), 2);
    auto* pdfArea = dynamic_cast<PDFWidget*>(window->tabs().value(0)->area);
    auto* page = dynamic_cast<ReaderWidget*>(window->tabs().value(1)->area);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(pdfArea, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([page]() { return page->isInteractionOn(); }, 60000));

    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    ThemeService themes;
    // The window's own style; all four when the pictures are kept (a change of style takes seconds under the
    // sanitizers).
    const QStringList keys = shots.isEmpty() ? QStringList {QString()} : QStringList {"1", "2", "3", "4"};
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        if (!key.isEmpty()) {
            window->setPageStyle(themes.pageStyle(key));
            window->changeReaderStyle();
        }
        window->tabWidget()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        const QImage epubShot = window->grab().toImage();
        window->tabWidget()->setCurrentIndex(0);
        // Found by object name because the test reaches into the PDF area's page list only to wait
        // for it and sample it.
        auto* list = pdfArea->findChild<PDFContentListView*>(QStringLiteral("pdfPageList"));
        ASSERT_NE(list, nullptr);
        // Grabbing the viewport paints it, which starts page rendering; the loop ends once the
        // renderer is idle, waiting up to 5 s per round for at most 50 rounds.
        for (int round = 0; round < 50; ++round) {
            static_cast<void>(list->viewport()->grab());
            if (pdfArea->pageRenderer()->isIdle()) {
                break;
            }
            static_cast<void>(QTest::qWaitFor([pdfArea]() { return pdfArea->pageRenderer()->isIdle(); }, 5000));
        }
        const QImage pdfShot = window->grab().toImage();
        if (!shots.isEmpty()) {
            epubShot.save(shots + QStringLiteral("/reader-window-epub-%1.png").arg(key));
            pdfShot.save(shots + QStringLiteral("/reader-window-pdf-%1.png").arg(key));
        }
        // The PDF page shows: white paper with the manual's dark text in the middle of its tab.
        const QImage view = list->viewport()->grab().toImage();
        int white = 0;
        int dark = 0;
        // Every seventh pixel in both directions; a 700 × 700 viewport gives 100 × 100 = 10000
        // samples, of which more than 100 must be white and more than 5 darker than lightness 100.
        for (int y = 0; y < view.height(); y += 7) {
            for (int x = 0; x < view.width(); x += 7) {
                const QColor colour = view.pixelColor(x, y);
                white += colour == QColor(Qt::white) ? 1 : 0;
                dark += colour.lightness() < 100 ? 1 : 0;
            }
        }
        EXPECT_GT(white, 100);
        EXPECT_GT(dark, 5);
        // After switching back to the PDF tab, its page list takes the keys.
        EXPECT_EQ(window->focusWidget(), list);
    }
    closeWindow(window);
    // Removed after the window closes, so later tests see the untranslated texts.
    QCoreApplication::removeTranslator(&english);
    DataBase::setReaderDataBasePath(QString());
}

TEST_F(ReaderWindowTest, TheAccountRecordCarriesTheUserAndTheNoteServiceSettings)
{
    m_handler.user.userId = QStringLiteral("77");
    m_handler.user.nickName = QStringLiteral("Reader Seven");
    m_handler.user.userToken = QStringLiteral("session-of-77");
    ReaderWindow* window = makeWindow();

    EXPECT_EQ(window->accountInfo()->userId, QStringLiteral("77"));
    EXPECT_EQ(window->accountInfo()->nickName, QStringLiteral("Reader Seven"));
    EXPECT_EQ(window->accountInfo()->token, QStringLiteral("session-of-77")) << "the note service checks it";
    // The window passes on whatever the web service configuration gives; only the lengths are
    // checked against fixed numbers.
    EXPECT_EQ(window->accountInfo()->appId, WebServiceConfig::noteAppId());
    EXPECT_EQ(window->accountInfo()->appKey, WebServiceConfig::noteAppKey());
    EXPECT_EQ(window->accountInfo()->appId.size(), 6);
    EXPECT_EQ(window->accountInfo()->appKey.size(), 32);
}

TEST_F(ReaderWindowTest, TheTxtChapterWordsReachTheEngine)
{
    // The engine's settings are overwritten first, so the words checked below can only come from
    // making the window.
    EngineSettings::setTxtParseConfig("x", {}, {});
    ReaderWindow* window = makeWindow();

    const TxtParseConfig& engine = EngineSettings::current()->txtParseConfig;
    EXPECT_EQ(engine.firstWord, "第");
    EXPECT_EQ(engine.measureWords, (std::vector<std::string> {"节", "章", "篇", "卷", "部"}));
    EXPECT_EQ(engine.startsWithWords, (std::vector<std::string> {"上卷", "中卷", "下卷", "上篇", "中篇", "下篇"}));
    EXPECT_EQ(window->txtParseConfig().measureWords, engine.measureWords);
}

TEST_F(ReaderWindowTest, TheTemplateReplacesAnOlderCopyReadableByItsOwnerOnly)
{
    const QString target = m_storage + QStringLiteral("/xhtml.temp");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old template");
    }
    // The old copy is open to others, so the check below shows the window both rewrites the file
    // and narrows its permissions.
    QFile::setPermissions(
        target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::WriteOther);

    ReaderWindow* window = makeWindow();

    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile resource(QStringLiteral(":/newreader/newreader/xhtml.temp"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), resource.readAll());
    // No group or other bit may stay set, whatever the old copy had.
    EXPECT_EQ(
        QFileInfo(target).permissions()
            & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
        QFileDevice::Permissions());
    EXPECT_EQ(window->storageFilePath(QStringLiteral("xhtml.temp")), target);
}

} // namespace

namespace {

// Clicks a title-bar button as the user does.
void clickTitle(ReaderWindow* window, const char* name)
{
    // value() gives null for an unknown name, which the ASSERT reports with the name; the ASSERT
    // only leaves this helper.
    SvgWidget* button = window->titleBarButtons().value(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    emit button->clicked();
}

TEST_F(ReaderWindowTest, TitleBarButtonsCarryTheirToolTipsAndDoNothingWithoutATab)
{
    ReaderWindow* window = makeWindow();
    const struct
    {
        const char* name;
        const char* toolTip;
    } buttons[] = {{"bookShelf", "Go Back BookShelf"}, {"left", "Show Hide Left Panel"},
                   {"setting", "Setting Panel"},       {"simpleTraditional", "Simple Traditional Convert"},
                   {"listen", "Listen Panel"},         {"seach", "Seach"},
                   {"note", "Show Note List"},         {"newWord", "New Work List"},
                   {"bookMark", "Book Mark List"},     {"right", "Show Hide Right Panel"},
                   {"fullScreen", "FullScreen"},       {"navi", ""}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        ASSERT_NE(window->titleBarButtons().value(b.name), nullptr);
        EXPECT_EQ(window->titleBarButtons().value(b.name)->toolTip(), b.toolTip);
    }
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));

    ConfigCoreService* config = window->configCoreService();
    // Stored states set before the clicks; with no tab open none of the buttons may change them or
    // enter full screen.
    config->setLeftPanelStatus(true);
    config->setRightPanelStatus(false);
    for (const char* name : {"left", "right", "note", "bookMark", "newWord", "seach", "listen", "setting",
                             "simpleTraditional", "fullScreen"}) {
        clickTitle(window, name);
    }
    EXPECT_TRUE(config->getLeftPanelStatus());
    EXPECT_FALSE(config->getRightPanelStatus());
    EXPECT_FALSE(window->isFullScreen());
}

TEST_F(ReaderWindowTest, PanelTogglesStoreTheStateAndSwapTheirIcons)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    ConfigCoreService* config = window->configCoreService();
    SvgWidget* left = window->titleBarButtons().value("left");
    SvgWidget* right = window->titleBarButtons().value("right");

    // The first click shows the left panel, stores the state and swaps to the hide icon; the
    // second click reverses all three.
    clickTitle(window, "left");
    EXPECT_TRUE(config->getLeftPanelStatus());
    EXPECT_EQ(left->getNormalFile(), ":/newreader/newreader/left_panel_hide_2.svg");
    EXPECT_EQ(left->getHoverFile(), ":/newreader/newreader/left_panel_hide_hover.svg");
    clickTitle(window, "left");
    EXPECT_FALSE(config->getLeftPanelStatus());
    EXPECT_EQ(left->getNormalFile(), ":/newreader/newreader/left_panel_show_2.svg");

    clickTitle(window, "right");
    clickTitle(window, "right");
    EXPECT_FALSE(config->getRightPanelStatus());
    EXPECT_EQ(right->getNormalFile(), ":/newreader/newreader/right_panel_show_2.svg");
    // The note list opens the right panel, so its stored state turns true and its button offers
    // hiding.
    clickTitle(window, "note");
    EXPECT_TRUE(config->getRightPanelStatus());
    EXPECT_EQ(right->getNormalFile(), ":/newreader/newreader/right_panel_hide_2.svg");
    for (const char* name : {"bookMark", "newWord", "seach", "listen", "setting"}) {
        clickTitle(window, name);
    }
    // Ten entries, one per click in click order: left twice, right twice, then note, bookMark,
    // newWord, seach, listen and setting.
    EXPECT_EQ(m_log.panels.value(1),
              (QStringList {"show:0", "hide:0", "show:1", "hide:1", "show:3", "show:4", "show:5", "show:6", "show:7",
                            "show:9"}));
}

TEST_F(ReaderWindowTest, FullScreenTwiceReturnsToTheFormerState)
{
    // Once from maximised and once from normal, so leaving full screen must restore the state the
    // window had.
    for (bool maximised : {true, false}) {
        SCOPED_TRACE(maximised);
        ReaderWindow* window = makeWindow();
        window->openBook(book(maximised ? 1 : 2));
        if (maximised) {
            window->showMaximized();
        } else {
            window->showNormal();
        }
        SvgWidget* button = window->titleBarButtons().value("fullScreen");

        clickTitle(window, "fullScreen");
        EXPECT_TRUE(window->isFullScreen());
        EXPECT_EQ(button->getNormalFile(), ":/newreader/newreader/fullscreen_hover.svg");
        // While in full screen the button keeps a green background in its style sheet.
        EXPECT_TRUE(button->styleSheet().contains("background:#85C253"));

        clickTitle(window, "fullScreen");
        EXPECT_FALSE(window->isFullScreen());
        EXPECT_EQ(window->isMaximized(), maximised);
        EXPECT_EQ(button->getNormalFile(), ":/newreader/newreader/fullscreen_2.svg");

        // A theme change while in full screen gives the button back its windowed look.
        clickTitle(window, "fullScreen");
        ThemeService themes;
        window->setPageStyle(themes.pageStyle("4"));
        EXPECT_EQ(button->getNormalFile(), ":/newreader/newreader/fullscreen_4.svg");
        EXPECT_EQ(button->getHoverFile(), ":/newreader/newreader/fullscreen_4_hover.svg");
        // Deleted in the loop because the next makeWindow replaces m_window.
        delete m_window;
    }
}

TEST_F(ReaderWindowTest, EveryThemeHasItsTitleBarIcons)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    ThemeService themes;
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        window->setPageStyle(themes.pageStyle(key));
        const QString hover = QString(key) == "4" ? "4_hover.svg" : "_hover.svg";
        QList<SvgWidget*> buttons = window->titleBarButtons().values();
        // The recent button and the minimise, maximise and close buttons follow the style as the
        // title-bar buttons do.
        buttons << window->recentButton() << window->windowsWindowManger()->minButton()
                << window->windowsWindowManger()->maxButton() << window->windowsWindowManger()->closeButton();
        for (SvgWidget* button : buttons) {
            EXPECT_TRUE(button->getNormalFile().endsWith(QStringLiteral("_%1.svg").arg(key)))
                << button->getNormalFile().toStdString();
            EXPECT_TRUE(QFile::exists(button->getNormalFile())) << button->getNormalFile().toStdString();
            EXPECT_TRUE(QFile::exists(button->getHoverFile())) << button->getHoverFile().toStdString();
            // The recent button's hover file must exist but need not end like the others.
            if (button != window->recentButton()) {
                EXPECT_TRUE(button->getHoverFile().endsWith(hover)) << button->getHoverFile().toStdString();
            }
        }
    }
}

TEST_F(ReaderWindowTest, TheScriptButtonOffersTheOtherScript)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    SvgWidget* script = window->titleBarButtons().value("simpleTraditional");
    // A simplified page is shown first, so the button offers traditional; each click flips what it
    // offers.
    EXPECT_EQ(script->getNormalFile(), ":/newreader/newreader/navi_traditional_2.svg");
    clickTitle(window, "simpleTraditional");
    EXPECT_EQ(script->getNormalFile(), ":/newreader/newreader/navi_simple_2.svg");
    clickTitle(window, "simpleTraditional");
    EXPECT_EQ(script->getNormalFile(), ":/newreader/newreader/navi_traditional_2.svg");
}

} // namespace

namespace {

TEST_F(ReaderWindowTest, TheRecentMenuIsBuiltOnceAndOpensOnlyDownloadedBooks)
{
    FileEntity* open = book(1, 5, "Open book");
    // A 60-character name, long enough to be cut down in the menu.
    FileEntity* downloaded = book(2, 5, QString(60, QLatin1Char('W')));
    FileEntity* remote = book(3, 5, "Only on the server");
    open->isDownLoad = 1;
    downloaded->isDownLoad = 1;
    remote->isDownLoad = 0;
    QFile cover(m_storage + "/cover.png");
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    QPixmap(30, 40).save(&cover, "PNG");
    cover.close();
    // Relative to the storage folder, where the 30 × 40 cover was just written.
    downloaded->coverPath = "cover.png";
    QList<FileEntity*> recent = {open, downloaded, remote};
    m_handler.recent = &recent;

    ReaderWindow* window = makeWindow();
    QStringList shown;
    window->setMessageShower([&shown](const QString& text) { shown.append(text); });
    int popups = 0;
    // Counts pop-ups instead of showing the menu, so no menu loop runs in the test.
    window->setMenuShower([&popups](QMenu*, const QPoint&) { ++popups; });
    window->openBook(open);
    window->openBook(book(4));

    emit window->recentButton()->clicked();
    QMenu* menu = window->recentMenu();
    ASSERT_NE(menu, nullptr);
    // The first two actions are not book entries (action 0 is the title); the rest follow the
    // recent list's order.
    QList<QAction*> entries = menu->actions().mid(2);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0]->icon().isNull());
    EXPECT_FALSE(entries[1]->icon().isNull());
    // A 30 × 40 cover scaled to 15 × 20 keeps its proportions.
    EXPECT_EQ(entries[1]->icon().availableSizes(), QList<QSize> {QSize(15, 20)}) << "the cover scaled to 15 x 20";
    EXPECT_LT(entries[1]->text().size(), 60);
    EXPECT_TRUE(entries[1]->text().endsWith(QChar(0x2026)));
    QFont itemFont(window->fontFamily());
    itemFont.setPointSize(11);
    EXPECT_LE(QFontMetrics(itemFont).horizontalAdvance(entries[1]->text()), 270) << "names elided to 270 px";

    // Later uses keep the entries and only restyle.
    recent.removeLast();
    window->setPageStyle(ThemeService().pageStyle("4"));
    emit window->recentButton()->clicked();
    EXPECT_EQ(window->recentMenu(), menu);
    EXPECT_EQ(menu->actions().size(), 5);
    EXPECT_TRUE(menu->styleSheet().contains("background-color:#474747"));
    EXPECT_EQ(popups, 2);

    recent.append(remote);
    // The third entry's book has isDownLoad 0, so triggering it shows a message and opens no tab.
    entries[2]->trigger();
    EXPECT_EQ(shown, QStringList {"Book local not exist"});
    EXPECT_EQ(window->tabWidget()->count(), 2);

    // The first entry's book is already in tab 0, which only comes to the front; the second opens
    // a third tab.
    entries[0]->trigger();
    EXPECT_EQ(window->tabWidget()->currentIndex(), 0);
    entries[1]->trigger();
    EXPECT_EQ(window->tabWidget()->count(), 3);
    EXPECT_EQ(window->currentTab()->file, downloaded);
}

} // namespace

namespace {

// Clicks the column's button at `row` (0 script, 1 read aloud, 2 settings) as the user does.
void clickColumn(ReaderWindow* window, int row)
{
    // Emitted with the button's own data, so the column acts on the code that button carries.
    SvgWidget* button = window->naviWidgetService()->buttons().at(row);
    emit button->clicked(button->getData(), button);
}

TEST_F(ReaderWindowTest, TheColumnOpensAtTheRightEdgeAndActsOnTheLastAreaGiven)
{
    ReaderWindow* window = makeWindow();
    NaviWidgetService* navi = window->naviWidgetService();
    ASSERT_NE(navi, nullptr);
    QWidget* column = navi->column();
    EXPECT_EQ(column->parentWidget(), window);
    EXPECT_TRUE(column->isHidden());
    ASSERT_EQ(navi->buttons().size(), 3);
    const int codes[] = {8, 7, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(navi->buttons().at(i)->getData().toInt(), codes[i]);
        EXPECT_EQ(navi->buttons().at(i)->size(), QSize(26, 26));
    }

    window->openBook(book(1));
    window->openBook(book(2));
    clickTitle(window, "navi");
    EXPECT_FALSE(column->isHidden());
    // 5 px inside the right edge and 3 px below the tab bar; a 1000 px wide window puts the 34 ×
    // 220 column at x 961.
    EXPECT_EQ(column->geometry(), QRect(window->width() - 39, window->tabWidget()->tabBar()->height() + 3, 34, 220));

    // Switching tabs does not move the column to the other book: it acts on the area it was opened for.
    window->tabWidget()->setCurrentIndex(0);
    // Rows 2, 1, 0 go to book 2's area, which was current when the column opened, giving setting,
    // listen and then traditional because that area was simplified.
    for (int row : {2, 1, 0}) {
        clickColumn(window, row);
    }
    EXPECT_EQ(m_log.panels.value(2), (QStringList {"setting", "listen", "traditional"}));
    EXPECT_TRUE(m_log.panels.value(1).isEmpty());

    // Showing the column again binds it to the current tab, which is now book 1.
    window->showNavi();
    clickColumn(window, 2);
    EXPECT_EQ(m_log.panels.value(1), QStringList {"setting"});
}

TEST_F(ReaderWindowTest, TheColumnsScriptButtonSwitchesBackAndForthAndTheTitleBarFollows)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    window->showNavi();
    SvgWidget* first = window->naviWidgetService()->buttons().at(0);
    SvgWidget* title = window->titleBarButtons().value("simpleTraditional");
    const struct
    {
        const char* logged;
        const char* icon;
    } steps[] = {{"traditional", "navi_simple_2.svg"}, {"simple", "navi_traditional_2.svg"}};
    EXPECT_EQ(first->getNormalFile(), ":/newreader/newreader/navi_traditional_2.svg");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.logged);
        // The first click makes the page traditional and both buttons offer simplified; the second
        // undoes both.
        clickColumn(window, 0);
        EXPECT_EQ(m_log.panels.value(1).constLast(), step.logged);
        EXPECT_EQ(first->getNormalFile(), QStringLiteral(":/newreader/newreader/") + step.icon);
        EXPECT_EQ(title->getNormalFile(), QStringLiteral(":/newreader/newreader/") + step.icon);
    }
    EXPECT_FALSE(window->currentTab()->area->isTraditional());
}

TEST_F(ReaderWindowTest, TheColumnOpenedOverATraditionalPageOffersSimplified)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    window->openBook(book(2));
    // Book 2 is current, so only its area turns traditional.
    clickTitle(window, "simpleTraditional");
    window->tabWidget()->setCurrentIndex(0);
    window->showNavi();
    SvgWidget* first = window->naviWidgetService()->buttons().at(0);
    EXPECT_EQ(first->getNormalFile(), ":/newreader/newreader/navi_traditional_2.svg");
    window->tabWidget()->setCurrentIndex(1);
    window->showNavi();
    EXPECT_EQ(first->getNormalFile(), ":/newreader/newreader/navi_simple_2.svg");
}

TEST_F(ReaderWindowTest, LeavingTheColumnHidesItButMovingOntoItsButtonsDoesNot)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->showNavi();
    QWidget* column = window->naviWidgetService()->column();
    SvgWidget* button = window->naviWidgetService()->buttons().at(1);

    // (17, 200) lies inside the 34 × 220 column and x -40 lies left of it, in the window.
    const QPoint inColumn = column->mapTo(window, QPoint(17, 200));
    const QPoint onButton = button->mapTo(window, button->rect().center());
    const QPoint outside = column->mapTo(window, QPoint(-40, 200));
    QTest::mouseMove(window, outside);
    QTest::mouseMove(window, inColumn);
    QTest::mouseMove(window, onButton);
    EXPECT_TRUE(column->isVisible());
    QTest::mouseMove(window, inColumn);
    EXPECT_TRUE(column->isVisible());
    // Moving between the column and its button keeps it shown; only leaving both hides it.
    QTest::mouseMove(window, onButton);
    QTest::mouseMove(window, outside);
    EXPECT_FALSE(column->isVisible());
}

TEST_F(ReaderWindowTest, TheColumnFollowsEveryStyleAndTheCustomBackground)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    NaviWidgetService* navi = window->naviWidgetService();
    ThemeService themes;
    const struct
    {
        const char* key;
        const char* background;
        const char* border;
        const char* hover;
    } styles[] = {{"1", "#FFFFFF", "#DCDCDC", "_hover.svg"},
                  {"2", "#F0F0F0", "#DCDCDC", "_hover.svg"},
                  {"3", "#FFF6E4", "#EEDBB5", "_hover.svg"},
                  {"4", "#131313", "#262626", "_4_hover.svg"}};
    for (const auto& style : styles) {
        SCOPED_TRACE(style.key);
        window->setPageStyle(themes.pageStyle(style.key));
        // Each style gives its own background and border colours; with style 1, for example,
        // #FFFFFF and #DCDCDC.
        EXPECT_EQ(navi->column()->styleSheet(),
                  QStringLiteral("QWidget { background:%1; border:1px solid %2;border-radius:5px;}")
                      .arg(style.background, style.border));
        for (SvgWidget* button : navi->buttons()) {
            EXPECT_TRUE(button->getNormalFile().endsWith(QStringLiteral("_%1.svg").arg(style.key)))
                << button->getNormalFile().toStdString();
            EXPECT_TRUE(button->getHoverFile().endsWith(style.hover)) << button->getHoverFile().toStdString();
            EXPECT_TRUE(QFile::exists(button->getNormalFile())) << button->getNormalFile().toStdString();
            EXPECT_TRUE(QFile::exists(button->getHoverFile())) << button->getHoverFile().toStdString();
            EXPECT_EQ(button->styleSheet(), "border:none;");
        }
    }

    // A custom background applies to the column only; the tab widget's style sheet keeps the
    // style's colours.
    window->configCoreService()->setCustomBackground("#123456");
    window->updateWindowStyle();
    EXPECT_TRUE(navi->column()->styleSheet().contains("background:#123456;"));
    EXPECT_FALSE(window->tabWidget()->styleSheet().contains("#123456"));
}

TEST_F(ReaderWindowTest, ClosingTheTabTheColumnActsOnHidesItAndLeavesItsButtonsIdle)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    window->openBook(book(2));
    window->showNavi();
    // Closes book 2, the tab the column was opened over; the column hides and drops its panel
    // service, so its buttons then do nothing.
    clickClose(1);
    NaviWidgetService* navi = window->naviWidgetService();
    EXPECT_TRUE(navi->column()->isHidden());
    EXPECT_EQ(navi->panelService(), nullptr);
    for (int row : {0, 1, 2}) {
        clickColumn(window, row);
    }
    EXPECT_TRUE(m_log.panels.value(1).isEmpty());

    // Closing another tab leaves the column with its area.
    window->openBook(book(3));
    // Binds the column to book 3, the current tab; closing book 1 in tab 0 then leaves it shown
    // and acting on book 3.
    window->showNavi();
    window->tabWidget()->setCurrentIndex(0);
    clickClose(0);
    EXPECT_FALSE(navi->column()->isHidden());
    clickColumn(window, 2);
    EXPECT_EQ(m_log.panels.value(3), QStringList {"setting"});
}

} // namespace

namespace {

// Installs the Chinese interface texts for one test.
class ChineseInterface
{
public:
    ChineseInterface()
    {
        static_cast<void>(AppResourceService::initResources());
        // The load result is kept so the test can fail plainly when the file is missing instead of
        // comparing untranslated texts.
        m_loaded = m_translator.load(QStringLiteral(":/language/language/lang_Chinses.qm"));
        QCoreApplication::installTranslator(&m_translator);
    }
    ~ChineseInterface() { QCoreApplication::removeTranslator(&m_translator); }
    // The translator is installed by address, so a copy must not exist.
    Q_DISABLE_COPY(ChineseInterface)
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

TEST_F(ReaderWindowTest, TheTitleBarAndRecentMenuSpeakChineseWithTheChineseInterface)
{
    ChineseInterface chinese;
    ASSERT_TRUE(chinese.loaded());
    FileEntity* remote = book(3, 5, "Only on the server");
    QList<FileEntity*> recent = {remote};
    m_handler.recent = &recent;
    ReaderWindow* window = makeWindow();
    QStringList shown;
    window->setMessageShower([&shown](const QString& text) { shown.append(text); });
    window->setMenuShower([](QMenu*, const QPoint&) {});

    const struct
    {
        const char* name;
        const char* toolTip;
    } buttons[] = {{"bookShelf", "返回书架"}, {"left", "显示/隐藏左侧栏"},
                   {"setting", "阅读设置"},   {"simpleTraditional", "简繁转换"},
                   {"listen", "听书"},        {"seach", "搜索"},
                   {"note", "笔记列表"},      {"newWord", "生词列表"},
                   {"bookMark", "书签列表"},  {"right", "显示/隐藏右侧栏"},
                   {"fullScreen", "全屏"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(window->titleBarButtons().value(b.name)->toolTip(), QString::fromUtf8(b.toolTip));
    }
    EXPECT_EQ(window->recentButton()->toolTip(), QString::fromUtf8("最近阅读"));

    emit window->recentButton()->clicked();
    auto* title = qobject_cast<QWidgetAction*>(window->recentMenu()->actions().at(0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(title->defaultWidget())->text(), QString::fromUtf8("最近阅读"));
    // Index 2 is the first book entry, after the title action at 0; its book has no local copy.
    window->recentMenu()->actions().at(2)->trigger();
    EXPECT_EQ(shown, QStringList {QString::fromUtf8("本地不存在这本书")});
}

} // namespace

namespace {

TEST_F(ReaderWindowTest, TheCaptionZoneStartsRightOfTheRecentButtonWhenTheWindowIsActivated)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    window->openBook(book(2));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Another frameless window was active since.
    setTitleBarLeftMargin(5);
    setTitleBarRightMargin(300);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &activate);
    SvgWidget* recent = window->recentButton();
    // The caption zone starts at the recent button's right edge in window coordinates, so the
    // buttons to its left keep their clicks.
    EXPECT_EQ(titleBarLeftMargin(), recent->mapTo(window, QPoint(0, 0)).x() + recent->width());
    EXPECT_EQ(titleBarRightMargin(), 600);
    EXPECT_GT(titleBarLeftMargin(), 2 * 150);
}

} // namespace

namespace {

TEST_F(ReaderWindowTest, TheShelfAndWindowButtonsGoBackMaximiseRestoreAndMinimise)
{
    ReaderWindow* window = makeWindow();
    window->openBook(book(1));
    window->showNormal();
    QSignalSpy shelf(window, &ReaderWindow::bookShelf);
    clickTitle(window, "bookShelf");
    EXPECT_EQ(shelf.count(), 1);
    EXPECT_TRUE(window->isVisible()) << "the reader window stays open beside the shelf";

    WindowsWindowManger* buttons = window->windowsWindowManger();
    emit buttons->maxButton()->clicked();
    EXPECT_TRUE(window->isMaximized());
    emit buttons->maxButton()->clicked();
    EXPECT_FALSE(window->isMaximized());

    // Without a system tray the window is minimised rather than hidden, so that it can be brought back.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    emit buttons->minButton()->clicked();
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(window->tabWidget()->count(), 1);
}

} // namespace
