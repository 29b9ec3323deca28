#include "engine/foundation/xhtml/XHTMLTagColumnAction.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/foundation/xhtml/XHTMLTagCellAction.h"

namespace {

// The columns the cols of one table may name at most (hostile spans cannot grow the list past it).
constexpr std::size_t kMaxNamedColumns = 4096;

// The width the element sets: its CSS width, else its width attribute (a relative "n*" one sets none); a value
// below 0 when none.
TextStyleLength widthOf(XHTMLParser& parser, const char** attributes)
{
    const TextStyle* own = parser.topStyle();
    const TextStyleLength* css = own != nullptr ? own->getLength(TextStyle::kLengthWidth) : nullptr;
    if (css != nullptr && css->value >= 0) {
        return *css;
    }
    const char* attribute = XHTMLParser::attributeValue(attributes, "width");
    if (attribute != nullptr && *attribute != '\0' && std::strchr(attribute, '*') == nullptr) {
        return TextStyle::parseLength(attribute);
    }
    return TextStyleLength {-1.0, TextStyle::kUnitPx};
}

void addColumns(XHTMLParser::TableState& table, const TextStyleLength& width, int32_t span)
{
    for (int32_t i = 0; i < span && table.namedColumns.size() < kMaxNamedColumns; ++i) {
        table.namedColumns.push_back(width);
        // (Summed once here, column by column, rather than again for every cell that asks.)
        if (table.namedPixels >= 0.0) {
            table.namedPixels
                = width.unit == TextStyle::kUnitPx && width.value > 0 ? table.namedPixels + width.value : -1.0;
        }
    }
}

} // namespace

void XHTMLTagColumnAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    XHTMLParser::TableState& table = parser.getTableState();
    if (table.depth != 1 || table.rowOpen || table.rowCount > 0 || table.openCaptions > 0) {
        return; // only before the first row of the outermost table, outside its caption
    }
    TextStyleLength width = widthOf(parser, attributes);
    const int32_t span = std::max(XHTMLTagCellAction::spanOf(attributes, "span"), 1);
    if (m_group) {
        table.groupStart = static_cast<int32_t>(table.namedColumns.size());
        table.groupWidth = width;
        table.groupSpan = span;
        return;
    }
    if (width.value < 0 && table.groupStart >= 0) {
        width = table.groupWidth;
    }
    addColumns(table, width, span);
}

void XHTMLTagColumnAction::doAtEnd(XHTMLParser& parser)
{
    XHTMLParser::TableState& table = parser.getTableState();
    if (!m_group || table.depth != 1 || table.groupStart < 0) {
        return;
    }
    if (static_cast<std::size_t>(table.groupStart) == table.namedColumns.size()) {
        addColumns(table, table.groupWidth, table.groupSpan); // a colgroup without cols
    }
    table.groupStart = -1;
}

std::optional<TextStyleLength> XHTMLTagColumnAction::columnWidth(const XHTMLParser::TableState& table, int32_t column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= table.namedColumns.size()) {
        return std::nullopt;
    }
    const TextStyleLength& width = table.namedColumns[static_cast<std::size_t>(column)];
    if (!(width.value >= 0)) {
        return std::nullopt;
    }
    if (width.unit != TextStyle::kUnitPx) {
        return width;
    }
    if (!(table.namedPixels > 0.0)) {
        return std::nullopt; // a column set in another unit, or none
    }
    return TextStyleLength {100.0 * width.value / table.namedPixels, TextStyle::kUnitPercent};
}
