#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCOLUMNACTION_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCOLUMNACTION_H

#include <cstdint>
#include <optional>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xhtml/XHTMLTextModeTagAction.h"

// col and colgroup (`group`) of the outermost table, before its first row and outside its caption: the width each
// sets (its CSS width, else its width attribute) for the columns it takes (its span attribute, 1 unless a number
// above 1, at most 1000). A col without a width takes that of the colgroup around it; a colgroup without cols takes
// its span of columns itself. A cell that sets no width (neither in CSS nor by a width attribute) and spans one column
// takes its column's width (columnWidth()). Nothing is written for either element.
class XHTMLTagColumnAction : public XHTMLTextModeTagAction
{
public:
    explicit XHTMLTagColumnAction(bool group)
        : m_group(group)
    { }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

    // The width the cols of `table` set for `column`: a width in em, per cent (of the table) or another length
    // the layout takes as it takes a cell's own; widths in pixels only when every column the cols name sets one
    // in pixels, then as per cent of their sum (the columns keep the book's proportions, whatever its page
    // width); none otherwise.
    static std::optional<TextStyleLength> columnWidth(const XHTMLParser::TableState& table, int32_t column);

private:
    const bool m_group;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLTAGCOLUMNACTION_H
