#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPREACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPREACTION_H

#include "engine/foundation/xhtml/XHTMLTagParagraphAction.h"
#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

class XHTMLParser;

// pre: a paragraph of kind 9 inside which the character data keeps all its white space. It is set as code is
// set: in the monospace face, never indented, aligned left unless the book aligns it otherwise (the layout never
// justifies its lines).
class XHTMLTagPreAction : public XHTMLTextModeTagAction
{
public:
    // The face code is set in (the book's own choice of face is not kept: a face this machine lacks would fall
    // back to a proportional one), with the generic name after it.
    static constexpr const char* kMonospaceFamily = "DejaVu Sans Mono, monospace";

    XHTMLTagPreAction()
        : m_paragraph(9)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

    // Gives the element just opened (the top of the parser's style stack) the monospace face.
    static void setMonospace(XHTMLParser& parser);

private:
    XHTMLTagParagraphAction m_paragraph;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGPREACTION_H
