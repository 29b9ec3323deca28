/*
 * Monospace inline run: the face is set through the pre action's helper, then a run of this kind
 * opens, and the end closes it.
 */
#include "engine/foundation/xhtml/XHTMLTagCodeAction.h"

#include "engine/foundation/xhtml/XHTMLTagPreAction.h"

void XHTMLTagCodeAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    XHTMLTagPreAction::setMonospace(parser);
    startInline(parser, kind);
}

void XHTMLTagCodeAction::doAtEnd(XHTMLParser& parser)
{
    endInline(parser, kind);
}
