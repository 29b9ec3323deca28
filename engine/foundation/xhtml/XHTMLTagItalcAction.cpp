#include "engine/foundation/xhtml/XHTMLTagItalcAction.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagItalcAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    // Italic unless the element's own style (its rules, its style attribute) sets a style.
    TextStyle* style = parser.topStyle();
    if (style != nullptr && style->fontStyle() == 0) {
        style->setFontStyle(TextStyle::kFontStyleItalic);
    }
    startInline(parser, kind);
}

void XHTMLTagItalcAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
