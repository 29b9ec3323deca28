#include "engine/foundation/xhtml/XHTMLTagRowAction.h"

#include <algorithm>

#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xhtml/XHTMLTagCellAction.h"

void XHTMLTagRowAction::closeRow(XHTMLParser& parser)
{
    XHTMLTagCellAction::closeCell(parser);
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.rowOpen) {
        table.rowOpen = false;
        paragraphEnd(parser);
    }
    table.columns = std::max(table.columns, table.rowColumns);
}

void XHTMLTagRowAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.depth == 1) {
        closeRow(parser);
        paragraphStart(parser, kind);
        parser.recordAnchor(attributes);
        parser.addParagraphStyle(nullptr, false);
        table.rowOpen = true;
        table.rowColumns = 0;
        table.rowCells.clear();
        return;
    }
    if (table.depth > 1) {
        if (parser.inTableCell()) {
            breakCellLine(parser);
        }
        return;
    }
    m_textRow.doAtStart(parser, attributes);
}

void XHTMLTagRowAction::doAtEnd(XHTMLParser& parser)
{
    const XHTMLParser::TableState& table = parser.getTableState();
    if (table.depth == 1) {
        closeRow(parser);
        return;
    }
    if (table.depth > 1) {
        return;
    }
    m_textRow.doAtEnd(parser);
}
