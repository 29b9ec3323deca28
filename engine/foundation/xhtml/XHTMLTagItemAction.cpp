#include "engine/foundation/xhtml/XHTMLTagItemAction.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/HtmlElement.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

namespace {

constexpr int32_t kOrderedList = 60;
constexpr int32_t kUnorderedList = 61;

// List-style-type codes.
constexpr int32_t kDisc = 2;
constexpr int32_t kCircle = 3;
constexpr int32_t kSquare = 4;
constexpr int32_t kDecimal = 5;
constexpr int32_t kLowerRoman = 7;
constexpr int32_t kUpperRoman = 8;
constexpr int32_t kLowerLatin = 12;
constexpr int32_t kUpperLatin = 13;

// Items of lists nested deeper than this are indented as far as this level's: each level takes 2 em, and deeper
// indents would leave a page no room for the item's text.
constexpr int32_t kMaxIndentLevel = 4;

// The list level items are drawn at: an item outside any list counts as level 1.
int32_t effectiveDepth(const XHTMLParser::ListState& list)
{
    return std::max(list.listDepth, 1);
}

} // namespace

void XHTMLTagItemAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    XHTMLParser::ListState& list = parser.getListState();
    if (list.detachedItem) {
        // An li directly inside another li outside any list: the first one's content so far is written first.
        if (list.collecting && list.currentBuffer == XHTMLParser::ListState::Buffer::Detached) {
            endItem(parser);
        }
        list.detachedElements = std::make_unique<std::vector<HtmlElement>>();
        list.currentBuffer = XHTMLParser::ListState::Buffer::Detached;
        if (list.itemCounters.empty()) {
            list.pushCounter(0, 1);
        }
    } else {
        list.currentBuffer = XHTMLParser::ListState::Buffer::ListTop;
    }
    int32_t value = 0;
    if (readInteger(XMLParser::attributeValue(attributes, "value"), &value)) {
        list.setNextItemNumber(value);
    }
    list.collecting = true;
    list.itemFamily = parser.currentTextStyle()->fontFamily();
    parser.breakTextRun();
}

void XHTMLTagItemAction::doAtEnd(XHTMLParser& parser)
{
    endItem(parser);
    parser.breakTextRun();
}

int32_t XHTMLTagItemAction::markerCode(XHTMLParser& parser, std::size_t above)
{
    XHTMLParser::ListState& list = parser.getListState();
    const std::string type = list.listTypes.empty() ? std::string() : list.listTypes.back();
    if (type == "A") {
        return kUpperLatin;
    }
    if (type == "a") {
        return kLowerLatin;
    }
    if (type == "I") {
        return kUpperRoman;
    }
    if (type == "i") {
        return kLowerRoman;
    }
    if (type == "disc") {
        return kDisc;
    }
    if (type == "circle") {
        return kCircle;
    }
    if (type == "square") {
        return kSquare;
    }
    // The CSS of the list element (on top, the li's entry being gone, unless `above` entries stand over it) or of
    // the element around it.
    const std::vector<StyleStackEntry>& stack = parser.getStyleStack();
    for (std::size_t below = above + 1; below <= above + 2 && below <= stack.size(); ++below) {
        const TextStyle* style = stack[stack.size() - below].style.get();
        if (style != nullptr && style->listStyleType() != 0) {
            return style->listStyleType();
        }
    }
    const int32_t listKind = list.listKinds.empty() ? kUnorderedList : list.listKinds.back();
    if (listKind == kOrderedList) {
        return kDecimal;
    }
    const int32_t depth = effectiveDepth(list);
    return depth == 1 ? kDisc : depth == 2 ? kCircle : kSquare;
}

bool XHTMLTagItemAction::holdsContent(const std::vector<HtmlElement>* elements)
{
    // Whatever endItem() writes carries the marker and the number, an empty paragraph too.
    return elements != nullptr && !elements->empty();
}

bool XHTMLTagItemAction::showsContent(const std::vector<HtmlElement>* elements)
{
    if (elements == nullptr) {
        return false;
    }
    for (const HtmlElement& element : *elements) {
        const bool wrapper = (element.type == HtmlElement::kParagraphStart && element.data.empty())
            || (element.type == HtmlElement::kParagraphEnd && element.kind == HtmlElement::kSplitEnd);
        if (!wrapper) {
            return true;
        }
    }
    return false;
}

bool XHTMLTagItemAction::holdsOnlyEmptyBlocks(const std::vector<HtmlElement>* elements)
{
    if (elements == nullptr) {
        return false;
    }
    for (const HtmlElement& element : *elements) {
        const bool empty = (element.type == HtmlElement::kParagraphStart && element.data.empty())
            || element.type == HtmlElement::kParagraphEnd;
        if (!empty) {
            return false;
        }
    }
    return true;
}

void XHTMLTagItemAction::writeBoxedEmptyBlocks(XHTMLParser& parser, std::vector<HtmlElement>* elements)
{
    const auto drawsBox = [](const TextStyle* style) {
        if (style == nullptr || style->boxSplitsNothing()) {
            return false;
        }
        if (style->boxedBySplittingRules()) {
            return true;
        }
        for (const TextStyle::BorderSide side : {TextStyle::BorderSide::Left, TextStyle::BorderSide::Top,
                                                 TextStyle::BorderSide::Right, TextStyle::BorderSide::Bottom}) {
            if (style->borderStyle(side) != 0) {
                return true;
            }
        }
        return !style->backgroundColour().empty();
    };
    const double margin = 2.0 * std::min(effectiveDepth(parser.getListState()), kMaxIndentLevel);
    std::vector<HtmlElement> boxed;
    for (std::size_t i = 0; i + 1 < elements->size(); ++i) {
        HtmlElement& start = (*elements)[i];
        const HtmlElement& end = (*elements)[i + 1];
        // (A block whose end a later block wrote is still open around what follows: it does not stand alone.)
        if (start.type != HtmlElement::kParagraphStart || !start.data.empty() || !drawsBox(start.style.get())
            || end.type != HtmlElement::kParagraphEnd || end.kind == HtmlElement::kSplitEnd) {
            continue;
        }
        start.style->setLength(TextStyle::kLengthMarginLeft, parser.listMarginLeft(margin));
        boxed.push_back(std::move(start));
        boxed.emplace_back(HtmlElement::kParagraphEnd, -1, nullptr);
        ++i;
    }
    if (!boxed.empty()) {
        parser.flushElements(boxed);
    }
}

bool XHTMLTagItemAction::readInteger(const char* text, int32_t* value)
{
    if (text == nullptr) {
        return false;
    }
    const char* at = text;
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f') {
        ++at;
    }
    bool negative = false;
    if (*at == '-' || *at == '+') {
        negative = *at == '-';
        ++at;
    }
    if (*at < '0' || *at > '9') {
        return false;
    }
    int64_t number = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        number = std::min<int64_t>(number * 10 + (*at - '0'), int64_t(1) << 32);
    }
    number = negative ? -number : number;
    *value = static_cast<int32_t>(
        std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return true;
}

bool XHTMLTagItemAction::interruptItem(XHTMLParser& parser)
{
    XHTMLParser::ListState& list = parser.getListState();
    std::vector<HtmlElement>* elements = list.currentElements();
    const bool counted = list.continuesItem;
    if (!counted && elements != nullptr && (!showsContent(elements) || holdsOnlyEmptyBlocks(elements))) {
        // Only the starts of blocks still open around the table (a div wrapping it), or empty blocks closed before
        // it: written, they would make empty paragraphs, the first taking the item's marker and number, on a line
        // of their own or on none. The table carries them instead; an empty block that draws a box still shows it.
        if (holdsOnlyEmptyBlocks(elements)) {
            writeBoxedEmptyBlocks(parser, elements);
        }
        elements->clear();
    }
    const bool shown = holdsContent(elements);
    if (elements != nullptr && !elements->empty()) {
        endItem(parser); // counts the item unless it was counted before
    } else if (!counted) {
        list.countItem();
    }
    list.collecting = false;
    list.continuesItem = true;
    return !counted && !shown;
}

void XHTMLTagItemAction::takeOuterMarker(XHTMLParser& parser, TextStyle& style)
{
    XHTMLParser::ListState& list = parser.getListState();
    if (list.outerMarkers.empty() || list.outerMarkers.back().depth != list.listDepth
        || list.currentBuffer == XHTMLParser::ListState::Buffer::Detached) {
        return;
    }
    // Every item waiting up the chain shows its marker on this line, at its own indent: as many indent levels left
    // of the line's own marker as it stands left of the line. Past the indent levels items stand where the items
    // they hold stand: such an item is counted, but its marker would cover the one drawn there, so it has none.
    const int32_t lineLevel = std::min(list.listDepth, kMaxIndentLevel);
    for (const XHTMLParser::ListState::OuterMarker& outer : list.outerMarkers) {
        const int32_t levelsLeft = lineLevel - std::min(outer.depth - 1, kMaxIndentLevel);
        if (outer.marker != 0 && levelsLeft >= 1) {
            style.setOuterListMarker(outer.marker, outer.number, levelsLeft);
        }
    }
    list.outerMarkers.clear();
}

std::size_t XHTMLTagItemAction::entriesOverList(XHTMLParser& parser)
{
    const std::vector<StyleStackEntry>& stack = parser.getStyleStack();
    for (std::size_t i = stack.size(); i > 0; --i) {
        if (stack[i - 1].tag == "li") {
            return stack.size() - (i - 1);
        }
    }
    return 1;
}

void XHTMLTagItemAction::endItem(XHTMLParser& parser, std::size_t above)
{
    XHTMLParser::ListState& list = parser.getListState();
    const bool detached = list.currentBuffer == XHTMLParser::ListState::Buffer::Detached;
    const bool continued = list.continuesItem;
    list.continuesItem = false;
    std::vector<HtmlElement>* elements = list.currentElements();
    if (elements == nullptr || elements->empty()) {
        list.collecting = false;
        if (detached) {
            list.detachedElements.reset();
            list.currentBuffer = XHTMLParser::ListState::Buffer::None;
        }
        return;
    }

    if (list.itemCounters.empty()) {
        list.pushCounter(0, 1);
    }
    const int32_t number = continued ? list.itemCounters.back() : list.countItem();
    const int32_t marker = markerCode(parser, above);

    HtmlElement& first = elements->front();
    const bool marked = first.type == HtmlElement::kParagraphStart && first.style != nullptr && !continued;
    if (marked) {
        first.style->setListStyleType(marker);
        first.style->setListItemNumber(number);
        if (first.style->fontFamily() != list.itemFamily) {
            first.style->setItemFontFamily(list.itemFamily);
        }
        takeOuterMarker(parser, *first.style);
    }
    const double margin = 2.0 * std::min(effectiveDepth(list), kMaxIndentLevel);
    for (HtmlElement& element : *elements) {
        if (element.type == HtmlElement::kParagraphStart) {
            if (element.style == nullptr) {
                element.style = parser.currentTextStyle();
            }
            element.style->setLength(TextStyle::kLengthMarginLeft, parser.listMarginLeft(margin));
            // The one the marker stands at and those it does not stand at alike.
            element.style->setItemParagraph(true);
        }
    }
    if (elements->back().type != HtmlElement::kParagraphEnd) {
        elements->emplace_back(HtmlElement::kParagraphEnd, -1, nullptr);
    }

    parser.flushElements(*elements);
    if (detached) {
        list.detachedElements.reset();
        list.currentBuffer = XHTMLParser::ListState::Buffer::None;
    }
    list.collecting = false;
}
