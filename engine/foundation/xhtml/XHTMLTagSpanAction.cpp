#include "engine/foundation/xhtml/XHTMLTagSpanAction.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagSpanAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    // A floated or right-aligned run (a verse's line number) is never glued to the words before it; one floated
    // right or right-aligned stands at the right edge of its line (the layout moves it there; lines break as
    // before).
    TextStyle* own = parser.topStyle();
    const bool right = own != nullptr
        && (own->floatSide() == TextStyle::kFloatRight || own->textAlign() == TextStyle::textAlignCode("right"));
    if (own != nullptr && (own->floats() || right)) {
        parser.keepApart();
    }
    if (right) {
        own->setRightRun(true);
    }
    startInline(parser, kind);
}

void XHTMLTagSpanAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
