#include "engine/foundation/xhtml/XHTMLTagCodeAction.h"

void XHTMLTagCodeAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    startInline(parser, kind);
}

void XHTMLTagCodeAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
