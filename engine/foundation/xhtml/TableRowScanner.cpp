#include "engine/foundation/xhtml/TableRowScanner.h"

#include <algorithm>
#include <string>

#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLTagCellAction.h"

namespace {

// The columns a row's cells are counted up to (a row of hostile length cannot overflow the count).
constexpr int32_t kMaxColumns = 1 << 20;

} // namespace

bool TableRowScanner::read(const File& file)
{
    m_rows.clear();
    m_tableColumns.clear();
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

int32_t TableRowScanner::tableColumns(int32_t tableIndex) const
{
    if (tableIndex <= 0 || std::size_t(tableIndex) > m_tableColumns.size()) {
        return 0;
    }
    return m_tableColumns[std::size_t(tableIndex) - 1];
}

void TableRowScanner::startElementHandler(const char* name, const char** attributes)
{
    const std::string tag = UnicodeUtil::toLower(name != nullptr ? name : "");
    if (tag == "table") {
        m_open.push_back(OpenTable {m_rows.size(), false, {}, -1, 0});
        m_rows.emplace_back();
        m_tableColumns.push_back(0);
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
        ++table.row;
        table.nextColumn = 0;
    } else if (table.inRow && (tag == "td" || tag == "th")) {
        const int32_t span = std::max(XHTMLTagCellAction::spanOf(attributes, "colspan"), 1);
        int32_t& columns = m_rows[table.index].back();
        columns = std::min(columns + span, kMaxColumns);
        // (Spans are at most 1000 and the grid is followed over kMaxTableColumns columns: a hostile row cannot
        // make it large.)
        int32_t column = table.nextColumn;
        while (column < static_cast<int32_t>(table.coveredUntil.size())
               && table.coveredUntil[static_cast<std::size_t>(column)] > table.row) {
            ++column;
        }
        if (column >= TextStyle::kMaxTableColumns) {
            m_tableColumns[table.index] = TextStyle::kMaxTableColumns;
            table.nextColumn = column;
            return;
        }
        m_tableColumns[table.index] = std::max(m_tableColumns[table.index], column + 1);
        const int32_t rows = XHTMLTagCellAction::spanOf(attributes, "rowspan");
        const int32_t end = std::min(column + span, TextStyle::kMaxTableColumns);
        if (rows > 1) {
            if (static_cast<int32_t>(table.coveredUntil.size()) < end) {
                table.coveredUntil.resize(static_cast<std::size_t>(end), 0);
            }
            for (int32_t covered = column; covered < end; ++covered) {
                table.coveredUntil[static_cast<std::size_t>(covered)] = table.row + rows;
            }
        }
        table.nextColumn = column + span;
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
        m_open.back().inRow = false;
    }
}
