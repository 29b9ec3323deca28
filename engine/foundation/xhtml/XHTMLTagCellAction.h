#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCELLACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCELLACTION_H

#include <cstdint>

#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

// td (83) and th (81, bold unless the book sets a weight): in an open row of a table, a region of the row's
// paragraph with the cell's style (its colspan and rowspan attributes as the style's spans, a width attribute in per
// cent as its width where its CSS sets none, and where neither sets one its column's width as the table's col
// elements set it: XHTMLTagColumnAction). Elsewhere (a table
// read as text inside a cell, a cell outside a row) the cell's text runs on, set off from the text of the cells
// before it by one blank, whatever the script.
class XHTMLTagCellAction : public XHTMLTagParagraphBaseAction
{
public:
    explicit XHTMLTagCellAction(int32_t code)
        : XHTMLTagParagraphBaseAction(code)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

    // Ends the open cell of the outermost table's open row, if any.
    static void closeCell(XHTMLParser& parser);
    // A span attribute's number of rows or columns: 0 unless it is a number above 1 (at most 1000).
    static int32_t spanOf(const char** attributes, const char* name);
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCELLACTION_H
