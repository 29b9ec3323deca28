#ifndef READCORE_QTREADER_SRC_PAGE_NAVICONTROL_H
#define READCORE_QTREADER_SRC_PAGE_NAVICONTROL_H

class PanelService;

// What the reader window asks of its navigation column: a small floating strip of tool buttons that acts on one
// reading area at a time.
//
// Thread-safety: interface thread only.
// Ownership: the window owns the implementation; the panel service is borrowed from a reading area and must stay
// valid until the next setPosition.
class NaviControl
{
public:
    virtual ~NaviControl() = default;

    // Moves the column's top-left corner to (x, y) in its parent's coordinates, keeping its size; its buttons act
    // on `panel` from now on (null: they do nothing).
    virtual void setPosition(int x, int y, PanelService* panel) = 0;
    // Shows the column above its siblings.
    virtual void show() = 0;
    // Hides the column.
    virtual void hide() = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_NAVICONTROL_H
