#ifndef READCORE_VIDIVUVO_UI_LUMIVELMAINUISERVICE_H
#define READCORE_VIDIVUVO_UI_LUMIVELMAINUISERVICE_H

#include <atomic>
#include <functional>
#include <memory>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include "VidivuVO/ui/BookShelfThemeService.h"
#include "VidivuVO/ui/MainWindowHandler.h"

class AppCommonUIService;
class AppConfigService;
class CategoryUserUIService;
class FileShelfUIService;
class LeftUIService;
class SynUserDataService;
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
class VersionService;
struct PageStyle;
class FileEntity;

// The main interface controller of the bookshelf window: the main window hands it every decision. It fills the
// shelf themes, installs the interface language, builds the tray menu and the frameless window's central layout
// (a left pane and the shelf page side by side), restores the saved window geometry, applies the saved day or
// night theme, restores the last user on its own thread pool, and stores the geometry again when the window
// closes.
//
// The left panel (LeftUIService) fills the left pane; its category tree's current entry decides what the shelf page
// shows. Dropped files go to the shelf page, which adds them. A restored user sees the category tree and one
// synchronisation run starts; a guest sees the own books and gets the preset books (BookGuestSyncService).
//
// A synchronisation run (synReadPosition) fetches the reading positions, the user information and the categories
// at once, the books after the categories and the recently read list after the books, each step's text joining
// the shelf page's status line. Each run carries its number and user: a newer run, a logout or another user makes
// every older run's later results change nothing and show nothing (its tasks skip their merges, its callbacks are
// dropped), so an old run's 905 never logs out the user who is there now.
// Thread-safety: every operation runs on the interface thread; the user restore runs on the controller's pool
// and reports back through a queued call.
// Ownership: the settings, window, tray icon, central widget and application are borrowed and must outlive the
// controller; the pool, the user configuration, the shelf themes, the tray menu, the shelf page, the account
// dialogs, the reading-position file and the common dialogs are owned. The layout widgets belong to the central
// widget. The destructor waits for the pool's tasks.
class LumivelMainUIService : public QObject, public MainWindowHandler
{
    Q_OBJECT
public:
    // Width of the left pane in pixels.
    static constexpr int kLeftPanelWidth = 160;
    // The failure code of a synchronisation request whose login has expired.
    static constexpr int kLoginExpiredCode = 905;
    // The status line of a synchronisation hides this long after its last step.
    static constexpr int kSyncMessageMs = 8000;
    static constexpr int kMinimumWindowWidth = 500;
    static constexpr int kMinimumWindowHeight = 400;

    // Stores the pointers, creates the pool and the user configuration ("UserConfig.ini") and makes the current
    // user the guest ("-1", tr("Reader")). Nothing is shown yet.
    LumivelMainUIService(AppConfigService* appConfig, UIInterface* uiInterface, QWidget* mainWindow,
                         QSystemTrayIcon* trayIcon, QWidget* centralWidget, QApplication* application);
    ~LumivelMainUIService() override;
    Q_DISABLE_COPY(LumivelMainUIService)

    // Builds the window: the shelf themes, the language (the saved "CurrentLanguage", or the system's language,
    // which is then saved), the shelf page, the tray menu (a separator and "Exit"), drops on the main window,
    // the frameless window at its saved geometry (at least 500 x 400), the central layout, the account dialogs,
    // the reading-position file and the common dialogs, then the saved theme (updateStyleSheet()).
    void initLanguage();
    // Starts, on the pool, the restore of the last user of the `user` table (or the guest) with that user's
    // categories and books (the account dialogs' UserInitService); returns at once. initUserDataFinish() follows
    // on the interface thread. Needs initLanguage() first.
    void initUserData() override;
    // Local file paths dropped on the main window, in drop order: the shelf page adds them (addFilesCommon).
    void addDroppedFiles(const QStringList& paths);
    // The shelf page adds the files.
    void addFilesCommon(const QStringList& paths) override;
    // The shelf page makes a new mind map and opens it in the reader window.
    void newMind() override;
    // The shelf page's add-files dialog.
    void showFileDialog() override;
    // The main window, the account dialogs, the left panel and the shelf page re-read their texts.
    void retranslateUi() override;

    // After a login: the shelf page adds the guest's own books to the user's library (syncGuestBooks). Called when
    // a restore ends with a logged-in user; a guest add already under way, or an unknown default category, makes
    // it do nothing, so it may be called again once the category step of a synchronisation has run.
    void addGuestBooksToUser();
    // The shelf page uploads the book without the page's own checks (login, file, storage figures).
    void uploadFile(FileEntity* book);
    // Every change event of the main window; nothing depends on it.
    void mainWindowChanged(QEvent* event);
    // The main window's new size W x H: the splitter becomes W x H, the left pane 160 wide and the shelf page
    // W - 160; the shelf page places its search line again and the caption's right inset becomes the shelf
    // page's titleRightToolWidth().
    void mainWindowResized(QResizeEvent* event);
    // After the main window's state changed: the state is kept (windowState()) and the shelf page's maximise
    // button shows "restore" while the window is maximised, "maximise" otherwise.
    void windowStateChanged();
    // The main window was activated: the caption's left inset becomes 2 x (left pane + the shelf page's
    // titleLeftToolWidth()) and its right inset the shelf page's titleRightToolWidth().
    void windowActivated() override;
    // Stores the main window's geometry: its top-left corner as "UserWindowPosKey" and its size as
    // "UserWindowSizeKey".
    void saveWindowPosAndSize();
    // Applies the current shelf theme: it becomes the crash notice's and the common dialogs' style, the frame and
    // splitter get their style sheets, and the shelf page restyles itself.
    void updateStyleSheet() override;
    // The main window goes to the tray (the shelf's minimise button).
    void hideMainWindow() override;
    // The main window is shown and raised; the tray icon hides.
    void showMainWindow() override;
    // The main window is shown (restored when minimised: without a tray opening a book minimised it), activated
    // and raised; the tray icon hides. A window the user closed (not shown, not minimised, no tray icon) stays
    // closed.
    void activateMainWindow() override;

    // The main window's state as windowStateChanged() saw it last.
    Qt::WindowStates windowState() const { return m_windowState; }

    // The language code in use (1 English, 2 Simplified Chinese, 3 Traditional Chinese, 4 Japanese).
    int currentLanguage() const { return m_currentLanguage; }
    // Stores the code and saves it as "CurrentLanguage".
    void setCurrentLanguage(int code) override;
    int leftPanelWidth() const override { return kLeftPanelWidth; }
    // The process-wide current user; never null.
    User* currentUser() const override;
    AppConfigService* appConfig() const override { return m_appConfig; }
    QThreadPool* threadPool() override { return &m_threadPool; }
    QWidget* mainWindow() const override { return m_mainWindow; }
    QMenu* trayMenu() const { return m_trayMenu.get(); }
    ReaderPositionService* readerPositionService() const { return m_readerPosition.get(); }
    // True once the restore started by the last initUserData() has reported back.
    bool isUserDataRestored() const { return m_userDataRestored; }
    // Whether the shelf page is in batch-selection mode.
    bool isBatchMode() const override;

    // Account operations.
    // False when the user configuration's userExitStatus is set or the current user is the guest.
    bool isLogin() const override;
    // Forgets the current user's data: the account dialogs' positions and recent list, the in-memory categories
    // and books.
    void clearUserData() override;
    // Logging out: the in-memory books and categories go, then the account side (UserMainUIService::logout),
    // which ends in the guest state.
    void logout() override;
    void showLoginDialog() override;
    void showRegisterDialog() override;
    void showFeedBackDialog() override;
    // The recent-reading list held by the account dialogs (the books belong to the in-memory library).
    QList<FileEntity*>* recentReadList() override;
    // The book moves to the front of the recent-reading list (kept once), and for a logged-in user the server
    // hears of it (BookSaveRecentReadService). Nothing for the guest.
    void saveRecentRead(FileEntity* book) override;
    // The book's first occurrence leaves the recent-reading list; nothing is sent.
    void removeRecentRead(FileEntity* book) override;

    // Synchronisation. Starts a run for the current user: both step flags false, the status line empty, then the
    // positions, the user information and the categories (see the class comment).
    void synReadPosition() override;
    // The status text of the running synchronisation (each finished step's text and three blanks).
    QString syncMessage() const { return m_syncMessage; }
    // True once both the positions and the recently read step of the latest run have finished.
    bool syncStepsDone() const { return m_recentSynced && m_positionsSynced; }
    // The number of the latest run (0 before the first).
    int syncRunNumber() const { return m_syncRun->load(); }

    // What the shelf shows, as the category tree selects it.
    // The tree's current entry (CategoryUserUIService::currentCategoryId()); -2 without a tree or an entry.
    int selectedCategoryId() const override;
    // The tree makes the entry of that id current (the recent-reading entry is -100); nothing for an unknown id.
    void selectCategory(int categoryId) override;
    // The shelf page shows the current user's shelf, the default category's books or the recent-reading list.
    void showUserFileShelf() override;
    void showDefaultCategory() override;
    // The shelf page shows the recent-reading list and the tree selects its entry.
    void showRecentReading() override;
    // The shelf page shows the books of a category the tree chose (the recent-reading list for -100).
    void showCategoryBooks(int categoryId) override;
    // The tree shows the count of the recent-reading list, or of a category (the default entry's for its id).
    void updateRecentReadingCount() override;
    void updateCategoryCount(int categoryId) override;
    // The category tree of the left pane; null before initLanguage().
    CategoryUserUIService* categoryUserUIService() const;
    // The left panel; null before initLanguage().
    LeftUIService* leftUIService() const { return m_leftUI.get(); }
    SynUserDataService* synUserDataService() const { return m_synUserData.get(); }

    // Reading positions. The server's position of a book (the one it opens at); 0 when none.
    qint64 readPosition(qint64 bookId) const override;
    // Writes the local store ("ReaderPosition.ini", not for the guest), then hands it to the account dialogs,
    // which send it to the server for a logged-in user.
    void saveReadPosition(qint64 bookId, qint64 position) override;
    // The local store ("ReaderPosition.ini"): 0 and nothing stored for the guest.
    qint64 localReadPosition(qint64 bookId) const override;
    void saveLocalReadPosition(qint64 bookId, qint64 position) override;
    // The shelf's items are painted or not.
    void setShelfPaintEnabled(bool enabled) override;
    bool shelfPaintEnabled() const { return m_shelfPaintEnabled; }
    // The nick name or head image changed: the left panel shows them again.
    void synUserHeadFinish() override;
    // Shows `text` in the common message dialog titled tr("Hint"); returns when it is closed.
    void showHintMessage(const QString& text) override;
    void showLoading() override;
    void hideLoading() override;

    // Themes.
    // The shelf theme of that name ("day" or "night"); null for any other name or before initLanguage().
    PageStyle* pageStyle(const QString& name) const;
    // The shelf theme named by "CurrentThemeName"; the "day" theme for any other name. Null before initLanguage().
    PageStyle* currentPageStyle() const override;

    // The shelf page and the account dialogs; null before initLanguage().
    FileShelfUIService* fileShelfUIService() const { return m_fileShelfUI.get(); }
    UserMainUIService* userMainUIService() const { return m_userMainUI.get(); }
    // The upgrade check started by initLanguage(); null before.
    VersionService* versionService() const { return m_versionService.get(); }

    // Settings and user-information operations.
    // The common dialogs, the shelf page and the category tree take the family (the shelf page from the settings,
    // which must hold it already).
    void setFontFamily(const QString& family) override;
    // The shelf list shows its vertical scroll bar always or as needed; the category tree's bar shows as needed
    // whatever the setting says. Both restyle from updateScrollBarStyle().
    void setScrollBarVisible(bool visible) override;
    void updateScrollBarStyle() override;
    // Starts the user-information request for a logged-in user on the pool; `finished` gets the invitation link on
    // the interface thread, in the context of `receiver`. Nothing for the guest.
    void synUserInfo(QObject* receiver, std::function<void(const QString& invitationLink)> finished) override;
    // The books folder of the storage location + "/qr2.png": the invitation QR code of the current user.
    QString qrCodeImagePath() const override;
    // Makes the QR code of `invitationLink` at qrCodeImagePath() unless the picture there already encodes that
    // link (it carries the link it was made from); code() stores the new picture. Called when the user
    // information brings the link.
    void fetchInvitationQRCode(const QString& invitationLink);

public slots:
    // The restore has ended (interface thread): the reading-position file follows the current user and the shelf
    // paints again. For a logged-in user the recent-reading list and the category tree are rebuilt, the tree
    // selects the recent-reading entry (or the default category when the list is empty), the shelf shows it and
    // the search line loses the focus. Otherwise the user's data are forgotten, the current user becomes the guest
    // ("-1"; its other fields stay), the shelf shows the guest's own books and the preset books are fetched.
    void initUserDataFinish();
    // A synchronisation request failed with `code` and `message`: the loading animation is hidden and
    // " synDataFail : " + message is logged. For kLoginExpiredCode the current user is recorded as logged out
    // (userExitStatus 1), the user data are restored again (so the window falls back to the guest) and the
    // message is shown; for any other code the message is shown and the user stays logged in.
    void synDataFail(int code, const QString& message);
    // The steps of a synchronisation run (interface thread; results of older runs never arrive here).
    void synCategoryFinish();
    void synCategoryFail(int code, const QString& message);
    void synFileDataFinish();
    void synRecentFileFinish();
    void synRecentReadingFail(int code, const QString& message);
    // Owns and deletes the map.
    void synReadPositionFinish(QMap<long long, long long>* positions);
    void synUserInfoFinish(const QString& invitationLink);
    void synUserHeadFail(const QString& message);
    // The tray menu's "Exit": closes the main window.
    void onExitAppAction();
    // A QR-code picture as Base64 (PNG): stored at qrCodeImagePath() through a temporary file renamed into place,
    // with the text it encodes. Data that is no picture is logged and stores nothing.
    void code(const QString& base64);
    // The guest's preset books have arrived: a guest's shelf shows them with the own books. Or they could not be
    // fetched (only logged).
    void syncBookGuestFinish();
    void syncBookGuestFail(const QString& message);

private:
    void buildLayout();
    // The next run: every older run (and its tasks) stops counting. Returns its number.
    int startSyncRun();
    // True while `run` is the latest run and the user it started for is still the current user.
    bool isCurrentRun(int run) const;
    // The step's text joins the status line.
    void appendSyncMessage(const QString& text);
    // The status line hides 8000 ms after both the positions and the recently read step have finished.
    void hideSyncMessageWhenDone();
    // Starts the books or the recently read step of the current run.
    void startBookStep();
    void startRecentStep();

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
    std::unique_ptr<UserMainUIService> m_userMainUI;
    std::unique_ptr<ReaderPositionService> m_readerPosition;
    std::unique_ptr<FileShelfUIService> m_fileShelfUI;
    BookShelfThemeService m_shelfThemes;
    std::unique_ptr<AppCommonUIService> m_commonUI;
    std::unique_ptr<VersionService> m_versionService;
    std::unique_ptr<LeftUIService> m_leftUI;
    std::unique_ptr<SynUserDataService> m_synUserData;
    // The synchronisation: the latest run's number (read by its tasks on their threads) and user, the status text
    // and the step flags of the latest run, and whether a recently read result has arrived since the start.
    const std::shared_ptr<std::atomic<int>> m_syncRun = std::make_shared<std::atomic<int>>(0);
    QString m_syncRunUserId;
    QString m_syncMessage;
    bool m_recentSynced = false;
    bool m_positionsSynced = false;
    bool m_firstRecentResult = true;
    bool m_shelfPaintEnabled = true;
    // Children of the central widget.
    QPointer<QWidget> m_container;
    QPointer<QSplitter> m_splitter;
    QPointer<QWidget> m_leftWidget;
    QPointer<QWidget> m_shelfWidget;
    Qt::WindowStates m_windowState = Qt::WindowNoState;
    bool m_userDataRestored = false;
};

#endif // READCORE_VIDIVUVO_UI_LUMIVELMAINUISERVICE_H
