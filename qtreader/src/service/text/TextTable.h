#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTTABLE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTTABLE_H

#include <cstdint>
#include <memory>
#include <vector>

#include <QObject>

#include "qtreader/src/service/text/TextTableCell.h"

// One table row laid out on a table-row line: its index among the rows laid out since its table started, its
// table's left edge, width and direction, its height in pixels, and its cells in column order (continuation cells
// of row spans included).
//
// Ownership: the row line owns the row, and the row owns its cells (and through them the cells' areas); the
// layout's list of the table's rows refers to it through a guarded pointer. Thread-safety: none; used under
// the reading core's lock.
class TextTable : public QObject
{
    Q_OBJECT
public:
    explicit TextTable(int32_t index);
    ~TextTable() override;

    // Appends a new cell owned by the row and returns it.
    TextTableCell* addCell();

    const int32_t rowIndex;
    // The row's paragraph: the parts of a row cut over pages are one row.
    int32_t block = -1;
    int32_t paragraph = -1;
    int32_t left = 0; // the table's left edge from the text area's
    int32_t width = 0; // the table's width
    // The table reads from right to left: its first column stands at its right edge and the others follow leftwards
    // (what each cell holds reads in the cell's own direction).
    bool rightToLeft = false;
    int32_t height = 0;
    std::vector<std::unique_ptr<TextTableCell>> cells;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTTABLE_H
