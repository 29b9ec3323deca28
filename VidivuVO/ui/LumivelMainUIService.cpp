#include "VidivuVO/ui/LumivelMainUIService.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QRect>
#include <QResizeEvent>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

#include "VidivuVO/UIInterface.h"
#include "VidivuVO/service/BookGuestSyncService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/ui/CategoryUserUIService.h"
#include "VidivuVO/ui/ShelfPageStyles.h"
#include "VidivuVO/ui/UserMainUIService.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Language.h"
#include "qtreader/common/src/service/ReaderPositionService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "qtreader/common/src/ui/AppCommonUIService.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/GIFAnimation.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"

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
    User* current = ::currentUser();
    current->userId = User::NoneLoginUserId;
    current->nickName = QCoreApplication::translate("UserService", "Reader");
}

LumivelMainUIService::~LumivelMainUIService()
{
    // The restore task uses the user configuration and reports to this object.
    m_threadPool.waitForDone();
}

void LumivelMainUIService::initLanguage()
{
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

    m_trayMenu = std::make_unique<QMenu>();
    auto* exitAction = new QAction(tr("Exit"), m_trayMenu.get());
    exitAction->setObjectName(QStringLiteral("exitAction"));
    connect(exitAction, &QAction::triggered, this, &LumivelMainUIService::onExitAppAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(exitAction);
    m_trayIcon->setContextMenu(m_trayMenu.get());

    m_mainWindow->setAcceptDrops(true);

    // Used as saved, also when it lies partly outside the desktop.
    const QRect saved(m_appConfig->userWindowPos(), m_appConfig->userWindowSize());
    initWindowGeometry(m_mainWindow, QSize(kMinimumWindowWidth, kMinimumWindowHeight), &saved);

    buildLayout();

    m_userMainUI = std::make_unique<UserMainUIService>(m_appConfig, m_userConfig.get(), this);
    buildCategoryTree();
    m_readerPosition = std::make_unique<ReaderPositionService>(AppConfigService::readerPositionFilePath());
    m_commonUI = std::make_unique<AppCommonUIService>(m_mainWindow);
    m_commonUI->setFontFamily(m_appConfig->fontFamily());
    m_commonUI->initLoading();

    updateStyleSheet();
}

void LumivelMainUIService::buildLayout()
{
    auto* centralLayout = new QGridLayout(m_centralWidget);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    m_container = new QWidget(m_centralWidget);
    m_container->setObjectName(QStringLiteral("container"));
    centralLayout->addWidget(m_container, 0, 0);

    auto* containerLayout = new QGridLayout(m_container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(0);
    // Both panes have fixed widths and the handle has none: the panes are never resized by dragging.
    m_splitter = new QSplitter(Qt::Horizontal, m_container);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setHandleWidth(0);
    containerLayout->addWidget(m_splitter, 0, 0, Qt::AlignTop);

    m_leftWidget = new QWidget(m_splitter);
    m_leftWidget->setObjectName(QStringLiteral("leftWidget"));
    m_shelfWidget = new QWidget(m_splitter);
    m_shelfWidget->setObjectName(QStringLiteral("shelfWidget"));
    m_splitter->addWidget(m_leftWidget);
    m_splitter->addWidget(m_shelfWidget);

    buildTitleBar();

    QResizeEvent firstSizing(m_mainWindow->size(), QSize());
    mainWindowResized(&firstSizing);
}

void LumivelMainUIService::buildCategoryTree()
{
    // TODO(left panel): the left panel creates and places the tree; until it exists the tree fills the left pane.
    m_categoryUI = std::make_unique<CategoryUserUIService>(this, m_appConfig, m_userConfig.get());
    auto* leftLayout = new QVBoxLayout(m_leftWidget);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(m_categoryUI->createCategoryWidget(m_leftWidget));
}

void LumivelMainUIService::buildTitleBar()
{
    auto* shelfLayout = new QVBoxLayout(m_shelfWidget);
    shelfLayout->setContentsMargins(0, 0, 0, 0);
    shelfLayout->setSpacing(0);
    auto* titleBar = new QWidget(m_shelfWidget);
    titleBar->setObjectName(QStringLiteral("shelfTitleBar"));
    titleBar->setFixedHeight(kTitleBarHeight);
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(kTitleLeftToolWidth, 8, 10, 0);
    titleLayout->setSpacing(10);
    titleLayout->addStretch();

    // Emit-only: minimising hides the window to the tray, and the controller decides about maximising.
    m_windowButtons = new WindowsWindowManger(22, 20, m_mainWindow, true);
    titleLayout->addWidget(m_windowButtons->createButtonBar(), 0, Qt::AlignRight | Qt::AlignTop);
    connect(m_windowButtons, &WindowsWindowManger::min, this, &LumivelMainUIService::hideMainWindow);
    connect(m_windowButtons, &WindowsWindowManger::max, m_windowButtons.data(),
            &WindowsWindowManger::maxOrRestoreWindow);
    m_windowState = m_mainWindow->windowState();
    m_windowButtons->updateButtonIcons(shelfStyleName());

    shelfLayout->addWidget(titleBar);
    shelfLayout->addStretch();
}

QString LumivelMainUIService::shelfStyleName() const
{
    return m_appConfig->currentThemeName() == QLatin1String("night") ? QStringLiteral("night") : QStringLiteral("day");
}

WindowsWindowManger* LumivelMainUIService::windowButtons() const
{
    return m_windowButtons;
}

int LumivelMainUIService::titleRightToolWidth() const
{
    const int shelfWidth = m_shelfWidget ? m_shelfWidget->maximumWidth() : 0;
    const int searchLineX = shelfWidth - kSearchLineRightOffset;
    return 2 * kSearchLineWidth + shelfWidth - searchLineX;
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
    if (m_readerPosition) {
        m_readerPosition->setUser(::currentUser());
    }
    setShelfPaintEnabled(true);
    if (isLogin() && m_userMainUI) {
        // TODO(accounts): the left panel's logged-in state, the shelf's views and the synchronisation follow
        // with the shelf window.
        m_userMainUI->loadRecentReadBooks();
        if (m_categoryUI) {
            m_categoryUI->clearCategoryTree();
            m_categoryUI->loadCategoryTree();
            m_categoryUI->updateAllCategoryCounts();
            if (recentReadList() != nullptr && !recentReadList()->isEmpty()) {
                m_categoryUI->selectRecentReading();
            } else {
                m_categoryUI->selectDefaultCategory();
            }
        }
    } else {
        if (m_categoryUI) {
            m_categoryUI->clearCategoryTree();
        }
        // The preset books that the web service offers a guest.
        auto* task = new BookGuestSyncService;
        connect(task, &BookGuestSyncService::syncBookGuestFinish, this, &LumivelMainUIService::syncBookGuestFinish);
        connect(task, &BookGuestSyncService::syncBookGuestFail, this, &LumivelMainUIService::syncBookGuestFail);
        task->setAutoDelete(false);
        m_threadPool.start(task);
    }
    m_userDataRestored = true;
    qDebug().noquote() << "LumivelMainUIService::initUserDataFinish current user : " + ::currentUser()->userId;
}

void LumivelMainUIService::addDroppedFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        qDebug().noquote() << "LumivelMainUIService::addDroppedFiles shelf not built yet, path recorded : " + path;
    }
    m_droppedFiles += paths;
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
    setTitleBarRightMargin(titleRightToolWidth());
}

void LumivelMainUIService::windowStateChanged()
{
    m_windowState = m_mainWindow->windowState();
    if (m_windowButtons) {
        m_windowButtons->updateMaxButtonIcon(shelfStyleName());
    }
}

void LumivelMainUIService::windowActivated()
{
    const int leftWidth = m_leftWidget ? m_leftWidget->maximumWidth() : kLeftPanelWidth;
    setTitleBarLeftMargin(2 * (leftWidth + titleLeftToolWidth()));
    setTitleBarRightMargin(titleRightToolWidth());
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
    if (m_commonUI) {
        m_commonUI->setPageStyle(currentPageStyle());
    }
    if (m_categoryUI) {
        m_categoryUI->updateStyleSheet(currentPageStyle());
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
    if (m_userMainUI) {
        m_userMainUI->clearUserState();
    }
    if (m_categoryUI) {
        m_categoryUI->clearCategoryTree();
    }
    // What the left panel and the shelf page will do with their own views: the in-memory categories and books.
    clearUserCategories();
    clearUserBooks();
}

void LumivelMainUIService::logout()
{
    if (m_categoryUI) {
        m_categoryUI->clearCategoryTree();
    }
    clearUserBooks();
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
}

void LumivelMainUIService::synUserHeadFinish()
{
    qDebug() << "LumivelMainUIService::synUserHeadFinish";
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

PageStyle* LumivelMainUIService::currentPageStyle() const
{
    return shelfPageStyle(m_appConfig->currentThemeName());
}

void LumivelMainUIService::onExitAppAction()
{
    m_uiInterface->closeWindow();
}

void LumivelMainUIService::syncBookGuestFinish()
{
    // TODO(shelf): the shelf page shows the guest's books again, now with the preset books.
    qDebug() << "LumivelMainUIService::syncBookGuestFinish";
}

void LumivelMainUIService::syncBookGuestFail(const QString& message)
{
    qDebug().noquote() << "syncBookGuestFail : " + message;
}

bool LumivelMainUIService::isBatchMode() const
{
    return false;
}

void LumivelMainUIService::showCategoryBooks(int categoryId)
{
    // TODO(shelf): the shelf page shows the category's books.
    qDebug() << "LumivelMainUIService::showCategoryBooks " << categoryId;
}

void LumivelMainUIService::showRecentReading()
{
    // TODO(shelf): the shelf page shows the recent-reading list.
    if (m_categoryUI) {
        m_categoryUI->selectRecentReading();
    }
}

void LumivelMainUIService::saveReadPosition(qint64 bookId, qint64 position)
{
    if (m_readerPosition) {
        m_readerPosition->savePosition(position, bookId);
    }
    if (m_userMainUI) {
        m_userMainUI->saveReadPosition(bookId, position);
    }
}
