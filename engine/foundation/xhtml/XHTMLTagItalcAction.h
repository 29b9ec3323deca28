#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGITALCACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGITALCACTION_H

#include "engine/foundation/xhtml/XHTMLTagControlAction.h"

// i (27) and em (17): the element's style becomes italic (and what it holds with it).
class XHTMLTagItalcAction : public XHTMLTagControlAction
{
public:
    explicit XHTMLTagItalcAction(int32_t textKind)
        : XHTMLTagControlAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGITALCACTION_H
