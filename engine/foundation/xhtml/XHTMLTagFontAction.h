#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGFONTACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGFONTACTION_H

#include "engine/foundation/xhtml/XHTMLTagControlAction.h"

// font (21): its "size" (1 0.7, 2 0.8, 3 0.9, 5 1.3, 6 1.5, 7 1.8, anything else 1.0 em), "color" and
// "face" attributes, when present and not empty, replace the element's font size, colour and family.
class XHTMLTagFontAction : public XHTMLTagControlAction
{
public:
    explicit XHTMLTagFontAction(int32_t textKind)
        : XHTMLTagControlAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGFONTACTION_H
