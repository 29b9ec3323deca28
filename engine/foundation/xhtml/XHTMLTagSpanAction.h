#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSPANACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSPANACTION_H

#include "engine/foundation/xhtml/XHTMLTagControlAction.h"

// span (kind 25) and strike (16): a run of the element's kind.
class XHTMLTagSpanAction : public XHTMLTagControlAction
{
public:
    explicit XHTMLTagSpanAction(int32_t textKind)
        : XHTMLTagControlAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSPANACTION_H
