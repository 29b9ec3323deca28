/*
 * Runs one book tab's reading page and holds the reading core, its worker pools and the side
 * panels around it. The constructor builds the reading core, a splitter holding the left column
 * (contents, or a mind map in its place), this page and the right column (bookmarks, notes, new
 * words, search), then the popups and input. The first resize opens the book: an init parse runs
 * on pool B, readerParseInitFinish picks the start, then the contents load on pool A while the
 * main parse runs on pool B. finishPart and updateReaderContent then turn painting and input on,
 * and bookParseFinished marks the whole book as laid out. The reading core is read and changed
 * only under m_facade->mutex, and m_closing, interactionOn and isNeedUpdateContent decide whether
 * a late callback, an input or a paint may act. closeReaderWindow stops every thread before the
 * destructor frees the parts in the order they borrow each other.
 */
#include "qtreader/src/page/ReaderWidget.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QWheelEvent>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/Catalog.h"
#include "mind/src/service/MindBridge.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/FilePathHelpers.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/HintService.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/common/src/ui/Splitter.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/CatalogEpubService.h"
#include "qtreader/src/page/CatalogLoadThread.h"
#include "qtreader/src/page/DictLoader.h"
#include "qtreader/src/page/NaviMenuAction.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/PopupCloseEpubService.h"
#include "qtreader/src/page/ReaderParseInitThread.h"
#include "qtreader/src/page/ReaderParseThread.h"
#include "qtreader/src/page/UpdateReaderThread.h"
#include "qtreader/src/page/ui/BookMarkUIService.h"
#include "qtreader/src/page/ui/BookNoteListUIService.h"
#include "qtreader/src/page/ui/BookTranslateUIService.h"
#include "qtreader/src/page/ui/CatalogUIService.h"
#include "qtreader/src/page/ui/ImagePreviewUIService.h"
#include "qtreader/src/page/ui/ImageSelectMenuUIService.h"
#include "qtreader/src/page/ui/MarkUIService.h"
#include "qtreader/src/page/ui/NaviListenBookControlWidgetService.h"
#include "qtreader/src/page/ui/NoteDialogMap.h"
#include "qtreader/src/page/ui/NotesUIService.h"
#include "qtreader/src/page/ui/ReaderMindUIService.h"
#include "qtreader/src/page/ui/ReaderProgressUIService.h"
#include "qtreader/src/page/ui/SeachTextUIService.h"
#include "qtreader/src/page/ui/SelectMenuUIService.h"
#include "qtreader/src/page/ui/SelectionPopupPlacement.h"
#include "qtreader/src/page/ui/StressUIManager.h"
#include "qtreader/src/page/ui/StressUIService.h"
#include "qtreader/src/page/ui/TranslatePopupMap.h"
#include "qtreader/src/page/ui/WordSettingUIService.h"
#include "qtreader/src/page/widget/AppConfigProxy.h"
#include "qtreader/src/page/widget/ReaderMainWindow.h"
#include "qtreader/src/service/bookservice/NoteClock.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/BookResourceReader.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextSelection.h"

namespace {

// The left column's width range while it shows the contents: initSplitter and exitMind set it as
// the column's limits, and relayoutPanels clamps a requested width into it.
constexpr int kLeftColumnMaxWidth = 500;
// How long the idle layout of the next spreads waits when the reading core's lock is taken.
constexpr int kAheadRetryMs = 20;
// With kLeftColumnMaxWidth, the clamp range a non-map left column gets: a request of 90 becomes
// 150 and one of 700 becomes 500.
constexpr int kLeftColumnMinWidth = 150;
// A mind map in the left column: its narrowest, and what it leaves the page at least.
constexpr int kMindMinWidth = 100;
// relayoutPanels uses it as the cap on the page's minimum width and as what the map must leave
// free: with 1158 pixels of room the map may take at most 658.
constexpr int kMindPageMinWidth = 500;
// The right column's fixed width, the left column's default width, and the left part of the first
// splitter sizes set in the constructor.
constexpr int kColumnWidth = 240;
// The page mode of a spread. In this mode every width handed to the layout is halved, because the
// engine lays out one page of the pair.
constexpr int kTwoPages = 2;
// Narrower reading areas show one page whatever the settings say.
constexpr int kTwoPageMinWidth = 600;
// The mark kind of a translation (a row of the new-word panel rather than of the note panel).
constexpr int32_t kTranslateStressType = 6;
// The mark kind of a bookmark. Bookmarks get rows in the bookmark panel through
// saveBookMarkFinish, never in the note panel.
constexpr int32_t kBookMarkStressType = 1;

// The style sheet in the resources that copyTxtStyleSheet copies next to a TXT book's cached
// chapters.
const QString kTxtStyleSheet = QStringLiteral(":/newreader/newreader/Txt.css");
// The gutter picture for separator setting 1 in paintBackground; kDoublePagePicture below serves
// setting 2.
const QString kMiddlePicture = QStringLiteral(":/newreader/newreader/reader_middle.png");
const QString kDoublePagePicture = QStringLiteral(":/newreader/newreader/pageDoubleIcon_1.png");

// Wall-clock milliseconds. Only the difference between parseStartTime and parseEndTime is used,
// and only for the log.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// These pointer types travel through queued connections: the init parse hands over its error text
// as std::string*, and the contents services pass a const Catalog* to entryPageByCatalog. Qt can
// queue an argument only if its type is registered.
void registerQueuedTypes()
{
    qRegisterMetaType<std::string*>("std::string*");
    qRegisterMetaType<const Catalog*>("const Catalog*");
}

} // namespace

// The order of the steps below matters. The book info and the popup closer must exist before
// initReaderService hands them to the reading core. The reading core and the catalog service must
// exist before initPanels and initInput hand them on. The columns from initSplitter must exist
// before initPanels lays panels into them. The widget starts without a parent; initSplitter adds
// it to the splitter, which takes it as a child.
ReaderWidget::ReaderWidget(FileEntity* fileEntity, ReaderMainWindow* mainWindow, User* user,
                           ReaderAccountInfo* accountInfo, QWidget* container)
    : QWidget(nullptr)
    , m_tag(QStringLiteral("ReaderWidget "))
    , m_accountInfo(accountInfo)
    , m_user(user)
    , m_mainWindow(mainWindow)
    , m_fileEntity(fileEntity)
    , m_container(container)
    , m_config(mainWindow->configCoreService())
{
    initPageResources();
    registerQueuedTypes();
    // Without an account the tab runs as a guest with the no-login user id. isLoggedIn is then
    // false, so no marks are loaded or made, and userId and userNickName can read m_accountInfo
    // without a null check.
    if (m_accountInfo == nullptr) {
        m_guestAccount = std::make_unique<ReaderAccountInfo>(User::NoneLoginUserId, QString(), QString());
        m_accountInfo = m_guestAccount.get();
    }
    setObjectName(QStringLiteral("readerWidget"));
    // Touch and mouse tracking let m_input see moves without a pressed button. Strong focus is
    // needed because page-turn keys reach handleKey only through this widget's own event filter.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setEnabled(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    initBookInfo();
    // Single-shot: each paint restarts it at 0 ms, so the spreads ahead are prepared once the
    // event loop has finished the paint and never from inside paintEvent.
    m_aheadTimer.setSingleShot(true);
    connect(&m_aheadTimer, &QTimer::timeout, this, &ReaderWidget::prepareSpreadAhead);
    // One thread: the init parse and every main parse run one at a time in the order they were
    // queued, which is what lets startChangeConfig drop stale parses with clear(). Pool A runs the
    // contents load, page preparation and the character table load, and is also handed to the
    // reading core.
    m_poolB.setMaxThreadCount(1);
    m_poolA.setMaxThreadCount(5);
    m_appConfig = std::make_unique<AppConfigProxy>(mainWindow);

    m_popupCloser = std::make_unique<PopupCloseEpubService>();
    connect(m_popupCloser.get(), &PopupCloseEpubService::hideSelectMenu, this, &ReaderWidget::hideSelectMenu);
    connect(m_popupCloser.get(), &PopupCloseEpubService::hideNoteDialog, this, [this]() { hideNoteDialog(); });
    connect(m_popupCloser.get(), &PopupCloseEpubService::hideNotesDialog, this, &ReaderWidget::hideNotes);
    connect(m_popupCloser.get(), &PopupCloseEpubService::hideTranslateDialog, this, &ReaderWidget::hideTranslateDialog);
    connect(m_popupCloser.get(), &PopupCloseEpubService::hideWordSettingPanel, this,
            &ReaderWidget::hideWordSettingPanel);

    // Queued even though both ends are this object: the progress label is refreshed after
    // bookParseFinished has returned, not in the middle of it.
    connect(this, &ReaderWidget::finish, this, &ReaderWidget::initReaderProgressData, Qt::QueuedConnection);
    connect(this, &ReaderWidget::stopLoading, this, &ReaderWidget::stopLoadGifAnimation, Qt::QueuedConnection);
    connect(this, &ReaderWidget::startLoading, this, &ReaderWidget::startLoadGifAnimation, Qt::QueuedConnection);

    initReaderService();
    initSplitter();
    initPanels();
    initInput();
    changeStyle();
    if (m_splitter != nullptr && m_container != nullptr) {
        // Once the theme has set the handle width.
        splitter()->setSizes({kColumnWidth, m_container->width() - kColumnWidth - 1});
    }
}

ReaderWidget::~ReaderWidget()
{
    closeReaderWindow();
    // The popups use the catalog service, the popup closer and the mark manager.
    m_translatePopups.reset();
    m_noteDialogs.reset();
    m_notesViewer.reset();
    m_stressManager.reset();
    m_selectMenu.reset();
    m_markUI.reset();
    m_placement.reset();
    // Its speaking thread has ended in closeReaderWindow; the bar goes before the reading core it borrows.
    m_listen.reset();
    // Its searches have ended in closeReaderWindow; it goes before the reading core it borrows.
    delete m_searchUIService.data();
    // The mark panels and services borrow the store of the reading core.
    m_bookMarkUIService.reset();
    m_newWordUIService.reset();
    m_progressUIService.reset();
    // A mind map reads its bridge until it goes, and the bridges belong to the panels that made them.
    delete m_mindPanel.data();
    m_mindUIService.reset();
    m_noteListUIService.reset();
    m_stressUIService.reset();
    // The panel reads the contents through the catalog service, which reads the reading core: in that order.
    m_catalogUIService.reset();
    m_catalogService.reset();
    // m_readService is a pointer into the facade's objects and owns nothing, so it is cleared
    // before the facade that holds it is freed.
    m_readService = nullptr;
    m_facade.reset();
    // Freed only after every panel has gone, since the panels were built with its font and scroll
    // bar values through this widget.
    m_appConfig.reset();
    // The reading core borrowed the popup closer.
    m_popupCloser.reset();
    // Deferred: this widget is still the splitter's child here, and the splitter may itself be the one that is
    // deleting it (with the container); a deletion posted to an object already going away is dropped.
    if (m_splitter != nullptr) {
        m_splitter->deleteLater();
    }
}

// m_splitter is set only in initSplitter, to the Splitter made there, so the downcast holds.
// Callers check m_splitter for null before calling this.
QSplitter* ReaderWidget::splitter() const
{
    return static_cast<QSplitter*>(m_splitter.data());
}

// Builds the engine's description of the book from the shelf item. The type set first is replaced
// by the one read from the file suffix. The path is the storage root joined to the item's relative
// path: "/data" and "books/a.epub" give "/data/books/a.epub". reserved2 repeats the book id.
void ReaderWidget::initBookInfo()
{
    m_bookInfo = BookInfo();
    m_bookInfo.bookType = BookInfo::kEpubBook;
    m_bookInfo.bookId = std::to_string(m_fileEntity->bookId);
    const QString path = m_mainWindow->storageLocation() + QStringLiteral("/") + m_fileEntity->bookPath;
    m_bookInfo.bookPath = path.toStdString();
    m_bookInfo.bookTitle = m_fileEntity->bookName.toStdString();
    m_bookInfo.bookType = BookDataService::getBookTypeBySuffix(m_bookInfo.bookPath);
    m_bookInfo.reserved2 = m_bookInfo.bookId;
}

// The per-book cache folder under the window's book data path. The trailing slash matters:
// copyTxtStyleSheet appends "Txt.css" to the cache path with nothing in between.
QString ReaderWidget::cachePath() const
{
    return m_mainWindow->bookDataPath() + QStringLiteral("/") + getFileBaseName(m_fileEntity->bookPath)
        + QStringLiteral("/");
}

// Without a style or a config no facade is made. Every later method that needs the reading core
// checks m_facade or m_readService for null, so the tab then stays empty instead of failing. The
// cache folder is created before the reading core is given it.
void ReaderWidget::initReaderService()
{
    if (pageStyle() == nullptr || m_config == nullptr) {
        qDebug().noquote() << m_tag << "pageStyle is null !!";
        return;
    }
    const QString folder = cachePath();
    QDir().mkpath(folder);
    const QString templatePath = m_mainWindow->storageFilePath(QStringLiteral("xhtml.temp"));
    m_facade = std::make_unique<ReaderService>(this, &m_bookInfo, folder, templatePath, m_accountInfo, m_config,
                                               m_popupCloser.get(), &m_poolA, false);
    m_readService = m_facade->getReaderServiceFinal();
    // The selection colour is set before anything can paint or select text.
    m_readService->getTextSelection()->setBackground(selectionColorIndex());
    m_facade->setCancelRequested(false);
    m_facade->setLineBreakPunctuation();
    m_catalogService = std::make_unique<CatalogEpubService>(m_readService);
}

QString ReaderWidget::appFontFamily()
{
    return m_appConfig != nullptr ? m_appConfig->fontFamily() : QString();
}

int ReaderWidget::scrollBarWidth()
{
    return m_appConfig != nullptr ? m_appConfig->scrollBarWidth() : 0;
}

bool ReaderWidget::scrollBarIsShow()
{
    return m_appConfig != nullptr && m_appConfig->scrollBarIsShow();
}

// Returns the configured highlight colour index as text, falling back to 0 when it lies outside
// the theme's mark colours. With three colours, a stored 5 gives "0" and a stored 2 gives "2".
// Without a style the colour count is 0, so the result is always "0".
QString ReaderWidget::selectionColorIndex()
{
    const PageStyle* style = pageStyle();
    const int colours = style != nullptr ? style->markColors().size() : 0;
    int index = m_config != nullptr ? m_config->getStressBackgroundName() : 0;
    if (index < 0 || index >= colours) {
        index = 0;
    }
    return QString::number(index);
}

// The order of addWidget fixes the splitter indices that later code relies on: 0 is the left
// column, 1 this page, 2 the right column. relayoutPanels sets sizes in that order and reads the
// page's width back as sizes().value(1), and both showMind and exitMind stretch index 1. The
// handle press and release signals pause layout while a column is dragged.
void ReaderWidget::initSplitter()
{
    if (m_container == nullptr) {
        return;
    }
    auto* split = new Splitter(Qt::Horizontal, m_container);
    m_splitter = split;
    split->setObjectName(QStringLiteral("readerSplitter"));
    split->resize(m_container->size());
    m_leftColumn = new QWidget(split);
    m_leftColumn->setObjectName(QStringLiteral("readerLeftColumn"));
    m_leftColumn->setAttribute(Qt::WA_StyledBackground);
    m_leftColumn->setMaximumWidth(kLeftColumnMaxWidth);
    m_leftColumn->setMinimumWidth(kLeftColumnMinWidth);
    m_leftColumn->setMouseTracking(true);
    split->addWidget(m_leftColumn);
    split->addWidget(this);
    m_rightColumn = new QWidget(split);
    m_rightColumn->setObjectName(QStringLiteral("readerRightColumn"));
    m_rightColumn->setAttribute(Qt::WA_StyledBackground);
    m_rightColumn->setFixedWidth(kColumnWidth);
    // The right column starts hidden and appears only through showRightPanel or showPanel.
    m_rightColumn->hide();
    split->addWidget(m_rightColumn);
    split->setOpaqueResize(true);
    connect(split, &Splitter::pressHandlerMouse, this, &ReaderWidget::pressHandlerMouse);
    connect(split, &Splitter::releaseHandlerMouse, this, &ReaderWidget::releaseHandlerMouse);
}

// The popups (picture menu, selection menu, footnote viewer, note editors, translation popups) are
// built in every case. The column panels are built only when the reading core and both columns
// exist, and the function returns before laying them out otherwise.
void ReaderWidget::initPanels()
{
    // The picture menu and the selection menu.
    m_imageMenu = new ImageSelectMenuUIService(this, m_popupCloser.get(), this, this);
    connect(m_popupCloser.get(), &PopupCloseEpubService::hideImageSelectMenu, m_imageMenu.data(),
            &ImageSelectMenuUIService::hideMenu);
    m_selectMenu = std::make_unique<SelectMenuUIService>(this, m_catalogService.get(), m_popupCloser.get(), this);
    m_selectMenu->initSelectMenu();
    // The mark road of the popups and the footnote viewer.
    m_stressManager = std::make_unique<StressUIManager>(this);
    m_notesViewer = std::make_unique<NotesUIService>(
        this, m_config, m_readService != nullptr ? m_readService->getHyperlinkService() : nullptr, this);
    m_notesViewer->initNotesDialog();

    const bool panels = m_readService != nullptr && m_leftColumn != nullptr && m_rightColumn != nullptr;
    if (panels) {
        m_catalogUIService = std::make_unique<CatalogUIService>(
            userId(), m_fileEntity, m_mainWindow->bookImagePath(), m_catalogService.get(), m_config,
            m_mainWindow->fontFamily(), m_mainWindow->scrollBarWidth(), m_mainWindow->scrollBarIsShow());
        // These connections are queued, so a jump or map request runs from the event loop after
        // the emitting panel's handler has returned.
        connect(m_catalogUIService.get(), &CatalogUIService::entryPageByCatalog, this,
                &ReaderWidget::entryPageByCatalog, Qt::QueuedConnection);
        connect(m_catalogUIService.get(), &CatalogUIService::showMind, this, &ReaderWidget::showMind,
                Qt::QueuedConnection);
        connect(m_catalogService.get(), &CatalogEpubService::entryCatalog, this, &ReaderWidget::entryPageByCatalog,
                Qt::QueuedConnection);
        m_bookMarkUIService = std::make_unique<BookMarkUIService>(this, this);
        m_noteListUIService
            = std::make_unique<BookNoteListUIService>(this, this, m_catalogService.get(), m_config, this);
        connect(m_noteListUIService.get(), &BookNoteListUIService::showMind, this, &ReaderWidget::showMind,
                Qt::QueuedConnection);
        m_newWordUIService = std::make_unique<BookTranslateUIService>(this, this, m_catalogService.get());
        // A raw pointer rather than a unique_ptr: the destructor deletes it explicitly, after
        // closeReaderWindow has stopped its searches.
        m_searchUIService = new SearchTextUIService(this, m_catalogService.get(), m_popupCloser.get(), m_readService,
                                                    m_rightColumn, this);
        connect(m_popupCloser.get(), &PopupCloseEpubService::hideSeachResultPanel, m_searchUIService.data(),
                &SearchTextUIService::hideSearchResultPanel);
        m_mindUIService = std::make_unique<ReaderMindUIService>(this, m_mainWindow);
        // Leaving the map from its own close button runs the whole way back to the contents.
        connect(m_mindUIService.get(), &ReaderMindUIService::exitMind, this, &ReaderWidget::exitMind,
                Qt::QueuedConnection);
    }

    // The note editors and translation popups, one per mark, made on first use.
    m_noteDialogs
        = std::make_unique<NoteDialogMap>(this, m_catalogService.get(), m_config, m_stressManager.get(), this);
    m_translatePopups = std::make_unique<TranslatePopupMap>(this, m_catalogService.get(), m_popupCloser.get(),
                                                            m_stressManager.get(), this);

    if (m_readService != nullptr) {
        // The mark service is keyed by the book id as text and fetches and pushes the marks
        // through the account info.
        m_stressUIService = std::make_unique<StressUIService>(QString::number(bookId()), m_accountInfo,
                                                              m_readService->getStressService(), m_config, this,
                                                              m_catalogService.get());
    }
    m_markUI = std::make_unique<MarkUIService>(this, this);
    m_markUI->initMark();
    if (m_readService != nullptr) {
        m_progressUIService = std::make_unique<ReaderProgressUIService>(m_readService, this);
        // Made only with a reading core, since the progress service reads page counts from it;
        // initReaderProgressData checks for it before every use.
        m_progressUIService->initProgressUI(this);
        // The translation popups find the user's earlier translations of a word in any book.
        m_readService->getStressService()->loadAllTranslate(userId());
    }
    // Both placeForRange and placeForStress call it without a null check; it is made whatever else
    // failed above.
    m_placement = std::make_unique<SelectionPopupPlacement>(this, this);
    if (m_container != nullptr) {
        // Hints are shown over the whole tab container, not just the page.
        m_hint = std::make_unique<HintService>(m_container, this);
    }
    if (!panels) {
        return;
    }

    // Left column: the contents, and the mind-map host in its place while a map is shown.
    auto* left = new QHBoxLayout(m_leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    // The contents panel and the mind-map host share the left column. Exactly one of them is
    // visible: showMind and exitMind swap them.
    m_catalogPanel = m_catalogUIService->initCatalogUI(m_leftColumn);
    left->addWidget(m_catalogPanel);
    m_mindPanel = m_mindUIService->initMindUI();
    m_mindPanel->setParent(m_leftColumn);
    m_mindPanel->hide();
    left->addWidget(m_mindPanel);
    // A left panel stored as closed keeps the column hidden from the first layout on.
    if (m_config != nullptr && !m_config->getLeftPanelStatus()) {
        m_leftColumn->hide();
    }

    // Right column: one panel at a time (showPanel), the search panel by default.
    m_searchPanel = m_searchUIService->initSearchUI();
    m_bookMarkPanel = m_bookMarkUIService->initBookMarkUI(m_rightColumn);
    m_noteListPanel = m_noteListUIService->initNoteListUI(m_rightColumn);
    m_newWordPanel = m_newWordUIService->initNewWordUI(m_rightColumn);
    m_newWordPanel->setObjectName(QStringLiteral("newWordPanel"));
    for (QWidget* panel : {m_bookMarkPanel.data(), m_noteListPanel.data(), m_newWordPanel.data()}) {
        if (panel != nullptr) {
            panel->hide();
        }
    }
    auto* right = new QHBoxLayout(m_rightColumn);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    for (QWidget* panel :
         {m_bookMarkPanel.data(), m_noteListPanel.data(), m_newWordPanel.data(), m_searchPanel.data()}) {
        if (panel != nullptr) {
            right->addWidget(panel);
        }
    }
}

// With alone set, only the given panel stays visible; a null panel then hides all of them. With
// alone false, the column shows whichever panels were visible before. relayoutPanels then gives
// the column its width and lays the page out for what is left.
void ReaderWidget::showRightPanel(QWidget* panel, bool alone)
{
    if (m_rightColumn == nullptr) {
        return;
    }
    if (alone) {
        for (QWidget* each :
             {m_bookMarkPanel.data(), m_noteListPanel.data(), m_newWordPanel.data(), m_searchPanel.data()}) {
            if (each != nullptr) {
                each->setVisible(each == panel);
            }
        }
    }
    m_rightColumn->show();
    relayoutPanels();
}

// A guest has the no-login user id (see the constructor). Guests load no marks and cannot toggle
// bookmarks.
bool ReaderWidget::isLoggedIn() const
{
    return m_accountInfo != nullptr && m_accountInfo->userId != User::NoneLoginUserId;
}

StressUIManager* ReaderWidget::stressUIManager() const
{
    return m_stressManager.get();
}

SearchTextUIService* ReaderWidget::searchPanel() const
{
    return m_searchUIService.data();
}

CatalogService* ReaderWidget::catalogService() const
{
    return m_catalogService.get();
}

PopupCloseService* ReaderWidget::popupCloseService() const
{
    return m_popupCloser.get();
}

// ---- The road to the first page.

void ReaderWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A column drag in progress is ignored here; releaseHandlerMouse lays the page out once the
    // drag ends.
    if (isPressHandlerMouse) {
        qDebug().noquote() << m_tag << "isPressHandlerMouse == true";
        return;
    }
    // The first resize opens the book, since only then does the widget know the size to lay pages
    // out for. It returns at once, without the relayout later resizes do.
    if (!opened) {
        qDebug().noquote() << m_tag << "ReaderWidget::resizeEvent "
                           << "openBook start. ";
        openBook();
        opened = true;
        qDebug().noquote() << m_tag << "ReaderWidget::resizeEvent "
                           << "openBook end. ";
        return;
    }
    if (m_facade == nullptr || m_closing) {
        return;
    }
    if (m_listen != nullptr) {
        m_listen->resetGeometry();
    }
    // The page buttons were placed for the old size; they are hidden until input shows them again
    // at the new place.
    showPreviousPageButton(false);
    showNextPageButton(false);
    isNeedUpdateContent = true;
    const QSize size = event->size();
    // decideResize returns three things used below: the page mode for the new size, whether to
    // clear the window-announced flag, and whether to lay the book out again.
    const ReaderInputService::ResizeDecision decision
        = ReaderInputService::decideResize(size, layoutPageNum(), m_config->getReadAreaConfig(),
                                           AppConfigService::systemType(), needWindowSizeChangeReaderSize);
    {
        QMutexLocker lock(&m_facade->mutex);
        if (size.width() >= kTwoPageMinWidth) {
            qDebug().noquote() << m_tag << "size.width() > 600";
        } else {
            qDebug().noquote() << m_tag << "size.width() < 600 auto set PageNum::One ";
        }
        // The page mode is written under the reading core's lock, because a running parse or page
        // preparation reads it.
        m_readService->getPageIndexRecord()->setPageMode(decision.pageMode);
    }
    // A size change the reader window did not announce (a column drag in progress, a transient layout) only
    // re-places the page; the window's own changes lay the book out again (on macOS every change does).
    if (decision.clearFlag) {
        needWindowSizeChangeReaderSize = false;
        qDebug().noquote() << m_tag << "ReaderWidget::resizeEvent this->needWindowSizeChangeReaderSize == true ";
    }
    if (decision.relayout) {
        readerSizeChangeConfig();
    }
}

// Runs once, from the first resize. The book is not interactive until updateReaderContent sets
// interactionOn again. The init parse goes to pool B, so the main parse that readerParseInitFinish
// queues later runs after it on the same thread.
void ReaderWidget::openBook()
{
    if (m_facade == nullptr || m_closing) {
        return;
    }
    qDebug().noquote() << QString(84, QLatin1Char('='));
    qDebug().noquote() << m_tag << "ReaderWidget::openBook " << width() << "x" << height();
    prepareReader();
    interactionOn = false;
    isNeedUpdateContent = false;
    // The marks known on this computer show from the first page on; the note service's follow after the contents.
    if (isLoggedIn() && m_stressUIService != nullptr) {
        m_stressUIService->loadLocalStress();
    }
    if (m_bookInfo.bookType == BookInfo::kTxtBook) {
        copyTxtStyleSheet();
    }
    auto* task = new ReaderParseInitThread(&m_bookInfo, m_facade.get());
    connect(task, &ReaderParseInitThread::finish, this, &ReaderWidget::readerParseInitFinish, Qt::QueuedConnection);
    qDebug().noquote() << m_tag << "ReaderWidget::openBook ReaderParseInitThread start";
    m_poolB.start(task);
    emit startLoading();
}

// The engine is told the size of one page. In a spread each page gets half the width: 1000×700 in
// two-page mode gives 500×700, while 500×700 falls below the two-page minimum and gives one
// 500×700 page.
void ReaderWidget::prepareReader()
{
    qDebug().noquote() << m_tag << "prepareReader size : " << width() << "x" << height();
    // As on every later resize: a spread needs room for two pages, a narrower area shows one page.
    const int pageNum = width() >= kTwoPageMinWidth ? layoutPageNum() : 1;
    {
        QMutexLocker lock(&m_facade->mutex);
        m_readService->getPageIndexRecord()->setPageMode(pageNum);
    }
    m_config->setReaderAreaSize(pageNum == kTwoPages ? QSize(width() / 2, height()) : size());
    if (m_bookInfo.bookType == BookInfo::kTxtBook) {
        QDir().mkpath(m_mainWindow->bookDataPath() + QStringLiteral("/")
                      + getFileBaseName(QString::fromStdString(m_bookInfo.bookPath)));
    }
}

// Turns the engine's error text into a sentence for the reader. The first fragment that matches
// picks the reason, and any other text gets the general one. The book name falls back to the file
// name when the shelf item has none.
QString ReaderWidget::openFailureMessage(const QString& technical) const
{
    QString name = m_fileEntity->bookName;
    if (name.isEmpty()) {
        name = QFileInfo(m_fileEntity->bookPath).fileName();
    }
    QString reason;
    if (technical.contains(QLatin1String("can't find opf file"))) {
        reason = tr("it is not a complete EPUB book; the file may be damaged.");
    } else if (technical.contains(QLatin1String("has no content file"))) {
        reason = tr("it holds no chapter to show; the book is incomplete or damaged.");
    } else if (technical.contains(QLatin1String("can't read the epub archive"))
               || technical.contains(QLatin1String("cannot read the book file"))) {
        reason = tr("the file cannot be read, or it is not an e-book of this kind.");
    } else {
        reason = tr("the book is damaged or is not an e-book this reader can open.");
    }
    return tr("\"%1\" cannot be opened: %2").arg(name, reason);
}

void ReaderWidget::copyTxtStyleSheet()
{
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
    const QString target = QString::fromStdString(m_facade->getCachePath()) + QStringLiteral("Txt.css");
    if (QFile::exists(target)) {
        QFile::remove(target);
    }
    if (!QFile::copy(kTxtStyleSheet, target)) {
        // The chapters still open without their style sheet.
        qDebug().noquote() << m_tag << " xhtml.temp copy fail......";
        return;
    }
    // A copy from the resources is read-only; the next opening replaces it.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The error text is owned from here on: the unique_ptr frees it on every return, the early ones
// included. A failed opening shows a message and stops; no parse is queued, so m_lastParseTicket
// stays 0.
void ReaderWidget::readerParseInitFinish(bool ok, std::string* errorMessage)
{
    const std::unique_ptr<std::string> error(errorMessage);
    qDebug().noquote() << m_tag << "readerParseInitFinish "
                       << "ReaderWidget::openBook ReaderParseInitThread end";
    if (m_facade == nullptr || m_closing) {
        return;
    }
    if (!ok) {
        // The engine's own text stays in the log; the reader is told which book and what is wrong with it.
        const QString technical = error != nullptr ? QString::fromStdString(*error) : QString();
        qDebug().noquote() << m_tag << "the book cannot be opened : " << technical;
        showMessage(openFailureMessage(technical));
        return;
    }
    const qint64 cloud = m_mainWindow->readPosition(bookId());
    const qint64 local = m_mainWindow->localReadPosition(bookId());
    qDebug().noquote() << m_tag << " position : " << cloud << " localReaderPosition : " << local;
    // The question runs an event loop, in which the tab may be closed or even deleted.
    const QPointer<ReaderWidget> self(this);
    const qint64 start = chooseReadPosition(cloud, local, m_positionChooser, m_mainWindow->fontFamily(), pageStyle());
    if (self.isNull() || m_closing) {
        return;
    }
    // From here on getCurrentReadPosition falls back to this place while nothing is laid out.
    readingStartPosition = start;

    // The contents load on pool A, beside the main parse, so the book can show its first pages
    // before the contents tree is built. m_contentsLoadGate is handed to the task.
    auto* catalogTask = new CatalogLoadThread(&m_bookInfo, m_facade.get(), m_contentsLoadGate);
    connect(catalogTask, &CatalogLoadThread::catalogLoadFinish, this, &ReaderWidget::catalogLoadFinish,
            Qt::QueuedConnection);
    m_poolA.start(catalogTask);

    qDebug().noquote() << m_tag << "Reading start position : " << readingStartPosition;
    parseStartTime = nowMs();
    startParseTask(new ReaderParseThread(&m_bookInfo, m_config, m_facade.get(), readingStartPosition, std::string()));
}

// The ticket of the most recent parse is kept: bookParseFinished drops the end of any other parse.
// The code treats a ticket of 0 as no parse queued yet, which startChangeConfig and
// getCurrentReadPosition check.
void ReaderWidget::startParseTask(ReaderParseThread* task)
{
    // Every parse reports its failures: a re-parse that cannot paginate must not leave an empty page unexplained.
    connect(task, &ReaderParseThread::showMessage, this, &ReaderWidget::showMessage, Qt::QueuedConnection);
    connect(task, &ReaderParseThread::parseEnded, this, &ReaderWidget::parseEnded, Qt::QueuedConnection);
    m_lastParseTicket = task->ticket();
    m_poolB.start(task);
}

// Steps in order: marks are filed under their chapters, the user's marks are fetched from the note
// service, the contents tree is built, and finally the entry of the page already on screen is
// marked.
void ReaderWidget::catalogLoadFinish(QString text)
{
    Q_UNUSED(text)
    if (m_facade == nullptr || m_closing) {
        return;
    }
    // A mark made while the contents were read, or kept so by an earlier session, goes under its chapter; what the
    // fetch brings without one is filed when it is merged.
    fileMarksUnderTheirChapters();
    if (isLoggedIn() && m_stressUIService != nullptr) {
        m_stressUIService->loadUserStress();
    }
    makeCatalogUI();
    showShownChapter();
}

// The note and new-word lists are rebuilt only when the mark service reports that it moved a mark
// under a chapter.
void ReaderWidget::fileMarksUnderTheirChapters()
{
    if (m_facade == nullptr || m_closing || m_stressUIService == nullptr) {
        return;
    }
    if (m_stressUIService->fileMarksUnderTheirChapters()) {
        makeNoteLists();
    }
}

void ReaderWidget::showShownChapter()
{
    if (m_facade == nullptr || m_closing) {
        return;
    }
    // Pages shown before the contents were made found no entry: painting marked none in the panel and the
    // progress label named no chapter, and nothing asks again before the next turn or look at the bar.
    const Catalog* shown = nullptr;
    {
        QMutexLocker lock(&m_facade->mutex);
        if (!m_facade->isParsePartFinish || !isNeedUpdateContent) {
            return; // no page shown yet: its first paint marks the entry
        }
        // Read under the lock because a parse may still be changing the page record and the
        // contents.
        shown = m_readService->shownCatalog(m_readService->getPageIndexRecord()->pageMode);
    }
    if (shown != nullptr && m_catalogUIService != nullptr) {
        m_catalogUIService->selectCatalogItem(shown);
    }
    initReaderProgressData();
}

// A missing parse result here means the engine produced none, and the reader is told; without a
// contents panel the tree is simply not built.
void ReaderWidget::makeCatalogUI()
{
    if (m_facade == nullptr || m_closing) {
        return;
    }
    ParseFinishData* results = m_readService->getParseFinishData();
    if (results == nullptr) {
        showMessage(tr("Problems with e-book parsing, please contact technical support !"));
        return;
    }
    if (m_catalogUIService != nullptr) {
        m_catalogUIService->makeCatalogTree(results->getCatalogRoot());
    }
}

// Called when the first part of the book is laid out, with the page to show. The paragraph builder
// is made at most once for the life of the widget. isParsePartFinish, set under the lock, lets
// paintEvent draw pages. The page is then prepared on pool A, and updateReaderContent turns
// interaction on when it reports.
void ReaderWidget::finishPart(const PageAddress& page)
{
    qDebug().noquote() << m_tag << " finishPart blockIndex : " << page.blockIndex << " pageIndex :" << page.pageIndex;
    {
        QMutexLocker lock(&m_facade->mutex);
        if (!paragraphBuilderCreated) {
            m_readService->createParagraphBuilder();
            paragraphBuilderCreated = true;
            qDebug().noquote() << m_tag << " finishPart createParagraphBuilder ; ";
        }
        m_facade->isParsePartFinish = true;
    }
    parseEndTime = nowMs();
    qDebug().noquote() << m_tag << "parse use times : " << (parseEndTime - parseStartTime);
    auto* task = new UpdateReaderThread(m_facade.get(), m_readService);
    task->setPageIndex(page);
    connect(task, &UpdateReaderThread::updateContent, this, &ReaderWidget::updateReaderContent, Qt::QueuedConnection);
    m_poolA.start(task);
    qDebug().noquote() << m_tag << "finishPart UpdateReaderThread start";
    emit stopLoading();
}

void ReaderWidget::parseFinished(int32_t code)
{
    // The engine's thread only hands the end over: the interface thread repaints and announces it.
    const qint64 ticket = ReaderParseThread::runningTicket();
    QMetaObject::invokeMethod(
        this, [this, ticket, code]() { bookParseFinished(ticket, code); }, Qt::QueuedConnection);
}

// Only a successful end (code 0) of the latest parse counts. A ticket of 0 is not compared. An end
// that arrives before finishPart made the paragraph builder is ignored, so isBookParseFinish stays
// false. Once it is set, entryPageByCatalog jumps straight to a page instead of re-parsing.
void ReaderWidget::bookParseFinished(qint64 ticket, int32_t code)
{
    if (m_facade == nullptr || m_closing || code != 0) {
        return;
    }
    if (ticket != 0 && ticket != m_lastParseTicket) {
        // A parse that a re-parse has replaced: its pages are not the ones being laid out now.
        qDebug().noquote() << m_tag << "parseFinished of an earlier parse";
        return;
    }
    {
        QMutexLocker lock(&m_facade->mutex);
        if (!paragraphBuilderCreated) {
            return;
        }
        m_readService->setParseFinished(true);
    }
    isBookParseFinish = true;
    // The entry of a place is found only once the pages of every entry are laid out: marks made or fetched since
    // the contents were made may have found none.
    fileMarksUnderTheirChapters();
    repaintReader();
    emit finish();
}

// Turns interaction and page painting on once the first page is prepared, then repaints.
void ReaderWidget::updateReaderContent()
{
    if (m_facade == nullptr || m_closing) {
        return;
    }
    qDebug().noquote() << m_tag << "turnOnReaderUI";
    qDebug().noquote() << m_tag << "Interaction is OK !!";
    interactionOn = true;
    isNeedUpdateContent = true;
    // Read before the flag is set on the next line: had the note lists been built while the
    // contents were not ready, listsWaited is true and the lists are made again below. Reading it
    // after the flag would always give false.
    const bool listsWaited = m_noteListsBeforeContents && !m_catalogService->isParseResultsReady();
    m_catalogService->setParseResultsReady(true);
    m_noteListsBeforeContents = false;
    if (listsWaited) {
        // The note service answered before the contents were ready: the lists could place no mark under its
        // chapter then, so they are made again now.
        makeNoteLists();
    }
    update();
}

// Same as updateReaderContent without the note-list catch-up: turns interaction and page painting
// on and asks for a paint.
void ReaderWidget::updateContent()
{
    interactionOn = true;
    isNeedUpdateContent = true;
    update();
}

void ReaderWidget::finishAllDataUpdateReaderContent()
{
    updateContent();
}

void ReaderWidget::turnOnReaderUI()
{
    interactionOn = true;
}

// Re-enters the current read position so the page is found again in the newly made layout.
void ReaderWidget::finishReMakeAndRepaint()
{
    isNeedUpdateContent = true;
    entryPageByNumber(getCurrentReadPosition());
}

// ---- Painting.

void ReaderWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    if (m_facade == nullptr) {
        return;
    }
    QMutexLocker lock(&m_facade->mutex);
    QPainter painter(this);
    paintBackground(painter);
    if (!m_facade->isParsePartFinish) {
        painter.end();
        qDebug().noquote() << m_tag << "paintEvent this->readerService->isParsePartFinish == false";
        return;
    }
    if (!isNeedUpdateContent) {
        painter.end();
        qDebug().noquote() << m_tag << "paintEvent end this->isNeedUpdateContent == false";
        return;
    }
    PainterService adapter(&painter);
    m_readService->paintPage(&adapter, m_readService->getPageIndexRecord()->pageMode);
    painter.end();
    // Each paint queues one step of preparing the next spreads, run once the event loop is free.
    m_aheadTimer.start(0);
    const TextPagePair* pages = m_readService->getTextPagePair();
    if (pages->leftPage.startPosition.isInvalid() && pages->rightPage.startPosition.isInvalid()) {
        return;
    }
    const qint64 position = pages->getStartNumber();
    // Released before the signal, so a directly connected receiver does not run under the reading
    // core's lock.
    lock.unlock();
    // Every page that starts at a new position is kept on this computer as it is read.
    if (position >= 0 && position != m_reportedPosition) {
        m_reportedPosition = position;
        emit realSaveBookReaderPosition(m_fileEntity->bookId, position);
    }
}

// Prepares the spreads ahead one step per event-loop turn: each step that reports more work queues
// the next at 0 ms, and the chain ends when the reading core has nothing left or no part of the
// book is laid out. The lock is given back before the next step is queued.
void ReaderWidget::prepareSpreadAhead()
{
    if (m_facade == nullptr || m_readService == nullptr || m_closing) {
        return;
    }
    // The interface thread never waits here: while pagination holds the lock, it tries again a little later.
    if (!m_facade->mutex.tryLock()) {
        m_aheadTimer.start(kAheadRetryMs);
        return;
    }
    const bool more = m_facade->isParsePartFinish && m_readService->prepareSpreadAhead();
    m_facade->mutex.unlock();
    if (more) {
        m_aheadTimer.start(0);
    }
}

// A custom background set in the reading settings wins over the theme's panel colour. Without
// either, the result is an empty string.
QString ReaderWidget::panelColor() const
{
    const QString custom = m_config != nullptr ? m_config->getCustomBackground() : QString();
    if (!custom.isEmpty()) {
        return custom;
    }
    return m_mainWindow->pageStyle() != nullptr ? m_mainWindow->pageStyle()->panelBackgroundColor : QString();
}

// Fills the whole page with the custom background, or else the theme's splitter colour. In
// one-page mode that is all. In two-page mode, separator setting 1 or 2 draws a picture down the
// gutter, and any other setting draws none.
void ReaderWidget::paintBackground(QPainter& painter)
{
    const PageStyle* style = m_mainWindow->pageStyle();
    const QString custom = m_config->getCustomBackground();
    const QColor colour(custom.isEmpty() ? (style != nullptr ? style->splitterColor : QString()) : custom);
    painter.setPen(Qt::transparent);
    painter.setBrush(colour);
    painter.drawRect(rect());
    if (m_readService->getPageIndexRecord()->pageMode == 1) {
        return;
    }
    QString file;
    switch (m_config->getReadAreaSepLineStauts()) {
    case 1:
        file = kMiddlePicture;
        break;
    case 2:
        file = kDoublePagePicture;
        break;
    default:
        return;
    }
    const QPixmap picture(file);
    if (picture.isNull()) {
        return;
    }
    // The page area is one page wide in two-page mode, so the picture sits on the gutter.
    const ReadAreaConfig area = m_config->getReadAreaConfig();
    // screenWidth is one page's width, so the picture is centred 10 pixels left of the gutter:
    // with a 500-pixel page and a 20-pixel picture, x is 480 and the picture covers 480 to 500.
    const int x = area.screenWidth - picture.width() / 2 - 10;
    painter.drawPixmap(QRect(x, 0, picture.width(), area.screenHeight), picture);
}

// ---- Re-parses and jumps.

void ReaderWidget::startChangeConfig(int64_t number)
{
    if (m_facade == nullptr || m_closing) {
        return;
    }
    if (m_lastParseTicket == 0) {
        // The book's first parse has not been queued yet (it waits for the opening, which an emptied parse pool
        // would lose): it lays the book out with the settings as they are by then.
        qDebug().noquote() << m_tag << "startChangeConfig before the first parse: nothing to re-parse";
        return;
    }
    qDebug().noquote() << m_tag << "startChangeConfig(long long currentNumber)" << currentPosition;
    isBookParseFinish = false;
    const qint64 position = number < 0 ? getCurrentReadPosition() : number;
    currentPosition = position;
    {
        // The page on screen was laid out for the old settings: nothing paints it once they have changed.
        QMutexLocker lock(&m_facade->mutex);
        m_facade->isParsePartFinish = false;
    }
    m_facade->cancel();
    qDebug().noquote() << m_tag << "this->currentPosition : " << currentPosition;
    auto* task = new ReaderParseThread(&m_bookInfo, m_config, m_facade.get(), position, std::string());
    // The new task is made before clear() and queued after it, so clear() drops only stale parses
    // still waiting in pool B and never the new one.
    m_poolB.clear();
    parseStartTime = nowMs();
    startParseTask(task);
}

// Lays the book out again starting at the named chapter file; -1 as the position makes the parse
// start from the file name. The rest follows the number form. Unlike the number form, it does not
// take the reading core's lock itself.
void ReaderWidget::startChangeConfig(const std::string& fileName)
{
    if (m_facade == nullptr || m_closing) {
        return;
    }
    if (m_lastParseTicket == 0) {
        qDebug().noquote() << m_tag << "startChangeConfig before the first parse: nothing to re-parse";
        return;
    }
    qDebug().noquote() << m_tag << "startChangeConfig(std::string fileName)";
    qDebug().noquote() << m_tag << " --------------- this->currentPosition : " << currentPosition;
    qDebug().noquote() << m_tag << " --------------- fileName : " << QString::fromStdString(fileName);
    isBookParseFinish = false;
    m_facade->isParsePartFinish = false;
    parseStartTime = nowMs();
    m_facade->cancel();
    auto* task = new ReaderParseThread(&m_bookInfo, m_config, m_facade.get(), -1, fileName);
    m_poolB.clear();
    startParseTask(task);
}

// Once the whole book is laid out, the entry's page is looked up and shown directly. Before that,
// the book is parsed again starting at the entry's file.
void ReaderWidget::entryPageByCatalog(const Catalog* entry)
{
    if (m_facade == nullptr || m_closing || entry == nullptr) {
        return;
    }
    m_popupCloser->runClose();
    // Marks the jump as the reader's own choice of an entry, before the page changes.
    setUserSelectedCatalog(true);
    const std::string htmlName = entry->getHref();
    qDebug().noquote() << m_tag << "ReaderWidget::entryPageByCatalog "
                       << " htmlName  : " << QString::fromStdString(htmlName);

    QMutexLocker lock(&m_facade->mutex);
    if (isBookParseFinish) {
        lock.unlock();
        QElapsedTimer timer;
        timer.start();
        const std::optional<PageAddress> page = m_readService->getParseFinishData()->getPageIndexByAddress(htmlName);
        if (!page) {
            qDebug().noquote() << m_tag << "getPageIndexByHtmlFileName : pageIndex == nullptr";
            return;
        }
        // -1 so that a later empty spread falls back to readingStartPosition rather than to a
        // position from an earlier re-parse.
        currentPosition = -1;
        {
            QMutexLocker relock(&m_facade->mutex);
            m_readService->setPageIndex(*page);
            m_readService->savePositionAndPrepareData(*page);
        }
        qDebug().noquote() << m_tag << "use time : " << timer.elapsed();
        isNeedUpdateContent = true;
        update();
        return;
    }
    // The reading core's lock is still held on this path. The file-name form of startChangeConfig
    // does not take it itself, so it is not taken twice.
    qDebug().noquote() << m_tag << "this->isBookParseFinish == false";
    m_facade->isParsePartFinish = false;
    interactionOn = false;
    startChangeConfig(htmlName);
}

// The reading core decides whether the number names a page it can show; the page is repainted only
// if it does. Open popups are closed first, as for every jump.
void ReaderWidget::entryPageByNumber(int64_t number)
{
    if (m_facade == nullptr || m_closing) {
        return;
    }
    m_popupCloser->runClose();
    bool found = false;
    {
        QMutexLocker lock(&m_facade->mutex);
        found = m_readService->entryPageByNumber(number);
    }
    if (found) {
        repaintReader();
    }
}

// Like entryPageByNumber, but by page index within the layout.
void ReaderWidget::entryPageByPageIndex(int32_t pageNumber)
{
    if (m_facade == nullptr || m_closing) {
        return;
    }
    m_popupCloser->runClose();
    bool found = false;
    {
        QMutexLocker lock(&m_facade->mutex);
        found = m_readService->entryPageByPageIndex(pageNumber);
    }
    if (found) {
        updateReader();
    }
}

void ReaderWidget::cancelBookParse()
{
    // A new layout at the current size replaces the running parse: startChangeConfig cancels it
    // and clears the queue.
    readerSizeChangeConfig();
}

// Tells the engine the size of one page and lays the book out again at the current read position.
// In two-page mode the width is halved: 1200×800 becomes 600×800 per page. Without a size, the
// widget's own size is used.
void ReaderWidget::readerSizeChangeConfig(QSize* size)
{
    if (m_facade == nullptr || m_closing) {
        return;
    }
    QSize area = size != nullptr ? *size : this->size();
    int mode = 1;
    {
        QMutexLocker lock(&m_facade->mutex);
        mode = m_readService->getPageIndexRecord()->pageMode;
    }
    if (mode == kTwoPages) {
        area = QSize(area.width() / 2, area.height());
    }
    qDebug().noquote() << m_tag << "readerSizeChangeConfig size :" << area.width() << "x" << area.height();
    m_config->setReaderAreaSize(area);
    startChangeConfig(-1);
}

void ReaderWidget::readerSizeChangeConfig()
{
    readerSizeChangeConfig(nullptr);
}

// Ignored until the first page is interactive. The flag marks the coming change as one the window
// announced, which resizeEvent treats as a reason to lay out again.
void ReaderWidget::windowsStatusChange()
{
    if (!interactionOn) {
        return;
    }
    needWindowSizeChangeReaderSize = true;
    readerSizeChangeConfig();
}

// While a splitter handle is held, resizes are skipped (resizeEvent) and paints draw only the
// background, so the page is not laid out for every pixel of the drag.
void ReaderWidget::pressHandlerMouse(QMouseEvent* event)
{
    Q_UNUSED(event)
    isNeedUpdateContent = false;
    isPressHandlerMouse = true;
}

// The page is laid out once, for the width it ended with. The left column's width is stored as the
// map's width or as the contents width, depending on what the column shows.
void ReaderWidget::releaseHandlerMouse(QMouseEvent* event)
{
    Q_UNUSED(event)
    isPressHandlerMouse = false;
    isNeedUpdateContent = true;
    readerSizeChangeConfig();
    if (m_leftColumn != nullptr && m_config != nullptr) {
        const int width = m_leftColumn->width();
        qDebug().noquote() << m_tag << "left width releaseHandlerMouse : " << width;
        // While the mind map fills the left column the drag sizes the map; the panels' own width stays.
        if (m_mindPanel != nullptr && !m_mindPanel->isHidden()) {
            m_config->setShowMindWidth(width);
        } else {
            m_config->setReaderLeftWidth(width);
        }
    }
}

// A map counts as shown only when its host and the left column are both visible.
bool ReaderWidget::isMindShown() const
{
    return m_mindPanel != nullptr && !m_mindPanel->isHidden() && m_leftColumn != nullptr && !m_leftColumn->isHidden();
}

// The configured page count, except beside a visible mind map and without a config, where it is
// one page.
int ReaderWidget::layoutPageNum() const
{
    if (m_config == nullptr) {
        return 1;
    }
    // Beside a mind map the page is too narrow for a spread.
    return isMindShown() ? 1 : m_config->getPageNum();
}

// Gives the splitter sizes for the visible columns and lays the page out for its new width. A
// negative leftWidth keeps the current map width or uses the default contents width. For example,
// splitter 1400, both columns shown, 1-pixel handles, no map: right is 240, handles 2, room 1158,
// left 240, page 918, which is two pages wide enough.
void ReaderWidget::relayoutPanels(int leftWidth)
{
    if (m_splitter == nullptr) {
        return;
    }
    QSplitter* split = splitter();
    // A column shown or hidden just now has not reached the splitter's handles yet.
    split->refresh();
    const bool leftShown = m_leftColumn != nullptr && !m_leftColumn->isHidden();
    const bool rightShown = m_rightColumn != nullptr && !m_rightColumn->isHidden();
    const int right = rightShown ? kColumnWidth : 0;
    const int handles = split->handleWidth() * ((leftShown ? 1 : 0) + (rightShown ? 1 : 0));
    const int room = std::max(0, split->width() - right - handles);
    int left = 0;
    if (leftShown) {
        // For a 1158-pixel room, the map may take 100 to 658 pixels, and the page's own limits
        // become 500 and 1058.
        if (isMindShown()) {
            // The map takes what the page and the open panel leave: the page keeps kMindPageMinWidth.
            const int most = std::max(kMindMinWidth, room - kMindPageMinWidth);
            m_leftColumn->setMinimumWidth(kMindMinWidth);
            m_leftColumn->setMaximumWidth(most);
            setMinimumWidth(std::max(0, std::min(kMindPageMinWidth, room - kMindMinWidth)));
            setMaximumWidth(std::max(minimumWidth(), room - kMindMinWidth));
            left = std::clamp(leftWidth >= 0 ? leftWidth : m_leftColumn->width(), kMindMinWidth, most);
        } else {
            left = std::clamp(leftWidth >= 0 ? leftWidth : kColumnWidth, kLeftColumnMinWidth, kLeftColumnMaxWidth);
        }
    }
    split->setSizes({left, std::max(0, room - left), right});
    // The page gets the width the splitter gave it, and the page mode that width allows.
    const int page = split->sizes().value(1);
    const int mode = page >= kTwoPageMinWidth ? layoutPageNum() : 1;
    setPageMode(mode);
    // Set so that the resize this layout causes is taken as announced and lays the book out again.
    needWindowSizeChangeReaderSize = true;
    QSize area(page, split->height());
    readerSizeChangeConfig(&area);
}

// ---- Closing.

void ReaderWidget::closeReaderWindow()
{
    if (m_facade == nullptr) {
        return;
    }
    m_closing = true;
    // Reading aloud turns the pages of the reading core on its own thread: it ends first.
    if (m_listen != nullptr) {
        m_listen->exit();
    }
    // A running search walks the reading core on its own threads: they are stopped and joined first.
    if (m_searchUIService != nullptr) {
        m_searchUIService->stopSeach();
        m_searchUIService->clearSearchResult();
    }
    QElapsedTimer timer;
    timer.start();
    m_facade->cancel();
    m_facade->setCancelRequested(true);
    m_facade->cancel();
    // No time limit: the engine stops at its next block or tag, and nothing a parse or a page preparation still
    // touches may be freed before they have ended. Pool B first: its parse may still queue work on pool A.
    m_poolB.clear();
    m_poolB.waitForDone();
    m_poolA.waitForDone();
    qDebug().noquote() << m_tag << "closeReaderWindow handleBookParseWork finish " << timer.elapsed() << "ms";
    // What the tasks queued for this area arrives now, while the area still lives: results are dropped, and the
    // opening task's error text is freed.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// The facade is cleared outside the lock, then the paragraph cache is dropped under it.
void ReaderWidget::clearReader()
{
    if (m_facade == nullptr) {
        return;
    }
    m_facade->clear();
    QMutexLocker lock(&m_facade->mutex);
    m_readService->clearParagraphCache();
}

// ---- ReaderArea.

QWidget* ReaderWidget::widget()
{
    return this;
}

PanelService* ReaderWidget::panelService()
{
    return this;
}

PageStyle* ReaderWidget::pageStyle()
{
    return m_mainWindow->pageStyle();
}

// Fixes the splitter at the given size and sizes this page to what the visible columns leave. With
// 1400 pixels, a 240-pixel left column and the right column hidden, the page gets 1160.
void ReaderWidget::resizeReaderSize(QSize size)
{
    if (m_splitter == nullptr) {
        return;
    }
    m_splitter->setFixedSize(size);
    needWindowSizeChangeReaderSize = true;
    m_leftColumn->setFixedHeight(size.height());
    const int right = !m_rightColumn->isHidden() ? m_rightColumn->width() : 0;
    const int left = !m_leftColumn->isHidden() ? m_leftColumn->width() : 0;
    resize(size.width() - right - left, size.height());
}

// Re-themes the page buttons, the columns, the splitter handle, every panel and popup, and
// repaints. Without a splitter it returns before any of that. Once the splitter exists both
// columns do too, since initSplitter makes all three, so the columns are not checked for null.
void ReaderWidget::changeStyle()
{
    PageStyle* style = pageStyle();
    if (style == nullptr || m_splitter == nullptr) {
        return;
    }
    // The page buttons in the theme's colours (the same picture under the pointer).
    const std::pair<SvgWidget*, QString> buttons[]
        = {{m_previousPageButton.data(), QStringLiteral(":/newreader/newreader/page_previous_")},
           {m_nextPageButton.data(), QStringLiteral(":/newreader/newreader/page_next_")}};
    for (const auto& [button, prefix] : buttons) {
        // The theme's key picks the picture: the prefix, the key and ".svg". A theme without its
        // own picture leaves the button as it was.
        const QString file = prefix + style->key + QStringLiteral(".svg");
        if (button != nullptr && QFile::exists(file)) {
            button->setSvgFiles(file, file);
            button->setStyleSheet(QStringLiteral("QWidget { background:transparent; }"));
        }
    }
    const QString panel = panelColor();
    m_leftColumn->setStyleSheet(QStringLiteral("QWidget#readerLeftColumn { background: %1; }").arg(panel));
    m_rightColumn->setStyleSheet(QStringLiteral("QWidget#readerRightColumn { background: %1; }").arg(panel));
    splitter()->setHandleWidth(1);
    splitter()->setStyleSheet(QStringLiteral("QSplitter#readerSplitter::handle { background: %1; width: 1px; }")
                                  .arg(style->panelBorderColor));
    if (m_catalogUIService != nullptr) {
        m_catalogUIService->updateStyle(style);
    }
    if (m_bookMarkUIService != nullptr) {
        m_bookMarkUIService->updateStyle(style);
    }
    if (m_noteListUIService != nullptr) {
        m_noteListUIService->updateStyle(style);
    }
    if (m_listen != nullptr) {
        m_listen->updateStyle(style);
    }
    if (m_hint != nullptr) {
        m_hint->setStyleSheets(
            QStringLiteral(" QWidget { border:0px solid #DDDDDD; background:#FAFAFA; border-radius:5px; }"),
            QStringLiteral("QLabel { background:#FAFAFA; color: %1; border:0px; border-radius:5px;  }")
                .arg(style->textColor));
    }
    if (m_newWordUIService != nullptr) {
        m_newWordUIService->updateStyle(style);
    }
    if (m_progressUIService != nullptr) {
        m_progressUIService->updateStyle(style);
    }
    if (m_selectMenu != nullptr) {
        m_selectMenu->updateStyle();
    }
    if (m_translatePopups != nullptr) {
        m_translatePopups->updateStyle();
    }
    if (m_searchUIService != nullptr) {
        m_searchUIService->updateStyle();
    }
    repaintReader();
}

// Painting is turned back on, in case a splitter drag had turned it off, before the paint is asked
// for.
void ReaderWidget::repaintReader()
{
    isNeedUpdateContent = true;
    update();
}

// Three fallbacks: 0 without a facade, -1 before any parse was queued, the start of the spread on
// screen when it has one, and otherwise the position the book is being laid out for.
qint64 ReaderWidget::getCurrentReadPosition()
{
    if (m_facade == nullptr) {
        return 0;
    }
    if (m_lastParseTicket == 0) {
        // Nothing of the book was laid out: what the spread holds is no place in it.
        return -1;
    }
    {
        QMutexLocker lock(&m_facade->mutex);
        const TextPagePair* pages = m_readService->getTextPagePair();
        if (!pages->leftPage.startPosition.isInvalid() || !pages->rightPage.startPosition.isInvalid()) {
            return pages->getStartNumber();
        }
    }
    // Nothing laid out yet: where the book is being opened, so that closing early keeps the reading position.
    return currentPosition >= 0 ? currentPosition : readingStartPosition;
}

// Asks the local mark store for this book's marks not yet pushed; the loaded marks are only
// counted, then freed.
bool ReaderWidget::hasUnsavedData()
{
    QList<Stress*> marks;
    StressDBService().loadStressesNoneUpload(QString::number(bookId()), userId(), &marks);
    const bool unsaved = !marks.isEmpty();
    qDeleteAll(marks);
    return unsaved;
}

void ReaderWidget::saveData()
{
    // The push outlives the tab when the window closes it right after. A push of one of these marks still running
    // (a held edit, say) is answered first: this push carries the newer state and must reach the note service
    // after it.
    StressUIService::pushRowsNotPushed(QString::number(bookId()), *m_accountInfo);
}

void ReaderWidget::closeEditors()
{
    if (m_popupCloser != nullptr) {
        m_popupCloser->runClose();
    }
    if (m_noteDialogs != nullptr) {
        m_noteDialogs->closeAll();
    }
    // A dialog of the tab still running modally (the reading settings panel, its colour dialog) is closed as its
    // Escape closes it: what it set is already stored, and its caller resumes once its loop has ended.
    if (m_container != nullptr) {
        for (QDialog* dialog : m_container->findChildren<QDialog*>()) {
            if (dialog->isVisible() && dialog->isModal()) {
                dialog->reject();
            }
        }
    }
}

bool ReaderWidget::isTraditional()
{
    return m_readService != nullptr && m_readService->isTraditional();
}

// Only the left and right values name a column; any other side reads as not shown.
bool ReaderWidget::isPanelShow(int side)
{
    if (side == NaviMenuAction::LeftPanel) {
        return m_leftColumn != nullptr && !m_leftColumn->isHidden();
    }
    if (side == NaviMenuAction::RightPanel) {
        return m_rightColumn != nullptr && !m_rightColumn->isHidden();
    }
    return false;
}

// Any side other than left or right is ignored.
void ReaderWidget::hidePanel(int side)
{
    QWidget* column = side == NaviMenuAction::LeftPanel ? m_leftColumn.data()
        : side == NaviMenuAction::RightPanel            ? m_rightColumn.data()
                                                        : nullptr;
    if (column == nullptr) {
        return;
    }
    column->hide();
    relayoutPanels();
}

// Panel types from the navigation menu: left or right opens a column, the note, bookmark, new-word
// and search types each open their own panel alone, and the rest open the reading aloud bar,
// toggle the character set, or run the settings panel.
void ReaderWidget::showPanel(int type)
{
    switch (type) {
    case NaviMenuAction::LeftPanel:
        if (m_leftColumn != nullptr) {
            m_leftColumn->show();
        }
        relayoutPanels();
        break;
    case NaviMenuAction::RightPanel:
        showRightPanel(nullptr, false);
        break;
    case NaviMenuAction::Note:
        showRightPanel(m_noteListPanel, true);
        break;
    case NaviMenuAction::BookMark:
        showRightPanel(m_bookMarkPanel, true);
        break;
    case NaviMenuAction::NewWord:
        showRightPanel(m_newWordPanel, true);
        break;
    case NaviMenuAction::Seach:
        if (m_searchUIService != nullptr) {
            // The place before the search is kept for the search panel.
            m_searchUIService->setBeforeSearchPosition(getCurrentReadPosition());
        }
        showRightPanel(m_searchPanel, true);
        break;
    case NaviMenuAction::Listen:
        showListenPanel();
        break;
    // Each press switches to the other character set.
    case NaviMenuAction::SimpleTraditional:
        if (isTraditional()) {
            convertSimple();
        } else {
            convertTraditional();
        }
        break;
    case NaviMenuAction::Setting:
        showSettingPanel();
        break;
    default:
        break;
    }
}

void ReaderWidget::start() { }

void ReaderWidget::stop() { }

// ---- PanelService.

bool ReaderWidget::isLeftPanelHidden()
{
    return m_leftColumn == nullptr || m_leftColumn->isHidden();
}

// The panel object lives on the stack: showWordSetting returns only after the modal panel has
// closed, and the panel is destroyed at the end of this call. A dialog runner set on the widget is
// passed on to it.
void ReaderWidget::showSettingPanel()
{
    if (m_mainWindow == nullptr || m_config == nullptr) {
        return;
    }
    // One panel per opening: it runs modally and goes when it closes.
    WordSettingUIService panel(this, m_popupCloser.get(), this, m_container);
    if (m_settingDialogRunner) {
        panel.setDialogRunner(m_settingDialogRunner);
    }
    // Queued, so the theme change runs from the event loop instead of inside the panel's own
    // signal handler.
    connect(&panel, &WordSettingUIService::setCurrentPageStyle, this, &ReaderWidget::setCurrentPageStyle,
            Qt::QueuedConnection);
    connect(&panel, &WordSettingUIService::customBackground, this, &ReaderWidget::customBackground);
    panel.showWordSetting(pageStyle());
    // The panel has closed (it runs modally), also when its own button closed it: its registration with the
    // popups goes, or every page turn would wait for a popup that is no longer there; the page takes the keys.
    if (m_popupCloser != nullptr) {
        m_popupCloser->runClose();
    }
    focusReader();
}

void ReaderWidget::setCurrentPageStyle(PageStyle* style)
{
    if (m_mainWindow != nullptr && style != nullptr) {
        m_mainWindow->setPageStyle(style);
    }
}

void ReaderWidget::customBackground()
{
    repaintReader();
}

// Reading aloud gets the reading core's lock, so its own thread turns pages under the same lock as
// painting.
void ReaderWidget::showListenPanel()
{
    qDebug().noquote() << m_tag << "Listen";
    if (m_facade == nullptr || m_readService == nullptr || m_closing) {
        return;
    }
    // Made on first use, toggled afterwards.
    if (m_listen == nullptr) {
        m_listen = std::make_unique<NaviListenBookControlWidgetService>(
            m_readService, m_config, this, this, bookId(), &m_facade->mutex,
            m_mainWindow != nullptr ? m_mainWindow->fontFamily() : QString());
        m_listen->updateStyle(pageStyle());
        m_listen->show();
        return;
    }
    m_listen->toggle();
}

// Simplified characters need no table, so the switch applies at once under the lock.
void ReaderWidget::convertSimple()
{
    if (m_readService == nullptr) {
        return;
    }
    {
        QMutexLocker lock(&m_facade->mutex);
        m_readService->setTraditional(false);
    }
    updateReader();
    repaintReader();
}

void ReaderWidget::convertTraditional()
{
    if (m_readService == nullptr) {
        return;
    }
    if (isCharsDataLoaded()) {
        {
            QMutexLocker lock(&m_facade->mutex);
            m_readService->setTraditional(true);
        }
        updateReader();
        repaintReader();
        return;
    }
    if (m_charsDataLoading) {
        return; // the load started by the earlier press reports for both
    }
    // The mode stays as it is until the table is complete: painting never looks characters up in a table that
    // is being built. Another area's load running meanwhile is shared, not repeated (CharTable::loadOnce).
    m_charsDataLoading = true;
    // A character data reader set on the widget is used for the load; otherwise the loader's own
    // default is used.
    auto* loader = m_charsDataReader ? new DictLoader(m_charsDataReader) : new DictLoader();
    loader->setAutoDelete(true);
    connect(loader, &DictLoader::finish, this, qOverload<bool>(&ReaderWidget::convertTraditional),
            Qt::QueuedConnection);
    // The window's loading animation is modal and only the load's report ends it: start the load first.
    m_poolA.start(loader);
    m_mainWindow->startLoading();
}

// The loading flag is cleared and the window's modal animation stopped on every path, closing
// included, so neither outlives the load.
void ReaderWidget::convertTraditional(bool loaded)
{
    m_charsDataLoading = false;
    m_mainWindow->stopLoading();
    if (m_closing || m_readService == nullptr) {
        return;
    }
    if (!loaded) {
        qWarning().noquote() << m_tag << "traditional characters stay off: the character table did not load";
        m_mainWindow->showMessage(tr("The traditional characters could not be loaded."));
        return;
    }
    {
        QMutexLocker lock(&m_facade->mutex);
        m_readService->setTraditional(true);
    }
    updateReader();
    repaintReader();
}

// ---- ReaderHandler.

int32_t ReaderWidget::pageMode()
{
    return m_config != nullptr ? m_config->getPageNum() : 1;
}

void ReaderWidget::setPageMode(int32_t mode)
{
    if (m_facade == nullptr) {
        return;
    }
    QMutexLocker lock(&m_facade->mutex);
    m_readService->getPageIndexRecord()->setPageMode(mode);
}

QPointer<TextStress> ReaderWidget::findTextStress(int64_t startNumber)
{
    return m_readService != nullptr ? m_readService->getStressService()->findTextStress(startNumber) : nullptr;
}

QPointer<TextStress> ReaderWidget::findBookMark(int64_t startNumber)
{
    return m_readService != nullptr ? m_readService->getStressService()->findBookMark(startNumber) : nullptr;
}

QPixmap ReaderWidget::loadBookPixmap(const QString& name)
{
    if (m_readService == nullptr) {
        return QPixmap();
    }
    // A drawing is drawn as large as the reading area, from which a list that shows it smaller scales it down: at
    // the size it gives itself (a view box of a few units) it would show nothing.
    return m_readService->getBookResourceReader()->loadFittedPixmap(std::string(), name.toStdString(),
                                                                    QSize(std::max(width(), 1), std::max(height(), 1)));
}

// With hover set, the normal image is the plain icon and the hover image the selected one; without
// it, only the selected icon is used. Prefix ":/a/b" and name "note" give ":/a/b_note.png" and
// ":/a/b_note_selected.png".
QString ReaderWidget::buttonStyleSheet(const QString& prefix, bool hover, const QString& name)
{
    if (hover) {
        return QStringLiteral(" QPushButton { border-image: url(") + iconPath(prefix, false, name)
            + QStringLiteral("); }") + QStringLiteral(" QPushButton:hover { border-image: url(")
            + iconPath(prefix, true, name) + QStringLiteral("); }");
    }
    return QStringLiteral(" QPushButton { border-image: url(") + iconPath(prefix, true, name) + QStringLiteral("); }");
}

QString ReaderWidget::iconPath(const QString& prefix, bool selected, const QString& name)
{
    return prefix + QStringLiteral("_") + name + (selected ? QStringLiteral("_selected") : QString())
        + QStringLiteral(".png");
}

// Stored in the reading core under its lock, then the page is repainted.
void ReaderWidget::setUserSelectedCatalog(bool selected)
{
    if (m_facade == nullptr) {
        return;
    }
    {
        QMutexLocker lock(&m_facade->mutex);
        m_readService->setUserSelectedCatalog(selected);
    }
    repaintReader();
}

// The bookmark list is copied under the lock and the panel is built from the copy outside it.
void ReaderWidget::makeBookMarkList()
{
    if (m_bookMarkUIService == nullptr) {
        return;
    }
    QList<QPointer<TextStress>> bookMarks;
    {
        QMutexLocker lock(&m_facade->mutex);
        bookMarks = m_readService->getStressService()->bookMarkTextStressList();
    }
    m_bookMarkUIService->makeBookMarkList(bookMarks, pageStyle());
}

void ReaderWidget::showImageMenu(const QPointer<ElementArea>& area, const QPointer<Stress>& note, int32_t x, int32_t y)
{
    if (m_imageMenu != nullptr && !m_closing) {
        m_imageMenu->showImageMenu(area.data(), note.data(), x, y);
    }
}

void ReaderWidget::hideImageMenu()
{
    if (m_imageMenu != nullptr) {
        m_imageMenu->hideMenu();
    }
    focusReader();
}

void ReaderWidget::makeNoteLists()
{
    if (m_facade == nullptr) {
        return;
    }
    // Lists made before the contents are ready cannot place marks under chapters; the flag makes
    // updateReaderContent make them again.
    if (!m_catalogService->isParseResultsReady()) {
        m_noteListsBeforeContents = true;
    }
    if (m_noteListUIService != nullptr) {
        m_noteListUIService->makeNoteList(&m_readService->getStressService()->catalogIdToTextStressesMap(),
                                          pageStyle());
    }
    if (m_newWordUIService != nullptr) {
        m_newWordUIService->makeNewWordList(&m_readService->getStressService()->catalogIdToTranslateStressesMap(),
                                            pageStyle());
    }
}

bool ReaderWidget::isNoteDialogOpen(int64_t startNumber)
{
    return m_noteDialogs != nullptr && m_noteDialogs->isNoteDialogOpen(startNumber);
}

bool ReaderWidget::hideNoteDialog()
{
    return m_noteDialogs != nullptr && m_noteDialogs->hideNoteDialog();
}

void ReaderWidget::showNoteDialog(const QPointer<Stress>& stress)
{
    if (m_noteDialogs != nullptr) {
        m_noteDialogs->showNoteDialog(stress);
    }
}

// True when either a note editor or a translation popup reports an unlocked popup.
bool ReaderWidget::hasUnlockedPopup()
{
    return (m_noteDialogs != nullptr && m_noteDialogs->hasUnlockedPopup())
        || (m_translatePopups != nullptr && m_translatePopups->hasUnlockedPopup());
}

void ReaderWidget::showNotes(const QString& text, const QPointer<ElementArea>& area, TextHyperlink* link)
{
    if (m_notesViewer == nullptr) {
        return;
    }
    // Hidden with the other popups.
    m_popupCloser->addCloseType(3);
    m_notesViewer->showNotes(text, area, link);
}

void ReaderWidget::hideNotes()
{
    if (m_notesViewer != nullptr) {
        m_notesViewer->hideNotes();
    }
}

bool ReaderWidget::hideTranslateDialog()
{
    return m_translatePopups != nullptr && m_translatePopups->hideTranslateDialog();
}

void ReaderWidget::hideTypeFaceSettingPanel()
{
    focusReader();
}

void ReaderWidget::hideWordSettingPanel()
{
    focusReader();
}

void ReaderWidget::showAnimation() { }

void ReaderWidget::hideAnimation() { }

bool ReaderWidget::isShowSelectMenu()
{
    return m_selectMenu != nullptr && m_selectMenu->isShowSelectMenu();
}

void ReaderWidget::showSelectMenu(const QPointer<Stress>& stress, bool link)
{
    Q_UNUSED(link)
    if (m_selectMenu != nullptr) {
        m_selectMenu->showSelectMenu(stress);
    }
}

void ReaderWidget::hideSelectMenu()
{
    if (m_selectMenu != nullptr) {
        m_selectMenu->hideSelectMenu();
    }
}

// The selection is taken off the laid-out pages before the selection itself is cleared, both under
// the lock.
void ReaderWidget::clearSelection()
{
    if (m_facade == nullptr) {
        return;
    }
    QMutexLocker lock(&m_facade->mutex);
    m_readService->removeSelectionFromPages();
    m_readService->getTextSelection()->clear();
}

QPointer<Stress> ReaderWidget::selectionStress()
{
    if (m_facade == nullptr) {
        return nullptr;
    }
    QMutexLocker lock(&m_facade->mutex);
    return m_readService->getTextSelection()->getStress();
}

// Maps each picture key of the book to its place in reading order, so the viewer can step through
// them: keys {70, 12, 95} map to 0, 1 and 2. Any earlier viewer is deleted before the new one is
// made.
void ReaderWidget::showImagePreview(int64_t number)
{
    if (m_readService == nullptr || m_closing) {
        return;
    }
    ParseFinishData* results = m_readService->getParseFinishData();
    if (results == nullptr) {
        return;
    }
    // The book's pictures in reading order, by key; complete once the whole book is paginated.
    m_imageMap.clear();
    const std::vector<int64_t> pictures = results->getForwardPageList();
    for (size_t i = 0; i < pictures.size(); ++i) {
        m_imageMap.insert(pictures[i], static_cast<int>(i));
    }
    delete m_imagePreview.data();
    m_imagePreview = new ImagePreviewUIService(results, m_readService, &m_imageMap, this, this);
    connect(m_imagePreview.data(), &ImagePreviewUIService::closeImagePreView, this, &ReaderWidget::closeImagePreView);
    m_imagePreview->loadImage(number);
    m_imagePreview->showImage();
}

// deleteLater, because the viewer's own signal is still running when this is called.
void ReaderWidget::closeImagePreView()
{
    if (m_imagePreview != nullptr) {
        m_imagePreview->deleteLater();
    }
    focusReader();
}

// The mark is added to the reading core's store under its lock; the result of the add is not used.
void ReaderWidget::addTextStress(const QPointer<Stress>& stress)
{
    if (m_facade == nullptr) {
        return;
    }
    QMutexLocker lock(&m_facade->mutex);
    static_cast<void>(m_readService->getStressService()->addTextStress(stress));
}

bool ReaderWidget::isExistStress(const QPointer<Stress>& stress)
{
    return m_stressUIService != nullptr && m_stressUIService->isExistStress(stress);
}

void ReaderWidget::removeStressFromMemory(int64_t startNumber)
{
    if (m_stressUIService != nullptr) {
        m_stressUIService->removeStressFromMemory(startNumber);
    }
}

void ReaderWidget::showProgress()
{
    initReaderProgressData();
    if (m_progressUIService != nullptr) {
        m_progressUIService->showProgress();
    }
}

void ReaderWidget::hideProgress()
{
    if (m_progressUIService != nullptr) {
        m_progressUIService->hideProgress();
    }
}

void ReaderWidget::uploadStressList(QList<QPointer<Stress>>* list, const char* slot, QObject* receiver)
{
    if (m_stressUIService != nullptr) {
        m_stressUIService->uploadStressList(list, slot, receiver);
    }
}

void ReaderWidget::saveStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver)
{
    // Shown at once; the note service's answer only settles where the mark is kept.
    addTextStress(stress);
    clearSelection();
    repaintReader();
    if (m_stressUIService != nullptr) {
        m_stressUIService->saveStress(stress, slot, receiver);
    }
}

void ReaderWidget::updateStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver)
{
    if (m_stressUIService != nullptr) {
        m_stressUIService->updateStress(stress, slot, receiver);
    }
}

// The mark is removed through the mark service, then from memory, and the page repainted without
// it.
void ReaderWidget::deleteStress(int64_t startNumber, const char* slot, QObject* receiver)
{
    if (m_stressUIService != nullptr) {
        m_stressUIService->deleteStress(startNumber, slot, receiver);
    }
    removeStressFromMemory(startNumber);
    repaintReader();
}

// The extra true arguments select the bookmark variants of delete and remove; no answer slot is
// given.
void ReaderWidget::deleteBookMark(int64_t startNumber)
{
    if (m_stressUIService != nullptr) {
        m_stressUIService->deleteStress(startNumber, nullptr, nullptr, true);
        m_stressUIService->removeStressFromMemory(startNumber, true);
    }
    repaintReader();
}

void ReaderWidget::saveLocalStress(const QPointer<Stress>& stress)
{
    if (m_stressUIService != nullptr) {
        m_stressUIService->saveLocalStress(stress);
    }
}

void ReaderWidget::updateLocalStress(const QPointer<Stress>& stress)
{
    if (m_stressUIService != nullptr) {
        m_stressUIService->updateLocalStress(stress);
    }
}

void ReaderWidget::deleteLocalStress(int64_t startNumber)
{
    if (m_stressUIService != nullptr) {
        m_stressUIService->deleteLocalStress(startNumber);
    }
}

// Translation marks are rows of the new-word panel, every other mark a row of the note panel.
void ReaderWidget::addStressItem(const QPointer<Stress>& stress)
{
    // A null mark (already deleted) adds no row.
    if (stress.isNull()) {
        return;
    }
    if (stress->stressType == kTranslateStressType) {
        if (m_newWordUIService != nullptr) {
            m_newWordUIService->addNewWordItem(stress, pageStyle());
        }
        return;
    }
    // Bookmarks get their rows through saveBookMarkFinish instead.
    if (m_noteListUIService != nullptr && stress->stressType != kBookMarkStressType) {
        m_noteListUIService->addNoteItem(stress, pageStyle());
    }
}

void ReaderWidget::updateStressItem(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return;
    }
    if (stress->stressType == kTranslateStressType) {
        if (m_newWordUIService != nullptr) {
            m_newWordUIService->updateNewWordItem(stress);
        }
        return;
    }
    // Bookmarks have no note row to update.
    if (m_noteListUIService != nullptr && stress->stressType != kBookMarkStressType) {
        m_noteListUIService->updateNoteItem(stress, pageStyle());
    }
}

void ReaderWidget::removeStressItem(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return;
    }
    if (stress->stressType == kTranslateStressType) {
        if (m_newWordUIService != nullptr) {
            m_newWordUIService->removeNewWordItem(stress->getStartNumber());
        }
        return;
    }
    // Before the store forgets the note: the panel finds its row by its start number.
    if (m_noteListUIService != nullptr) {
        m_noteListUIService->removeNoteItem(stress->getStartNumber());
    }
}

// Colour comes from the reading core; true is passed as its second argument.
QString ReaderWidget::stressColor(const QPointer<Stress>& stress)
{
    return m_readService != nullptr ? m_readService->getStressColor(stress, true) : QString();
}

void ReaderWidget::showTranslate(const QPointer<Stress>& stress)
{
    if (m_translatePopups != nullptr) {
        m_translatePopups->showTranslate(stress);
    }
}

QPointer<Stress> ReaderWidget::findTranslateStress(const std::string& word)
{
    return m_readService != nullptr ? m_readService->getStressService()->findTranslateStress(word) : nullptr;
}

void ReaderWidget::removeTranslateStress(const std::string& word)
{
    if (m_readService != nullptr) {
        m_readService->getStressService()->removeTranslateStress(word);
    }
}

void ReaderWidget::addTranslateStress(const QPointer<Stress>& stress)
{
    if (m_readService != nullptr) {
        m_readService->getStressService()->addTranslateStress(stress);
    }
}

void ReaderWidget::clearSeachResult()
{
    if (m_facade == nullptr) {
        return;
    }
    QMutexLocker lock(&m_facade->mutex);
    m_readService->getStressService()->clearSearchResultStress();
}

void ReaderWidget::clearSeachResultUI()
{
    if (m_searchUIService != nullptr) {
        m_searchUIService->deleteSearchResultPanel();
    }
    clearSeachResult();
}

ReadAreaConfig ReaderWidget::pageGeometry()
{
    return m_config != nullptr ? m_config->getReadAreaConfig() : ReadAreaConfig();
}

QString ReaderWidget::fontName()
{
    return m_config != nullptr ? m_config->getFontName() : QString();
}

void ReaderWidget::fontNameChanged(const QString& name)
{
    Q_UNUSED(name)
}

QString ReaderWidget::bookMarkHelpText()
{
    return tr("rightClickAddBookMark");
}

ConfigCoreService* ReaderWidget::configCoreService()
{
    return m_config;
}

AppConfigProxy* ReaderWidget::appConfig()
{
    return m_appConfig.get();
}

QThreadPool* ReaderWidget::threadPool()
{
    return &m_poolA;
}

BookInfo* ReaderWidget::bookInfo()
{
    return &m_bookInfo;
}

// The id is kept as text in the book info; text that is not a number gives 0.
int64_t ReaderWidget::bookId()
{
    return QString::fromStdString(m_bookInfo.bookId).toLongLong();
}

FileEntity* ReaderWidget::fileEntity()
{
    return m_fileEntity;
}

// Never null: the constructor makes a guest account when none is given.
QString ReaderWidget::userId()
{
    return m_accountInfo->userId;
}

QString ReaderWidget::userNickName()
{
    return m_accountInfo->nickName;
}

TextPagePair* ReaderWidget::currentPages()
{
    return m_readService != nullptr ? m_readService->getTextPagePair() : nullptr;
}

QString ReaderWidget::bookImagePath()
{
    return m_mainWindow->bookImagePath();
}

// Both placement methods hand the request to m_placement, which initPanels always makes.
QPoint ReaderWidget::placeForRange(int32_t width, int32_t height, const QPointer<ElementArea>& start,
                                   const QPointer<ElementArea>& end)
{
    return m_placement->placeForRange(width, height, start, end);
}

QPoint ReaderWidget::placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress)
{
    return m_placement->placeForStress(width, height, stress);
}

void ReaderWidget::updateReaderWindowStyle()
{
    if (pageStyle() == nullptr) {
        return;
    }
    m_mainWindow->updateWindowStyle();
    m_mainWindow->changeReaderStyle();
}

// The number is taken as a Qt::CursorShape value as it stands.
void ReaderWidget::setReaderCursor(int32_t shape)
{
    setCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
}

void ReaderWidget::updateReader()
{
    repaintReader();
}

void ReaderWidget::focusReader()
{
    // The page, not its container: only the page turns the keys into page turns.
    if (!m_closing) {
        setFocus(Qt::OtherFocusReason);
    }
}

void ReaderWidget::selectCatalogItem(Catalog* catalog)
{
    if (m_catalogUIService != nullptr) {
        m_catalogUIService->selectCatalogItem(catalog);
    }
}

void ReaderWidget::showMessage(const QString& text)
{
    m_mainWindow->showMessage(text);
}

void ReaderWidget::showUnLongMessage(const QString& text)
{
    QMessageBox::information(nullptr, tr("message"), text, QMessageBox::Yes);
}

// The place is computed from the current size every time the button is shown, since a resize hides
// it.
void ReaderWidget::showNextPageButton(bool show)
{
    if (m_nextPageButton == nullptr) {
        return;
    }
    if (show) {
        m_nextPageButton->setGeometry(ReaderInputService::nextPageButtonRect(size()));
        m_nextPageButton->show();
        m_nextPageButton->raise();
    } else {
        m_nextPageButton->hide();
    }
}

void ReaderWidget::showPreviousPageButton(bool show)
{
    if (m_previousPageButton == nullptr) {
        return;
    }
    if (show) {
        m_previousPageButton->setGeometry(ReaderInputService::previousPageButtonRect(size()));
        m_previousPageButton->show();
        m_previousPageButton->raise();
    } else {
        m_previousPageButton->hide();
    }
}

void ReaderWidget::showNoteTip(const QPointer<Stress>& stress)
{
    Q_UNUSED(stress)
}

// Reads the page number and page count under the lock and shows them outside it. Without a layout,
// or with a page count of 0, the label keeps what it showed.
void ReaderWidget::initReaderProgressData()
{
    if (m_progressUIService == nullptr || m_closing) {
        return;
    }
    int page = 0;
    int total = 0;
    {
        QMutexLocker lock(&m_facade->mutex);
        ParseFinishData* results = m_readService->getParseFinishData();
        if (results == nullptr || results->getTotalPageCount() == 0) {
            return;
        }
        total = results->getTotalPageCount();
        page = results->getGlobalPageIndex(m_readService->getPageIndexRecord()->firstPage);
    }
    m_progressUIService->setProgress(page, total);
}

// ---- Slots without effect in this reading area, and the way back to the shelf.

void ReaderWidget::showUserBookShelf()
{
    // The tab asks for the shelf through its signal.
    emit showBookShelf();
}

void ReaderWidget::stopLoadGifAnimation() { }

void ReaderWidget::startLoadGifAnimation() { }

void ReaderWidget::restoreBeforeMindView() { }

// The left column's width before the first map is remembered once (a hidden column counts as
// kColumnWidth), and a map shown over another map keeps it. The map's width defaults to half the
// splitter: 600 for a 1200-pixel splitter, before relayoutPanels clamps it.
void ReaderWidget::showMind(MindBridge* bridge)
{
    if (m_mindUIService == nullptr || m_container == nullptr || bridge == nullptr || m_closing) {
        return;
    }
    if (m_leftWidthBeforeMind < 0) {
        m_leftWidthBeforeMind = m_leftColumn->isHidden() ? kColumnWidth : m_leftColumn->width();
    }
    m_catalogPanel->hide();
    m_mindPanel->show();
    m_leftColumn->show();
    const int mindWidth = m_config->getShowMindWidth(splitter()->width() / 2);
    qDebug().noquote() << m_tag << "mind width showMind : " << mindWidth;
    splitter()->setStretchFactor(1, 1);
    m_mindUIService->showMind(bridge);
    relayoutPanels(mindWidth);
}

// Does nothing unless a map was shown. It restores the contents panel, the left column's limits
// and the page's own width limits, and returns to the remembered width. -1 marks that no map is
// shown.
void ReaderWidget::exitMind()
{
    if (m_mindUIService == nullptr || m_container == nullptr || m_leftWidthBeforeMind < 0 || m_closing) {
        return;
    }
    m_mindPanel->hide();
    m_catalogPanel->show();
    m_leftColumn->setMaximumWidth(kLeftColumnMaxWidth);
    m_leftColumn->setMinimumWidth(kLeftColumnMinWidth);
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    splitter()->setStretchFactor(1, 1);
    const int left = m_leftWidthBeforeMind;
    m_leftWidthBeforeMind = -1;
    relayoutPanels(left);
}

void ReaderWidget::showHelpPanel() { }

void ReaderWidget::printPreview() { }

// Input.

void ReaderWidget::initInput()
{
    installEventFilter(this);
    if (m_readService == nullptr) {
        return;
    }
    m_input = std::make_unique<ReaderInputService>(
        ReaderInputService::forReadService(
            m_readService, [this]() { return interactionOn && m_facade != nullptr && !m_closing; },
            [this]() { return selectionColorIndex(); }, [this](int page) { toggleBookMark(page); }),
        m_config);
    m_shortKeys.initShortKeys(m_readService, this, this, &m_facade->mutex);

    m_previousPageButton
        = new SvgWidget(QVariant(), QStringLiteral(":/newreader/newreader/page_previous.svg"), QString(), this);
    m_nextPageButton
        = new SvgWidget(QVariant(), QStringLiteral(":/newreader/newreader/page_next.svg"), QString(), this);
    for (SvgWidget* button : {m_previousPageButton.data(), m_nextPageButton.data()}) {
        button->setFixedSize(ReaderInputService::kPageButtonWidth, ReaderInputService::kPageButtonHeight);
        button->hide();
    }
    // The page buttons turn pages through the short-key service, queued so the turn runs after the
    // button's click handler.
    connect(m_previousPageButton, QOverload<>::of(&SvgWidget::clicked), &m_shortKeys,
            &ReaderShortKeyService::entryPreviousPage, Qt::QueuedConnection);
    connect(m_nextPageButton, QOverload<>::of(&SvgWidget::clicked), &m_shortKeys, &ReaderShortKeyService::entryNextPage,
            Qt::QueuedConnection);
}

SvgWidget* ReaderWidget::previousPageButton() const
{
    return m_previousPageButton;
}

SvgWidget* ReaderWidget::nextPageButton() const
{
    return m_nextPageButton;
}

// One bookmark toggle at a time: m_bookMarkIdle stays false until the push's answer
// (saveBookMarkFinish or deleteBookMarkFinish) or an early return sets it again. A page with
// bookmarks loses them all; a page without gets one.
void ReaderWidget::toggleBookMark(int page)
{
    qDebug().noquote() << m_tag << "toggleBookMark " << page;
    if (m_stressUIService == nullptr || m_closing) {
        return;
    }
    if (!isLoggedIn()) {
        // A guest's marks are neither kept nor pushed: as for a highlight, the bookmark asks to log in.
        showMessage(tr("Please, login first"));
        return;
    }
    QMutexLocker guard(&m_bookMarkMutex);
    if (!m_bookMarkIdle) {
        return;
    }
    m_bookMarkIdle = false;
    StressServiceImpl* store = m_readService->getStressService();
    bool hasBookMark = false;
    std::unique_ptr<QList<QPointer<TextStress>>> onPage;
    {
        QMutexLocker lock(&m_facade->mutex);
        hasBookMark = store->hasPageBookMark(page);
        if (hasBookMark) {
            onPage.reset(store->pageBookMarks(page));
        }
    }
    if (hasBookMark) {
        auto* list = new QList<QPointer<Stress>>();
        // Copied, so the loop below does not walk the store's list while marks are removed from
        // memory.
        const QList<QPointer<TextStress>> overlays = onPage != nullptr ? *onPage : QList<QPointer<TextStress>>();
        for (const QPointer<TextStress>& overlay : overlays) {
            if (overlay.isNull() || overlay->stress.isNull()) {
                continue;
            }
            const QPointer<Stress> stress = overlay->stress;
            stress->deleted = 1;
            list->append(stress);
            m_stressUIService->removeStressFromMemory(stress->getStartNumber(), true);
        }
        repaintReader();
        if (list->isEmpty()) {
            delete list;
            m_bookMarkIdle = true;
            return;
        }
        // The leading 1 is the marker Qt's SLOT macro puts before a slot signature; the mark
        // service calls this slot with the answer.
        uploadStressList(list, "1deleteBookMarkFinish(QList<QPointer<Stress> >*, bool, QString)", this);
        return;
    }
    QPointer<Stress> bookMark;
    {
        QMutexLocker lock(&m_facade->mutex);
        bookMark = store->makePageBookMark(page);
    }
    if (bookMark.isNull()) {
        m_bookMarkIdle = true;
        return;
    }
    // Made now: the panel shows when, also while the note service cannot be reached.
    bookMark->times = NoteClock::now();
    saveStress(bookMark, "1saveBookMarkFinish(Stress* , bool, QString)", this);
}

// Adds the bookmark's row and releases the toggle, whether the push worked or not.
void ReaderWidget::saveBookMarkFinish(Stress* stress, bool ok, QString error)
{
    Q_UNUSED(ok)
    Q_UNUSED(error)
    // The bookmark stays whatever the answer: a failed push keeps it locally for the next one.
    if (m_bookMarkUIService != nullptr) {
        m_bookMarkUIService->addBookMarkItem(stress, pageStyle());
    }
    m_bookMarkIdle = true;
}

// Takes ownership of the list made in toggleBookMark and frees it on return. Each mark is flagged
// as deleted and not uploaded, and its row leaves the panel.
void ReaderWidget::deleteBookMarkFinish(QList<QPointer<Stress>>* list, bool ok, QString error)
{
    const std::unique_ptr<QList<QPointer<Stress>>> owned(list);
    if (list == nullptr) {
        m_bookMarkIdle = true;
        return;
    }
    for (const QPointer<Stress>& stress : *list) {
        if (!stress.isNull()) {
            stress->upload = 0;
            stress->deleted = 1;
            if (m_bookMarkUIService != nullptr) {
                m_bookMarkUIService->removeBookMarkItem(stress->getStartNumber());
            }
        }
    }
    if (!ok) {
        qDebug().noquote() << m_tag << "updateFinish error : " << error;
        // Kept as a deletion still to be pushed with the marks not uploaded.
        if (m_stressUIService != nullptr) {
            m_stressUIService->updateLocalStressList(*list);
        }
    }
    m_bookMarkIdle = true;
}

// Turns through the reading core directly, without the short-key service's page turners.
void ReaderWidget::nextPageByClick()
{
    if (m_readService != nullptr && !m_closing) {
        m_readService->nextPage();
    }
}

void ReaderWidget::autoPage()
{
    nextPageByClick();
}

void ReaderWidget::previousPageByClick()
{
    if (m_readService != nullptr && !m_closing) {
        m_readService->previousPage();
    }
}

void ReaderWidget::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (m_input != nullptr) {
        m_input->mousePress(event);
    }
}

void ReaderWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (m_input != nullptr) {
        m_input->mouseRelease(event);
    }
}

void ReaderWidget::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (m_input != nullptr) {
        m_input->mouseMove(event);
    }
}

// Unlike press, release and move, these events do not go to the base class first.
void ReaderWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_input != nullptr) {
        m_input->mouseDoubleClick(event);
    }
}

void ReaderWidget::wheelEvent(QWheelEvent* event)
{
    if (m_input != nullptr) {
        m_input->wheel(event);
    }
}

// Only key presses on this widget itself go to handleKey. A press is consumed when handleKey
// turned a page, and everything else goes on to the base filter.
bool ReaderWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress && m_readService != nullptr && !m_closing
        && m_shortKeys.handleKey(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
