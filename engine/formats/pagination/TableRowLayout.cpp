#include "engine/formats/pagination/TableRowLayout.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "engine/foundation/text/PictureLineHeight.h"
#include "engine/foundation/text/TableColumnFit.h"

void TableRowLayout::configure(int32_t readWidth, int32_t wordSpace, int32_t textSize, const LineBreakRule* rule)
{
    m_rule = rule;
    m_readWidth = readWidth;
    m_tableWidth = readWidth;
    m_wordSpace = wordSpace;
    m_textSize = textSize;
}

void TableRowLayout::setMargins(int32_t left, int32_t right)
{
    m_tableWidth = std::max(m_readWidth - std::max(left, 0) - std::max(right, 0), 0);
}

void TableRowLayout::setTableColumns(int32_t columns)
{
    m_tableColumns = std::min(std::max(columns, 0), TableColumnFit::kMaxColumns);
}

void TableRowLayout::startTable()
{
    m_tableWidth = m_readWidth;
    m_tableColumns = 0;
    m_state = State::Started;
    if (!m_inCell) {
        m_previousColumnWidths = std::move(m_columnWidths);
    }
    m_inCell = false;
    m_columnWidths.clear();
    m_items.clear();
    m_rowHasContent = false;
    m_rowIndex = 0;
    m_previousRow.clear();
}

bool TableRowLayout::previousColumns(int32_t first, int32_t span, int32_t* before, int32_t* width) const
{
    if (first < 0 || span < 1
        || static_cast<int64_t>(first) + span > static_cast<int64_t>(m_previousColumnWidths.size())) {
        return false;
    }
    *before = 0;
    *width = 0;
    for (const auto& column : m_previousColumnWidths) {
        if (column.first < first) {
            *before += column.second;
        } else if (column.first - first < span) {
            *width += column.second;
        }
    }
    return true;
}

void TableRowLayout::interrupt()
{
    if (m_state == State::Started || m_state == State::Awaiting) {
        m_state = State::None;
        m_columnWidths.clear();
    }
}

void TableRowLayout::noteCaption()
{
    if (m_state == State::Started) {
        m_state = State::Awaiting;
    } else {
        interrupt();
    }
}

void TableRowLayout::startRow()
{
    m_element = 0;
    m_items.clear();
    m_rowHasContent = false;
}

void TableRowLayout::startCell()
{
    m_items.push_back(Item {ItemKind::Cell, 0, 0, false, CellStyle(), LineBreakRule::Item(), m_element++});
}

void TableRowLayout::setCellStyle(const CellStyle& style)
{
    // (Spans past the most columns a table is given are held there, as the page layout reads them.)
    CellStyle held = style;
    held.columnSpan = std::min(std::max(held.columnSpan, 0), TableColumnFit::kMaxColumns);
    held.rowSpan = std::min(std::max(held.rowSpan, 0), TableColumnFit::kMaxColumns);
    m_items.push_back(Item {ItemKind::Style, 0, 0, false, held, LineBreakRule::Item(), m_element++});
}

void TableRowLayout::addCharacter(int32_t width, int32_t pixels, bool wide, std::string_view utf8)
{
    const auto index = static_cast<int32_t>(m_items.size());
    m_items.push_back(Item {ItemKind::Character, width, pixels, wide, CellStyle(),
                            LineBreakRule::character(index, utf8, wide, width + (wide ? m_wordSpace : 0)),
                            m_element++});
}

void TableRowLayout::addPicture(int32_t width, int32_t height)
{
    m_items.push_back(Item {ItemKind::Picture, width, height, false, CellStyle(), LineBreakRule::Item(), m_element++});
}

void TableRowLayout::breakLine()
{
    m_items.push_back(Item {ItemKind::Break, 0, 0, false, CellStyle(), LineBreakRule::Item(), m_element++});
}

void TableRowLayout::addLineBreak()
{
    m_items.push_back(Item {ItemKind::LineBreak, 0, 0, false, CellStyle(), LineBreakRule::Item(), m_element++});
}

std::vector<int32_t> TableRowLayout::fittedCellWidths(int32_t extraColumns) const
{
    std::vector<int32_t> widths;
    std::vector<int32_t> spans;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind != ItemKind::Cell) {
            continue;
        }
        const bool styled = i + 1 < m_items.size() && m_items[i + 1].kind == ItemKind::Style;
        const CellStyle style = styled ? m_items[i + 1].style : CellStyle();
        widths.push_back(styled ? style.width : kNoWidth);
        spans.push_back(style.columnSpan);
    }
    const std::size_t cells = widths.size();
    widths.resize(cells + static_cast<std::size_t>(std::max(extraColumns, 0)), kNoWidth);
    spans.resize(widths.size(), 0);
    std::vector<int32_t> fitted = TableColumnFit::fit(widths, spans, m_tableWidth);
    fitted.resize(cells);
    return fitted;
}

std::vector<int32_t> TableRowLayout::placedCellWidths() const
{
    const std::vector<int32_t> own = fittedCellWidths();
    std::vector<TableColumnFit::RowCell> cells;
    std::size_t cell = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind != ItemKind::Cell) {
            continue;
        }
        const bool styled = i + 1 < m_items.size() && m_items[i + 1].kind == ItemKind::Style;
        cells.push_back(TableColumnFit::RowCell {own[cell++], styled ? m_items[i + 1].style.columnSpan : 0});
    }
    std::vector<TableColumnFit::AboveCell> above;
    above.reserve(m_previousRow.size());
    for (const PlacedCell& placed : m_previousRow) {
        above.push_back(
            TableColumnFit::AboveCell {placed.column, placed.columns, placed.width,
                                       placed.originRow >= 0 && m_rowIndex - placed.originRow < placed.originSpan});
    }
    return TableColumnFit::rowWidths(cells, above, m_columnWidths, m_tableWidth);
}

void TableRowLayout::measureColumns()
{
    m_state = State::Measured;
    // The columns the row's cells take; the table's columns past them take no set width.
    int32_t rowColumns = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == ItemKind::Cell) {
            const bool styled = i + 1 < m_items.size() && m_items[i + 1].kind == ItemKind::Style;
            const int32_t span
                = styled ? std::min(std::max(m_items[i + 1].style.columnSpan, 1), TableColumnFit::kMaxColumns) : 1;
            rowColumns = std::min(rowColumns + span, TableColumnFit::kMaxColumns);
        }
    }
    int32_t columns = 0;
    int32_t fixedWidth = 0;
    // (Widths set past the table's width are scaled down to leave every other column its minimal share.)
    const std::vector<int32_t> widths = fittedCellWidths(std::max(m_tableColumns - rowColumns, 0));
    std::size_t cell = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind != ItemKind::Cell) {
            continue;
        }
        const bool styled = i + 1 < m_items.size() && m_items[i + 1].kind == ItemKind::Style;
        const CellStyle style = styled ? m_items[i + 1].style : CellStyle();
        const int32_t width = widths[cell++];
        if (style.columnSpan > 0) {
            columns = std::min(columns + std::min(style.columnSpan, TableColumnFit::kMaxColumns),
                               TableColumnFit::kMaxColumns);
            continue;
        }
        if (columns >= TableColumnFit::kMaxColumns) {
            continue;
        }
        if (styled && width != kNoWidth) {
            m_columnWidths.emplace(columns, width);
            fixedWidth += width;
        }
        ++columns;
    }
    // (Columns only later rows start cells in share what the first row's set widths leave, as the others.)
    columns = std::max(columns, m_tableColumns);
    const auto known = static_cast<int32_t>(m_columnWidths.size());
    if (columns <= known) {
        return;
    }
    const int32_t share = std::max(m_tableWidth - fixedWidth, 0) / (columns - known);
    for (int32_t column = 0; column < columns; ++column) {
        m_columnWidths.emplace(column, share);
    }
}

int32_t TableRowLayout::endRow()
{
    if (!m_rowHasContent) {
        if (m_state == State::Started) {
            m_state = State::Awaiting; // an empty row is passed over
        }
        return 0;
    }
    if (m_state == State::Started || m_state == State::Awaiting) {
        measureColumns();
    }
    const auto columns = static_cast<int32_t>(m_columnWidths.size());
    if (m_state != State::Measured || columns == 0) {
        return 0;
    }

    // The row's own cell widths, fitted into the table as the columns were, each cell in its real column after
    // the cells spanning down into the row.
    const std::vector<int32_t> widths = placedCellWidths();
    std::size_t cellIndex = 0;
    std::vector<PlacedCell> cells;
    m_cellLines.clear();
    m_cellStarts.clear();
    int32_t lineStart = -1; // the element the cell's current line starts with; -1 while it holds nothing
    // A line of the open cell is finished, `lineHeight` high, starting with `element`.
    const auto countLine = [this](int32_t lineHeight, int32_t element) {
        m_cellLines.back().push_back(TableRowSplit::Line {lineHeight, element});
    };
    bool open = false; // a cell is open
    int32_t openSpan = 0; // the open cell's row span
    int32_t paddings = 0; // the open cell's top and bottom padding
    int32_t column = 0;
    int32_t p = 0; // where the next content goes in the cell's current line
    int32_t h = 0; // the height of the cell's current line
    int32_t finished = 0; // the summed height of the cell's finished lines
    int32_t room = 0;
    int32_t height = 0;
    // Cells of the previous row that span down into this one take their places here.
    const auto addContinuations = [&]() {
        // (Looked up by grid column: a cell spanning columns stands for all of them.)
        for (;;) {
            const auto above = std::find_if(m_previousRow.begin(), m_previousRow.end(),
                                            [column](const PlacedCell& cell) { return cell.column == column; });
            if (above == m_previousRow.end() || above->originRow < 0
                || m_rowIndex - above->originRow >= above->originSpan) {
                break;
            }
            cells.push_back(*above);
            column += std::max(above->columns, 1);
        }
    };
    // The characters of the cell's current line, with their heights, for the line-break rule.
    std::vector<LineBreakRule::Item> line;
    std::vector<int32_t> heights;
    const auto endLine = [&]() {
        line.clear();
        heights.clear();
        lineStart = -1;
    };
    const auto wrapLine = [&]() {
        finished += kCellPadding + h;
        countLine(h, lineStart);
        p = kCellPadding;
        endLine();
    };
    const LineBreakRule& rule = m_rule != nullptr ? *m_rule : m_plainRule;

    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        switch (item.kind) {
        case ItemKind::Cell: {
            addContinuations();
            if (open && lineStart >= 0) {
                countLine(h, lineStart);
            }
            if (open && openSpan > 0) {
                h = 0;
            }
            height = std::max(height, finished + h);
            const bool styled = i + 1 < m_items.size() && m_items[i + 1].kind == ItemKind::Style;
            const CellStyle style = styled ? m_items[i + 1].style : CellStyle();
            const int32_t firstColumn = column;
            if (style.columnSpan > 0) {
                column = std::max(column, std::min(column + style.columnSpan - 1, columns - 1));
            }
            const int32_t width = widths[cellIndex++];
            open = true;
            openSpan = style.rowSpan;
            paddings = style.paddings;
            m_cellLines.emplace_back();
            m_cellStarts.push_back(item.element);
            room = width - kCellPadding;
            p = kCellPadding;
            ++column;
            cells.push_back(
                PlacedCell {openSpan > 0 ? m_rowIndex : -1, openSpan, width, firstColumn, column - firstColumn});
            h = 0;
            finished = 0;
            endLine();
            break;
        }
        case ItemKind::Style:
            break;
        case ItemKind::Break:
            if (open) {
                p = kCellPadding;
                if (h != 0) {
                    finished += kCellPadding + h;
                    countLine(h, lineStart);
                    h = 0;
                }
                endLine();
            }
            break;
        case ItemKind::LineBreak:
            if (open) {
                finished += kCellPadding + (h != 0 ? h : m_textSize);
                countLine(h != 0 ? h : m_textSize, lineStart >= 0 ? lineStart : item.element);
                p = kCellPadding;
                h = 0;
                endLine();
            }
            break;
        case ItemKind::Character: {
            if (!open) {
                break; // content before the first cell has nowhere to go
            }
            const int32_t height = item.wide && item.height <= 0 ? m_textSize : item.height;
            LineBreakRule::Item text = item.text;
            bool droppedHere = false;
            while (p + item.width > room) {
                // The line keeps its first items; the rest go on to the next line (a blank that does not fit is
                // dropped). When the character does not fit after what went on either, that line breaks again.
                const LineBreakRule::Break cut = rule.breakBefore(line, text);
                if (cut.overflowStays) {
                    break;
                }
                {
                    const bool dropped = cut.nextElement > text.element;
                    if (dropped && line.empty()) {
                        droppedHere = true;
                        break;
                    }
                    const auto kept = static_cast<std::ptrdiff_t>(cut.kept);
                    LineBreakRule::markAfterDigit(&line, cut.kept, &text);
                    const int32_t keptHeight
                        = kept > 0 ? *std::max_element(heights.begin(), heights.begin() + kept) : 0;
                    finished += kCellPadding + keptHeight;
                    countLine(keptHeight, lineStart);
                    line.erase(line.begin(), line.begin() + kept);
                    heights.erase(heights.begin(), heights.begin() + kept);
                    lineStart = line.empty() ? -1 : m_items[static_cast<std::size_t>(line.front().element)].element;
                    p = kCellPadding;
                    h = 0;
                    for (std::size_t moved = 0; moved < line.size(); ++moved) {
                        p += line[moved].width;
                        h = std::max(h, heights[moved]);
                    }
                    if (dropped) {
                        droppedHere = true;
                        break;
                    }
                }
            }
            if (droppedHere) {
                break;
            }
            if (lineStart < 0) {
                lineStart = item.element;
            }
            line.push_back(text);
            heights.push_back(height);
            h = std::max(h, height);
            p += text.width;
            break;
        }
        case ItemKind::Picture: {
            if (!open) {
                break;
            }
            // Drawn no wider than what its cell's line leaves it and no higher than a row on a page may be. One that
            // does not fit after the text on its line at the size a line of its own would give it starts a line
            // of its own, as the layout sets it.
            const int32_t mostHeight = m_readHeight > 0 ? m_readHeight - kCellPadding - kRowExtraHeight
                                                        : std::numeric_limits<int32_t>::max();
            const ImageSize size(item.width, item.height);
            if (lineStart >= 0
                && p + PictureLineHeight::inCellSize(size, room - kCellPadding, mostHeight).width > room) {
                wrapLine();
                h = 0;
            }
            h = std::max(h, PictureLineHeight::inCellSize(size, room - p, mostHeight).height);
            if (lineStart < 0) {
                lineStart = item.element;
            }
            wrapLine(); // a picture ends its line
            h = 0;
            break;
        }
        }
    }
    if (!open) {
        return 0;
    }
    if (lineStart >= 0) {
        countLine(h, lineStart);
    }
    height = std::max(height, finished + paddings + h) + kRowExtraHeight;
    addContinuations();
    m_previousRow = std::move(cells);
    ++m_rowIndex;
    return height;
}
