/*
 * Ends whatever paragraph is open at both the start and the end tag of a block element, so its
 * content and what follows it each begin a paragraph of their own. For a term or a definition it
 * first fills in a bold weight or a 2 em left margin on the element's own style entry.
 */
#include "engine/foundation/xhtml/XHTMLTagBlockAction.h"

#include <vector>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/HtmlElement.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagBlockAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    if (TextStyle* own = parser.topStyle()) {
        // A weight of 0 means the element's own style sets none, so a weight the book's CSS sets
        // is kept.
        if (m_role == Role::Term && own->fontWeight() == 0) {
            own->setFontWeight(TextStyle::fontWeightCode("bold"));
        } else if (m_role == Role::Definition && own->getLength(TextStyle::kLengthMarginLeft) == nullptr) {
            own->setLength(TextStyle::kLengthMarginLeft, TextStyleLength {2.0, TextStyle::kUnitEm});
        }
    }
    endOpenParagraph(parser);
}

void XHTMLTagBlockAction::doAtEnd(XHTMLParser& parser)
{
    endOpenParagraph(parser);
}

void XHTMLTagBlockAction::endOpenParagraph(XHTMLParser& parser)
{
    XHTMLParser::ListState& list = parser.getListState();
    std::vector<HtmlElement>* elements = list.collecting ? list.currentElements() : nullptr;
    if (elements != nullptr) {
        // The end marker goes only after some buffered element and never twice in a row, so nested
        // blocks or an empty item add no empty paragraph.
        if (!elements->empty() && elements->back().type != HtmlElement::kParagraphEnd) {
            elements->emplace_back(HtmlElement::kParagraphEnd, HtmlElement::kSplitEnd, nullptr);
        }
        parser.breakTextRun();
        return;
    }
    // An open paragraph is ended normally; otherwise the closed flag is set again and the text run
    // broken, so the next loose text starts a fresh paragraph.
    if (!parser.isParagraphClosed()) {
        paragraphEnd(parser);
    } else {
        // A paragraph begun for loose content takes no more of it.
        parser.setParagraphClosed(true);
        parser.breakTextRun();
    }
}
