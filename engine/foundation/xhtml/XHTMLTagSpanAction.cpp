#include "engine/foundation/xhtml/XHTMLTagSpanAction.h"

void XHTMLTagSpanAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    startInline(parser, kind);
}

void XHTMLTagSpanAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
