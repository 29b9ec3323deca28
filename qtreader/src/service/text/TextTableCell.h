#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTTABLECELL_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTTABLECELL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QObject>
#include <QPointer>

#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/QTTextStyle.h"

// One cell of a laid-out table row. A cell that spans rows is its own origin; the rows below it hold
// continuation cells whose origin is that cell. Positions and sizes are whole pixels; x and y are set when the
// page is arranged, relative to the reading area.
//
// Ownership: the row (TextTable) owns its cells; a cell owns the element areas of its lines and deletes those
// that still exist with itself. `origin` may lie in an earlier row, and reads as null once that row is gone.
// Thread-safety: none; used under the reading core's lock.
class TextTableCell : public QObject
{
    Q_OBJECT
public:
    TextTableCell() = default;
    ~TextTableCell() override;

    // True for a continuation cell: its origin is another cell (which may be gone).
    bool isContinuation() const { return !origin.isNull() && origin.data() != this; }

    QPointer<TextTableCell> origin; // the cell where a row span starts; null for an ordinary cell
    int32_t rowIndex = 0;
    int32_t y = 0;
    int32_t x = 0;
    int32_t width = 0;
    int32_t height = 0; // the row height, or the summed height of the rows a span covers
    int32_t contentHeight = 0;
    int32_t rowspan = 0;
    int32_t column = 0; // the first grid column it stands in
    int32_t columns = 1; // the grid columns it takes
    QPointer<QTTextStyle> style; // not owned (the cell's style element owns it)
    bool rightToLeft = false; // the cell's lines read from right to left (their start is the cell's right)
    // The cell's lines, each its areas in reading order; the areas are owned. A line holding text read right to
    // left has its areas moved to the places that text takes (TextPageService::orderCells): they no longer stand in
    // the order of their x.
    std::vector<std::vector<QPointer<ElementArea>>> lines;
    // The indexes in `lines` of the lines a line break (br) ended with nothing on them: each is as high as the
    // text size.
    std::vector<std::size_t> blankLines;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTTABLECELL_H
