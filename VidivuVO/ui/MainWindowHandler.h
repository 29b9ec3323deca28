#ifndef READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H
#define READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

class AppConfigService;
class FileEntity;
class QObject;
struct PageStyle;
class QThreadPool;
class QWidget;
class User;

// What the services of the bookshelf window ask of the main interface controller (LumivelMainUIService). Every
// operation runs on the interface thread. The dialogs may run nested event loops (showHintMessage, showLoading).
class MainWindowHandler
{
public:
    virtual ~MainWindowHandler() = default;

    // Shows `text` in the common message dialog titled tr("Hint"); returns when it is closed.
    virtual void showHintMessage(const QString& text) = 0;
    // The process-wide current user; never null.
    virtual User* currentUser() const = 0;
    // What the shelf page answers for the category tree. A handler without a shelf page shows nothing and is
    // never in batch mode.
    // Whether the shelf page is in batch-selection mode (entries may not be switched then).
    virtual bool isBatchMode() const { return false; }
    // The shelf page shows the books of the category `categoryId`.
    virtual void showCategoryBooks(int categoryId) { static_cast<void>(categoryId); }
    // The shelf page shows the recent-reading list, and the tree selects its recent-reading entry.
    virtual void showRecentReading() { }
    // The recent-reading list (the books belong to the in-memory library; read it under libraryMutex); null when
    // there is none.
    virtual QList<FileEntity*>* recentReadList() { return nullptr; }
    // Forgets the current user's data on screen and in memory (positions, recent list, categories, books).
    virtual void clearUserData() = 0;
    // Restores the last user on the pool; the window then shows that user, or the guest.
    virtual void initUserData() = 0;
    // Switches the painting of the shelf's items on or off.
    virtual void setShelfPaintEnabled(bool enabled) = 0;
    virtual void showLoginDialog() = 0;
    // The user's nick name or head image changed: the window shows the new ones.
    virtual void synUserHeadFinish() = 0;
    // The parent of the shelf's dialogs.
    virtual QWidget* mainWindow() const = 0;
    // Starts the common loading animation; stops it. showLoading may return only after hideLoading.
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // The current shelf theme ("day" or "night"); never null once the shelf window is built.
    virtual PageStyle* currentPageStyle() const = 0;
    // The controller's pool of background tasks.
    virtual QThreadPool* threadPool() = 0;
    // The width of the left pane in pixels.
    virtual int leftPanelWidth() const = 0;
    // Hides the main window to the tray (tray icon visible, window hidden).
    virtual void hideMainWindow() = 0;

    // The operations below serve the shelf page and the reader window. The controller implements every one; the
    // defaults (a guest, no category, no positions, doing nothing) let handlers that serve other parts leave
    // them out.

    // True for a user who is logged in (not the guest, exit status not set).
    virtual bool isLogin() const { return false; }
    // The category tree's current entry: -2 when none, -100 for the recent-reading entry.
    virtual int selectedCategoryId() const { return -2; }
    // The category tree makes the entry of that id current.
    virtual void selectCategory(int categoryId) { static_cast<void>(categoryId); }
    // The shelf shows the default category's books (selected in the tree).
    virtual void showDefaultCategory() { }
    // The shelf shows the current user's books as the selection says.
    virtual void showUserFileShelf() { }
    // The book leads the recent-reading list.
    virtual void saveRecentRead(FileEntity* book) { static_cast<void>(book); }
    // The book leaves the recent-reading list (its first occurrence); nothing is sent.
    virtual void removeRecentRead(FileEntity* book) { static_cast<void>(book); }
    // The category tree refreshes a count.
    virtual void updateRecentReadingCount() { }
    virtual void updateCategoryCount(int categoryId) { static_cast<void>(categoryId); }
    // The main window is shown, activated and raised; shown and raised with the tray icon hidden.
    virtual void activateMainWindow() { }
    virtual void showMainWindow() { }
    // The caption area of the frameless window is computed again (after the batch mode changed).
    virtual void windowActivated() { }
    // Reading positions: the server's (the position a book opens at) and the local store's; saving writes the
    // local store and tells the server of a logged-in user's position.
    virtual qint64 readPosition(qint64 bookId) const
    {
        static_cast<void>(bookId);
        return 0;
    }
    virtual void saveReadPosition(qint64 bookId, qint64 position)
    {
        static_cast<void>(bookId);
        static_cast<void>(position);
    }
    virtual qint64 localReadPosition(qint64 bookId) const
    {
        static_cast<void>(bookId);
        return 0;
    }
    virtual void saveLocalReadPosition(qint64 bookId, qint64 position)
    {
        static_cast<void>(bookId);
        static_cast<void>(position);
    }
    // The application settings (the interface font family of the reader).
    virtual AppConfigService* appConfig() const { return nullptr; }
    // The shelf makes a new mind map and opens it; adds files; opens the add-files dialog.
    virtual void newMind() { }
    virtual void addFilesCommon(const QStringList& paths) { static_cast<void>(paths); }
    virtual void showFileDialog() { }

    // The operations below serve the settings, help, user-information and invitation dialogs. The controller
    // implements every one; the defaults (doing nothing, an empty path) let handlers that serve other dialogs
    // leave them out.

    // The shelf window takes a new interface font family.
    virtual void setFontFamily(const QString& family) { static_cast<void>(family); }
    // The shelf list and the category tree show their scroll bars always (true) or as needed (false).
    virtual void setScrollBarVisible(bool visible) { static_cast<void>(visible); }
    // The shelf list and the category tree restyle their scroll bars from the ScrollBarWith setting.
    virtual void updateScrollBarStyle() { }
    // The registration dialog, which is the account editing form for a logged-in user.
    virtual void showRegisterDialog() { }
    // Logs the current user out; the window ends in the guest state.
    virtual void logout() { }
    // Fetches the current user's information from the server; `finished` runs on the interface thread with the
    // invitation link, in the context of `receiver` (dropped when the receiver is gone first). Nothing for the
    // guest.
    virtual void synUserInfo(QObject* receiver, std::function<void(const QString& invitationLink)> finished)
    {
        static_cast<void>(receiver);
        static_cast<void>(finished);
    }
    // The picture file of the invitation QR code.
    virtual QString qrCodeImagePath() const { return QString(); }

    // The operations below serve the left panel. The controller implements every one; the defaults do nothing.

    // Starts a synchronisation run of the current user's data.
    virtual void synReadPosition() { }
    // The feedback dialog.
    virtual void showFeedBackDialog() { }
    // Every window of the shelf re-reads its texts (after a translator was installed).
    virtual void retranslateUi() { }
    // Stores the interface language's code and saves it.
    virtual void setCurrentLanguage(int code) { static_cast<void>(code); }
    // Applies the current shelf theme (the "CurrentThemeName" setting) to the whole window.
    virtual void updateStyleSheet() { }
};

#endif // READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H
