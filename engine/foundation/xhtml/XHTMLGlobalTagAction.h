#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLGLOBALTAGACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLGLOBALTAGACTION_H

#include "engine/foundation/xhtml/XHTMLTagAction.h"

// Base of the actions that work in every read state (body, style, link).
class XHTMLGlobalTagAction : public XHTMLTagAction
{
public:
    bool isEnabled(int32_t /*readState*/) const override { return true; }
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLGLOBALTAGACTION_H
