/*
 * At the start, the parser's top style, when there is one, gets the font style coded "italic"
 * before an inline element of this kind opens; the end closes it.
 */
#include "engine/foundation/XHTMLTagItalcAction.h"

#include "engine/foundation/TextStyle.h"
#include "engine/foundation/XHTMLParser.h"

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
