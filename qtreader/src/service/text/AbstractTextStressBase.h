#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTTEXTSTRESSBASE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTTEXTSTRESSBASE_H

#include <cstdint>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVector>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextLine.h"

class TextPage;

// An overlay on the laid-out pages: a range of the book (a stored highlight, a search hit, the selection) that
// knows which element areas of a page it covers and the rectangles it paints there. Ranges include both ends
// and are compared by position number (block * 10^11 + paragraph * 10^5 + element).
//
// Ownership: `areas` only points to areas (the lines own them). Thread-safety: none; used under the reading
// core's lock.
class AbstractTextStressBase : public QObject
{
    Q_OBJECT
public:
    explicit AbstractTextStressBase(QObject* parent = nullptr);
    ~AbstractTextStressBase() override;

    // The record shown; null when there is none.
    virtual QPointer<Stress> getStress() const = 0;
    // True when there is nothing to show.
    virtual bool isEmpty() const = 0;
    // Where the range starts and ends; null when missing. Valid while the overlay and its record live.
    virtual const Position* getStartPosition() const = 0;
    virtual const Position* getEndPosition() const = 0;

    // Whether the range meets the page range from `pageStart` up to, not including, `pageEnd`: its start lies
    // before the page's end and its end at or after the page's start. False when the overlay is empty or lacks
    // an end.
    bool isIntersect(const Position& pageStart, const Position& pageEnd) const;
    // Whether the range meets what `page` shows: isIntersect() with the page's start and end, or a word of a table
    // row cut over pages the page shows past its end (TextPage::showsPastEnd). The elements past the end that the
    // page does not show (the next page's) do not count.
    bool meets(const TextPage& page) const;
    // Whether `position` lies in the range, ends included; false when empty or `position` is null.
    bool contains(const Position* position) const;
    // The areas of `lines` are read in reading order: an ordinary line's, and for a table-row line the lines of
    // its cells, cell by cell, each cell's line as a line of its own.
    // For background highlights and notes (kinds 3 and 5) only: sets `stressMark` to `mark` on every area of
    // `lines` from the area of the range's start through the area of its end, in that order. Nothing is marked
    // when no area lies at the start.
    void markAreas(const std::vector<QPointer<TextLine>>& lines, uint8_t mark) const;
    // The rectangles the range covers on `lines`, one per line (a cell's line counts as one): from the first
    // covered area (the first area of the page when the range starts earlier) to the line's last area, or to the
    // area of the range's end on the line where it ends. A rectangle's top is the line's baseline - (h + 5) and its
    // height h + 5, h being the first area's font size in pixels (a cell's line: the bottom of its lowest area
    // stands for the baseline). Fills `areas` with the covered areas when it was empty. None when the overlay
    // lacks a start or an end.
    std::optional<QVector<QRect>> makeRectangles(const std::vector<QPointer<TextLine>>& lines);

    std::vector<QPointer<ElementArea>> areas;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTTEXTSTRESSBASE_H
