#ifndef READCORE_MIND_SRC_PAGE_MINDUIINTERFACE_H
#define READCORE_MIND_SRC_PAGE_MINDUIINTERFACE_H

#include <QString>

struct PageStyle;

// What the mind-map scene and its node editor need of the view that hosts them.
//
// Thread-safety: interface thread only.
class MindUIInterface
{
public:
    virtual ~MindUIInterface() = default;

    // The reading theme in force; null only before the host has one. Not owned.
    virtual PageStyle* pageStyle() = 0;
    // The map has changes that are not saved yet.
    virtual void setNeedSave() = 0;
    // Scrolls the view so that the root stands in its middle.
    virtual void center() = 0;
    // Shows `text` to the user in a hint.
    virtual void showMessage(const QString& text) = 0;
};

#endif // READCORE_MIND_SRC_PAGE_MINDUIINTERFACE_H
