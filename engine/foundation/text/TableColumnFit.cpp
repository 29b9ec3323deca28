/*
 * Holds two width rules for table rows. fit scales a row's set widths down when they crowd out the
 * columns without one. rowWidths places a row's cells in the grid after the cells spanning down
 * from the row above, and trims them to the table. Both compute in 64 bits and treat a negative
 * table width as 0.
 */
#include "engine/foundation/text/TableColumnFit.h"

#include <algorithm>
#include <cstddef>
#include <utility>

int32_t TableColumnFit::minimalShare(int32_t tableWidth, int32_t columns)
{
    if (tableWidth <= 0 || columns <= 0) {
        return 0;
    }
    // The 64-bit product keeps 2 * columns from overflowing; for example, 600 px over 3 columns
    // gives 100.
    return static_cast<int32_t>(static_cast<int64_t>(tableWidth) / (2 * static_cast<int64_t>(columns)));
}

std::vector<int32_t> TableColumnFit::fit(const std::vector<int32_t>& widths, const std::vector<int32_t>& spans,
                                         int32_t tableWidth)
{
    std::vector<int32_t> fitted = widths;
    int64_t columns = 0;
    int64_t unset = 0;
    int64_t set = 0;
    // A spanning cell, or one without a width, adds its span to unset; a one-column cell with a
    // width of 0 or more adds that width to set; every cell adds its span (at least 1) to columns.
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int64_t span = i < spans.size() ? std::max<int64_t>(spans[i], 1) : 1;
        columns += span;
        if (span > 1 || widths[i] < 0) {
            unset += span;
        } else {
            set += widths[i];
        }
    }
    if (set <= 0 || columns <= 0) {
        return fitted;
    }
    // Example: 600 px, set widths 400 and 400 and one unset column give share 100 and room 500;
    // set 800 passes neither test, so each width becomes 400 * 500 / 800 = 250, and 250 + 250 +
    // 100 fills 600.
    const int64_t width = std::max(tableWidth, 0);
    const int64_t share = width / (2 * columns);
    const int64_t room = std::max<int64_t>(width - unset * share, 0);
    // Widths the table holds are the book's own, however little they leave the other columns, unless they leave
    // them nothing.
    if (set <= room || set < width) {
        return fitted;
    }
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        const int64_t span = i < spans.size() ? std::max<int64_t>(spans[i], 1) : 1;
        if (span == 1 && fitted[i] >= 0) {
            fitted[i] = static_cast<int32_t>(fitted[i] * room / set);
        }
    }
    return fitted;
}

std::vector<int32_t> TableColumnFit::rowWidths(const std::vector<RowCell>& cells, const std::vector<AboveCell>& above,
                                               const std::map<int32_t, int32_t>& columnWidths, int32_t tableWidth)
{
    const auto columns = static_cast<int32_t>(columnWidths.size());
    const auto columnWidth = [&columnWidths](int32_t column) {
        const auto found = columnWidths.find(column);
        return found == columnWidths.end() ? 0 : found->second;
    };
    // The cells in the order they stand: the row's own (index >= 0) and the ones spanning down (-1, their width).
    std::vector<std::pair<int32_t, int32_t>> standing;
    std::vector<bool> set(cells.size(), false);
    int32_t column = 0;
    // Starting at the current column, adds each cell from above that continues into this row and
    // steps over its columns, until a column holds no continuing cell.
    const auto addContinuations = [&]() {
        for (;;) {
            const auto found = std::find_if(above.begin(), above.end(),
                                            [column](const AboveCell& cell) { return cell.column == column; });
            if (found == above.end() || !found->continues) {
                return;
            }
            standing.emplace_back(-1, std::max(found->width, 0));
            column += std::max(found->columns, 1);
        }
    };
    for (std::size_t i = 0; i < cells.size(); ++i) {
        addContinuations();
        int32_t width = 0;
        // A spanning cell sums its grid columns, clipped to the last one; column moves to that
        // last column (never back), so the increment below lands after the span.
        if (cells[i].columnSpan > 0) {
            const int32_t last = std::min(column + cells[i].columnSpan - 1, columns - 1);
            for (int32_t spanned = column; spanned <= last; ++spanned) {
                width += columnWidth(spanned);
            }
            column = std::max(column, last);
        }
        // Only a cell whose spanned columns gave 0 comes here: its own width counts as set, else
        // its column's width is used.
        if (width == 0) {
            set[i] = cells[i].width != kNoWidth;
            width = set[i] ? cells[i].width : columnWidth(column);
        }
        standing.emplace_back(static_cast<int32_t>(i), std::max(width, 0));
        ++column;
    }
    addContinuations();

    const int64_t table = std::max(tableWidth, 0);
    int64_t total = 0;
    int64_t others = 0;
    int64_t setSum = 0;
    for (const auto& [index, width] : standing) {
        total += width;
        (index >= 0 && set[static_cast<std::size_t>(index)] ? setSum : others) += width;
    }
    std::vector<int32_t> widths(cells.size(), 0);
    const int64_t room = std::max<int64_t>(table - others, 0);
    int64_t x = 0;
    for (const auto& [index, width] : standing) {
        int64_t taken = width;
        // Nothing is trimmed while the row fits; continuing cells from above always keep their
        // full width but still advance x.
        if (index >= 0 && total > table) {
            if (set[static_cast<std::size_t>(index)] && setSum > room) {
                taken = taken * room / setSum;
            }
            taken = std::min(taken, std::max<int64_t>(table - x, 0));
        }
        if (index >= 0) {
            widths[static_cast<std::size_t>(index)] = static_cast<int32_t>(taken);
        }
        x += taken;
    }
    return widths;
}
