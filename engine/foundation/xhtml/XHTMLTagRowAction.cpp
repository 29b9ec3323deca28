#include "engine/foundation/xhtml/XHTMLTagRowAction.h"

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
}

void XHTMLTagRowAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.depth == 1 && !table.flat) {
        closeRow(parser);
        paragraphStart(parser, kind);
        parser.recordAnchor(attributes);
        parser.addParagraphStyle(nullptr, false);
        table.rowOpen = true;
        return;
    }
    if (table.depth > 1 && !table.flat) {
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
    if (table.depth == 1 && !table.flat) {
        closeRow(parser);
        return;
    }
    if (table.depth > 1 && !table.flat) {
        return;
    }
    m_textRow.doAtEnd(parser);
}
