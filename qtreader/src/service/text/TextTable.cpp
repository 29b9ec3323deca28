/*
 * A table row owning its cells; addCell appends one and returns it.
 */
#include "qtreader/src/service/text/TextTable.h"

TextTable::TextTable(int32_t index)
    : rowIndex(index)
{ }

TextTable::~TextTable() = default;

TextTableCell* TextTable::addCell()
{
    cells.push_back(std::make_unique<TextTableCell>());
    return cells.back().get();
}
