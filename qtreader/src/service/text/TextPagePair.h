#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGEPAIR_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGEPAIR_H

#include <cstdint>
#include <utility>
#include <vector>

#include <QPointer>

#include "engine/foundation/text/PageAddress.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/TextPage.h"

// The spread on screen: the engine's page addresses of its pages, the left page and (in two-page mode) the
// right page, and the area map, which finds the placed area of an element by its position (block, paragraph,
// element) for hit tests, the selection and highlights.
//
// Ownership: owns both pages. The map only points to areas (the lines own them): an area the layout takes off a
// line leaves the map, and an entry whose area has been deleted otherwise reads as null. The map is a vector
// sorted by position: the layout registers the areas of a spread almost always in reading order, so an entry
// mostly goes at the end, and clearing it keeps its room for the next spread.
// Thread-safety: none; prepared and painted under the reading core's lock.
class TextPagePair
{
public:
    TextPagePair();
    ~TextPagePair();
    TextPagePair(const TextPagePair&) = delete;
    TextPagePair& operator=(const TextPagePair&) = delete;

    // Empties the area map and clears both pages.
    void clear();
    // Exchanges pages, page addresses and area maps with `other`: a spread laid out ahead takes the shown one's
    // place, and this object stays the spread on screen.
    void swapWith(TextPagePair& other);
    // The position number of the left page's start; the right page's when the left one's is invalid; 0 when
    // both are invalid.
    int64_t getStartNumber() const;

    // Enters `area` under its position (replacing an earlier entry).
    void registerArea(ElementArea* area);
    // Removes the entry of `area`'s position when it is `area`.
    void unregisterArea(const ElementArea* area);
    // The area placed for a position; null when there is none or it is gone.
    QPointer<ElementArea> findArea(const Position& position) const;
    // The same for a position number (as stored), decoded first.
    QPointer<ElementArea> findArea(int64_t number) const;

    PageAddress leftPageIndex; // {-1, -1} until a spread is shown
    PageAddress rightPageIndex;
    TextPage leftPage;
    TextPage rightPage; // used in two-page mode only
    std::vector<std::pair<Position, QPointer<ElementArea>>> areaMap; // in reading order, one entry per position
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGEPAIR_H
