#include "engine/foundation/xhtml/XHTMLTagItalcAction.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagItalcAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    if (TextStyle* style = parser.topStyle()) {
        style->setFontStyle(TextStyle::fontStyleCode("italic"));
    }
    startInline(parser, kind);
}

void XHTMLTagItalcAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
