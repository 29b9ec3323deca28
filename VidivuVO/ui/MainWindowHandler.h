#ifndef READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H
#define READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H

#include <functional>

#include <QList>
#include <QString>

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
};

#endif // READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H
