#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGHRACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGHRACTION_H

#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

// hr (kind 75): a paragraph drawn as a rule. Unless the CSS says otherwise it is 2 px high (its font size is
// its height), with 1 px solid "#000000" borders and a background in its colour, or "grey".
class XHTMLTagHRAction : public XHTMLTagParagraphBaseAction
{
public:
    explicit XHTMLTagHRAction(int32_t textKind)
        : XHTMLTagParagraphBaseAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGHRACTION_H
