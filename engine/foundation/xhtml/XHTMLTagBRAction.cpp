#include "engine/foundation/xhtml/XHTMLTagBRAction.h"

#include "engine/foundation/xhtml/XHTMLParser.h"

namespace {

// A break in a table but outside its cells and caption (between rows or cells) breaks no line the page shows: it
// would land in the row before it, where pagination and the page layout could not agree on it.
bool outsideCells(XHTMLParser& parser)
{
    const XHTMLParser::TableState& table = parser.getTableState();
    return table.depth > 0 && !parser.inTableCell() && (table.rowOpen || parser.isParagraphClosed());
}

} // namespace

void XHTMLTagBRAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    parser.breakTextRun();
    if (outsideCells(parser)) {
        return;
    }
    startInline(parser, kind);
}

void XHTMLTagBRAction::doAtEnd(XHTMLParser& parser)
{
    if (!outsideCells(parser)) {
        endInline(parser, kind);
    }
    parser.breakTextRun();
}
