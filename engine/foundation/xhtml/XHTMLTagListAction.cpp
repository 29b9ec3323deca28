#include "engine/foundation/xhtml/XHTMLTagListAction.h"

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/xhtml/HtmlElement.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xhtml/XHTMLTagItemAction.h"

namespace {

constexpr int32_t kOrderedList = 60;

// The counter before the first item: the "start" value less one, so that the first item gets the start value; a
// start of 0, or text that is no number, counts from 1. Kept within the int32 range.

int32_t initialCounter(const char* start)
{
    if (start == nullptr) {
        return 0;
    }
    long long value = std::strtoll(start, nullptr, 10);
    if (value == 0) {
        return 0;
    }
    value -= 1;
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

} // namespace

void XHTMLTagListAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    XHTMLParser::ListState& list = parser.getListState();
    // A list inside a list item: what the item holds so far is written first, as an item of the enclosing list
    // (with that list's marker).
    bool resumed = false;
    // A list in a table inside an item that the table interrupted.
    list.tableItems.push_back(!list.collecting && list.continuesItem);
    if (list.collecting) {
        const std::size_t above = XHTMLTagItemAction::entriesOverList(parser);
        // Blocks still open around the nested list (a div wrapping it) show nothing before it.
        resumed = list.continuesItem || XHTMLTagItemAction::showsContent(list.currentElements());
        if (!resumed && (list.outerMarkers.empty() || list.outerMarkers.back().depth == list.listDepth)
            && list.currentBuffer == XHTMLParser::ListState::Buffer::ListTop && list.listDepth >= 1
            && !list.itemCounters.empty()) {
            // The item shows nothing before the nested list: it is counted now, and the nested list's first line
            // (one indent level further right) carries its marker and number too. The rest of the item after the
            // nested list goes on without them. (Past the indent levels the nested list stands where the item
            // stands: the item is counted, but no marker is drawn beside the line's own.)
            const int32_t number = list.countItem();
            const int32_t marker = XHTMLTagItemAction::markerCode(parser, above);
            list.outerMarkers.push_back({marker, number, list.listDepth + 1});
            resumed = true;
            // The starts of those open blocks are not written: they would make an empty first paragraph.
            if (std::vector<HtmlElement>* elements = list.currentElements()) {
                elements->clear();
            }
        }
        XHTMLTagItemAction::endItem(parser, above);
    }
    list.continuesItem = false;
    list.resumedItems.push_back(resumed);
    list.listKinds.push_back(kind);
    list.detachedItem = false;
    const char* type = XMLParser::attributeValue(attributes, "type");
    list.elementLists.push_back(std::make_unique<std::vector<HtmlElement>>());
    const char* start = XMLParser::attributeValue(attributes, "start");
    if (kind == kOrderedList && XMLParser::attributeValue(attributes, "reversed") != nullptr) {
        // Counting down: from the start value, or from the number of items (counted ahead in the document).
        int32_t first = 0;
        if (!XHTMLTagItemAction::readInteger(start, &first)) {
            first = parser.scanListItems(parser.orderedListsSeen());
        }
        list.pushCounter(first < std::numeric_limits<int32_t>::max() ? first + 1 : first, -1,
                         parser.orderedListsSeen());
    } else {
        list.pushCounter(initialCounter(start), 1, kind == kOrderedList ? parser.orderedListsSeen() : 0);
    }
    list.listTypes.push_back(type != nullptr ? type : "");
    ++list.listDepth;
    list.collecting = false;
    parser.breakTextRun();
}

void XHTMLTagListAction::doAtEnd(XHTMLParser& parser)
{
    XHTMLParser::ListState& list = parser.getListState();
    if (!list.listKinds.empty()) {
        list.listKinds.pop_back();
    }
    if (!list.listTypes.empty()) {
        list.listTypes.pop_back();
    }
    if (list.listDepth > 0) {
        --list.listDepth;
    }
    list.detachedItem = true;
    list.popCounter();
    if (!list.elementLists.empty()) {
        list.elementLists.pop_back();
    }
    bool resumed = !list.resumedItems.empty() && list.resumedItems.back();
    if (!list.outerMarkers.empty() && list.outerMarkers.back().depth > list.listDepth) {
        // No item of the list took the enclosing item's marker (it wrote nothing): the item was not shown yet, so
        // it is counted again by what it shows after the list.
        if (!list.itemCounters.empty() && list.itemCounters.back() == list.outerMarkers.back().number) {
            list.uncountItem();
        }
        list.outerMarkers.pop_back();
        resumed = false;
    }
    if (!list.resumedItems.empty()) {
        list.resumedItems.pop_back();
    }
    const bool inTable = !list.tableItems.empty() && list.tableItems.back();
    if (!list.tableItems.empty()) {
        list.tableItems.pop_back();
    }
    // Still in the table: the item's rest is buffered again when the table ends, after the rest of the cell.
    list.continuesItem = inTable;
    if (inTable && !list.elementLists.empty()) {
        list.collecting = false;
        list.currentBuffer = XHTMLParser::ListState::Buffer::ListTop;
        list.detachedItem = false;
    } else if (list.elementLists.empty()) {
        list.collecting = false;
        if (list.currentBuffer == XHTMLParser::ListState::Buffer::ListTop) {
            list.currentBuffer = XHTMLParser::ListState::Buffer::None;
        }
    } else {
        // The rest of the enclosing item is buffered again.
        list.currentBuffer = XHTMLParser::ListState::Buffer::ListTop;
        list.collecting = true;
        list.detachedItem = false;
        list.continuesItem = resumed;
    }
    parser.breakTextRun();
}
