#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAG_UPDOWNTEXT_ACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAG_UPDOWNTEXT_ACTION_H

#include "engine/foundation/xhtml/XHTMLTagControlAction.h"

// sup (19) and sub (20): raised or lowered (unless the CSS set a vertical alignment) at 0.7 em, whatever the
// CSS font size.
class XHTMLTag_UPDOWNText_Action : public XHTMLTagControlAction
{
public:
    explicit XHTMLTag_UPDOWNText_Action(int32_t textKind)
        : XHTMLTagControlAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAG_UPDOWNTEXT_ACTION_H
