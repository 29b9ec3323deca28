#include "engine/foundation/xhtml/XHTMLTagBoldAction.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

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
