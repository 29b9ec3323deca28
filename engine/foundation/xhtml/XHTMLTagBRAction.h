#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBRACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBRACTION_H

#include "engine/foundation/xhtml/XHTMLTagControlAction.h"

// br (kind 8): an empty run; the line breaking starts a new line at it. White space after it is no word gap.
class XHTMLTagBRAction : public XHTMLTagControlAction
{
public:
    explicit XHTMLTagBRAction(int32_t textKind)
        : XHTMLTagControlAction(textKind)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBRACTION_H
