#include "engine/foundation/xhtml/XHTMLTagBoldAction.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagBoldAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    // Bold unless the element's own style (its rules, its style attribute) sets a weight.
    TextStyle* style = parser.topStyle();
    if (style != nullptr && style->fontWeight() == 0) {
        style->setFontWeight(TextStyle::kFontWeightBolder);
    }
    startInline(parser, kind);
}

void XHTMLTagBoldAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
