#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBODYACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBODYACTION_H

#include "engine/foundation/xhtml/XHTMLGlobalTagAction.h"

// body: text mode starts (read state 2) and ends (0). The body's style completes the page style of the block
// in the book model (properties the page style lacks).
class XHTMLTagBodyAction : public XHTMLGlobalTagAction
{
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGBODYACTION_H
