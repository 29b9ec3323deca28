#ifndef READCORE_ENGINE_FOUNDATION_TEXT_TABLECOLUMNFIT_H
#define READCORE_ENGINE_FOUNDATION_TEXT_TABLECOLUMNFIT_H

#include <cstdint>
#include <vector>

// How the widths a table's cells set fit their table. The engine's pagination and the page layout both fit them
// with this one rule, when they measure a table's columns and when they lay out a row's own cells.
//
// A cell either sets a width (in em or per cent; never wider than the table) or takes a share of what the set
// widths leave. Set widths that together fit the table and leave the columns without one something are kept as
// set (a narrow column beside one of 90% stays narrow). Set widths that fill the table or run past it leave every
// column without a set width a minimal share, half of an equal share of the table's width: they are scaled down
// alike (each in proportion to what it set), so that the set widths and those minimal shares together fill the
// table and no cell runs past its right edge.
//
// Thread-safety: none needed; pure functions.
class TableColumnFit
{
public:
    // A cell without a width of its own.
    static constexpr int32_t kNoWidth = -1;

    // The least width a column without a set width keeps in a table `tableWidth` wide of `columns` columns.
    static int32_t minimalShare(int32_t tableWidth, int32_t columns);

    // Fits the widths of a row's cells into a table `tableWidth` wide: `widths` holds, cell by cell, each cell's
    // set width (0 or more) or kNoWidth, and `spans` (of the same length, or empty for cells of one column each)
    // the columns each cell takes (a cell spanning columns takes its width from them: it counts as that many
    // columns without a set width, whatever it sets). The set widths come back scaled down where they fill the table or
    // run past it and leave the other columns less than their minimal shares, the others unchanged.
    static std::vector<int32_t> fit(const std::vector<int32_t>& widths, const std::vector<int32_t>& spans,
                                    int32_t tableWidth);
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_TABLECOLUMNFIT_H
