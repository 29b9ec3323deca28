/*
 * At the start, the parser's top style, when there is one, gets the weight coded "bolder" before
 * an inline element of this kind opens; the end closes it.
 */
#include "engine/foundation/XHTMLTagBoldAction.h"

#include "engine/foundation/TextStyle.h"
#include "engine/foundation/XHTMLParser.h"

void XHTMLTagBoldAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    if (TextStyle* style = parser.topStyle()) {
        style->setFontWeight(TextStyle::fontWeightCode("bolder"));
    }
    startInline(parser, kind);
}

void XHTMLTagBoldAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
