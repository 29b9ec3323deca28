/*
 * Deletes the cell's owned line areas; an area already destroyed reads null, which delete ignores.
 */
#include "qtreader/src/service/text/TextTableCell.h"

TextTableCell::~TextTableCell()
{
    for (const std::vector<QPointer<ElementArea>>& line : lines) {
        for (const QPointer<ElementArea>& area : line) {
            delete area.data();
        }
    }
}
