#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBRACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBRACTION_H

#include "engine/foundation/xhtml/XHTMLTagControlAction.h"

// br (kind 8): an empty run; the line breaking starts a new line at it (in a table cell, the cell's line). White
// space after it is no word gap. In a table outside its cells and caption it is passed over.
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
