#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGIMAGEACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGIMAGEACTION_H

#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

// img and image (kind 10, written by the book reader): an image member of the book's archive (named by src; an
// image by href, else by xlink:href), sized by its CSS and its "width" and "height" attributes (CSS first); a share
// of a side of a drawing's image (in an svg with a view box, or with a width and height in pixels) is a share of
// that box's side, while an img is never a drawing's (HTML reading closes a drawing before it), also in one a
// malformed chapter leaves open. A pixel width below the reader's text size is
// widened to it; an "auto" side takes the other side's length. Images outside an archive, and references to
// files that do not exist, are dropped. Inside a list item the image is buffered, after a paragraph start when it
// is the item's first content, and its end is buffered only when its start was.
class XHTMLTagImageAction : public XHTMLTextModeTagAction
{
public:
    // `drawingImage`: the action of image, the picture element of drawings.
    explicit XHTMLTagImageAction(bool drawingImage = false)
        : m_drawingImage(drawingImage)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    // Adds the image to the page, or to the list item being buffered; true when it buffered an element.
    bool addImage(XHTMLParser& parser, const char* reference, const char** attributes) const;

    bool m_drawingImage;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGIMAGEACTION_H
