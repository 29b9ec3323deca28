#ifndef READCORE_QTREADER_SRC_PAGE_POPUPCLOSESERVICE_H
#define READCORE_QTREADER_SRC_PAGE_POPUPCLOSESERVICE_H

// The popups of one reading area that close together: each popup registers its close type when it opens, and
// runClose closes every registered one in the order of registration, then forgets them.
//
// Close types: 0 selection menu, 1 picture menu, 2 note editor, 3 footnote viewer, 5 translation popup,
// 7 shortcut table, 8 reading settings panel, 9 typeface panel, 10 search result panel; other values close
// nothing. A type may be registered more than once.
// Thread-safety: interface thread only.
class PopupCloseService
{
public:
    virtual ~PopupCloseService() = default;

    // Closes every registered popup, then empties the list.
    virtual void runClose() = 0;
    // Registers a popup of `type`.
    virtual void addCloseType(int type) = 0;
    // True while at least one popup is registered.
    virtual bool hasCloseType() = 0;
    // Forgets every registered popup without closing it.
    virtual void clearClose() = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_POPUPCLOSESERVICE_H
