#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGHEADACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGHEADACTION_H

#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

// h1 to h6 (kinds 31 to 36): a paragraph, its first line not indented, bold unless the book's CSS gives the
// heading a weight, at the font size the book's CSS gives the heading itself (its rules or its style attribute,
// em, per cent and "inherit" relative to the enclosing element's), or else at the reader's size of its level (2.0,
// 1.8, 1.6, 1.4, 1.2, 1.0 em of the reader's text size). The size and weight are set on the element's own stack
// entry as well, so that elements inside inherit them (and take their em sizes relative to the heading's).
// Headings are never buffered: inside a list item they reach the book reader, with their own text, before the
// item's text.
class XHTMLTagHeadAction : public XHTMLTagParagraphBaseAction
{
public:
    explicit XHTMLTagHeadAction(int32_t textKind)
        : XHTMLTagParagraphBaseAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGHEADACTION_H
