#include "engine/foundation/xhtml/XHTMLTagBlockquoteAction.h"

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagBlockquoteAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    std::optional<TextStyleLength> below;
    if (TextStyle* own = parser.topStyle()) {
        for (const int32_t side : {TextStyle::kLengthMarginLeft, TextStyle::kLengthMarginRight}) {
            own->insertLength(side, TextStyleLength {kIndent, TextStyle::kUnitEm});
        }
        for (const int32_t side : {TextStyle::kLengthMarginTop, TextStyle::kLengthMarginBottom}) {
            own->insertLength(side, TextStyleLength {kSpace, TextStyle::kUnitEm});
        }
        if (const TextStyleLength* bottom = own->getLength(TextStyle::kLengthMarginBottom)) {
            below = *bottom;
        }
    }
    m_paragraph.doAtStart(parser, attributes);
    if (m_open.size() == kMaxOpen) {
        ++m_untracked;
        return;
    }
    m_open.push_back({parser.getBookReader().getParagraphCounter(), below});
}

void XHTMLTagBlockquoteAction::doAtEnd(XHTMLParser& parser)
{
    m_paragraph.doAtEnd(parser);
    if (m_untracked > 0) {
        --m_untracked;
        return;
    }
    if (m_open.empty()) {
        return;
    }
    const Open open = m_open.back();
    m_open.pop_back();
    // Paragraphs of its own followed the quotation's (which showed none of its text): its bottom margin stands
    // below the last of them, where no paragraph of it carries it. (Inside a list item its paragraphs are written
    // when the item ends; in a table cell blocks only break the cell's line.)
    if (open.below.has_value() && parser.getBookReader().getParagraphCounter() != open.paragraphs
        && !parser.getListState().collecting && !parser.inTableCell()) {
        parser.carryMarginBelow(*open.below);
    }
}
