#include "engine/foundation/xhtml/XHTMLTagCellAction.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/RowHoldingBookReader.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xhtml/XHTMLTagColumnAction.h"
#include "engine/foundation/xhtml/XHTMLTagRowAction.h"

namespace {

// The columns a row's cells are counted up to (a row of hostile length cannot overflow the count).
constexpr int32_t kMaxColumns = 1 << 20;

} // namespace

int32_t XHTMLTagCellAction::spanOf(const char** attributes, const char* name)
{
    const char* value = XHTMLParser::attributeValue(attributes, name);
    if (value == nullptr) {
        return 0;
    }
    int32_t span = 0;
    for (; *value >= '0' && *value <= '9' && span <= 1000; ++value) {
        span = span * 10 + (*value - '0');
    }
    return span > 1 ? std::min(span, 1000) : 0;
}

void XHTMLTagCellAction::closeCell(XHTMLParser& parser)
{
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.openCell == 0) {
        return;
    }
    // Targets no content of the cell followed (an empty cell's id, an empty anchor at its end) stand in the cell,
    // not where the next cell's or the next block's content lands; but only in a row of a table that stands in no
    // cell, once it shows something: a row that shows nothing yet may be dropped whole, and a table in a cell is laid
    // out after the part of the outer row before it; they then lead to what shows after it (a later cell of the
    // row, or what follows the table).
    if (!table.nested && !parser.getRowHolder().holding()) {
        parser.placePendingAnchors();
    }
    AbstractBookReader& reader = parser.getBookReader();
    reader.passDataToParser();
    reader.flushData();
    reader.endTextType(table.openCell);
    table.openCell = 0;
    parser.breakTextRun();
}

void XHTMLTagCellAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.depth != 1 || !table.rowOpen) {
        parser.startTableCell();
        return;
    }
    closeCell(parser);
    const std::unique_ptr<TextStyle> style = parser.currentTextStyle();
    style->setColumnSpan(spanOf(attributes, "colspan"));
    style->setRowSpan(spanOf(attributes, "rowspan"));
    const char* width = XHTMLParser::attributeValue(attributes, "width");
    const bool ownWidth = width != nullptr || style->getLength(TextStyle::kLengthWidth) != nullptr;
    if (width != nullptr) {
        // A width attribute in per cent, where the cell's CSS sets no width (one in pixels, as a CSS width in
        // pixels, leaves the column's width to the table).
        const TextStyleLength length = TextStyle::parseLength(width);
        if (length.unit == TextStyle::kUnitPercent) {
            style->insertLength(TextStyle::kLengthWidth, length);
        }
    }
    const int32_t column = XHTMLTagRowAction::claimColumn(parser, std::max(style->columnSpan(), 1));
    if (!ownWidth && style->columnSpan() == 0) {
        // A cell that sets no width of its own takes the one its column's col sets.
        if (const std::optional<TextStyleLength> named = XHTMLTagColumnAction::columnWidth(table, column)) {
            style->insertLength(TextStyle::kLengthWidth, *named);
        }
    }
    parser.noteCellWidth(column, *style);
    AbstractBookReader& reader = parser.getBookReader();
    reader.passDataToParser();
    reader.flushData();
    reader.startTextType(kind);
    // A header cell is bold unless its own style sets a weight (an enclosing element's does not count).
    const TextStyle* own = parser.topStyle();
    if (kind == 81 && (own != nullptr ? own->fontWeight() : style->fontWeight()) == 0) {
        style->setFontWeight(TextStyle::kFontWeightBold);
    }
    reader.addStyle(*style, true);
    table.openCell = kind;
    table.rowColumns = std::min(table.rowColumns + std::max(style->columnSpan(), 1), kMaxColumns);
    table.rowCells.push_back(XHTMLParser::TableState::Cell {kind, style->clone(), column});
    parser.breakTextRun();
}

void XHTMLTagCellAction::doAtEnd(XHTMLParser& parser)
{
    const XHTMLParser::TableState& table = parser.getTableState();
    if (table.depth == 1 && table.openCell == kind) {
        closeCell(parser);
    }
}
