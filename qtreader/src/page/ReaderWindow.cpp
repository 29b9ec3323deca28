/*
 * The reading window keeps one tab per open book. The tab widget and title buttons are built on
 * the first openBook. Each tab's container, reading area and file sit in a ReaderTab record that
 * m_records files under its container. The position-keyed maps (m_tabs, m_bookTabs, the icon and
 * close-button lists) are rebuilt from the tab widget after every add, move or removal. Title-bar
 * buttons act on the current tab's area, and updateWindowStyle re-themes the window from
 * m_pageStyle. Closing a tab saves its data and position first; inside a nested event loop,
 * deleting the page and closing the window wait on a polling timer until that loop has ended.
 */
#include "qtreader/src/page/ReaderWindow.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QWidgetAction>

#include "engine/formats/client/EngineSettings.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/QStringService.h"
#include "qtreader/common/src/service/StorageLocationNotifier.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/AppCommonUIService.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/GIFAnimation.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"
#include "qtreader/src/page/NaviMenuAction.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/PanelService.h"
#include "qtreader/src/page/ReaderArea.h"
#include "qtreader/src/page/ReaderWidgetService.h"
#include "qtreader/src/page/ui/NaviWidgetService.h"
#include "qtreader/src/page/ui/ReaderTabStyle.h"
#include "qtreader/src/page/ui/TabWidgetUIService.h"
#include "qtreader/src/page/widget/ReaderWindowHandler.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PaginationFonts.h"

namespace {

// Icons for a tab's left-hand mark and its close button; updateTabButtons gives the current tab
// the hover variants and every other tab the plain ones.
const QString kTabOpen = QStringLiteral(":/newreader/newreader/tab_open.svg");
const QString kTabOpenHover = QStringLiteral(":/newreader/newreader/tab_open_hover.svg");
const QString kTabClose = QStringLiteral(":/newreader/newreader/tab_close.svg");
const QString kTabCloseHover = QStringLiteral(":/newreader/newreader/tab_close_hover.svg");

// How often a window with closed pages waiting looks whether the nested event loops have ended.
constexpr int kUnwindPollMs = 50;

// The level of the application's own event loop while it runs (see ReaderWindow::setOuterLoopLevel); 0 when none
// runs, as in tests. Interface thread only.
int& outerLevel()
{
    // A function-local static, so every window shares one value, set to 0 on first use;
    // setOuterLoopLevel writes it through the returned reference.
    static int level = 0;
    return level;
}

// True inside an event loop run over the outer one, such as the loop of a dialog run modally (exec()).
bool insideNestedLoop()
{
    // Example: with the outer level set to 1, a dialog's exec() raises loopLevel to 2 and this is
    // true. If the level stays 0 while the application loop runs, loopLevel 1 > 0 and every close
    // counts as nested. So setOuterLoopLevel must record the running loop's level before any close
    // can delete a page at once.
    return QThread::currentThread()->loopLevel() > outerLevel();
}

// Reading areas exist for mind maps, EPUB, TXT and PDF.
bool hasReadingArea(int fileType)
{
    // Inclusive range: 4, 5, 6 and 7 pass, 3 and 8 fail; for a failing type openBook returns
    // before any tab widget or tab is made.
    return fileType >= 4 && fileType <= 7;
}

// Keeps the list's order and converts each entry with QString::toStdString, which gives UTF-8; an
// empty list gives an empty vector.
std::vector<std::string> utf8List(const QStringList& list)
{
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(list.size()));
    for (const QString& item : list) {
        out.push_back(item.toStdString());
    }
    return out;
}

// Example: storage "/data" and sub "books/" give "/data/books/", trimmed to "/data/books"; an
// empty sub gives "/data/", trimmed to "/data". The loop stops at one character, so a bare "/" is
// kept.
QString joinStoragePath(const QString& storage, const QString& sub)
{
    QString path = storage + QStringLiteral("/") + sub;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

} // namespace

// Builds everything that needs no book: account info, settings, the reading font, the TXT parse
// words, the storage paths and the page style. The tab widget and title buttons wait for the first
// openBook, which calls initTabWidget.
ReaderWindow::ReaderWindow(ReaderWindowHandler* handler, AppConfigService* appConfig, PageStyle* shelfTheme,
                           QWidget* parent)
    : QMainWindow(parent)
    , m_handler(handler)
    , m_appConfig(appConfig)
{
    initPageResources();
    // Once a close is accepted the window deletes itself, so the destructor runs after closeEvent
    // has saved the geometry and closed the areas.
    setAttribute(Qt::WA_DeleteOnClose);
    m_unwindTimer = new QTimer(this);
    m_unwindTimer->setInterval(kUnwindPollMs);
    // The timer only runs while closed pages wait: closeTab starts it inside a nested loop and
    // finishClosedTabs stops it once that loop has ended.
    connect(m_unwindTimer, &QTimer::timeout, this, &ReaderWindow::finishClosedTabs);

    User* user = m_handler != nullptr ? m_handler->currentUser() : nullptr;
    // Without a handler or a logged-in user, the account info and the config service are both
    // keyed by User::NoneLoginUserId.
    const QString userId = user != nullptr ? user->userId : User::NoneLoginUserId;
    m_accountInfo
        = std::make_unique<ReaderAccountInfo>(userId, WebServiceConfig::noteAppId(), WebServiceConfig::noteAppKey());
    // Only a logged-in user's nickname and token are copied; otherwise these fields keep whatever
    // the ReaderAccountInfo constructor gave them.
    if (user != nullptr) {
        m_accountInfo->nickName = user->nickName;
        m_accountInfo->token = user->userToken;
    }

    // The tray icon exists only where there is a system tray (none offscreen or under a bare X server).
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/icon/icon/systemIcon.png")), this);
        connect(m_trayIcon, &QSystemTrayIcon::activated, this, &ReaderWindow::activatedSysTrayIcon);
    }

    m_central = new QWidget(this);
    m_central->installEventFilter(this);
    // With the filter on the window itself, eventFilter sees WindowActivate and WindowStateChange.
    // The central widget's events are not matched there and pass on to QMainWindow::eventFilter.
    installEventFilter(this);
    m_grid = new QGridLayout(m_central);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);

    // The config service below is given this object's raw pointer, so the settings must exist
    // before it is made.
    m_settings = std::make_unique<QSettings>(AppConfigService::readerConfigFilePath(), QSettings::IniFormat);
    m_configCoreService = std::make_unique<ConfigCoreService>(userId, m_settings.get());
    // Loaded before any getter: the font, text size, style name and stored window geometry used
    // below all come from it.
    m_configCoreService->load();
    // The reading font is loaded on the pagination threads long before a book opens.
    PaginationFonts::prepare(m_configCoreService->getFontName(), m_configCoreService->getTextSize());

    // Sends the chapter-heading words to the engine while the window is being built, before any
    // TXT book can be opened in it.
    loadTxtParseConfig();
    // Sets m_storageLocation, which copyXhtmlTemplate, storageFilePath and the recent menu's cover
    // paths all build on.
    initStoragePaths();
    // After a move of the shelf's files the books, pictures and parse data are below the new location.
    connect(StorageLocationNotifier::instance(), &StorageLocationNotifier::storageLocationChanged, this,
            [this] { initStoragePaths(); });

    m_appCommonUIService = new AppCommonUIService(this);
    m_appCommonUIService->setFontFamily(fontFamily());
    // Prepares the loading indicator that startLoading and stopLoading later show and hide.
    m_appCommonUIService->initLoading();

    setCentralWidget(m_central);
    setFocus(Qt::ActiveWindowFocusReason);

    // Comes last because it reads the style name from the loaded config. The style only shows on
    // screen once initTabWidget calls updateWindowStyle.
    choosePageStyle(shelfTheme);
}

ReaderWindow::~ReaderWindow()
{
    // The areas go first, while the window they may still call is whole; then the records. The tab bar stops
    // reporting its geometry first: it outlives the tab widget's own destructor.
    // Events still reach the window while the tabs go down (the focus leaving a page): the filter must not see
    // the half-destroyed tab widget, so it is forgotten before it is deleted.
    QTabWidget* tabs = m_tabWidget;
    m_tabWidget = nullptr;
    if (tabs != nullptr) {
        tabs->tabBar()->removeEventFilter(this);
    }
    delete tabs;
    // Frees the records still filed by container. m_tabs holds the same pointers, so it is only
    // cleared, never deleted a second time.
    qDeleteAll(m_records);
    m_records.clear();
    m_tabs.clear();
}

void ReaderWindow::loadTxtParseConfig()
{
    // Reads the TxtParse group of the config file bundled in the resources. A key that is missing
    // falls back to the literal default given with it.
    QSettings config(QStringLiteral(":/config/config/config.ini"), QSettings::IniFormat);
    // Makes the non-ASCII words in the file decode as UTF-8.
    config.setIniCodec(QTextCodec::codecForName("UTF-8"));
    config.beginGroup(QStringLiteral("TxtParse"));
    const QString first = config.value(QStringLiteral("first"), QStringLiteral("第")).toString();
    const QStringList measure
        = config.value(QStringLiteral("MeasureWords"), QStringList {"节", "章", "篇", "卷", "部"}).toStringList();
    const QStringList starts
        = config.value(QStringLiteral("StartsWithWord"), QStringList {"上卷", "中卷", "下卷", "上篇", "中篇", "下篇"})
              .toStringList();
    config.endGroup();
    // Each word set is kept on the member as UTF-8 std::string and then passed to EngineSettings
    // through its static setter.
    m_txtParseConfig.firstWord = first.toStdString();
    m_txtParseConfig.measureWords = utf8List(measure);
    m_txtParseConfig.startsWithWords = utf8List(starts);
    EngineSettings::setTxtParseConfig(m_txtParseConfig.firstWord, m_txtParseConfig.measureWords,
                                      m_txtParseConfig.startsWithWords);
}

void ReaderWindow::copyXhtmlTemplate()
{
    // An empty m_storageLocation gives "/xhtml.temp", which is not empty. The second test is what
    // stops a write at the filesystem root.
    const QString target = storageFilePath(QStringLiteral("xhtml.temp"));
    if (target.isEmpty() || m_storageLocation.isEmpty()) {
        return;
    }
    QFile source(QStringLiteral(":/newreader/newreader/xhtml.temp"));
    // Written under a temporary name and renamed over the old copy, readable and writable by the owner only: a
    // half-written template is never seen, and no other account may change what the TXT chapters are built from.
    QSaveFile out(target);
    // Short-circuit: if the resource cannot be opened, the output file is never opened.
    bool ok = source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    if (ok) {
        // QIODevice::write returns -1 on error, which marks the copy as failed.
        ok = out.write(source.readAll()) >= 0;
    }
    // commit renames the temporary file over the target only when every step before it succeeded.
    // On failure, cancelWriting drops the temporary and any earlier copy stays.
    ok = ok && out.commit();
    if (ok) {
        // Set after commit, because the commit replaces the file at the target path.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qDebug().noquote() << " xhtml.temp copy to " << target;
    } else {
        out.cancelWriting();
        qWarning().noquote() << " xhtml.temp copy fail......";
    }
}

void ReaderWindow::initStoragePaths()
{
    // Example: "/home/u/shelf//" is trimmed to "/home/u/shelf", so the joined paths and
    // storageFilePath never hold a double slash.
    m_storageLocation = AppConfigService::storageLocation();
    while (m_storageLocation.size() > 1 && m_storageLocation.endsWith(QLatin1Char('/'))) {
        m_storageLocation.chop(1);
    }
    // Needs only m_storageLocation. After a storage move it writes the template again at the new
    // place.
    copyXhtmlTemplate();
    m_bookDataPath = joinStoragePath(m_storageLocation, AppConfigService::bookDataPath());
    m_bookImagePath = joinStoragePath(m_storageLocation, AppConfigService::bookImagePath());
    m_audioPath = joinStoragePath(m_storageLocation, AppConfigService::audioPath());
}

void ReaderWindow::choosePageStyle(PageStyle* shelfTheme)
{
    ThemeService themes;
    // A night shelf theme picks the first page style marked dark. If no style is dark, or the
    // shelf theme is another one, the style named in the config is used.
    if (shelfTheme != nullptr && shelfTheme->key == QStringLiteral("night")) {
        QMap<QString, PageStyle*>* table = themes.pageStyleMap();
        // A QMap iterates in ascending key order, so the dark style with the lowest key wins.
        for (PageStyle* style : *table) {
            if (style != nullptr && style->darkTheme == 1) {
                m_pageStyle = style;
                return;
            }
        }
    }
    m_pageStyle = themes.pageStyle(m_configCoreService->getStyleName());
}

void ReaderWindow::followMainBookShelfTheme(PageStyle* shelfTheme)
{
    // The style is chosen first, then the window chrome is re-themed, then every open area.
    choosePageStyle(shelfTheme);
    updateWindowStyle();
    changeReaderStyle();
}

// Tabs.

void ReaderWindow::initTabWidget()
{
    // Runs only once: openBook calls it when there is no tab widget yet, and later calls return
    // here.
    if (m_tabWidget != nullptr) {
        return;
    }
    // The title row draws the window buttons; the window manager moves and resizes the window where the
    // frameless hit test says so.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_tabWidgetUIService = new TabWidgetUIService(0, this);
    // The title buttons are made here, before the left corner below looks up "bookShelf" and
    // "left" in m_titleButtons.
    QWidget* rightCorner = initTitleBarButtons();
    m_tabWidget = m_tabWidgetUIService->createTabWidget(rightCorner);
    connect(m_tabWidget, &QTabWidget::tabBarDoubleClicked, this, &ReaderWindow::tabBarDoubleClicked);
    m_naviWidgetService = std::make_unique<NaviWidgetService>(m_configCoreService.get(), this, this);
    // A switch made in the column shows in the title bar's script button too.
    connect(m_naviWidgetService.get(), &NaviWidgetService::scriptSwitched, this, &ReaderWindow::updateScriptButton);

    auto* leftCorner = new QWidget;
    auto* leftLayout = new QHBoxLayout(leftCorner);
    leftLayout->setContentsMargins(10, 3, 0, 3);
    leftLayout->setSpacing(5);
    leftLayout->addWidget(m_titleButtons.value(QStringLiteral("bookShelf")), 0, Qt::AlignVCenter);
    leftLayout->addWidget(m_titleButtons.value(QStringLiteral("left")), 0, Qt::AlignVCenter);
    m_tabWidget->setCornerWidget(leftCorner, Qt::TopLeftCorner);

    const QSize stored = m_configCoreService->getReaderWindowSize();
    const QPoint pos = m_configCoreService->getReaderWindowPos();
    // A stored geometry is applied only when it is valid and not empty; otherwise the window keeps
    // its current geometry.
    if (stored.isValid() && !stored.isEmpty()) {
        setGeometryInScreen(pos.x(), pos.y(), stored, this);
    }

    initTabStyle();
    // Follows initTabStyle, which sets the tab bar's font and style, so the corner matches the
    // bar's final height.
    rightCorner->setFixedHeight(m_tabWidget->tabBar()->height());
    rightCorner->setStyleSheet(QStringLiteral("background:transparent;"));
    // Example: in a window 1000 px wide the tab bar may grow to 802 px; below 198 px the limit is
    // held at 0. eventFilter recomputes it on every window state change.
    m_tabWidget->tabBar()->setMaximumWidth(qMax(0, width() - 198));
    m_grid->addWidget(m_tabWidget, 0, 0);
    // The keys belong to the page: a focused tab bar would take Left and Right for switching tabs.
    m_tabWidget->setFocusPolicy(Qt::NoFocus);
    m_tabWidget->tabBar()->setFocusPolicy(Qt::NoFocus);
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &ReaderWindow::currentChanged);
    // A dragged tab takes its book, area and buttons along.
    connect(m_tabWidget->tabBar(), &QTabBar::tabMoved, this, [this](int, int) {
        rebuildTabMaps();
        updateTabButtons(-1);
    });
    updateWindowStyle();
}

void ReaderWindow::initTabStyle()
{
    // With scroll buttons, tabs beyond the bar's maximum width scroll instead of shrinking.
    m_tabWidget->setUsesScrollButtons(true);
    m_recentButton = new SvgWidget(m_tabWidget);
    m_recentButton->setFixedSize(20, 20);
    m_recentButton->setToolTip(tr("Recent Reading"));
    m_recentButton->setToolTipDuration(0);
    connect(m_recentButton, qOverload<>(&SvgWidget::clicked), this, &ReaderWindow::showRecently);
    // The button follows the end of the tabs whenever the tab bar is laid out anew.
    m_tabWidget->tabBar()->installEventFilter(this);

    auto* style = new ReaderTabStyle(fontFamily());
    // QWidget::setStyle does not take ownership, so parenting the style to the tab bar deletes it
    // with the bar.
    style->setParent(m_tabWidget->tabBar());
    m_tabWidget->tabBar()->setStyle(style);
    m_tabWidget->setTabPosition(QTabWidget::North);
    m_tabWidget->setContentsMargins(0, 0, 0, 0);
    m_tabWidget->setMovable(true);
    QFont font(fontFamily());
    font.setPointSize(11);
    m_tabWidget->tabBar()->setFont(font);
}

int ReaderWindow::outerLoopLevel()
{
    // closeTab and finishClosedTabs compare the current loop level against the value kept here to
    // decide whether a close is nested.
    return outerLevel();
}

void ReaderWindow::setOuterLoopLevel(int level)
{
    // Records which loop level counts as not nested. It is shared by every window.
    outerLevel() = level;
}

void ReaderWindow::openBook(FileEntity* file)
{
    // With no file there is nothing to open or to look up.
    if (file == nullptr) {
        return;
    }
    // A book that is already open is not opened again: its tab becomes current and keeps its
    // reading position.
    if (m_bookTabs.contains(file->bookId) && m_tabWidget != nullptr) {
        m_tabWidget->setCurrentIndex(m_bookTabs.value(file->bookId));
        return;
    }
    // The stored position is read before the type check, so it is also logged for files that get
    // no area.
    const qint64 position = m_handler != nullptr ? m_handler->readPosition(file->bookId) : 0;
    qDebug().noquote() << file->bookName << " open pos : " << position;
    if (!hasReadingArea(file->fileType)) {
        qDebug().noquote() << " None ebook !!";
        return;
    }
    if (m_tabWidget == nullptr) {
        initTabWidget();
    }
    // Example: a 1200×800 window with a 30 px tab bar gives 1200×769. The tab widget exists by
    // now, so the tab bar's height is real.
    const QSize pageSize(width(), height() - tabBarHeight() - 1);
    // A temporary is enough: the factory keeps no state of its own, and its makers sit in a
    // process-wide table.
    ReaderWidgetService factory;
    // The slots are given without the SLOT() prefix, which the factory adds. Passing this window
    // as the receiver links its realSaveBookReaderPosition, saveMindFinish and updateFileName.
    ReaderTab* tab = factory.createReaderArea(
        position, file, m_handler != nullptr ? m_handler->currentUser() : nullptr, m_accountInfo.get(), this,
        m_configCoreService.get(), pageSize, this, "realSaveBookReaderPosition(long long, long long)",
        "saveMindFinish(FileEntity*, FileEntity*)", "updateFileName(QString, FileEntity*)");
    addBookTab(file, tab);
    // Only a saved file goes to the recent list here; an unsaved one gets there later through
    // saveMindFinish.
    if (file->isSaved == 1) {
        emit updateRecentReader(file);
    }
}

void ReaderWindow::addBookTab(FileEntity* file, ReaderTab* tab)
{
    // Filed first, because the maps rebuilt below and focusCurrentArea find the record through the
    // tab's container.
    m_records.insert(tab->container, tab);

    auto* closeButton = new SvgWidget;
    closeButton->setStyleSheet(QStringLiteral("background:transparent;"));
    closeButton->setFixedSize(22, 14);
    // The button reports itself along with a payload. removeTab finds the tab from the button, so
    // a stale payload does no harm.
    connect(closeButton, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this, &ReaderWindow::removeTab);

    const int index = m_tabWidgetUIService->addTab(tab->container, file->bookName, QString(), closeButton);

    auto* openIcon = new SvgWidget(QVariant(0), QString(), QString());
    openIcon->setFixedSize(24, 14);
    openIcon->setStyleSheet(QStringLiteral("background:transparent;"));
    // The open mark goes on the left side. rebuildTabMaps reads both the mark and the close button
    // back by side for each position.
    m_tabWidget->tabBar()->setTabButton(index, QTabBar::LeftSide, openIcon);

    // Rebuilt before setCurrentIndex: the currentChanged it triggers reaches updateTabButtons,
    // which walks the icon lists.
    rebuildTabMaps();
    m_tabWidget->setCurrentIndex(index);
    placeRecentButton();
    updateTabButtons(-1);
    // The new book's page takes the keys (the first tab was current before it was filed).
    focusCurrentArea();
}

void ReaderWindow::rebuildTabMaps()
{
    // Every map here comes from tab positions, so all four are emptied and filled again rather
    // than patched.
    m_bookTabs.clear();
    m_tabs.clear();
    m_tabOpenIcons.clear();
    m_tabCloseButtons.clear();
    if (m_tabWidget == nullptr) {
        return;
    }
    QTabBar* bar = m_tabWidget->tabBar();
    // The icon and close-button lists get one entry per position, null included, so their indexes
    // match the tabs. m_tabs and m_bookTabs skip tabs without a record.
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        ReaderTab* tab = m_records.value(m_tabWidget->widget(i), nullptr);
        auto* icon = qobject_cast<SvgWidget*>(bar->tabButton(i, QTabBar::LeftSide));
        auto* close = qobject_cast<SvgWidget*>(bar->tabButton(i, QTabBar::RightSide));
        if (close != nullptr) {
            // The close button's payload is its tab's position; it follows the tab.
            close->setData(QVariant(i));
        }
        m_tabOpenIcons.append(icon);
        m_tabCloseButtons.append(close);
        if (tab != nullptr) {
            m_tabs.insert(i, tab);
            if (tab->file != nullptr) {
                // insert replaces an existing key, so if a book id appears twice the later
                // position wins.
                m_bookTabs.insert(tab->file->bookId, i);
            }
        }
    }
}

int ReaderWindow::tabIndexOfButton(SvgWidget* button) const
{
    if (m_tabWidget == nullptr || button == nullptr) {
        return -1;
    }
    QTabBar* bar = m_tabWidget->tabBar();
    // Buttons are compared by identity on the right side only. A button not found gives -1, and
    // closeTab(-1) finds no record and does nothing.
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabButton(i, QTabBar::RightSide) == button) {
            return i;
        }
    }
    return -1;
}

void ReaderWindow::updateTabButtons(int current)
{
    if (m_tabOpenIcons.isEmpty() || m_tabWidget == nullptr) {
        return;
    }
    // A negative argument means the tab widget's current index; with no tabs that is -1 too, and
    // no tab is highlighted.
    const int selected = current < 0 ? m_tabWidget->currentIndex() : current;
    // Bounded by the shorter list. A position lacking either button is skipped.
    for (int i = 0; i < m_tabOpenIcons.size() && i < m_tabCloseButtons.size(); ++i) {
        SvgWidget* icon = m_tabOpenIcons.at(i);
        SvgWidget* close = m_tabCloseButtons.at(i);
        if (icon == nullptr || close == nullptr) {
            continue;
        }
        const bool isCurrent = i == selected;
        // Only the first file is set; the hover file is left empty, so the look changes only with
        // the selection.
        icon->setSvgFiles(isCurrent ? kTabOpenHover : kTabOpen, QString());
        close->setSvgFiles(isCurrent ? kTabCloseHover : kTabClose, QString());
    }
}

void ReaderWindow::currentChanged(int index)
{
    updateTabButtons(index);
    focusCurrentArea();
}

void ReaderWindow::focusCurrentArea()
{
    if (m_tabWidget == nullptr) {
        return;
    }
    // The record is found through the current widget, not m_tabs, so this works as soon as the
    // container is filed, even before the position maps are rebuilt.
    ReaderTab* tab = m_records.value(m_tabWidget->currentWidget(), nullptr);
    if (tab != nullptr && tab->area != nullptr && tab->area->widget() != nullptr) {
        tab->area->widget()->setFocus(Qt::OtherFocusReason);
    }
}

void ReaderWindow::placeRecentButton()
{
    if (m_tabWidget == nullptr || m_recentButton == nullptr) {
        return;
    }
    const QRect bar = m_tabWidget->tabBar()->geometry();
    // Example: a bar at x 80, y 0, 600 px wide and 25 px high puts the button at (681, 4), since
    // (25 − 15) / 2 − 1 = 4.
    m_recentButton->move(bar.x() + bar.width() + 1, bar.y() + (bar.height() - 15) / 2 - 1);
    updateCaptionArea();
}

void ReaderWindow::updateCaptionArea()
{
    if (m_recentButton == nullptr) {
        return;
    }
    // Example: a 20 px button at window x 681 sets the left margin to 701; the right margin is
    // always 600.
    const QPoint at = m_recentButton->mapTo(this, QPoint(0, 0));
    setTitleBarLeftMargin(at.x() + m_recentButton->width());
    setTitleBarRightMargin(600);
}

// The title bar.

SvgWidget* ReaderWindow::makeTitleButton(const QString& name, const QString& toolTip, void (ReaderWindow::*slot)())
{
    // Parented to the window; the corner layouts later place it.
    auto* button = new SvgWidget(this);
    button->setFixedSize(20, 20);
    if (!toolTip.isEmpty()) {
        button->setToolTip(toolTip);
    }
    connect(button, qOverload<>(&SvgWidget::clicked), this, slot);
    // Filed by name; updateWindowStyle, updatePanelButtons, updateFullScreenButton and
    // initTabWidget look buttons up by these names.
    m_titleButtons.insert(name, button);
    return button;
}

QWidget* ReaderWindow::initTitleBarButtons()
{
    auto* corner = new QWidget;
    auto* layout = new QHBoxLayout(corner);
    layout->setContentsMargins(0, 0, 8, 3);
    layout->setSpacing(5);

    // These two are made here but placed in the left corner by initTabWidget.
    makeTitleButton(QStringLiteral("bookShelf"), tr("Go Back BookShelf"), &ReaderWindow::showBookShelf);
    makeTitleButton(QStringLiteral("left"), tr("Show Hide Left Panel"), &ReaderWindow::handleLeft);
    // The order of this list is the left-to-right order in the right corner.
    const QList<SvgWidget*> right = {
        makeTitleButton(QStringLiteral("setting"), tr("Setting Panel"), &ReaderWindow::handleSetting),
        makeTitleButton(QStringLiteral("simpleTraditional"), tr("Simple Traditional Convert"),
                        &ReaderWindow::handleSimpleTraditional),
        makeTitleButton(QStringLiteral("listen"), tr("Listen Panel"), &ReaderWindow::handleListen),
        makeTitleButton(QStringLiteral("seach"), tr("Seach"), &ReaderWindow::handleSeach),
        makeTitleButton(QStringLiteral("note"), tr("Show Note List"), &ReaderWindow::handleNote),
        makeTitleButton(QStringLiteral("newWord"), tr("New Work List"), &ReaderWindow::handleNewWord),
        makeTitleButton(QStringLiteral("bookMark"), tr("Book Mark List"), &ReaderWindow::handleBookMark),
        makeTitleButton(QStringLiteral("right"), tr("Show Hide Right Panel"), &ReaderWindow::handleRight),
        makeTitleButton(QStringLiteral("fullScreen"), tr("FullScreen"), &ReaderWindow::fullScreen),
    };
    // The navigation button opens the column; it is made and themed but has no place in the title row.
    makeTitleButton(QStringLiteral("navi"), QString(), &ReaderWindow::showNavi)->hide();
    for (SvgWidget* button : right) {
        layout->addWidget(button, 0, Qt::AlignVCenter);
    }

    m_windowsWindowManger = new WindowsWindowManger(22, 20, this, true);
    // The manager's minimise and maximise signals go to minimize and maxWindows; its own button
    // bar follows the title buttons.
    connect(m_windowsWindowManger, &WindowsWindowManger::min, this, &ReaderWindow::minimize);
    connect(m_windowsWindowManger, &WindowsWindowManger::max, this, &ReaderWindow::maxWindows);
    layout->addWidget(m_windowsWindowManger->createButtonBar(), 0, Qt::AlignVCenter);
    // The trailing stretch packs the buttons to the left within the corner.
    layout->addStretch();
    return corner;
}

void ReaderWindow::maxWindows()
{
    m_windowsWindowManger->maxOrRestoreWindow();
}

void ReaderWindow::handleLeft()
{
    ReaderTab* tab = currentTab();
    if (tab == nullptr || tab->area == nullptr) {
        return;
    }
    // Toggles the panel, then stores the state read back from the area, so the config and the
    // button icon match what the area really shows.
    if (tab->area->isPanelShow(NaviMenuAction::LeftPanel)) {
        tab->area->hidePanel(NaviMenuAction::LeftPanel);
    } else {
        tab->area->showPanel(NaviMenuAction::LeftPanel);
    }
    m_configCoreService->setLeftPanelStatus(tab->area->isPanelShow(NaviMenuAction::LeftPanel));
    updatePanelButtons();
}

void ReaderWindow::handleRight()
{
    ReaderTab* tab = currentTab();
    if (tab == nullptr || tab->area == nullptr) {
        return;
    }
    if (tab->area->isPanelShow(NaviMenuAction::RightPanel)) {
        tab->area->hidePanel(NaviMenuAction::RightPanel);
    } else {
        tab->area->showPanel(NaviMenuAction::RightPanel);
    }
    m_configCoreService->setRightPanelStatus(tab->area->isPanelShow(NaviMenuAction::RightPanel));
    updatePanelButtons();
}

// Panels that open in the right panel (note, bookmark, new word, search) record the right panel as
// shown. Listen, setting and the script switch leave the stored panel state alone.
void ReaderWindow::showAreaPanel(int action, bool rightPanel)
{
    ReaderTab* tab = currentTab();
    if (tab == nullptr || tab->area == nullptr) {
        return;
    }
    tab->area->showPanel(action);
    if (rightPanel) {
        m_configCoreService->setRightPanelStatus(true);
        updatePanelButtons();
    }
}

void ReaderWindow::handleNote()
{
    showAreaPanel(NaviMenuAction::Note, true);
}

void ReaderWindow::handleBookMark()
{
    showAreaPanel(NaviMenuAction::BookMark, true);
}

void ReaderWindow::handleNewWord()
{
    showAreaPanel(NaviMenuAction::NewWord, true);
}

void ReaderWindow::handleSeach()
{
    showAreaPanel(NaviMenuAction::Seach, true);
}

void ReaderWindow::handleListen()
{
    showAreaPanel(NaviMenuAction::Listen, false);
}

void ReaderWindow::handleSetting()
{
    showAreaPanel(NaviMenuAction::Setting, false);
}

void ReaderWindow::handleSimpleTraditional()
{
    // Returning here also skips the restyle below when no area is open.
    if (currentTab() == nullptr || currentTab()->area == nullptr) {
        return;
    }
    showAreaPanel(NaviMenuAction::SimpleTraditional, false);
    // The button shows the script the next click switches to.
    updateWindowStyle();
}

void ReaderWindow::updatePanelButtons()
{
    if (m_pageStyle == nullptr) {
        return;
    }
    const QString k = m_pageStyle->key;
    // Only style key "4" has its own hover files.
    const QString h = k == QLatin1String("4") ? QStringLiteral("4_") : QString();
    const QString folder = QStringLiteral(":/newreader/newreader/");
    const QList<QPair<QString, bool>> toggles = {{QStringLiteral("left"), m_configCoreService->getLeftPanelStatus()},
                                                 {QStringLiteral("right"), m_configCoreService->getRightPanelStatus()}};
    for (const auto& toggle : toggles) {
        SvgWidget* button = m_titleButtons.value(toggle.first);
        if (button == nullptr) {
            continue;
        }
        // An open panel shows the "hide" icon. Example: key "2" with the left panel shown gives
        // left_panel_hide_2.svg and left_panel_hide_hover.svg; key "4" gives left_panel_hide_4.svg
        // and left_panel_hide_4_hover.svg.
        const QString prefix = folder + toggle.first + (toggle.second ? "_panel_hide_" : "_panel_show_");
        button->setSvgFiles(prefix + k + ".svg", prefix + h + "hover.svg");
    }
}

void ReaderWindow::fullScreen()
{
    // Without a book or a page style the button does nothing.
    if (currentTab() == nullptr || m_pageStyle == nullptr) {
        return;
    }
    qDebug().noquote() << "fullScreen state : " << windowState();
    if (isFullScreen()) {
        if (m_fullScreenRestoreState.testFlag(Qt::WindowMaximized)) {
            qDebug().noquote() << "fullScreen showMaximized";
            showMaximized();
        } else {
            qDebug().noquote() << "fullScreen showNormal";
            showNormal();
        }
        updateFullScreenButton(false);
    } else {
        // The state before full screen is kept so that leaving it returns to maximised or to
        // normal as before.
        m_fullScreenRestoreState = windowState();
        qDebug().noquote() << "fullScreen showFullScreen";
        showFullScreen();
        updateFullScreenButton(true);
    }
}

void ReaderWindow::showNavi()
{
    if (m_naviWidgetService == nullptr) {
        return;
    }
    ReaderTab* tab = currentTab();
    PanelService* panel = tab != nullptr && tab->area != nullptr ? tab->area->panelService() : nullptr;
    // Example: a 1200 px window with a 30 px tab bar places the column at (1161, 33). With no area
    // the column gets a null panel service.
    m_naviWidgetService->setPosition(width() - 39, tabBarHeight() + 3, panel);
    // The script button follows the area the column acts on now, which may not be the one it was styled for.
    m_naviWidgetService->updateStyle(m_pageStyle);
    m_naviWidgetService->show();
}

void ReaderWindow::showRecently()
{
    // The menu and its entries are made once, when it is first shown; later shows only restyle it.
    if (m_recentMenu == nullptr) {
        m_recentMenu = std::make_unique<QMenu>();
        m_recentMenu->setFixedWidth(300);
        QFont font = m_recentMenu->font();
        font.setPointSize(11);
        m_recentMenu->setFont(font);
        initRecentMenu();
    }
    if (m_pageStyle != nullptr) {
        // A custom background set in the config replaces the style's menu background.
        const QString custom = m_configCoreService->getCustomBackground();
        m_recentMenu->setStyleSheet(
            QStringLiteral("QMenu        { background-color:%1;  border:none; }            QMenu::item  { color:%2; "
                           "height:30px; padding-left:9px; border:0px; }            QMenu::item:selected { "
                           "background-color:%3; }            QMenu:icon {  position:absolute; left:8px; }            "
                           "QMenu::separator { height: 1px; background-color:%4; }")
                .arg(custom.isEmpty() ? m_pageStyle->menuBackgroundColor : custom, m_pageStyle->labelTextColor,
                     m_pageStyle->itemHoverColor, m_pageStyle->dialogBorderColor));
    }
    // The menu opens tabBarHeight + 3 px below the recent button's top-left corner.
    const QPoint at = m_recentButton->mapToGlobal(QPoint(0, tabBarHeight() + 3));
    // When m_menuShower is set, it shows the menu instead of popup.
    if (m_menuShower) {
        m_menuShower(m_recentMenu.get(), at);
    } else {
        m_recentMenu->popup(at);
    }
}

void ReaderWindow::initRecentMenu()
{
    auto* action = new QWidgetAction(m_recentMenu.get());
    m_recentLabel = new QLabel(tr("RecentReading"));
    QFont labelFont(fontFamily());
    // Weight 75 is QFont::Bold on the Qt 5 scale.
    labelFont.setWeight(75);
    labelFont.setPointSize(11);
    m_recentLabel->setFont(labelFont);
    m_recentLabel->setFixedHeight(30);
    if (m_pageStyle != nullptr) {
        m_recentLabel->setStyleSheet(
            QStringLiteral("QLabel { color : %1; padding-left:5px; }").arg(m_pageStyle->menuTextColor));
    }
    action->setDefaultWidget(m_recentLabel);
    m_recentMenu->addAction(action);
    m_recentMenu->addSeparator();

    // Without a handler or a recent list the menu holds only its header and separator.
    QList<FileEntity*>* recent = m_handler != nullptr ? m_handler->recentReadList() : nullptr;
    if (recent == nullptr) {
        return;
    }
    QFont itemFont(fontFamily());
    itemFont.setPointSize(11);
    for (FileEntity* item : qAsConst(*recent)) {
        if (item == nullptr) {
            continue;
        }
        QIcon icon;
        const QString cover = m_storageLocation + QStringLiteral("/") + item->coverPath;
        // A cover is drawn only if the file exists below the storage location; otherwise the entry
        // has no icon.
        if (!item->coverPath.isEmpty() && QFileInfo::exists(cover)) {
            icon = QIcon(QPixmap(cover).scaled(15, 20));
        }
        // Names are elided to fit 270 px in the item font.
        QAction* entry = m_recentMenu->addAction(icon, QStringService::elidedText(itemFont, item->bookName, 270));
        // The book id stored here is what recentlyOpenBook reads back from the triggering action.
        entry->setData(item->bookId);
        connect(entry, &QAction::triggered, this, &ReaderWindow::recentlyOpenBook);
    }
}

void ReaderWindow::recentlyOpenBook()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr) {
        return;
    }
    const qint64 id = action->data().toLongLong();
    // m_bookTabs is only filled while a tab widget exists, so a hit here means m_tabWidget is set.
    if (m_bookTabs.contains(id)) {
        m_tabWidget->setCurrentIndex(m_bookTabs.value(id));
        return;
    }
    QList<FileEntity*>* recent = m_handler != nullptr ? m_handler->recentReadList() : nullptr;
    if (recent == nullptr) {
        return;
    }
    for (FileEntity* item : qAsConst(*recent)) {
        if (item != nullptr && item->bookId == id) {
            // Only a downloaded copy is opened; an id not in the list does nothing.
            if (item->isDownLoad > 0) {
                openBook(item);
            } else {
                showMessage(tr("Book local not exist"));
            }
            return;
        }
    }
}

void ReaderWindow::updateFullScreenButton(bool full)
{
    SvgWidget* button = m_titleButtons.value(QStringLiteral("fullScreen"));
    if (button == nullptr || m_pageStyle == nullptr) {
        return;
    }
    const QString k = m_pageStyle->key;
    const QString h = k == QLatin1String("4") ? QStringLiteral("4_") : QString();
    const QString accent = m_pageStyle->selectedColor;
    // Full screen: the button's background is the accent colour and the hover icon is shown at
    // rest. Otherwise the background is transparent and turns to the accent only on hover.
    if (full) {
        button->setStyleSheet(
            QStringLiteral("QWidget { background:%1; border-radius:%2px; }").arg(accent, QStringLiteral("0")));
        button->setSvgFiles(QStringLiteral(":/newreader/newreader/fullscreen_") + h + "hover.svg", QString());
    } else {
        button->setStyleSheet(QStringLiteral("QWidget { background:transparent; border-radius:%1px;}                "
                                             "QWidget::hover { background:%2; border-radius:%3px; }")
                                  .arg(QStringLiteral("0"), accent, QStringLiteral("0")));
        button->setSvgFiles(QStringLiteral(":/newreader/newreader/fullscreen_") + k + ".svg",
                            QStringLiteral(":/newreader/newreader/fullscreen_") + h + "hover.svg");
    }
}

ReaderTab* ReaderWindow::currentTab() const
{
    if (m_tabWidget == nullptr || m_tabWidget->count() == 0) {
        return nullptr;
    }
    // m_tabs is keyed by position, so this is right only after rebuildTabMaps; with no tab widget
    // or no tabs it is null.
    return m_tabs.value(m_tabWidget->currentIndex(), nullptr);
}

int ReaderWindow::tabBarHeight() const
{
    // 0 before the tab widget exists.
    return m_tabWidget != nullptr ? m_tabWidget->tabBar()->height() : 0;
}

void ReaderWindow::askSaveData(ReaderTab* tab)
{
    if (tab == nullptr || tab->area == nullptr || tab->file == nullptr) {
        return;
    }
    // A file already saved is saved silently when its area has unsaved data. Only an unsaved file
    // (isSaved 0) leads to a question.
    if (tab->file->isSaved != 0) {
        if (tab->area->hasUnsavedData()) {
            tab->area->saveData();
        }
        return;
    }
    const QString text = tr("is Save ") + QStringLiteral("《") + tab->file->bookName + QStringLiteral("》?");
    bool yes = false;
    // When m_question is set it replaces the message box; it returns true for yes.
    if (m_question) {
        yes = m_question(tr("Hint"), text);
    } else {
        yes = QMessageBox::information(nullptr, tr("Hint"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes;
    }
    // Even after yes, saveData runs only if the area reports unsaved data; a no saves nothing.
    if (yes && tab->area->hasUnsavedData()) {
        tab->area->saveData();
    }
}

bool ReaderWindow::readyToClose(ReaderTab* tab)
{
    // A tab without an area never holds a close back.
    if (tab == nullptr || tab->area == nullptr) {
        return true;
    }
    // Save, then close the editors, then let the area decide; only confirmClose can keep the tab.
    askSaveData(tab);
    tab->area->closeEditors();
    return tab->area->confirmClose();
}

void ReaderWindow::closeTabArea(ReaderTab* tab)
{
    if (tab == nullptr || tab->area == nullptr) {
        return;
    }
    if (tab->file != nullptr) {
        // The position is taken first, while the area is still open; saveReadPosition ignores
        // negative values.
        saveReadPosition(tab->file->bookId, tab->area->getCurrentReadPosition());
    }
    tab->area->closeReaderWindow();
    tab->area->clearReader();
}

void ReaderWindow::removeTab(QVariant position, SvgWidget* button)
{
    static_cast<void>(position);
    // The button itself names its tab: its position may have changed since it was made.
    closeTab(tabIndexOfButton(button), false);
}

void ReaderWindow::closeBooks(const QList<FileEntity*>& files)
{
    if (m_tabWidget == nullptr || files.isEmpty()) {
        return;
    }
    // From the last tab down: closing one moves the positions of those after it.
    for (int index = m_tabWidget->count() - 1; index >= 0; --index) {
        if (m_tabWidget == nullptr) {
            return;
        }
        const ReaderTab* tab = m_records.value(m_tabWidget->widget(index), nullptr);
        // Books are matched by pointer identity, not by book id.
        if (tab != nullptr && tab->file != nullptr && files.contains(tab->file)) {
            // deleteNow skips the confirmation and frees the page at once, unless a nested loop
            // runs.
            closeTab(index, true);
        }
    }
}

void ReaderWindow::closeTab(int index, bool deleteNow)
{
    // An index of -1, or one without a record, closes nothing.
    ReaderTab* tab = m_tabs.value(index, nullptr);
    if (tab == nullptr) {
        return;
    }
    // The column must not keep acting on an area that is about to go.
    if (m_naviWidgetService != nullptr && tab->area != nullptr && tab->area->panelService() != nullptr
        && m_naviWidgetService->panelService() == tab->area->panelService()) {
        m_naviWidgetService->hide();
        m_naviWidgetService->setPosition(width() - 39, tabBarHeight() + 3, nullptr);
    }
    if (deleteNow) {
        // The book is about to be freed: the tab saves what it holds and cannot stay.
        askSaveData(tab);
        // The tab is closed whatever the area would answer, so confirmClose is not asked.
        tab->area->closeEditors();
    } else if (!readyToClose(tab)) {
        return;
    }
    closeTabArea(tab);
    m_records.remove(tab->container);
    // Taken before removeTab changes the count.
    const bool last = m_tabWidget->count() == 1;
    qDebug().noquote() << "removeTab index : " << index;
    m_tabWidget->removeTab(index);
    // Inside an event loop that runs over the outer one (a dialog of the area, run modally, whose caller resumes
    // when it closes), the page and the window must outlive that loop: they wait, hidden, until it has ended.
    const bool nested = insideNestedLoop();
    if (nested) {
        tab->container->hide();
        // Kept as QPointer, so a page deleted elsewhere meanwhile becomes null and deleting it
        // later does nothing.
        m_closedPages.append(tab->container);
        // Once set, this stays set until finishClosedTabs handles it; a later non-last close does
        // not clear it.
        m_closeWhenUnwound = m_closeWhenUnwound || last;
        m_unwindTimer->start();
    } else if (deleteNow) {
        delete tab->container;
    } else {
        // Outside a nested loop and not urgent, the page is deleted from the event loop.
        tab->container->deleteLater();
    }
    // The record goes now and the maps are rebuilt; tabs after the closed one move down by one, so
    // closing 1 of 3 makes the old 2 into 1.
    delete tab;
    rebuildTabMaps();
    if (last) {
        if (!nested) {
            // Closing the last tab closes the window now, or after the nested loop has ended.
            QMainWindow::close();
        }
        return;
    }
    placeRecentButton();
    updateTabButtons(-1);
}

void ReaderWindow::finishClosedTabs()
{
    // Keeps polling while a nested loop still runs.
    if (insideNestedLoop()) {
        return;
    }
    m_unwindTimer->stop();
    // Copied and cleared first, so a page closed while these are deleted goes into a fresh list.
    const QList<QPointer<QWidget>> pages = m_closedPages;
    m_closedPages.clear();
    for (const QPointer<QWidget>& page : pages) {
        delete page.data();
    }
    if (m_closeWhenUnwound) {
        m_closeWhenUnwound = false;
        // A book opened meanwhile keeps the window.
        if (m_tabWidget == nullptr || m_tabWidget->count() == 0) {
            QMainWindow::close();
        }
    }
}

void ReaderWindow::closeEvent(QCloseEvent* event)
{
    // The guard makes the saving run once: after an accepted close, a repeated close event goes
    // straight to accept.
    if (!m_closing) {
        m_closing = true;
        // The normal geometry: the frame-based rectangle would shrink the window at every start.
        const QRect normal = (isMaximized() || isFullScreen()) ? normalGeometry() : geometry();
        m_configCoreService->setReaderWindowPos(normal.topLeft());
        m_configCoreService->setReaderWindowSize(normal.size());
        const QList<ReaderTab*> open = m_tabs.values();
        for (ReaderTab* tab : open) {
            // Every tab is asked before any area is closed, so a refusal leaves every area open,
            // though earlier tabs may already have saved.
            if (!readyToClose(tab)) {
                // A tab that must stay keeps the window open, every tab as it was.
                m_closing = false;
                event->ignore();
                return;
            }
        }
        for (ReaderTab* tab : open) {
            closeTabArea(tab);
        }
    }
    event->accept();
    // Emits the window's own close signal, after the event has been accepted.
    emit close();
}

void ReaderWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Example: 1200×800 with a 30 px tab bar gives 1200×769. Every tab is resized, not only the
    // current one, so a hidden book fits when it is shown.
    const QSize areaSize(event->size().width(), event->size().height() - tabBarHeight() - 1);
    for (ReaderTab* tab : qAsConst(m_tabs)) {
        if (tab->area != nullptr) {
            tab->area->resizeReaderSize(areaSize);
        }
    }
}

void ReaderWindow::keyPressEvent(QKeyEvent* event)
{
    qDebug().noquote() << (event->key() == Qt::Key_Right ? "right" : " not right");
    // Only logs; the key then gets the default handling.
    QMainWindow::keyPressEvent(event);
}

bool ReaderWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The recent button follows each resize or move of the tab bar. The event is never consumed.
    if (m_tabWidget != nullptr && watched == m_tabWidget->tabBar()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeRecentButton();
        return false;
    }
    if (watched == this) {
        // The caption zone is shared by every frameless window: the active one sets it.
        if (event->type() == QEvent::WindowActivate) {
            updateCaptionArea();
            return false;
        }
        if (event->type() == QEvent::WindowStateChange) {
            if (m_tabWidget != nullptr) {
                m_tabWidget->tabBar()->setMaximumWidth(qMax(0, width() - 198));
                placeRecentButton();
            }
            // A maximise or restore lays every open book out anew.
            // Only the areas that lay their book out (a PDF area follows its size on its own).
            for (ReaderTab* tab : qAsConst(m_tabs)) {
                QWidget* area = tab->area != nullptr ? tab->area->widget() : nullptr;
                // Only areas whose meta-object has the windowsStatusChange() method are called.
                // The call is queued, so it runs from the event loop after this event has been
                // handled.
                if (area != nullptr && area->metaObject()->indexOfMethod("windowsStatusChange()") >= 0) {
                    QMetaObject::invokeMethod(area, "windowsStatusChange", Qt::QueuedConnection);
                }
            }
            return false;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Showing and hiding.

void ReaderWindow::showReaderWindow()
{
    // Example: a stored size larger than a 1920×1040 available area gives the geometry (100, 100,
    // 1720, 840), and the window is then maximised.
    if (isLargerThanScreen(m_configCoreService->getReaderWindowSize())) {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        setGeometry(100, 100, available.width() - 200, available.height() - 200);
        showMaximized();
        raise();
        updateWindowStyle();
        return;
    }
    // A minimised window is restored; any other window is shown as it is.
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    m_shown = true;
}

void ReaderWindow::showBookShelf()
{
    emit bookShelf();
}

void ReaderWindow::start()
{
    // Only the current tab's area is started; stop below treats areas the same way.
    if (ReaderTab* tab = currentTab(); tab != nullptr && tab->area != nullptr) {
        tab->area->start();
    }
}

void ReaderWindow::stop()
{
    if (ReaderTab* tab = currentTab(); tab != nullptr && tab->area != nullptr) {
        tab->area->stop();
    }
}

void ReaderWindow::activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    // A click or double-click on the tray icon brings the window back and hides the icon, the
    // reverse of minimize.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
        showNormal();
        raise();
        if (m_trayIcon != nullptr) {
            m_trayIcon->hide();
        }
    }
}

void ReaderWindow::minimize()
{
    // Without a system tray the window is minimised instead of hidden, so that it can be brought back.
    if (m_trayIcon != nullptr) {
        m_trayIcon->show();
        hide();
    } else {
        showMinimized();
    }
}

void ReaderWindow::tabBarDoubleClicked(int index)
{
    qDebug().noquote() << "tabBarDoubleClicked : " << index;
}

// Positions and names.

void ReaderWindow::realSaveBookReaderPosition(qlonglong bookId, qlonglong position)
{
    // Linked by the factory to the area's position reports; a negative position or a missing
    // handler saves nothing.
    if (position < 0 || m_handler == nullptr) {
        return;
    }
    m_handler->saveLocalReadPosition(bookId, position);
}

void ReaderWindow::saveMindFinish(FileEntity* saved, FileEntity* old)
{
    if (saved == nullptr) {
        return;
    }
    // The tab is found under the old book's id; with no old file, or an id that is not filed,
    // position 0 is used.
    const int index = old != nullptr ? m_bookTabs.value(old->bookId, 0) : 0;
    if (old != nullptr) {
        m_bookTabs.remove(old->bookId);
    }
    m_bookTabs.insert(saved->bookId, index);
    // The record takes the saved file only if it still points at the old one.
    if (ReaderTab* tab = m_tabs.value(index, nullptr); tab != nullptr && tab->file == old) {
        tab->file = saved;
    }
    // Marked saved, so a later askSaveData saves without asking, and the file joins the recent
    // list.
    saved->isSaved = 1;
    emit updateRecentReader(saved);
}

void ReaderWindow::updateFileName(QString name, FileEntity* file)
{
    if (file == nullptr) {
        return;
    }
    // A book id that is not filed falls back to tab 0.
    const int index = m_bookTabs.value(file->bookId, 0);
    if (m_tabWidgetUIService != nullptr) {
        m_tabWidgetUIService->setTabText(index, name);
    }
    // An unsaved file is renamed in place; a saved one is reported through updateBookName.
    if (file->isSaved == 0) {
        file->bookName = name;
    } else {
        emit updateBookName(name, file);
    }
}

void ReaderWindow::saveWindowsPosAndSize()
{
    // Stores the rectangle clientRectOfFrame gives for this window.
    const QRect client = clientRectOfFrame(this);
    m_configCoreService->setReaderWindowPos(client.topLeft());
    m_configCoreService->setReaderWindowSize(client.size());
}

void ReaderWindow::saveMacPosAndSize()
{
    // QWidget::geometry excludes the window frame, so the client rectangle is what gets stored.
    m_configCoreService->setReaderWindowPos(geometry().topLeft());
    m_configCoreService->setReaderWindowSize(geometry().size());
}

// ReaderMainWindow.

void ReaderWindow::updateWindowStyle()
{
    PageStyle* ps = m_pageStyle;
    // Nothing is themed until a page style is set.
    if (ps == nullptr) {
        return;
    }
    m_appCommonUIService->setPageStyle(ps);
    const QString k = ps->key;
    const QString background = ps->toolbarBackgroundColor;
    m_central->setStyleSheet(QStringLiteral("QWidget { background:%1; border-radius: 0px; } ").arg(background));
    if (m_tabWidget != nullptr) {
        // The nine-argument arg fills %1 to %9 in one pass and leaves %10; the following
        // arg(background) then fills %10, the lowest marker left.
        m_tabWidget->setStyleSheet(
            QStringLiteral(
                "QTabWidget::pane        { background: %10; border-top:%1px solid %2; }"
                "             QTabWidget::tab-bar     { alignment:left; left: %3px; height:25px; color:%4; }"
                "            QTabBar::tab            { width: 150px; height:25px; padding-left:5px; "
                "text-align:left; border-top-left-radius: 10px;border-top-right-radius: 10px; }"
                "            QTabBar::tab:!selected  { width: 150px; text-align:left;  color:%5; } "
                "            QTabBar::tab:selected   { background:transparent; border-image:url(%6); width: "
                "150px;  color: %7; text-align:left;}"
                "            QTabBar::scroller {  border:0; padding: 0px; }"
                "            QTabBar QToolButton::right-arrow { border-width:0; width:0px; border-image:url(%8);}"
                "            QTabBar QToolButton::left-arrow  { border-width:0; magin:0px; border-image:url(%9); }")
                .arg(QStringLiteral("1"), ps->dialogBorderColor, QStringLiteral("6"), ps->menuTextColor,
                     ps->menuTextColor, QStringLiteral(":/newreader/newreader/tabBackground_") + k + ".svg",
                     QStringLiteral("#FFF"), QStringLiteral(":/newreader/newreader/narrow_right_") + k + ".svg",
                     QStringLiteral(":/newreader/newreader/narrow_left_") + k + ".svg")
                .arg(background));
        m_tabWidget->tabBar()->setShape(QTabBar::RoundedNorth);
    }
    updateTabButtons(-1);

    const QString folder = QStringLiteral(":/newreader/newreader/");
    if (m_recentButton != nullptr) {
        m_recentButton->setSvgFiles(folder + "reader_recent_" + k + ".svg",
                                    folder + "reader_recent_hover_" + k + ".svg");
    }
    themeTitleButtons({
        {QStringLiteral("note"), QStringLiteral("navi_note_")},
        {QStringLiteral("newWord"), QStringLiteral("navi_newword_")},
        {QStringLiteral("bookMark"), QStringLiteral("navi_bookmark_")},
        {QStringLiteral("listen"), QStringLiteral("navi_listen_")},
        {QStringLiteral("setting"), QStringLiteral("navi_setting_")},
    });
    // The script button depends on the current area's script, so it is themed apart from the fixed
    // table above.
    updateScriptButton();
    // A theme change also ends the full-screen look of the button.
    updateFullScreenButton(false);
    themeTitleButtons({
        {QStringLiteral("seach"), QStringLiteral("seach_icon_")},
        {QStringLiteral("bookShelf"), QStringLiteral("bookshelf_")},
        {QStringLiteral("navi"), QStringLiteral("control_more_v_")},
    });
    updatePanelButtons();
    if (m_windowsWindowManger != nullptr) {
        // The minimise, maximise and close buttons take the same style key.
        m_windowsWindowManger->updateButtonIcons(k);
    }
    if (m_recentLabel != nullptr) {
        m_recentLabel->setStyleSheet(QStringLiteral("QLabel { color : %1; padding-left:5px; }").arg(ps->menuTextColor));
    }
    if (m_naviWidgetService != nullptr) {
        m_naviWidgetService->updateStyle(ps);
    }
}

void ReaderWindow::themeTitleButtons(const QList<QPair<QString, QString>>& names)
{
    if (m_pageStyle == nullptr) {
        return;
    }
    const QString k = m_pageStyle->key;
    const QString h = k == QLatin1String("4") ? QStringLiteral("4_") : QString();
    const QString folder = QStringLiteral(":/newreader/newreader/");
    for (const auto& name : names) {
        // Names without a button are skipped. Example: "note" with key "2" gives navi_note_2.svg
        // and navi_note_hover.svg.
        if (SvgWidget* button = m_titleButtons.value(name.first)) {
            button->setSvgFiles(folder + name.second + k + ".svg", folder + name.second + h + "hover.svg");
        }
    }
}

void ReaderWindow::updateScriptButton()
{
    ReaderTab* tab = currentTab();
    // The button shows the script a click switches to: an area showing traditional text gets the
    // navi_simple_ icons.
    const bool traditional = tab != nullptr && tab->area != nullptr && tab->area->isTraditional();
    themeTitleButtons({{QStringLiteral("simpleTraditional"),
                        traditional ? QStringLiteral("navi_simple_") : QStringLiteral("navi_traditional_")}});
}

void ReaderWindow::changeReaderStyle()
{
    for (ReaderTab* tab : qAsConst(m_tabs)) {
        if (tab->area != nullptr) {
            // Every open area is restyled and repainted, not only the current one.
            tab->area->changeStyle();
            tab->area->repaintReader();
        }
    }
}

ConfigCoreService* ReaderWindow::configCoreService()
{
    return m_configCoreService.get();
}

void ReaderWindow::setPageStyle(PageStyle* style)
{
    m_pageStyle = style;
    // Unlike followMainBookShelfTheme, the areas are restyled before the window chrome.
    changeReaderStyle();
    updateWindowStyle();
}

int ReaderWindow::scrollBarWidth()
{
    // 8 when there is no app config.
    return m_appConfig != nullptr ? m_appConfig->scrollBarWidth() : 8;
}

bool ReaderWindow::scrollBarIsShow()
{
    return m_appConfig != nullptr && m_appConfig->scrollBarIsShow();
}

QString ReaderWindow::fontFamily()
{
    return m_appConfig != nullptr ? m_appConfig->fontFamily() : AppConfigService::defaultFamily();
}

QString ReaderWindow::storageFilePath(const QString& name)
{
    // No trimming here: an empty location gives "/name".
    return m_storageLocation + QStringLiteral("/") + name;
}

void ReaderWindow::saveReadPosition(qint64 bookId, qint64 position)
{
    // A reading area without a current page reports a negative position; the stored one stays.
    if (position < 0 || m_handler == nullptr) {
        return;
    }
    m_handler->saveReadPosition(bookId, position);
}

qint64 ReaderWindow::readPosition(qint64 bookId)
{
    // Both position lookups return 0 when there is no handler.
    return m_handler != nullptr ? m_handler->readPosition(bookId) : 0;
}

qint64 ReaderWindow::localReadPosition(qint64 bookId)
{
    return m_handler != nullptr ? m_handler->localReadPosition(bookId) : 0;
}

void ReaderWindow::startLoading()
{
    m_appCommonUIService->showLoading();
}

void ReaderWindow::stopLoading()
{
    m_appCommonUIService->hideLoading();
}

void ReaderWindow::showMessage(const QString& text)
{
    // When m_messageShower is set, it takes the text in place of the common message dialog.
    if (m_messageShower) {
        m_messageShower(text);
        return;
    }
    m_appCommonUIService->showMessageDialog(text, tr("Hint"));
}
