#ifndef READCORE_ENGINE_FORMATS_PAGINATION_TABLEROWLAYOUT_H
#define READCORE_ENGINE_FORMATS_PAGINATION_TABLEROWLAYOUT_H

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "engine/foundation/text/LineBreakRule.h"
#include "engine/foundation/text/TableColumnFit.h"
#include "engine/foundation/text/TableRowSplit.h"

// The height of a table row as the page layout lays the row out: its cells side by side in the table's
// columns, each cell's characters and pictures placed one after another from a padding at its left and wrapped
// at its right padding where the line-break rule breaks a paragraph's line (words move on whole), the row as high
// as its tallest cell plus a fixed extra. Pagination feeds the row's
// content in order (cells, characters with their measured widths, pictures, paragraphs and line breaks inside a
// cell) and asks for the height when the row ends. A row taller than a page is cut between its cells' lines
// (TableRowSplit) over the cellLines() of the row that ended last; each line is named by the element of the row
// paragraph it starts with, counted from the row's start, one for every region, style, character and picture fed
// (skipElement() for one the row's layout passes over: the row's own region and style, inline styles).
//
// The columns are measured from the first row of the table that holds anything: one column per cell (a cell
// spanning n columns counts n; the table keeps at least the columns its start counts its rows' cells starting in,
// so that a later row holding more cells than the first, or pushed right by cells of rows above spanning down,
// keeps a column for each; at most TableColumnFit::kMaxColumns), a cell with a width in em or per cent (of the
// table's width) keeps it, the others share the rest of the table's width (the text width less the table's margins)
// equally; widths set past what the table leaves them are scaled down (TableColumnFit), there and in every row's own
// cells. Cells spanning rows below keep their columns in those rows.
//
// Thread-safety: none; one per pagination direction.
class TableRowLayout
{
public:
    // As the page layout lays rows out: the padding left of a cell's content and between its lines, and the
    // height every row gets on top of its content.
    static constexpr int32_t kCellPadding = 5;
    static constexpr int32_t kRowExtraHeight = 10;
    // The room between a row and a line after it that a line break ends, instead of the line spacing.
    static constexpr int32_t kRowToBreakSpace = 5;

    // A cell without a width of its own in em or per cent.
    static constexpr int32_t kNoWidth = TableColumnFit::kNoWidth;

    // A cell's own spans and lengths, in pixels: its width in em (of the text size) or per cent (of the text
    // width), or kNoWidth; its top and bottom padding together.
    struct CellStyle
    {
        int32_t columnSpan = 0;
        int32_t rowSpan = 0;
        int32_t width = kNoWidth;
        int32_t paddings = 0;
    };

    // `readWidth` is the width the columns share, `wordSpace` the room after a wide character, `textSize` the
    // height of a wide character without a size; `rule` (borrowed, may be null for one without barred
    // characters) breaks the cells' lines.
    void configure(int32_t readWidth, int32_t wordSpace, int32_t textSize, const LineBreakRule* rule = nullptr);

    // A table starts: its columns are measured anew, no row spans into its first row. A caption may follow.
    void startTable();
    // The table's left and right margins in pixels (its start paragraph's): its columns share the text width
    // less both. 0 until set.
    void setMargins(int32_t left, int32_t right);
    // The height of the page's text area (0: none set): a picture in a cell is drawn small enough for its row to
    // fit it (PictureLineHeight::inCellSize), as the page layout draws it.
    void setReadHeight(int32_t readHeight) { m_readHeight = readHeight; }
    // The table's width: the text width less its margins.
    int32_t tableWidth() const { return m_tableWidth; }
    // The columns the table's rows start cells in, all rows counted (its start's TextStyle::tableColumns()): the
    // table has at least this many. 0 until set.
    void setTableColumns(int32_t columns);
    // This table stands in a cell of another: the tables after it are still given the columns of the table before
    // it (previousColumns()), not its own. Cleared by startTable().
    void standInCell() { m_inCell = true; }
    // The columns measured for the last table before this one that stands in no cell (the table around a table
    // standing in one of its cells):
    // in *before the summed width of its columns before `first`, in *width that of the `span` columns from
    // `first`. False when that table had no columns measured or fewer than first + span.
    bool previousColumns(int32_t first, int32_t span, int32_t* before, int32_t* width) const;
    // Something other than a row, or a caption right after the start, stands in the table before its first row
    // with content: the page layout finds no columns, and every row of the table is 0 high.
    void interrupt();
    void noteCaption();
    bool awaitsCaption() const { return m_state == State::Started; }
    bool measuresRows() const { return m_state != State::None; }

    void startRow();
    // An element the row's layout passes over (a region other than a cell or a break, an inline style).
    void skipElement() { ++m_element; }
    // The element of the row paragraph the next item fed is.
    int32_t nextElement() const { return m_element; }
    // Something was written in the row (a region, a style, a character, a picture): it is not empty.
    void markContent() { m_rowHasContent = true; }
    // A cell starts; its style follows with setCellStyle() (a cell without one keeps none).
    void startCell();
    void setCellStyle(const CellStyle& style);
    // A character (`utf8`) `width` wide at font size `pixels`; `wide` for a character set in a cell of the font
    // size.
    void addCharacter(int32_t width, int32_t pixels, bool wide, std::string_view utf8 = "x");
    void addPicture(int32_t width, int32_t height);
    // A paragraph inside the cell: the cell's line breaks.
    void breakLine();
    // A line break (br) inside the cell: the cell's line breaks, and a line it ends with nothing on it is as high
    // as the text size.
    void addLineBreak();
    // The row's height; the row is counted (for the cells spanning into the next one).
    int32_t endRow();
    // The lines of each cell of the row that ended last (a cell spanning rows counts all its lines in the row it
    // starts in).
    const std::vector<std::vector<TableRowSplit::Line>>& cellLines() const { return m_cellLines; }
    // The element each of those cells starts with (its region's start), in the same order: a cell without lines
    // (an empty one) is found by it too.
    const std::vector<int32_t>& cellStarts() const { return m_cellStarts; }

private:
    enum class State { None, Started, Awaiting, Measured };
    enum class ItemKind { Cell, Style, Character, Picture, Break, LineBreak };
    struct Item
    {
        ItemKind kind = ItemKind::Character;
        int32_t width = 0;
        int32_t height = 0; // a character's font size, a picture's height
        bool wide = false;
        CellStyle style;
        LineBreakRule::Item text; // a character's, its element its index among the row's characters
        int32_t element = 0; // its element in the row paragraph
    };
    // A cell of the previous row laid out: the row and span of the cell it continues or is (origin), its width.
    struct PlacedCell
    {
        int32_t originRow = -1;
        int32_t originSpan = 0;
        int32_t width = 0;
        int32_t column = 0; // the first grid column it stands in
        int32_t columns = 1; // the grid columns it takes
    };

    // The width each cell of the row set (or kNoWidth), fitted into the table (TableColumnFit), cell by cell;
    // `extraColumns` columns without a set width stand after the row's cells (columns only later rows fill).
    std::vector<int32_t> fittedCellWidths(int32_t extraColumns = 0) const;
    // The width each cell of the row takes in its real column (TableColumnFit::rowWidths), cell by cell.
    std::vector<int32_t> placedCellWidths() const;
    void measureColumns();

    int32_t m_readWidth = 0;
    int32_t m_readHeight = 0;
    int32_t m_tableWidth = 0; // the text width less the table's margins
    int32_t m_tableColumns = 0; // the columns all the table's rows start cells in
    int32_t m_wordSpace = 0;
    int32_t m_textSize = 0;
    const LineBreakRule* m_rule = nullptr;
    LineBreakRule m_plainRule;
    State m_state = State::None;
    std::map<int32_t, int32_t> m_columnWidths;
    std::map<int32_t, int32_t> m_previousColumnWidths; // those of the last table before standing in no cell
    bool m_inCell = false; // this table stands in a cell of another
    std::vector<Item> m_items;
    bool m_rowHasContent = false;
    int32_t m_rowIndex = 0;
    std::vector<PlacedCell> m_previousRow;
    int32_t m_element = 0; // the element the next item is
    std::vector<std::vector<TableRowSplit::Line>> m_cellLines;
    std::vector<int32_t> m_cellStarts;
};

#endif // READCORE_ENGINE_FORMATS_PAGINATION_TABLEROWLAYOUT_H
