#include "engine/foundation/xhtml/XHTMLTagTableAction.h"

#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xhtml/XHTMLTagRowAction.h"

void XHTMLTagTableAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    XHTMLParser::TableState& table = parser.getTableState();
    if (++table.depth > 1) {
        return;
    }
    table.flat = parser.getListState().collecting;
    table.rowOpen = false;
    table.openCell = 0;
    if (table.flat) {
        return;
    }
    paragraphStart(parser, kind);
    parser.recordAnchor(attributes);
    parser.addParagraphStyle(nullptr, false);
    paragraphEnd(parser);
}

void XHTMLTagTableAction::doAtEnd(XHTMLParser& parser)
{
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.depth == 0) {
        return;
    }
    if (table.depth == 1 && !table.flat) {
        XHTMLTagRowAction::closeRow(parser); // a row the document left open
    }
    if (--table.depth == 0) {
        table = XHTMLParser::TableState();
    }
}
