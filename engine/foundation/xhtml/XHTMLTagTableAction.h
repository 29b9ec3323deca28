#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGTABLEACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGTABLEACTION_H

#include "engine/foundation/xhtml/XHTMLTagParagraphBaseAction.h"

// table: a paragraph of kind 80 that only starts the table (the page layout measures the columns from there);
// its caption, rows and cells follow (XHTMLTagRowAction, XHTMLTagCellAction). A table inside another table or
// inside a list item is read as text: its rows break the cell's line, its cells are set off by a blank.
class XHTMLTagTableAction : public XHTMLTagParagraphBaseAction
{
public:
    XHTMLTagTableAction()
        : XHTMLTagParagraphBaseAction(80)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGTABLEACTION_H
