#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTEXTMODETAGACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTEXTMODETAGACTION_H

#include "engine/foundation/xhtml/XHTMLTagAction.h"

// Base of the actions that work only inside the body (read state 2).
class XHTMLTextModeTagAction : public XHTMLTagAction
{
public:
    bool isEnabled(int32_t readState) const override { return readState == 2; }
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTEXTMODETAGACTION_H
