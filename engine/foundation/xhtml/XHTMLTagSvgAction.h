#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSVGACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSVGACTION_H

#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

// svg: a drawing set in the text. It writes nothing itself; the pictures it draws (its image elements) are sized
// in its box, which it hands the parser for as long as it is open (XHTMLParser::svgBox()): the box is its view box,
// whose units are stretched over its width and height in pixels where it gives them, or else (without a usable view
// box) its own width and height in pixels. A picture's width or height given as a share is a share of the box's,
// not of the page's. A drawing inside another one takes its shares of the outer box, and fills that box where it
// gives no size of its own.
class XHTMLTagSvgAction : public XHTMLTextModeTagAction
{
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSVGACTION_H
