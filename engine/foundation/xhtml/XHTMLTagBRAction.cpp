#include "engine/foundation/xhtml/XHTMLTagBRAction.h"

#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagBRAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    parser.breakTextRun();
    startInline(parser, kind);
}

void XHTMLTagBRAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
    parser.breakTextRun();
}
