/*
 * Reads the file again through the XML reader's callbacks to build, for each table, the column
 * total of each of its rows. Element starts and ends keep a stack of open tables, with the
 * innermost last. A tr start adds a zero count to that table, and td or th starts add to the last
 * count while its row is open.
 */
#include "engine/foundation/xhtml/TableRowScanner.h"

#include <algorithm>
#include <string>

#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/xhtml/XHTMLTagCellAction.h"

namespace {

// The columns a row's cells are counted up to (a row of hostile length cannot overflow the count).
constexpr int32_t kMaxColumns = 1 << 20;

} // namespace

bool TableRowScanner::read(const File& file)
{
    // Both are emptied so that tables from an earlier read do not shift this read's numbering.
    m_rows.clear();
    m_open.clear();
    return readDocument(file);
}

int32_t TableRowScanner::columns(int32_t tableIndex, int32_t rowIndex) const
{
    if (tableIndex <= 0 || rowIndex <= 0 || std::size_t(tableIndex) > m_rows.size()) {
        return 0;
    }
    const std::vector<int32_t>& rows = m_rows[std::size_t(tableIndex) - 1];
    return std::size_t(rowIndex) <= rows.size() ? rows[std::size_t(rowIndex) - 1] : 0;
}

void TableRowScanner::startElementHandler(const char* name, const char** attributes)
{
    const std::string tag = UnicodeUtil::toLower(name != nullptr ? name : "");
    if (tag == "table") {
        // The table's number is its place in m_rows plus one, taken before its entry is added.
        m_open.push_back(OpenTable {m_rows.size(), false});
        m_rows.emplace_back();
        return;
    }
    if (m_open.empty()) {
        return;
    }
    OpenTable& table = m_open.back();
    if (tag == "tr") {
        // A row that is open ends where the next one starts.
        m_rows[table.index].push_back(0);
        table.inRow = true;
    } else if (table.inRow && (tag == "td" || tag == "th")) {
        int32_t& columns = m_rows[table.index].back();
        // A span below 1 counts 1. For example, a colspan of 3 after two plain cells gives 5, and
        // the total is capped at kMaxColumns.
        columns = std::min(columns + std::max(XHTMLTagCellAction::spanOf(attributes, "colspan"), 1), kMaxColumns);
    }
}

void TableRowScanner::endElementHandler(const char* name)
{
    if (m_open.empty()) {
        return;
    }
    const std::string tag = UnicodeUtil::toLower(name != nullptr ? name : "");
    if (tag == "table") {
        m_open.pop_back();
    } else if (tag == "tr") {
        // Only the innermost open table's row is closed.
        m_open.back().inRow = false;
    }
}
