#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBOLDACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBOLDACTION_H

#include "engine/foundation/xhtml/XHTMLTagControlAction.h"

// strong (18) and b (28): the element's style becomes "bolder" (and what it holds with it).
class XHTMLTagBoldAction : public XHTMLTagControlAction
{
public:
    explicit XHTMLTagBoldAction(int32_t textKind)
        : XHTMLTagControlAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBOLDACTION_H
