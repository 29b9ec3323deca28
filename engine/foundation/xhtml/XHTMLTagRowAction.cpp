#include "engine/foundation/xhtml/XHTMLTagRowAction.h"

#include <algorithm>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xhtml/XHTMLTagCellAction.h"

namespace {

// A table cell's kind.
constexpr int32_t kCellKind = 83;

} // namespace

void XHTMLTagRowAction::closeRow(XHTMLParser& parser)
{
    XHTMLTagCellAction::closeCell(parser);
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.rowOpen) {
        if (table.partColumns == 0 && !table.rowCells.empty()) {
            // The first row with cells of a part of a split table: as many columns as the other parts.
            AbstractBookReader& reader = parser.getBookReader();
            for (; table.rowColumns < table.splitColumns; ++table.rowColumns) {
                reader.passDataToParser();
                reader.flushData();
                reader.startTextType(kCellKind);
                reader.addStyle(TextStyle(), true);
                reader.endTextType(kCellKind);
            }
            table.partColumns = table.rowColumns;
        }
        table.rowOpen = false;
        paragraphEnd(parser);
        parser.getRowHolder().release();
    }
    table.columns = std::max(table.columns, table.rowColumns);
}

void XHTMLTagRowAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.depth == 1) {
        closeRow(parser);
        if (!table.nested) {
            // Held back until it shows something: a table in its first cell may come first (see
            // XHTMLTagTableAction).
            parser.getRowHolder().hold();
        }
        paragraphStart(parser, kind);
        parser.recordAnchor(attributes);
        parser.addParagraphStyle(nullptr, false);
        table.rowOpen = true;
        ++table.rowCount;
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
