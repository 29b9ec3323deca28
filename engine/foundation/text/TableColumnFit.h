#ifndef READCORE_ENGINE_FOUNDATION_TEXT_TABLECOLUMNFIT_H
#define READCORE_ENGINE_FOUNDATION_TEXT_TABLECOLUMNFIT_H

#include <cstdint>
#include <map>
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
    // The most columns a table is given (however many its cells span): a hostile book or a damaged file cannot
    // make its column list large.
    static constexpr int32_t kMaxColumns = 1000;

    // The least width a column without a set width keeps in a table `tableWidth` wide of `columns` columns.
    static int32_t minimalShare(int32_t tableWidth, int32_t columns);

    // Fits the widths of a row's cells into a table `tableWidth` wide: `widths` holds, cell by cell, each cell's
    // set width (0 or more) or kNoWidth, and `spans` (of the same length, or empty for cells of one column each)
    // the columns each cell takes (a cell spanning columns takes its width from them: it counts as that many
    // columns without a set width, whatever it sets). The set widths come back scaled down where they fill the table or
    // run past it and leave the other columns less than their minimal shares, the others unchanged.
    static std::vector<int32_t> fit(const std::vector<int32_t>& widths, const std::vector<int32_t>& spans,
                                    int32_t tableWidth);

    // A row's own cell: its width fitted by fit() (0 or more) or kNoWidth, and the columns it spans (0 or 1 for
    // one).
    struct RowCell
    {
        int32_t width = kNoWidth;
        int32_t columnSpan = 0;
    };
    // A cell of the row above as it stood in the grid: its first column, the columns it takes, its width, and
    // whether it spans down into this row (then it stands there again before the cells of this row that follow
    // it, as wide as it is).
    struct AboveCell
    {
        int32_t column = 0;
        int32_t columns = 1;
        int32_t width = 0;
        bool continues = false;
    };

    // The width each of a row's own `cells` takes in a table `tableWidth` wide whose grid columns are
    // `columnWidths` (column -> width): each cell stands in its real column, after the cells spanning down from
    // `above` into this row and the columns the cells before it span; a cell spanning columns takes their summed
    // width (its own when they have none), another its set width, else its column's width. When the row's cells
    // and the cells spanning down into it together run past the table (a later row's set width beside its other
    // cells' columns, a cell spanning down beside them), the set widths are scaled down alike into what the others
    // leave, and a cell that still reaches past the table's right edge ends there (nothing is left to a cell
    // standing wholly past it). The engine's pagination and the page layout both place a row's cells with this.
    static std::vector<int32_t> rowWidths(const std::vector<RowCell>& cells, const std::vector<AboveCell>& above,
                                          const std::map<int32_t, int32_t>& columnWidths, int32_t tableWidth);
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_TABLECOLUMNFIT_H
