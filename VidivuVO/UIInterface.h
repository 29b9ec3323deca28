#ifndef READCORE_VIDIVUVO_UIINTERFACE_H
#define READCORE_VIDIVUVO_UIINTERFACE_H

// The main window's operations that the main interface controller calls: a pure interface without data.
//
// Thread-safety: interface thread only.
class UIInterface
{
public:
    // Sets the window title again after a language change.
    virtual void retranslate() = 0;
    // Swaps the window for its tray icon (the icon shown, the window hidden).
    virtual void hideToSystemTray() = 0;
    // Swaps the tray icon for the window (the window shown and raised, the icon hidden).
    virtual void showWindow() = 0;
    // Closes the window as the user would.
    virtual void closeWindow() = 0;

protected:
    // Never deleted through this interface.
    ~UIInterface() = default;
};

#endif // READCORE_VIDIVUVO_UIINTERFACE_H
