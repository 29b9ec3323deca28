/*
 * Runs a second parser over a content file with this scanner as its book reader and keeps two
 * things that parser reports: the item count of each ordered list and the widths set by table row
 * cells. Lookups give 0 or none for anything it did not record.
 */
#include "engine/foundation/xhtml/ListItemScanner.h"

#include <cstddef>

#include "engine/foundation/xhtml/XHTMLParser.h"

ListItemScanner::ListItemScanner(AbstractBookReader& source)
    : m_source(source)
{ }

void ListItemScanner::read(const File& file, const std::string& name, const std::string& prefix)
{
    // Each read restarts the scanner's own link counter at 0; the source's counter is left alone.
    m_linkCounter = 0;
    XHTMLParser parser(this, m_source.isForward(), false);
    m_items = parser.countListItems(file, name, prefix);
    m_cellWidths = parser.takeCellWidths();
}

std::optional<TextStyleLength> ListItemScanner::cellWidth(int32_t tableIndex, int32_t rowIndex, int32_t column) const
{
    const auto found = m_cellWidths.find(std::make_tuple(tableIndex, rowIndex, column));
    if (found == m_cellWidths.end()) {
        return std::nullopt;
    }
    return found->second;
}

int32_t ListItemScanner::items(int32_t listIndex) const
{
    // Lists are numbered from 1, so 0, a negative index or one past the last list gives 0.
    if (listIndex <= 0 || std::size_t(listIndex) > m_items.size()) {
        return 0;
    }
    return m_items[std::size_t(listIndex) - 1];
}

std::optional<ImageSize> ListItemScanner::addImage(const std::string& /*archivePath*/,
                                                   const std::string& /*memberPath*/, const TextStyle& /*style*/,
                                                   int32_t /*maxWidth*/, int32_t /*maxHeight*/)
{
    return std::nullopt;
}
