/*
 * Breaks the parser's current text run before an inline element of this action's kind opens, and
 * again after it closes.
 */
#include "engine/foundation/XHTMLTagBRAction.h"

#include "engine/foundation/XHTMLParser.h"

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
