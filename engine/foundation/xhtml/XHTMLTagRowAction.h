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

private:
    XHTMLTagParagraphAction m_textRow;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGROWACTION_H
