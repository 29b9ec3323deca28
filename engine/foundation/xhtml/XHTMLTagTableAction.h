#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGTABLEACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGTABLEACTION_H

#include <optional>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

// table: a paragraph of kind 80 that only starts the table (the page layout measures the columns from there), its left
// and right margins where the table stands: 0, or a list item's indent for a table inside a list item (what the item
// holds before the table is written first, the rest after it; an item that shows nothing before the table has its
// marker and number on the table's start, the layout drawing them by its first row, and the table gets the item's
// first-line indent, by which the layout moves it right so that its marker stands where the other items' markers stand;
// its further parts get the indent too, with the marker "none"); its caption, rows and cells follow (XHTMLTagRowAction,
// XHTMLTagCellAction).
//
// A table inside a cell of a table ends the row there and is a table of its own below it, standing in the cell's
// columns: its start names them (the cell's first column and its span), and the page layout lays it out in their
// widths as it measured them for the table around it; its margins give the same columns in per cent of that table's
// width, the columns taken as equal (for an outer table without measured columns); when it ends, the outer table starts
// again with the rest of the row: empty cells in place of the cells before, then the cell the inner table stood in,
// again with its style. The parts of the outer table keep one number of columns: that of the first part's first row
// with cells (all that row's cells, the document read ahead for those after the inner table); the first row with cells
// of each part is filled up to it with empty cells. A row that shows nothing before the inner table (the table opens
// its first cell, or the cells before are empty) is not written at all (the parser's RowHoldingBookReader holds a row's
// start back until it shows something), nor is the rest of the row after the inner table when it shows nothing (the
// next row, if any, then opens the next part). Cells of rows above that span into the row go on in the next part as
// empty cells spanning the rows left, so that its rows place their cells as under those cells. Tables deeper than that,
// and a table inside a list item inside a table cell, are read as text: their rows break the cell's line, their cells
// are set off by a blank.
class XHTMLTagTableAction : public XHTMLTagParagraphBaseAction
{
public:
    XHTMLTagTableAction()
        : XHTMLTagParagraphBaseAction(80)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    // Writes the paragraph that starts a table with these margins, and the list marker (a list-style-type code,
    // 0 for none) and number of the item the table stands for (none for a table that stands for no item); for a
    // table in a cell, the cell's first column and the columns it takes (TextStyle::cellColumn()).
    void writeStart(XHTMLParser& parser, const char** attributes, const TextStyleLength& left,
                    const TextStyleLength& right, int32_t marker = 0, std::optional<int32_t> number = std::nullopt,
                    int32_t cellColumn = -1, int32_t cellSpan = 0) const;
    // The outer table goes on after a table in one of its cells (see the class comment).
    void resumeOuterRow(XHTMLParser& parser) const;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGTABLEACTION_H
