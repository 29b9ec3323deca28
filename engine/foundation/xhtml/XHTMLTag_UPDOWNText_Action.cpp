#include "engine/foundation/xhtml/XHTMLTag_UPDOWNText_Action.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTag_UPDOWNText_Action::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    if (TextStyle* style = parser.topStyle()) {
        if (style->verticalAlign() == 0) {
            style->setVerticalAlign(TextStyle::verticalAlignCode(kind == 19 ? "super" : "sub"));
        }
        // The single-precision 0.7 of the enclosing text's size (a heading's, say), as the page estimation has
        // always measured it.
        style->setLength(TextStyle::kLengthFontSize, parser.parentScaledFontSize(static_cast<double>(0.7f)));
    }
    startInline(parser, kind);
}

void XHTMLTag_UPDOWNText_Action::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
