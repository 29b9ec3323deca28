#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

#include "qtreader/src/service/text/ParagraphPosition.h"
#include "qtreader/src/service/text/TextLine.h"

class AbstractTextStressBase;

// One laid-out page: its lines from top to bottom, the overlays (highlights, search hits, the selection)
// attached to it, and where it starts and ends in the book. A new page starts and ends at the zero position.
//
// Ownership: the page owns its lines (and through them their areas); it only points to its overlays, which
// belong to the highlight store, the search or the painting service. Thread-safety: none; built and read under
// the reading core's lock.
class TextPage
{
public:
    TextPage();
    // Deletes the lines with their areas.
    ~TextPage();
    TextPage(const TextPage&) = delete;
    TextPage& operator=(const TextPage&) = delete;

    // tableRowCount 0; deletes every line (with its areas); empties the lines and the overlays; both positions
    // become the invalid position without a paragraph. usedHeight is left to the next layout.
    void clear();
    // Exchanges everything with `other` (lines, overlays, positions, heights): a page laid out elsewhere takes
    // this page's place.
    void swapWith(TextPage& other);
    // Appends `line` (may be null: nothing happens); the page owns it from now on.
    void appendLine(std::unique_ptr<TextLine> line);
    // Deletes the lines (with their areas) for which `drop` returns true and takes them out of the page's lines,
    // the others keeping their order.
    void dropLines(const std::function<bool(const TextLine&)>& drop);
    // Where what the page shows ends, for finding the overlays that meet it: endPosition, or just after the last
    // element a table row's cells show on the page when that lies further (a row cut over pages: the next part
    // opens at the earliest element its lines start with, while a later cell of this part goes on beyond it).
    // endPosition as it is when it is invalid.
    Position shownEnd() const;
    // Whether the page shows an element from `first` to `last` (ends included) at or after endPosition: a word of
    // a later cell of a table row cut over pages. False when endPosition is invalid.
    bool showsPastEnd(const Position& first, const Position& last) const;
    // Calls `visit` with the areas of every line of every table cell on the page, row by row and cell by cell,
    // until it returns false.
    void forEachCellLine(const std::function<bool(const std::vector<QPointer<ElementArea>>&)>& visit) const;

    int32_t tableRowCount = 0;
    std::vector<QPointer<TextLine>> lines; // owned
    std::vector<QPointer<AbstractTextStressBase>> stresses; // not owned
    ParagraphPosition startPosition; // the first element on the page
    ParagraphPosition endPosition; // where the page ends: the first element of what follows
    int32_t usedHeight = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGE_H
