#ifndef READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H
#define READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H

#include <QList>
#include <QString>
#include <QStringList>

class AppConfigService;
class FileEntity;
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
    // The shelf shows the default category's books (selected in the tree), or the recent-reading list.
    virtual void showDefaultCategory() { }
    virtual void showRecentReading() { }
    // The shelf shows the current user's books as the selection says.
    virtual void showUserFileShelf() { }
    // The recent-reading list (the library's books); null when there is none.
    virtual QList<FileEntity*>* recentReadList() { return nullptr; }
    // The book leads the recent-reading list.
    virtual void saveRecentRead(FileEntity* book) { static_cast<void>(book); }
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
};

#endif // READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H
