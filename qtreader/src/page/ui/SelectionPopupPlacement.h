#ifndef READCORE_QTREADER_SRC_PAGE_UI_SELECTIONPOPUPPLACEMENT_H
#define READCORE_QTREADER_SRC_PAGE_UI_SELECTIONPOPUPPLACEMENT_H

#include <cstdint>

#include <QPoint>
#include <QPointer>

#include "engine/formats/client/ReadAreaConfig.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/Stress.h"

class QWidget;
class ReaderHandler;

// Where a popup of the reading area (selection menu, note editor, footnote viewer, translation popup) opens: below
// the end of its text, else above its start, else beside it, kept within the width of the spread. Each end is taken
// where it is drawn and in its direction: text read left to right ends at its end's right edge and the popup starts
// there; text read right to left (ElementArea::rightToLeft) ends at its end's left edge and the popup ends there (and
// above the start, starts at the start's right edge and stands leftwards). The answer is
// the popup's top-left corner in reading-area coordinates; it may be negative in y (the popup then reaches above
// the area), which callers accept.
//
// Thread-safety: interface thread only.
// Ownership: borrows the handler and the widget, which outlive it (both belong to the reading area).
class SelectionPopupPlacement
{
public:
    SelectionPopupPlacement(ReaderHandler* handler, QWidget* area);

    // Looks the mark's start and end up among the element areas of the spread on screen, then placeForRange.
    QPoint placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress) const;
    // The rule over the areas of a range's start and end; either may be null.
    QPoint placeForRange(int32_t width, int32_t height, const QPointer<ElementArea>& start,
                         const QPointer<ElementArea>& end) const;

    // The rule itself, over a given page geometry and page mode (1 or 2), for callers without a reading area.
    static QPoint place(const ReadAreaConfig& geometry, int32_t pageMode, int32_t width, int32_t height,
                        const ElementArea* start, const ElementArea* end);

private:
    ReaderHandler* const m_handler;
    QWidget* const m_area;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_SELECTIONPOPUPPLACEMENT_H
