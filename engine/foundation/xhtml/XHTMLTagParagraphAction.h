#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPARAGRAPHACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPARAGRAPHACTION_H

#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

// p, div and figcaption (kind 51), the paragraphs of blockquote (54) and pre (9) and a table row (51, first line
// not indented): a paragraph with the element's style. Inside a list item the paragraph is buffered instead.
class XHTMLTagParagraphAction : public XHTMLTagParagraphBaseAction
{
public:
    explicit XHTMLTagParagraphAction(int32_t textKind, bool indentFirstLine = true)
        : XHTMLTagParagraphBaseAction(textKind)
        , m_indentFirstLine(indentFirstLine)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    const bool m_indentFirstLine;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPARAGRAPHACTION_H
