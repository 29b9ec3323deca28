#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBLOCKQUOTEACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBLOCKQUOTEACTION_H

#include "engine/foundation/xhtml/XHTMLTagParagraphAction.h"
#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

class XHTMLParser;

// blockquote: a paragraph of kind 54, set in from both sides by kIndent em where the book sets no left or right
// margin of its own; the paragraphs inside it take that margin.
class XHTMLTagBlockquoteAction : public XHTMLTextModeTagAction
{
public:
    static constexpr double kIndent = 2.0;

    XHTMLTagBlockquoteAction()
        : m_paragraph(54)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    XHTMLTagParagraphAction m_paragraph;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBLOCKQUOTEACTION_H
