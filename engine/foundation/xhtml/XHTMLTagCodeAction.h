#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCODEACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCODEACTION_H

#include "engine/foundation/xhtml/XHTMLTagControlAction.h"

// code, tt and kbd (kind 21): a run of the element's kind, set in the monospace face.
class XHTMLTagCodeAction : public XHTMLTagControlAction
{
public:
    explicit XHTMLTagCodeAction(int32_t textKind)
        : XHTMLTagControlAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCODEACTION_H
