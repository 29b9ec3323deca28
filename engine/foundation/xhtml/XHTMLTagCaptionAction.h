#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCAPTIONACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCAPTIONACTION_H

#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

// caption (kind 84): a paragraph, centred unless the CSS aligns it. The col and colgroup elements inside the caption
// of a table name none of its columns.
class XHTMLTagCaptionAction : public XHTMLTagParagraphBaseAction
{
public:
    explicit XHTMLTagCaptionAction(int32_t textKind)
        : XHTMLTagParagraphBaseAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCAPTIONACTION_H
