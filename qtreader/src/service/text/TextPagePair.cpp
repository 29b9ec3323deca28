/*
 * Keeps the spread's two pages and an area map: a vector of position and area pairs kept sorted by
 * position. registerArea() appends when the position is past the last entry, the usual case in
 * reading order, and otherwise finds its place by binary search; unregisterArea() and findArea()
 * use the same search, with positionBefore as its ordering.
 */
#include "qtreader/src/service/text/TextPagePair.h"

#include <algorithm>
#include <utility>

namespace {

bool positionBefore(const std::pair<Position, QPointer<ElementArea>>& entry, const Position& position)
{
    return entry.first < position;
}

} // namespace

TextPagePair::TextPagePair() = default;

TextPagePair::~TextPagePair() = default;

void TextPagePair::clear()
{
    areaMap.clear();
    leftPage.clear();
    rightPage.clear();
}

void TextPagePair::swapWith(TextPagePair& other)
{
    std::swap(leftPageIndex, other.leftPageIndex);
    std::swap(rightPageIndex, other.rightPageIndex);
    leftPage.swapWith(other.leftPage);
    rightPage.swapWith(other.rightPage);
    areaMap.swap(other.areaMap);
}

int64_t TextPagePair::getStartNumber() const
{
    if (!leftPage.startPosition.isInvalid()) {
        return leftPage.startPosition.getCurrentNumber();
    }
    if (!rightPage.startPosition.isInvalid()) {
        return rightPage.startPosition.getCurrentNumber();
    }
    return 0;
}

void TextPagePair::registerArea(ElementArea* area)
{
    if (area == nullptr) {
        return;
    }
    const Position position(*area);
    // Appending keeps the order only because the new position is strictly greater than the last
    // one.
    if (areaMap.empty() || areaMap.back().first < position) {
        areaMap.emplace_back(position, area);
        return;
    }
    const auto entry = std::lower_bound(areaMap.begin(), areaMap.end(), position, positionBefore);
    if (entry != areaMap.end() && entry->first == position) {
        // An equal position takes the newer area, so each position has one entry.
        entry->second = area;
    } else {
        areaMap.emplace(entry, position, area);
    }
}

void TextPagePair::unregisterArea(const ElementArea* area)
{
    if (area == nullptr) {
        return;
    }
    const Position position(*area);
    const auto entry = std::lower_bound(areaMap.begin(), areaMap.end(), position, positionBefore);
    // The area check stops a late unregister from removing an entry a newer area has taken over.
    if (entry != areaMap.end() && entry->first == position && entry->second.data() == area) {
        areaMap.erase(entry);
    }
}

QPointer<ElementArea> TextPagePair::findArea(const Position& position) const
{
    const auto entry = std::lower_bound(areaMap.begin(), areaMap.end(), position, positionBefore);
    // lower_bound gives the first entry not before the position; only an exact match counts.
    return entry == areaMap.end() || !(entry->first == position) ? QPointer<ElementArea>() : entry->second;
}

QPointer<ElementArea> TextPagePair::findArea(int64_t number) const
{
    Position position;
    position.setCurrentNumber(number);
    return findArea(position);
}
