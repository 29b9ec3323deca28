#include "qtreader/src/service/text/TextPagePair.h"

TextPagePair::TextPagePair() = default;

TextPagePair::~TextPagePair() = default;

void TextPagePair::clear()
{
    areaMap.clear();
    leftPage.clear();
    rightPage.clear();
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
    if (area != nullptr) {
        areaMap[Position(*area)] = area;
    }
}

void TextPagePair::unregisterArea(const ElementArea* area)
{
    if (area == nullptr) {
        return;
    }
    const auto entry = areaMap.find(Position(*area));
    if (entry != areaMap.end() && entry->second.data() == area) {
        areaMap.erase(entry);
    }
}

QPointer<ElementArea> TextPagePair::findArea(const Position& position) const
{
    const auto entry = areaMap.find(position);
    return entry == areaMap.end() ? QPointer<ElementArea>() : entry->second;
}

QPointer<ElementArea> TextPagePair::findArea(int64_t number) const
{
    Position position;
    position.setCurrentNumber(number);
    return findArea(position);
}
