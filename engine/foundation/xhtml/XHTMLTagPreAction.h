#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPREACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPREACTION_H

#include "engine/foundation/xhtml/XHTMLTagParagraphAction.h"
#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

// pre: a paragraph of kind 9 inside which the character data keeps all its white space.
class XHTMLTagPreAction : public XHTMLTextModeTagAction
{
public:
    XHTMLTagPreAction()
        : m_paragraph(9)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    XHTMLTagParagraphAction m_paragraph;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPREACTION_H
