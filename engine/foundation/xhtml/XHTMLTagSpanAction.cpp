#include "engine/foundation/xhtml/XHTMLTagSpanAction.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagSpanAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    // A floated or right-aligned run (a verse's line number) is never glued to the words before it.
    const TextStyle* own = parser.topStyle();
    if (own != nullptr && (own->floats() || own->textAlign() == TextStyle::textAlignCode("right"))) {
        parser.keepApart();
    }
    startInline(parser, kind);
}

void XHTMLTagSpanAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
