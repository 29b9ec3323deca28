#ifndef READCORE_QTREADER_SRC_PAGE_PANELSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_PANELSERVICE_H

// The settings, read-aloud and character-conversion operations of a reading area, called by the navigation
// column and the panels.
//
// Thread-safety: interface thread only.
// Ownership: the reading area implements it (or owns the implementation); callers borrow it and never delete it
// through this interface, which is why the destructor is protected and not virtual.
class PanelService
{
public:
    // True when the area's left column is hidden.
    virtual bool isLeftPanelHidden() = 0;
    // Shows the reading settings panel and returns when it closes.
    virtual void showSettingPanel() = 0;
    // Shows the read-aloud bar, or toggles it once it exists.
    virtual void showListenPanel() = 0;
    // Shows the book in simplified characters.
    virtual void convertSimple() = 0;
    // Shows the book in traditional characters (loading the character table first when needed).
    virtual void convertTraditional() = 0;
    // True while the book is shown in traditional characters.
    virtual bool isTraditional() = 0;

protected:
    ~PanelService() = default;
};

#endif // READCORE_QTREADER_SRC_PAGE_PANELSERVICE_H
