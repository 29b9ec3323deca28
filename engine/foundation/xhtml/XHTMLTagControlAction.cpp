/*
 * Shared start and end of inline runs for the control actions. While a list item is collecting,
 * startInline buffers an inline piece of the run's kind, preceded by a kind-51 paragraph start
 * when the buffer is still empty. Otherwise it flushes pending data to the book reader, starts the
 * text kind and adds the current style.
 */
#include "engine/foundation/xhtml/XHTMLTagControlAction.h"

#include <memory>
#include <vector>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/HtmlElement.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagControlAction::startInline(XHTMLParser& parser, int32_t runKind)
{
    XHTMLParser::ListState& list = parser.getListState();
    std::vector<HtmlElement>* elements = list.collecting ? list.currentElements() : nullptr;
    if (elements != nullptr) {
        if (elements->empty()) {
            elements->emplace_back(HtmlElement::kParagraphStart, 51, parser.currentTextStyle());
        }
        elements->emplace_back(HtmlElement::kInlinePiece, runKind, parser.currentTextStyle());
        return;
    }
    AbstractBookReader& reader = parser.getBookReader();
    reader.passDataToParser();
    reader.flushData();
    reader.startTextType(runKind);
    const std::unique_ptr<TextStyle> style = parser.currentTextStyle();
    reader.addStyle(*style, true);
}

void XHTMLTagControlAction::endInline(XHTMLParser& parser, int32_t runKind)
{
    // A true result means the parser took the end itself, and the reader is left untouched, just
    // as startInline writes nothing to the reader while buffering.
    if (parser.addEndElement(HtmlElement::kInlineEnd)) {
        return;
    }
    AbstractBookReader& reader = parser.getBookReader();
    reader.passDataToParser();
    reader.flushData();
    reader.endTextType(runKind);
}
