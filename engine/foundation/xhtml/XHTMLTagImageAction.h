#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGIMAGEACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGIMAGEACTION_H

#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

// img and image (kind 10, written by the book reader): an image member of the book's archive, sized by its
// CSS and its "width" and "height" attributes (CSS first); a share of a side, in a drawing (svg) with a view box, is
// a share of the view box's side. A pixel width below the reader's text size is
// widened to it; an "auto" side takes the other side's length. Images outside an archive, and references to
// files that do not exist, are dropped. Inside a list item the image is buffered, after a paragraph start when it
// is the item's first content, and its end is buffered only when its start was.
class XHTMLTagImageAction : public XHTMLTextModeTagAction
{
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    // Adds the image to the page, or to the list item being buffered; true when it buffered an element.
    static bool addImage(XHTMLParser& parser, const char* reference, const char** attributes);
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGIMAGEACTION_H
