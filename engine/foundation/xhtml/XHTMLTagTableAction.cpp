#include "engine/foundation/xhtml/XHTMLTagTableAction.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/RowHoldingBookReader.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xhtml/XHTMLTagItemAction.h"
#include "engine/foundation/xhtml/XHTMLTagRowAction.h"

namespace {

constexpr int32_t kRowKind = 82;

// List items are indented 2 em per level, at most four levels deep (as XHTMLTagItemAction indents them).
constexpr int32_t kMaxIndentLevel = 4;

// The list-style-type "none": the further parts of a table carrying an item's marker show none, but stand where the
// first part stands.
constexpr int32_t kNoMarker = 1;

} // namespace

void XHTMLTagTableAction::writeStart(XHTMLParser& parser, const char** attributes, const TextStyleLength& left,
                                     const TextStyleLength& right, int32_t marker, std::optional<int32_t> number,
                                     int32_t cellColumn, int32_t cellSpan) const
{
    XHTMLParser::TableState& table = parser.getTableState();
    table.marginLeft = left;
    table.marginRight = right;
    paragraphStart(parser, kind);
    if (attributes != nullptr) {
        parser.recordAnchor(attributes);
    }
    std::unique_ptr<TextStyle> style = parser.currentTextStyle();
    style->setLength(TextStyle::kLengthMarginLeft, left);
    style->setLength(TextStyle::kLengthMarginRight, right);
    style->setListStyleType(marker);
    style->setCellColumn(cellColumn);
    style->setColumnSpan(cellSpan);
    // The columns all its rows reach (read ahead): a row holding more cells than the first keeps a column for each.
    style->setTableColumns(parser.scanTableColumns(table.documentOffset));
    if (marker != 0 && number.has_value()) {
        style->setListItemNumber(*number);
        XHTMLTagItemAction::takeOuterMarker(parser, *style);
        // The marker is drawn in the item's family, which the table may not share.
        const std::string& itemFamily = parser.getListState().itemFamily;
        if (style->fontFamily() != itemFamily) {
            style->setItemFontFamily(itemFamily);
        }
    }
    // A table carrying an item's marker takes the first-line indent of the item's text (the layout moves it right
    // by that much), so that its marker stands where the other items' markers stand.
    parser.addParagraphStyle(std::move(style), marker != 0);
    paragraphEnd(parser);
}

void XHTMLTagTableAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    XHTMLParser::TableState& table = parser.getTableState();
    XHTMLParser::ListState& list = parser.getListState();
    if (table.depth == 1 && parser.inTableCell() && !list.collecting && !table.rowCells.empty()
        && parser.getOuterTable() == nullptr) {
        // A table in a cell: below the row so far, under the cell's columns. Every part of the outer table keeps
        // the columns of its first part: those of that part's first row with cells, all the row's cells counted
        // when it is this row (the cells after this one are read ahead).
        if (table.splitColumns == 0) {
            table.splitColumns = table.partColumns != 0
                ? table.partColumns
                : std::max(table.rowColumns, parser.scanRowColumns(table.documentIndex, table.rowCount));
        }
        const int32_t span = std::max(table.rowCells.back().style->columnSpan(), 1);
        // (The cell's first column passes over the columns cells of rows above span into.)
        const int32_t end = table.rowCells.back().column + span;
        const int32_t columns = std::max(table.splitColumns, end);
        const TextStyleLength left {100.0 * (end - span) / columns, TextStyle::kUnitPercent};
        const TextStyleLength right {100.0 * (columns - end) / columns, TextStyle::kUnitPercent};
        RowHoldingBookReader& holder = parser.getRowHolder();
        if (holder.holding()) {
            // Nothing of the row shows before the inner table: the row is not written, and no empty row stands
            // above the inner table.
            holder.drop();
            table.heldRest = false;
            table.rowOpen = false;
            table.openCell = 0;
            table.columns = std::max(table.columns, table.rowColumns);
        } else {
            table.splitting = true; // the row goes on after the inner table
            XHTMLTagRowAction::closeRow(parser);
        }
        parser.getOuterTable() = std::make_unique<XHTMLParser::TableState>(std::move(table));
        table = XHTMLParser::TableState();
        table.depth = 1;
        table.nested = true;
        table.documentIndex = parser.tableElementsSeen();
        table.documentOffset = parser.startTagOffset();
        writeStart(parser, attributes, left, right, 0, std::nullopt, end - span, span);
        return;
    }
    if (++table.depth > 1) {
        return;
    }
    table.rowOpen = false;
    table.openCell = 0;
    table.documentIndex = parser.tableElementsSeen();
    table.documentOffset = parser.startTagOffset();
    TextStyleLength left {0.0, TextStyle::kUnitPx};
    int32_t marker = 0;
    std::optional<int32_t> number;
    if (list.collecting) {
        // A table in a list item stands at the item's indent; when nothing of the item shows before it, it
        // carries the item's marker.
        left = {2.0 * std::min(std::max(list.listDepth, 1), kMaxIndentLevel), TextStyle::kUnitEm};
        table.inListItem = true;
        table.detachedItem = list.currentBuffer == XHTMLParser::ListState::Buffer::Detached;
        if (XHTMLTagItemAction::interruptItem(parser) && !list.itemCounters.empty()) {
            marker = XHTMLTagItemAction::markerCode(parser, XHTMLTagItemAction::entriesOverList(parser));
            number = list.itemCounters.back();
            table.markerIndent = true;
        }
    }
    // The blocks around the table set it in by their margins, as they set in their text.
    writeStart(parser, attributes, parser.blockMargin(TextStyle::kLengthMarginLeft, left),
               parser.blockMargin(TextStyle::kLengthMarginRight, TextStyleLength {0.0, TextStyle::kUnitPx}), marker,
               number);
}

void XHTMLTagTableAction::resumeOuterRow(XHTMLParser& parser) const
{
    XHTMLParser::TableState& table = parser.getTableState();
    // Held back until the rest of the row (or a row after it) shows something.
    RowHoldingBookReader& holder = parser.getRowHolder();
    holder.hold();
    writeStart(parser, nullptr, table.marginLeft, table.marginRight, table.markerIndent ? kNoMarker : 0);
    table.heldRest = true;
    table.partStartCalls = holder.heldCalls();
    table.partColumns = 0; // a new part
    paragraphStart(parser, kRowKind);
    parser.addParagraphStyle(nullptr, false);
    table.rowOpen = true;
    table.continuedRow = true;
    AbstractBookReader& reader = parser.getBookReader();
    // Column by column up to the cell the inner table stood in: an empty cell in place of each cell before it,
    // and of each cell of a row above that spans into the row.
    const int32_t open = table.rowCells.empty() ? 0 : table.rowCells.back().column;
    std::size_t next = 0;
    for (int32_t column = 0; column < open;) {
        if (column < static_cast<int32_t>(table.covers.size())
            && table.covers[static_cast<std::size_t>(column)].rows > 0) {
            column = XHTMLTagRowAction::writeCover(parser, column);
            continue;
        }
        while (next + 1 < table.rowCells.size() && table.rowCells[next].column < column) {
            ++next;
        }
        if (next + 1 < table.rowCells.size() && table.rowCells[next].column == column) {
            const XHTMLParser::TableState::Cell& cell = table.rowCells[next];
            reader.passDataToParser();
            reader.flushData();
            reader.startTextType(cell.kind);
            reader.addStyle(*cell.style, true);
            reader.endTextType(cell.kind);
            column += std::max(cell.style->columnSpan(), 1);
            ++next;
            continue;
        }
        ++column;
    }
    if (!table.rowCells.empty()) {
        const XHTMLParser::TableState::Cell& cell = table.rowCells.back();
        reader.passDataToParser();
        reader.flushData();
        reader.startTextType(cell.kind);
        reader.addStyle(*cell.style, true);
        table.openCell = cell.kind;
    }
    parser.breakTextRun();
}

void XHTMLTagTableAction::doAtEnd(XHTMLParser& parser)
{
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.depth == 0) {
        return;
    }
    if (table.depth == 1) {
        XHTMLTagRowAction::closeRow(parser); // a row the document left open
    }
    if (--table.depth > 0) {
        return;
    }
    if (parser.getRowHolder().holding()) {
        // A part begun after a table in a cell whose rows show nothing: it is not written.
        parser.getRowHolder().drop();
    }
    XHTMLParser::ListState& list = parser.getListState();
    if (table.nested && parser.getOuterTable() != nullptr) {
        table = std::move(*parser.getOuterTable());
        parser.getOuterTable().reset();
        resumeOuterRow(parser);
        return;
    }
    if (table.inListItem && list.continuesItem && !list.collecting) {
        // The rest of the item is buffered again.
        if (table.detachedItem) {
            if (list.detachedElements == nullptr) {
                list.detachedElements = std::make_unique<std::vector<HtmlElement>>();
            }
            list.currentBuffer = XHTMLParser::ListState::Buffer::Detached;
        } else if (!list.elementLists.empty()) {
            list.currentBuffer = XHTMLParser::ListState::Buffer::ListTop;
        }
        list.collecting = list.currentElements() != nullptr;
    }
    table = XHTMLParser::TableState();
}
