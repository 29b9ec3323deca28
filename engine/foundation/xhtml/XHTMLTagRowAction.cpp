#include "engine/foundation/xhtml/XHTMLTagRowAction.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/RowHoldingBookReader.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xhtml/XHTMLTagCellAction.h"

namespace {

// A table cell's kind.
constexpr int32_t kCellKind = 83;

// The columns whose row spans are followed (a row of hostile width cannot make the parser keep more).
constexpr int32_t kMaxCoveredColumns = 1000;

bool covered(const XHTMLParser::TableState& table, int32_t column)
{
    return column >= 0 && column < static_cast<int32_t>(table.covers.size())
        && table.covers[static_cast<std::size_t>(column)].rows > 0;
}

// The open row ends: the row spans above go one row down, and the row's own cells that span rows start theirs.
void moveCoversDown(XHTMLParser::TableState& table)
{
    for (XHTMLParser::TableState::Cover& cover : table.covers) {
        if (cover.rows > 0) {
            --cover.rows;
        }
    }
    for (const XHTMLParser::TableState::Cell& cell : table.rowCells) {
        const int32_t rows = cell.style->rowSpan();
        if (rows <= 1) {
            continue;
        }
        std::shared_ptr<const TextStyle> style(cell.style->clone());
        const int32_t end = std::min(cell.column + std::max(cell.style->columnSpan(), 1), kMaxCoveredColumns);
        for (int32_t column = cell.column; column < end; ++column) {
            if (static_cast<int32_t>(table.covers.size()) <= column) {
                table.covers.resize(static_cast<std::size_t>(column) + 1);
            }
            table.covers[static_cast<std::size_t>(column)] = {rows - 1, cell.column, style};
        }
    }
}

} // namespace

int32_t XHTMLTagRowAction::writeCover(XHTMLParser& parser, int32_t column)
{
    XHTMLParser::TableState& table = parser.getTableState();
    const XHTMLParser::TableState::Cover cover = table.covers[static_cast<std::size_t>(column)];
    int32_t end = column + 1;
    while (end < static_cast<int32_t>(table.covers.size()) && covered(table, end)
           && table.covers[static_cast<std::size_t>(end)].origin == cover.origin) {
        ++end;
    }
    std::unique_ptr<TextStyle> style = cover.style->clone();
    style->setRowSpan(cover.rows > 1 ? cover.rows : 0);
    style->setColumnSpan(end - column > 1 ? end - column : 0);
    AbstractBookReader& reader = parser.getBookReader();
    reader.passDataToParser();
    reader.flushData();
    reader.startTextType(kCellKind);
    reader.addStyle(*style, true);
    reader.endTextType(kCellKind);
    table.rowColumns += end - column;
    return end;
}

int32_t XHTMLTagRowAction::claimColumn(XHTMLParser& parser, int32_t span)
{
    XHTMLParser::TableState& table = parser.getTableState();
    int32_t column = table.nextColumn;
    while (covered(table, column)) {
        column = table.continuedRow ? writeCover(parser, column) : column + 1;
    }
    table.nextColumn = column + span;
    return column;
}

void XHTMLTagRowAction::closeRow(XHTMLParser& parser)
{
    XHTMLTagCellAction::closeCell(parser);
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.rowOpen && table.continuedRow) {
        // The cells spanning into the columns after the row's last cell.
        for (int32_t column = table.nextColumn; column < static_cast<int32_t>(table.covers.size());) {
            column = covered(table, column) ? writeCover(parser, column) : column + 1;
        }
    }
    if (table.rowOpen) {
        if (!table.splitting) {
            moveCoversDown(table);
        }
        RowHoldingBookReader& holder = parser.getRowHolder();
        // The rest of a row after a table in its cell that shows nothing (only the cells spanning down into it and
        // empty cells).
        const bool emptyRest = table.heldRest && !table.splitting && holder.holding();
        table.heldRest = false;
        table.splitting = false;
        table.continuedRow = false;
        if (table.partColumns == 0 && !table.rowCells.empty()) {
            // The first row with cells of a part of a split table: as many columns as the other parts. Each empty
            // cell takes the width the cell the row holds in its column sets (read ahead: when the row is the one
            // a table in its cell cut, those cells follow the inner table), so that the part's columns are those
            // of the whole row, as in the parts after it.
            AbstractBookReader& reader = parser.getBookReader();
            for (; table.rowColumns < table.splitColumns; ++table.rowColumns) {
                TextStyle filler;
                if (const std::optional<TextStyleLength> width
                    = parser.scanCellWidth(table.documentIndex, table.rowCount, table.rowColumns)) {
                    filler.insertLength(TextStyle::kLengthWidth, *width);
                }
                reader.passDataToParser();
                reader.flushData();
                reader.startTextType(kCellKind);
                reader.addStyle(filler, true);
                reader.endTextType(kCellKind);
            }
            table.partColumns = table.rowColumns;
        }
        table.rowOpen = false;
        paragraphEnd(parser);
        if (emptyRest) {
            // Not written: no empty row stands below the inner table. The part's start is held on; the next row
            // opens the part, with the cells of rows above spanning into it and as many columns as the others.
            holder.dropAfter(table.partStartCalls);
            table.partColumns = 0;
            table.continuedRow = true;
        } else {
            holder.release();
        }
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
        table.nextColumn = 0;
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
