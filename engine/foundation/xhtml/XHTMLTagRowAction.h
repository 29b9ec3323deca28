#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGROWACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGROWACTION_H

#include "engine/foundation/xhtml/XHTMLTagParagraphAction.h"
#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

// tr: in a table, a paragraph of kind 82 (first line not indented) whose cells are regions of it. Inside a cell
// (a table in a table read as text) it breaks the cell's line; outside any table it is a paragraph of kind 51
// whose cells run on in it.
class XHTMLTagRowAction : public XHTMLTagParagraphBaseAction
{
public:
    XHTMLTagRowAction()
        : XHTMLTagParagraphBaseAction(82)
        , m_textRow(51, false)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

    // Ends the open cell and the open row of the outermost table, if any; the first row with cells of a part of a
    // split table gets empty cells up to the table's columns (see XHTMLTagTableAction).
    static void closeRow(XHTMLParser& parser);

    // The column a cell of `span` columns starting now in the open row takes: the first one from the row's next
    // column on that no cell of a row above spans into. In the first row of a part after a table in a cell, the
    // cells spanning into the columns passed over are written first (as empty cells spanning the rows left).
    static int32_t claimColumn(XHTMLParser& parser, int32_t span);
    // Writes, in the first row of a part after a table in a cell, an empty cell in place of the cell of a row
    // above that spans into `column` (one for all the columns that cell spans), with the rows it still spans;
    // returns the column after those it spans.
    static int32_t writeCover(XHTMLParser& parser, int32_t column);

private:
    XHTMLTagParagraphAction m_textRow;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGROWACTION_H
