/*
 * Starts and ends a paragraph of the action's kind. When a list item is collecting, the start goes
 * into the item's buffer as an element, carrying the current text style, instead of being written;
 * otherwise the paragraph is written at once with the element's style.
 */
#include "engine/foundation/xhtml/XHTMLTagParagraphAction.h"

#include <vector>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/HtmlElement.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagParagraphAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    XHTMLParser::ListState& list = parser.getListState();
    std::vector<HtmlElement>* elements = list.collecting ? list.currentElements() : nullptr;
    if (elements != nullptr) {
        // A start that follows buffered content not yet ended adds a split end first, so buffered
        // paragraphs never nest.
        if (!elements->empty() && elements->back().type != HtmlElement::kParagraphEnd) {
            elements->emplace_back(HtmlElement::kParagraphEnd, HtmlElement::kSplitEnd, nullptr);
        }
        elements->emplace_back(HtmlElement::kParagraphStart, kind, parser.currentTextStyle());
        parser.breakTextRun();
        return;
    }
    paragraphStart(parser, kind);
    parser.addParagraphStyle(nullptr, m_indentFirstLine);
}

void XHTMLTagParagraphAction::doAtEnd(XHTMLParser& parser)
{
    if (parser.addEndElement(HtmlElement::kParagraphEnd)) {
        parser.breakTextRun();
        return;
    }
    paragraphEnd(parser);
}
