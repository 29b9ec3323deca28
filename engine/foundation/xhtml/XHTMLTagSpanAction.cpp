#include "engine/foundation/xhtml/XHTMLTagSpanAction.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagSpanAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    // A floated or right-aligned run (a verse's line number) is never glued to the words before it. One floated
    // right stands at the right edge of its line (the layout moves it there; lines break as before); text-align
    // does nothing to an inline element, so a span right-aligned by mistake stays where it is.
    TextStyle* own = parser.topStyle();
    const int32_t align = parser.getStyleStack().empty() ? 0 : parser.getStyleStack().back().splitTextAlign;
    if (own != nullptr && (own->floats() || align == TextStyle::textAlignCode("right"))) {
        parser.keepApart();
    }
    if (own != nullptr && own->floatSide() == TextStyle::kFloatRight) {
        own->setRightRun(true);
    }
    startInline(parser, kind);
}

void XHTMLTagSpanAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
