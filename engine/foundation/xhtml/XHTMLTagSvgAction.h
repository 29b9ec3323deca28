#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSVGACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSVGACTION_H

#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

// svg: a drawing set in the text. It writes nothing itself; the pictures it draws (its image elements) are sized
// in its view box, which it hands the parser for as long as it is open (XHTMLParser::svgViewBox()): a picture's
// width or height given as a share is a share of the view box's, not of the page's. A drawing without a usable view
// box whose width and height are both given in pixels is sized in that box instead.
class XHTMLTagSvgAction : public XHTMLTextModeTagAction
{
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGSVGACTION_H
