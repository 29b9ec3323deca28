#ifndef READCORE_VIDIVUVO_UI_LUMIVELMAINUISERVICE_H
#define READCORE_VIDIVUVO_UI_LUMIVELMAINUISERVICE_H

#include <memory>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include "VidivuVO/ui/MainWindowHandler.h"

class AppCommonUIService;
class AppConfigService;
class CategoryUserUIService;
class QApplication;
class QEvent;
class QMenu;
class QResizeEvent;
class QSplitter;
class QSystemTrayIcon;
class QWidget;
class ReaderPositionService;
class UIInterface;
class User;
class UserConfigService;
class UserMainUIService;
struct PageStyle;
class FileEntity;
class WindowsWindowManger;

// The main interface controller of the bookshelf window: the main window hands it every decision. It installs
// the interface language, builds the tray menu and the window's central layout (a left pane and the shelf pane
// side by side), restores the saved window geometry, restores the last user on its own thread pool, and stores
// the geometry again when the window closes.
//
// The left panel and the shelf page are not built yet: the left pane holds only the category tree, the shelf pane
// only its title bar with the window buttons (minimise to the tray, maximise or restore, close), and dropped files
// are only recorded (droppedFiles()). A restored user sees the category tree; a guest gets the preset books
// (BookGuestSyncService).
// Thread-safety: every operation runs on the interface thread; the user restore runs on the controller's pool
// and reports back through a queued call.
// Ownership: the settings, window, tray icon, central widget and application are borrowed and must outlive the
// controller; the pool, the user configuration, the tray menu, the reading-position file and the common dialogs
// are owned. The layout widgets belong to the central widget. The destructor waits for the pool's tasks.
class LumivelMainUIService : public QObject, public MainWindowHandler
{
    Q_OBJECT
public:
    // Width of the left pane in pixels.
    static constexpr int kLeftPanelWidth = 160;
    // Width of the shelf page's tools at the left of its title bar (outside batch mode).
    static constexpr int kTitleLeftToolWidth = 52;
    // The shelf's search line: its width, and the distance of its left edge from the shelf pane's right edge.
    static constexpr int kSearchLineWidth = 100;
    static constexpr int kSearchLineRightOffset = 190;
    // The height of the shelf pane's title bar.
    static constexpr int kTitleBarHeight = 44;
    // The failure code of a synchronisation request whose login has expired.
    static constexpr int kLoginExpiredCode = 905;
    static constexpr int kMinimumWindowWidth = 500;
    static constexpr int kMinimumWindowHeight = 400;

    // Stores the pointers, creates the pool and the user configuration ("UserConfig.ini") and makes the current
    // user the guest. Nothing is shown yet.
    LumivelMainUIService(AppConfigService* appConfig, UIInterface* uiInterface, QWidget* mainWindow,
                         QSystemTrayIcon* trayIcon, QWidget* centralWidget, QApplication* application);
    ~LumivelMainUIService() override;
    Q_DISABLE_COPY(LumivelMainUIService)

    // Builds the window: the language (the saved "CurrentLanguage", or the system's language, which is then
    // saved), the tray menu (a separator and "Exit"), drops on the main window, the saved geometry (at least
    // 500 x 400), the central layout, the reading-position file and the common dialogs, then the style sheets.
    void initLanguage();
    // Starts, on the pool, the restore of the last user of the `user` table (or the guest) with that user's
    // categories and books (the account dialogs' UserInitService); returns at once. initUserDataFinish() follows
    // on the interface thread. Needs initLanguage() first.
    void initUserData() override;
    // Local file paths dropped on the main window, in drop order. The shelf that adds them is not built yet:
    // the paths are logged and recorded.
    void addDroppedFiles(const QStringList& paths);
    // Every change event of the main window; nothing depends on it.
    void mainWindowChanged(QEvent* event);
    // The main window's new size: the panes are laid out for it (the splitter W x H, the left pane 160, the
    // shelf pane W - 160) and the caption's right inset becomes titleRightToolWidth().
    void mainWindowResized(QResizeEvent* event);
    // After the main window's state changed: the state is kept (windowState()) and the maximise button of the
    // shelf's title bar shows "restore" while the window is maximised, "maximise" otherwise.
    void windowStateChanged();
    // The main window was activated: the caption's left inset becomes 2 x (left pane + titleLeftToolWidth())
    // and its right inset titleRightToolWidth().
    void windowActivated();
    // Stores the main window's geometry: its top-left corner as "UserWindowPosKey" and its size as
    // "UserWindowSizeKey".
    void saveWindowPosAndSize();
    // Applies the style sheets of the window's frame.
    void updateStyleSheet();
    // Hides the main window to the tray (the shelf's minimise button).
    void hideMainWindow();

    // The width of the tools at the left of the shelf's title bar: 52 outside batch mode.
    int titleLeftToolWidth() const { return kTitleLeftToolWidth; }
    // The width at the right of the shelf's title bar that is not caption (search line and window buttons):
    // 2 x search-line width + shelf-pane width - search-line x, where the search line's x is the pane's width
    // less 190.
    int titleRightToolWidth() const;
    // The main window's state as windowStateChanged() saw it last.
    Qt::WindowStates windowState() const { return m_windowState; }
    // The window buttons of the shelf's title bar; null before initLanguage().
    WindowsWindowManger* windowButtons() const;

    // The language code in use (1 English, 2 Simplified Chinese, 3 Traditional Chinese, 4 Japanese).
    int currentLanguage() const { return m_currentLanguage; }
    // Stores the code and saves it as "CurrentLanguage".
    void setCurrentLanguage(int code);
    int leftPanelWidth() const { return kLeftPanelWidth; }
    // The process-wide current user; never null.
    User* currentUser() const override;
    AppConfigService* appConfig() const { return m_appConfig; }
    QThreadPool* threadPool() override { return &m_threadPool; }
    QWidget* mainWindow() const override { return m_mainWindow; }
    QMenu* trayMenu() const { return m_trayMenu.get(); }
    ReaderPositionService* readerPositionService() const { return m_readerPosition.get(); }
    // Every path handed to addDroppedFiles() so far, in order.
    QStringList droppedFiles() const { return m_droppedFiles; }
    // True once the restore started by the last initUserData() has reported back.
    bool isUserDataRestored() const { return m_userDataRestored; }

    // Account operations.
    // False when the user configuration's userExitStatus is set or the current user is the guest.
    bool isLogin() const;
    // Forgets the current user's data: the account dialogs' positions and recent list, the in-memory categories
    // and books.
    void clearUserData() override;
    // Logging out: the in-memory books and categories go, then the account side (UserMainUIService::logout),
    // which ends in the guest state.
    void logout();
    void showLoginDialog() override;
    void showRegisterDialog();
    void showFeedBackDialog();
    // The recent-reading list held by the account dialogs (the books belong to the in-memory library).
    QList<FileEntity*>* recentReadList() override;
    // The shelf page that answers these is not built yet: never in batch mode; showing books only selects the
    // tree's entry.
    bool isBatchMode() const override;
    void showCategoryBooks(int categoryId) override;
    void showRecentReading() override;
    // Stores the position in "ReaderPosition.ini" (not for the guest), then hands it to the account dialogs, which
    // send it to the server for a logged-in user.
    void saveReadPosition(qint64 bookId, qint64 position);
    // The category tree of the left pane; null before initLanguage().
    CategoryUserUIService* categoryUserUIService() const { return m_categoryUI.get(); }
    // The shelf's items are painted or not; kept until the shelf exists (shelfPaintEnabled()).
    void setShelfPaintEnabled(bool enabled) override;
    bool shelfPaintEnabled() const { return m_shelfPaintEnabled; }
    // The nick name or head image changed; the left panel that shows them is not built yet.
    void synUserHeadFinish() override;
    // Shows `text` in the common message dialog titled tr("Hint"); returns when it is closed.
    void showHintMessage(const QString& text) override;
    void showLoading() override;
    void hideLoading() override;
    // The shelf theme named by "CurrentThemeName" ("day" for an unknown name).
    PageStyle* currentPageStyle() const override;
    // The account dialogs; null before initLanguage().
    UserMainUIService* userMainUIService() const { return m_userMainUI.get(); }

public slots:
    // The restore has ended (interface thread): the reading-position file follows the current user, the shelf
    // paints again and a logged-in user's recent-reading list is rebuilt.
    void initUserDataFinish();
    // A synchronisation request failed with `code` and `message`: the loading animation is hidden and
    // " synDataFail : " + message is logged. For kLoginExpiredCode the current user is recorded as logged out
    // (userExitStatus 1), the user data are restored again (so the window falls back to the guest) and the
    // message is shown; for any other code the message is shown and the user stays logged in.
    void synDataFail(int code, const QString& message);
    // The tray menu's "Exit": closes the main window.
    void onExitAppAction();
    // The guest's preset books have arrived, or could not be fetched (only logged).
    void syncBookGuestFinish();
    void syncBookGuestFail(const QString& message);

private:
    void buildLayout();
    void buildTitleBar();
    // The category tree in the left pane.
    void buildCategoryTree();
    // "night" while the night theme is chosen, "day" otherwise: the icon set of the window buttons.
    QString shelfStyleName() const;

    QThreadPool m_threadPool;
    AppConfigService* const m_appConfig;
    const std::unique_ptr<UserConfigService> m_userConfig;
    UIInterface* const m_uiInterface;
    int m_currentLanguage = 0;
    QWidget* const m_mainWindow;
    QWidget* const m_centralWidget;
    QSystemTrayIcon* const m_trayIcon;
    QApplication* const m_application;
    std::unique_ptr<QMenu> m_trayMenu;
    std::unique_ptr<ReaderPositionService> m_readerPosition;
    std::unique_ptr<AppCommonUIService> m_commonUI;
    std::unique_ptr<UserMainUIService> m_userMainUI;
    std::unique_ptr<CategoryUserUIService> m_categoryUI;
    bool m_shelfPaintEnabled = true;
    // Children of the central widget.
    QPointer<QWidget> m_container;
    QPointer<QSplitter> m_splitter;
    QPointer<QWidget> m_leftWidget;
    QPointer<QWidget> m_shelfWidget;
    // A child of the main window.
    QPointer<WindowsWindowManger> m_windowButtons;
    Qt::WindowStates m_windowState = Qt::WindowNoState;
    QStringList m_droppedFiles;
    bool m_userDataRestored = false;
};

#endif // READCORE_VIDIVUVO_UI_LUMIVELMAINUISERVICE_H
