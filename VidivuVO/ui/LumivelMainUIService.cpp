#include "VidivuVO/ui/LumivelMainUIService.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMenu>
#include <QMutexLocker>
#include <QRect>
#include <QResizeEvent>
#include <QSaveFile>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

#include "VidivuVO/UIInterface.h"
#include "VidivuVO/service/BookGuestSyncService.h"
#include "VidivuVO/service/BookSaveRecentReadService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/UserHeadIconService.h"
#include "VidivuVO/service/UserInfoService.h"
#include "VidivuVO/service/UserService.h"
#include "VidivuVO/ui/CategoryUserUIService.h"
#include "VidivuVO/ui/FileShelfUIService.h"
#include "VidivuVO/ui/LeftUIService.h"
#include "VidivuVO/ui/QRCodeService.h"
#include "VidivuVO/ui/SynUserDataService.h"
#include "VidivuVO/ui/UserMainUIService.h"
#include "VidivuVO/ui/VersionService.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Language.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ReaderPositionService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "qtreader/common/src/ui/AppCommonUIService.h"
#include "qtreader/common/src/ui/CrashUIService.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/GIFAnimation.h"

LumivelMainUIService::LumivelMainUIService(AppConfigService* appConfig, UIInterface* uiInterface, QWidget* mainWindow,
                                           QSystemTrayIcon* trayIcon, QWidget* centralWidget, QApplication* application)
    : m_appConfig(appConfig)
    , m_userConfig(std::make_unique<UserConfigService>(AppConfigService::userConfigFilePath()))
    , m_uiInterface(uiInterface)
    , m_mainWindow(mainWindow)
    , m_centralWidget(centralWidget)
    , m_trayIcon(trayIcon)
    , m_application(application)
{
    UserService().resetCurrentUser();
}

LumivelMainUIService::~LumivelMainUIService()
{
    // Replies of a synchronisation still on their way change nothing from now on: their tasks write the user
    // configuration, which goes with this object. Those already past that check are waited for (they run on the
    // global pool), like the restore task on the controller's own pool.
    ++*m_syncRun;
    m_threadPool.waitForDone();
    QThreadPool::globalInstance()->waitForDone();
}

void LumivelMainUIService::initLanguage()
{
    m_shelfThemes.initPageStyles();

    int code = m_appConfig->currentLanguage();
    if (code != Language::NoneLanguage) {
        setCurrentLanguage(code);
        Language::installLanguage(code);
    } else {
        // No language chosen yet: the system's language becomes the saved choice.
        code = Language::systemLanguage();
        Language::installLanguage(code);
        setCurrentLanguage(code);
    }
    // The form set its title before any translator was installed.
    m_uiInterface->retranslate();

    m_leftUI = std::make_unique<LeftUIService>(m_appConfig, m_userConfig.get(), this);
    m_fileShelfUI = std::make_unique<FileShelfUIService>(m_appConfig, m_userConfig.get(), this, m_mainWindow);

    m_trayMenu = std::make_unique<QMenu>();
    auto* exitAction = new QAction(tr("Exit"), m_trayMenu.get());
    exitAction->setObjectName(QStringLiteral("exitAction"));
    connect(exitAction, &QAction::triggered, this, &LumivelMainUIService::onExitAppAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(exitAction);
    m_trayIcon->setContextMenu(m_trayMenu.get());

    m_mainWindow->setAcceptDrops(true);

    // The shelf page draws the title bar and the window buttons; the window manager only moves and resizes the
    // window where the frameless hit test says so.
    m_mainWindow->setWindowFlags(m_mainWindow->windowFlags() | Qt::FramelessWindowHint);
    // Used as saved, also when it lies partly outside the desktop.
    const QRect saved(m_appConfig->userWindowPos(), m_appConfig->userWindowSize());
    initWindowGeometry(m_mainWindow, QSize(kMinimumWindowWidth, kMinimumWindowHeight), &saved);

    buildLayout();

    // Whether a newer version exists; a dialog says so when one does.
    m_versionService = std::make_unique<VersionService>(currentPageStyle(), m_appConfig->fontFamily(), m_mainWindow);
    m_versionService->checkVersion();

    m_userMainUI = std::make_unique<UserMainUIService>(m_appConfig, m_userConfig.get(), this);
    m_readerPosition = std::make_unique<ReaderPositionService>(AppConfigService::readerPositionFilePath());
    m_commonUI = std::make_unique<AppCommonUIService>(m_mainWindow);
    m_commonUI->setFontFamily(m_appConfig->fontFamily());
    m_commonUI->setPageStyle(currentPageStyle());
    m_commonUI->initLoading();
    m_synUserData = std::make_unique<SynUserDataService>(m_appConfig, m_userConfig.get(), this, this);

    updateStyleSheet();
}

void LumivelMainUIService::buildLayout()
{
    auto* centralLayout = new QGridLayout(m_centralWidget);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    m_container = new QWidget(m_centralWidget);
    m_container->setObjectName(QStringLiteral("container"));
    m_container->installEventFilter(this);
    centralLayout->addWidget(m_container, 0, 0);

    auto* containerLayout = new QGridLayout(m_container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(0);
    // Both panes have fixed widths and the handle has none: the panes are never resized by dragging.
    m_splitter = new QSplitter(Qt::Horizontal, m_container);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setHandleWidth(0);
    containerLayout->addWidget(m_splitter, 0, 0, Qt::AlignTop);

    m_leftWidget = m_leftUI->buildPanel(m_splitter);
    m_shelfWidget = m_fileShelfUI->createFileArea(m_splitter);
    m_splitter->addWidget(m_leftWidget);
    m_splitter->addWidget(m_shelfWidget);

    QResizeEvent firstSizing(m_mainWindow->size(), QSize());
    mainWindowResized(&firstSizing);
    m_mainWindow->installEventFilter(this);
}

void LumivelMainUIService::initUserData()
{
    if (!m_userMainUI) {
        return;
    }
    m_userDataRestored = false;
    m_userMainUI->initUserData(this, [this] { initUserDataFinish(); });
}

void LumivelMainUIService::initUserDataFinish()
{
    // The reader's choice from the settings dialog, kept across starts.
    const bool scrollBarIsShow = m_appConfig != nullptr && m_appConfig->scrollBarIsShow();
    if (m_readerPosition) {
        m_readerPosition->setUser(::currentUser());
    }
    setShelfPaintEnabled(true);
    if (isLogin()) {
        m_userMainUI->loadRecentReadBooks();
        m_fileShelfUI->resetShelfViews();
        m_leftUI->rebuildCategoryTree();
        m_leftUI->categoryUserUIService()->updateAllCategoryCounts();
        // The tree selects the recent-reading list (or the default category) and the shelf shows it.
        m_leftUI->showLoginState();
        synReadPosition();
        m_fileShelfUI->clearSearchFocus();
        // A login ends here: the books the guest added before it join the account.
        addGuestBooksToUser();
    } else {
        // A guest, or a last user who logged out: whatever the restore loaded is not shown (the category tree
        // empties with it); the guest's own books are.
        clearUserData();
        ::currentUser()->userId = User::NoneLoginUserId;
        m_leftUI->showGuestState();
        m_fileShelfUI->resetShelfViews();
        m_fileShelfUI->showGuestFileShelf();
        // The preset books that the web service offers a guest; the shelf shows them when they arrive. Started
        // after the own books were loaded: those load only into an empty guest list.
        auto* task = new BookGuestSyncService;
        connect(task, &BookGuestSyncService::syncBookGuestFinish, this, &LumivelMainUIService::syncBookGuestFinish);
        connect(task, &BookGuestSyncService::syncBookGuestFail, this, &LumivelMainUIService::syncBookGuestFail);
        task->setAutoDelete(false);
        m_threadPool.start(task);
    }
    setScrollBarVisible(scrollBarIsShow);
    m_userDataRestored = true;
    qDebug().noquote() << "LumivelMainUIService::initUserDataFinish current user : " + ::currentUser()->userId;
}

void LumivelMainUIService::addDroppedFiles(const QStringList& paths)
{
    addFilesCommon(paths);
}

void LumivelMainUIService::addFilesCommon(const QStringList& paths)
{
    if (m_fileShelfUI) {
        m_fileShelfUI->addFilesCommon(paths);
    }
}

void LumivelMainUIService::newMind()
{
    if (m_fileShelfUI) {
        m_fileShelfUI->newMind();
    }
}

void LumivelMainUIService::showFileDialog()
{
    if (m_fileShelfUI) {
        m_fileShelfUI->showFileDialog();
    }
}

void LumivelMainUIService::addGuestBooksToUser()
{
    if (m_fileShelfUI) {
        m_fileShelfUI->syncGuestBooks();
    }
}

void LumivelMainUIService::uploadFile(FileEntity* book)
{
    if (m_fileShelfUI) {
        m_fileShelfUI->startUpload(book);
    }
}

int LumivelMainUIService::selectedCategoryId() const
{
    CategoryUserUIService* categoryUI = categoryUserUIService();
    return categoryUI != nullptr ? categoryUI->currentCategoryId() : CategoryUserUIService::kNewCategoryId;
}

void LumivelMainUIService::selectCategory(int categoryId)
{
    if (CategoryUserUIService* categoryUI = categoryUserUIService()) {
        categoryUI->selectCategory(categoryId);
    }
}

void LumivelMainUIService::showUserFileShelf()
{
    if (m_fileShelfUI) {
        m_fileShelfUI->showUserFileShelf();
    }
}

void LumivelMainUIService::showDefaultCategory()
{
    // The page selects the category in the tree itself.
    if (m_fileShelfUI) {
        m_fileShelfUI->showDefaultCategoryBooks();
    }
}

void LumivelMainUIService::showRecentReading()
{
    if (m_fileShelfUI) {
        m_fileShelfUI->showUserRecentBookShelf();
    }
    selectCategory(FileShelfUIService::kRecentReadingCategoryId);
}

void LumivelMainUIService::showCategoryBooks(int categoryId)
{
    if (categoryId == FileShelfUIService::kRecentReadingCategoryId) {
        showRecentReading();
        return;
    }
    if (m_fileShelfUI) {
        m_fileShelfUI->makeUserBookShelf(categoryId);
    }
}

void LumivelMainUIService::updateRecentReadingCount()
{
    if (CategoryUserUIService* categoryUI = categoryUserUIService()) {
        categoryUI->updateRecentReadingCount();
    }
}

void LumivelMainUIService::updateCategoryCount(int categoryId)
{
    CategoryUserUIService* categoryUI = categoryUserUIService();
    if (categoryUI == nullptr) {
        return;
    }
    // The default entry has its own text.
    if (categoryId == categoryUI->defaultEntryId()) {
        categoryUI->updateDefaultCategoryCount();
    } else {
        categoryUI->updateCategoryCount(categoryId);
    }
}

void LumivelMainUIService::saveRecentRead(FileEntity* book)
{
    QList<FileEntity*>* recent = recentReadList();
    if (recent == nullptr || book == nullptr) {
        return;
    }
    if (!isLogin()) {
        return;
    }
    {
        QMutexLocker lock(&libraryMutex);
        recent->removeOne(book);
        recent->prepend(book);
    }
    auto* task = new BookSaveRecentReadService(::currentUser(), book->bookId, recent, m_userConfig.get());
    task->setAutoDelete(false);
    m_threadPool.start(task);
}

void LumivelMainUIService::removeRecentRead(FileEntity* book)
{
    QList<FileEntity*>* recent = recentReadList();
    if (recent == nullptr || book == nullptr) {
        return;
    }
    QMutexLocker lock(&libraryMutex);
    recent->removeOne(book);
}

qint64 LumivelMainUIService::readPosition(qint64 bookId) const
{
    return m_userMainUI ? m_userMainUI->readPosition(bookId) : 0;
}

void LumivelMainUIService::saveReadPosition(qint64 bookId, qint64 position)
{
    saveLocalReadPosition(bookId, position);
    if (m_userMainUI) {
        m_userMainUI->saveReadPosition(bookId, position);
    }
}

qint64 LumivelMainUIService::localReadPosition(qint64 bookId) const
{
    return m_readerPosition ? m_readerPosition->readPosition(bookId) : 0;
}

void LumivelMainUIService::saveLocalReadPosition(qint64 bookId, qint64 position)
{
    if (m_readerPosition) {
        m_readerPosition->savePosition(position, bookId);
    }
}

void LumivelMainUIService::mainWindowChanged(QEvent* event)
{
    Q_UNUSED(event)
}

void LumivelMainUIService::mainWindowResized(QResizeEvent* event)
{
    if (!m_splitter) {
        return;
    }
    const QSize size = event->size();
    m_splitter->setFixedSize(size.width(), size.height());
    m_leftWidget->setFixedWidth(kLeftPanelWidth);
    m_shelfWidget->setFixedWidth(qMax(0, size.width() - kLeftPanelWidth));
    m_fileShelfUI->layoutSearchLine();
    setTitleBarRightMargin(m_fileShelfUI->titleRightToolWidth());
}

void LumivelMainUIService::windowStateChanged()
{
    m_windowState = m_mainWindow->windowState();
    if (m_fileShelfUI) {
        m_fileShelfUI->updateMaxButtonIcon();
    }
}

void LumivelMainUIService::windowActivated()
{
    if (!m_fileShelfUI) {
        return;
    }
    // The left pane's fixed width, also before the splitter has laid it out.
    const int leftWidth = m_leftWidget ? m_leftWidget->maximumWidth() : kLeftPanelWidth;
    setTitleBarLeftMargin(2 * (leftWidth + m_fileShelfUI->titleLeftToolWidth()));
    setTitleBarRightMargin(m_fileShelfUI->titleRightToolWidth());
}

void LumivelMainUIService::showHintMessage(const QString& text)
{
    if (m_commonUI) {
        m_commonUI->showMessageDialog(text, tr("Hint"));
    }
}

void LumivelMainUIService::hideMainWindow()
{
    m_uiInterface->hideToSystemTray();
}

void LumivelMainUIService::showMainWindow()
{
    m_uiInterface->showWindow();
}

void LumivelMainUIService::activateMainWindow()
{
    // Neither shown, minimised nor in the tray: the user closed this window while reading. It stays closed, and the
    // program ends with the reader, its last window.
    if (!m_mainWindow->isVisible() && !m_trayIcon->isVisible()) {
        return;
    }
    // Without a system tray opening a book minimised the window: show() alone would leave it minimised, and with
    // the reader closed no window would be left on the screen.
    m_uiInterface->showWindow();
    m_mainWindow->activateWindow();
}

void LumivelMainUIService::synDataFail(int code, const QString& message)
{
    if (m_commonUI) {
        m_commonUI->hideLoading();
    }
    qDebug().noquote() << QStringLiteral(" synDataFail : ") + message;
    if (code == kLoginExpiredCode) {
        // The login has expired: the user counts as logged out from now on, also at the next start.
        m_userConfig->setUserExitStatus(true);
        initUserData();
        showHintMessage(message);
        return;
    }
    showHintMessage(message);
    if (m_fileShelfUI) {
        m_fileShelfUI->showUserFileShelf();
    }
    if (CategoryUserUIService* categoryUI = categoryUserUIService()) {
        categoryUI->updateAllCategoryCounts();
    }
}

// Synchronisation.

int LumivelMainUIService::startSyncRun()
{
    const int run = ++*m_syncRun;
    m_syncRunUserId = ::currentUser()->userId;
    if (m_synUserData) {
        // The tasks hear whether their run is still the latest; a logout or a newer run moves the number on.
        m_synUserData->setRunCheck([counter = m_syncRun, run] { return counter->load() == run; });
    }
    return run;
}

bool LumivelMainUIService::isCurrentRun(int run) const
{
    return run == m_syncRun->load() && m_syncRunUserId == ::currentUser()->userId;
}

void LumivelMainUIService::synReadPosition()
{
    if (!m_synUserData) {
        return;
    }
    const int run = startSyncRun();
    m_recentSynced = false;
    m_positionsSynced = false;
    m_syncMessage.clear();
    if (m_fileShelfUI) {
        m_fileShelfUI->setInformationText(m_syncMessage);
    }
    m_synUserData->synReadPositionData(
        [this, run](QMap<long long, long long>* positions) {
            if (!isCurrentRun(run)) {
                delete positions;
                return;
            }
            synReadPositionFinish(positions);
        },
        [this, run](int code, const QString& message) {
            if (isCurrentRun(run)) {
                synDataFail(code, message);
            }
        });
    m_synUserData->synUserInfoData([this, run](const QString& link) {
        if (isCurrentRun(run)) {
            synUserInfoFinish(link);
        }
    });
    m_synUserData->synCategoryData(
        [this, run] {
            if (isCurrentRun(run)) {
                synCategoryFinish();
            }
        },
        [this, run](int code, const QString& message) {
            if (isCurrentRun(run)) {
                synCategoryFail(code, message);
            }
        });
}

void LumivelMainUIService::appendSyncMessage(const QString& text)
{
    if (!text.isEmpty()) {
        m_syncMessage += text + QStringLiteral("   ");
    }
    if (m_fileShelfUI) {
        m_fileShelfUI->setInformationText(m_syncMessage);
    }
}

void LumivelMainUIService::hideSyncMessageWhenDone()
{
    if (m_recentSynced && m_positionsSynced && m_fileShelfUI) {
        m_fileShelfUI->startInformationTimer(kSyncMessageMs);
    }
}

void LumivelMainUIService::startBookStep()
{
    const int run = m_syncRun->load();
    m_synUserData->synFileData(
        [this, run] {
            if (isCurrentRun(run)) {
                synFileDataFinish();
            }
        },
        [this, run](int code, const QString& message) {
            if (isCurrentRun(run)) {
                synDataFail(code, message);
            }
        });
}

void LumivelMainUIService::startRecentStep()
{
    const int run = m_syncRun->load();
    m_synUserData->synRecentReadData(
        [this, run] {
            if (isCurrentRun(run)) {
                synRecentFileFinish();
            }
        },
        [this, run](int code, const QString& message) {
            if (isCurrentRun(run)) {
                synRecentReadingFail(code, message);
            }
        });
}

void LumivelMainUIService::synCategoryFinish()
{
    m_leftUI->rebuildCategoryTree();
    appendSyncMessage(tr("synCategoryFinish"));
    startBookStep();
}

void LumivelMainUIService::synCategoryFail(int code, const QString& message)
{
    hideLoading();
    if (code == kLoginExpiredCode) {
        showHintMessage(message);
    } else {
        m_leftUI->rebuildCategoryTree();
    }
}

void LumivelMainUIService::synFileDataFinish()
{
    m_leftUI->categoryUserUIService()->updateAllCategoryCounts();
    appendSyncMessage(tr("synEBookFinish"));
    // On a first login on this machine the default category is only known now: the guest's books join the user's
    // library here (a second call while an add runs, or for books already there, does nothing).
    addGuestBooksToUser();
    startRecentStep();
}

void LumivelMainUIService::synRecentFileFinish()
{
    updateRecentReadingCount();
    if (m_firstRecentResult) {
        showRecentReading();
    } else {
        showUserFileShelf();
    }
    m_firstRecentResult = false;
    hideLoading();
    appendSyncMessage(tr("synRecentReadingFinish"));
    m_recentSynced = true;
    hideSyncMessageWhenDone();
}

void LumivelMainUIService::synRecentReadingFail(int code, const QString& message)
{
    qDebug().noquote() << QStringLiteral(" synDataFail code : ") + QString::number(code) + QStringLiteral(" message : ")
            + message;
    showDefaultCategory();
    hideLoading();
}

void LumivelMainUIService::synReadPositionFinish(QMap<long long, long long>* positions)
{
    const std::unique_ptr<QMap<long long, long long>> owned(positions);
    if (m_userMainUI && positions != nullptr) {
        m_userMainUI->storeReadPositions(*positions);
    }
    appendSyncMessage(tr("synReadPositionFinish"));
    m_positionsSynced = true;
    hideSyncMessageWhenDone();
}

void LumivelMainUIService::synUserInfoFinish(const QString& invitationLink)
{
    User* user = ::currentUser();
    if (!user->headImgUrl.isEmpty()) {
        auto* service = new UserHeadIconService(user, this);
        connect(service, &UserHeadIconService::success, this, [this, service] {
            synUserHeadFinish();
            service->deleteLater();
        });
        connect(service, &UserHeadIconService::fail, this, [this, service](const QString& message) {
            synUserHeadFail(message);
            service->deleteLater();
        });
        service->downLoadHeadIcon(AppConfigService::bookImageFolder());
    } else {
        m_leftUI->refreshUser();
    }
    fetchInvitationQRCode(invitationLink);
}

void LumivelMainUIService::synUserHeadFail(const QString& message)
{
    Q_UNUSED(message)
}

void LumivelMainUIService::saveWindowPosAndSize()
{
    // The geometry itself (not the client rectangle without a frame), so that the window opens again exactly
    // where it was closed; a maximised window keeps its normal geometry.
    QRect geometry = m_mainWindow->normalGeometry();
    if (!geometry.isValid()) {
        geometry = m_mainWindow->geometry();
    }
    m_appConfig->setUserWindowPos(geometry.topLeft());
    m_appConfig->setUserWindowSize(geometry.size());
}

void LumivelMainUIService::updateStyleSheet()
{
    PageStyle* style = currentPageStyle();
    if (style == nullptr) {
        return;
    }
    CrashUIService::setShelfPageStyle(style);
    if (m_commonUI) {
        m_commonUI->setPageStyle(style);
    }
    const QString radius = QStringLiteral("0");
    m_centralWidget->setStyleSheet(QStringLiteral(" QWidget { border-radius:") + radius + QStringLiteral("px; } "));
    if (m_container) {
        m_container->setStyleSheet(QStringLiteral("QWidget { background:#EEEEF3; border:0px; border-radius:") + radius
                                   + QStringLiteral("px; }"));
    }
    if (m_splitter) {
        m_splitter->setStyleSheet(QStringLiteral(" QSplitter {  border-radius:") + radius
                                  + QStringLiteral("px; }QSplitter::handle { background:#CCCCCC; } "));
    }
    if (m_leftUI) {
        m_leftUI->applyPageStyle(style);
    }
    if (m_fileShelfUI) {
        m_fileShelfUI->updateStyleSheet(style);
    }
}

void LumivelMainUIService::setCurrentLanguage(int code)
{
    m_currentLanguage = code;
    m_appConfig->setCurrentLanguage(code);
}

User* LumivelMainUIService::currentUser() const
{
    return ::currentUser();
}

bool LumivelMainUIService::isLogin() const
{
    return !m_userConfig->userExitStatus() && ::currentUser()->userId != User::NoneLoginUserId;
}

void LumivelMainUIService::clearUserData()
{
    // Whatever an older synchronisation run still brings must not reach the next user, nor its status text.
    startSyncRun();
    if (m_fileShelfUI) {
        m_fileShelfUI->setInformationText(QString());
    }
    if (m_userMainUI) {
        m_userMainUI->clearUserState();
    }
    // The tree's entries and the in-memory categories. The shelf page lets go of its items before the books are
    // freed.
    if (m_leftUI) {
        m_leftUI->clearCategories();
    } else {
        clearUserCategories();
    }
    if (m_fileShelfUI) {
        m_fileShelfUI->clearShelf();
    } else {
        clearUserBooks();
    }
}

void LumivelMainUIService::logout()
{
    startSyncRun();
    if (CategoryUserUIService* categoryUI = categoryUserUIService()) {
        categoryUI->clearCategoryTree();
    }
    if (m_fileShelfUI) {
        m_fileShelfUI->clearShelf();
    } else {
        clearUserBooks();
    }
    clearUserCategories();
    if (m_userMainUI) {
        m_userMainUI->logout();
    }
}

void LumivelMainUIService::showLoginDialog()
{
    if (m_userMainUI) {
        m_userMainUI->showLoginDialog();
    }
}

void LumivelMainUIService::showRegisterDialog()
{
    if (m_userMainUI) {
        m_userMainUI->showRegisterDialog();
    }
}

void LumivelMainUIService::showFeedBackDialog()
{
    if (m_userMainUI) {
        m_userMainUI->showFeedBackDialog();
    }
}

QList<FileEntity*>* LumivelMainUIService::recentReadList()
{
    return m_userMainUI ? m_userMainUI->recentList() : nullptr;
}

void LumivelMainUIService::setShelfPaintEnabled(bool enabled)
{
    m_shelfPaintEnabled = enabled;
    if (m_fileShelfUI) {
        m_fileShelfUI->setPaintEnabled(enabled);
    }
}

void LumivelMainUIService::synUserHeadFinish()
{
    if (m_leftUI) {
        m_leftUI->refreshUser();
    }
}

CategoryUserUIService* LumivelMainUIService::categoryUserUIService() const
{
    return m_leftUI ? m_leftUI->categoryUserUIService() : nullptr;
}

void LumivelMainUIService::retranslateUi()
{
    m_uiInterface->retranslate();
    if (m_userMainUI) {
        m_userMainUI->retranslateUi();
    }
    if (m_leftUI) {
        m_leftUI->retranslateUi();
    }
    if (m_fileShelfUI) {
        m_fileShelfUI->retranslateUi();
    }
}

void LumivelMainUIService::showLoading()
{
    if (m_commonUI) {
        m_commonUI->showLoading();
    }
}

void LumivelMainUIService::hideLoading()
{
    if (m_commonUI) {
        m_commonUI->hideLoading();
    }
}

PageStyle* LumivelMainUIService::pageStyle(const QString& name) const
{
    return m_shelfThemes.pageStyleMap().value(name, nullptr);
}

PageStyle* LumivelMainUIService::currentPageStyle() const
{
    // The shelf's dialogs need a theme whatever the settings file says.
    PageStyle* style = pageStyle(m_appConfig->currentThemeName());
    return style != nullptr ? style : pageStyle(QStringLiteral("day"));
}

bool LumivelMainUIService::isBatchMode() const
{
    return m_fileShelfUI != nullptr && m_fileShelfUI->isBatchMode();
}

void LumivelMainUIService::onExitAppAction()
{
    m_uiInterface->closeWindow();
}

void LumivelMainUIService::setFontFamily(const QString& family)
{
    if (m_commonUI) {
        m_commonUI->setFontFamily(family);
    }
    // The shelf page reads the family from the settings, which hold it already.
    if (m_fileShelfUI) {
        m_fileShelfUI->updateFontFamily();
    }
    if (m_leftUI) {
        m_leftUI->setFontFamily();
    }
}

void LumivelMainUIService::setScrollBarVisible(bool visible)
{
    if (m_fileShelfUI) {
        m_fileShelfUI->setScrollBarVisible(visible);
    }
}

void LumivelMainUIService::updateScrollBarStyle()
{
    if (m_fileShelfUI) {
        m_fileShelfUI->updateScrollBarStyle();
    }
    if (CategoryUserUIService* categoryUI = categoryUserUIService()) {
        categoryUI->updateScrollBarStyle();
    }
}

void LumivelMainUIService::synUserInfo(QObject* receiver, std::function<void(const QString&)> finished)
{
    User* user = ::currentUser();
    if (user->userId == User::NoneLoginUserId) {
        qDebug() << " Don't synUserInfo, user->userId == User::NoneLoginUserId ";
        return;
    }
    // The request deletes the task after its reply.
    auto* task = new UserInfoService(&user->userToken);
    task->setAutoDelete(false);
    connect(task, &UserInfoService::userInfoFinish, receiver,
            [finished = std::move(finished)](const QString& link) { finished(link); });
    m_threadPool.start(task);
}

QString LumivelMainUIService::qrCodeImagePath() const
{
    return QDir::cleanPath(AppConfigService::storageLocation() + getPathSeparator() + AppConfigService::bookFilePath())
        + getPathSeparator() + QStringLiteral("qr2.png");
}

void LumivelMainUIService::fetchInvitationQRCode(const QString& invitationLink)
{
    if (invitationLink.isEmpty()) {
        return;
    }
    const QString path = qrCodeImagePath();
    // A picture made for another user (or by an older version, without its text) is made again.
    if (QFile::exists(path)
        && QImageReader(path).text(QString::fromLatin1(QRCodeService::kTextKey)) == invitationLink) {
        return;
    }
    auto* service = new QRCodeService(invitationLink, this);
    connect(service, &QRCodeService::success, this, [this, service](const QString& base64) {
        code(base64);
        service->deleteLater();
    });
    service->requestQRCode();
}

void LumivelMainUIService::code(const QString& base64)
{
    QImage image;
    if (!image.loadFromData(QByteArray::fromBase64(base64.toLocal8Bit()))) {
        qDebug() << "LumivelMainUIService::code the QR code is no picture";
        return;
    }
    const QString path = qrCodeImagePath();
    QDir().mkpath(QFileInfo(path).path());
    // Readers trust the picture once it exists: it appears whole or not at all.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "LumivelMainUIService::code cannot write " + path;
        return;
    }
    QImageWriter writer(&file, QFileInfo(path).suffix().toLatin1());
    if (!writer.write(image) || !file.commit()) {
        qDebug().noquote() << "LumivelMainUIService::code cannot store " + path;
    }
}

void LumivelMainUIService::syncBookGuestFinish()
{
    qDebug() << "LumivelMainUIService::syncBookGuestFinish";
    // A user who logged in meanwhile keeps the own shelf.
    if (m_fileShelfUI && !isLogin()) {
        m_fileShelfUI->showGuestFileShelf();
    }
}

void LumivelMainUIService::syncBookGuestFail(const QString& message)
{
    qDebug().noquote() << "syncBookGuestFail : " + message;
}
