#ifndef READCORE_MIND_SRC_PAGE_MINDVIEWHOST_H
#define READCORE_MIND_SRC_PAGE_MINDVIEWHOST_H

#include <QString>

struct PageStyle;

// What a mind-map view needs of the window it is shown in: the reading theme, the scroll-bar thickness, a custom
// background colour and a way to tell the user something. The reader supplies it; the mind-map editor never
// reaches the reader itself.
//
// Thread-safety: interface thread only.
// Ownership: the view owns its host; the page style it hands out is borrowed and must not be freed.
class MindViewHost
{
public:
    virtual ~MindViewHost() = default;

    // The reading theme in force; null only before the window has one.
    virtual PageStyle* pageStyle() = 0;
    // The scroll-bar thickness in pixels.
    virtual int scrollBarWidth() = 0;
    // A colour text that replaces the theme's page background; empty for none.
    virtual QString customBackground() = 0;
    // Shows `text` in the window's hint dialog.
    virtual void showMessage(const QString& text) = 0;
};

#endif // READCORE_MIND_SRC_PAGE_MINDVIEWHOST_H
