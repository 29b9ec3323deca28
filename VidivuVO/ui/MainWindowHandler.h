#ifndef READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H
#define READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H

#include <QString>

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
};

#endif // READCORE_VIDIVUVO_UI_MAINWINDOWHANDLER_H
