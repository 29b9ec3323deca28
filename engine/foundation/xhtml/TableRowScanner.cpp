#include "engine/foundation/xhtml/TableRowScanner.h"

#include <algorithm>
#include <string>

#include "engine/foundation/base/UnicodeUtil.h"

namespace {

// The columns a row's cells are counted up to (a row of hostile length cannot overflow the count).
constexpr int32_t kMaxColumns = 1 << 20;

// The columns a cell takes: its colspan when that is a number above 1 (at most 1000), else 1.
int32_t spanOf(const char** attributes)
{
    const char* value = XMLParser::attributeValue(attributes, "colspan");
    if (value == nullptr) {
        return 1;
    }
    int32_t span = 0;
    for (; *value >= '0' && *value <= '9' && span <= 1000; ++value) {
        span = span * 10 + (*value - '0');
    }
    return span > 1 ? std::min(span, 1000) : 1;
}

} // namespace

TableRowScanner::TableRowScanner(int32_t tableIndex, int32_t rowIndex)
    : m_tableIndex(tableIndex)
    , m_rowIndex(rowIndex)
{ }

int32_t TableRowScanner::columns(const File& file)
{
    if (m_tableIndex <= 0 || m_rowIndex <= 0) {
        return 0;
    }
    readDocument(file);
    return m_columns;
}

void TableRowScanner::startElementHandler(const char* name, const char** attributes)
{
    const std::string tag = UnicodeUtil::toLower(name != nullptr ? name : "");
    if (tag == "table") {
        ++m_tablesSeen;
        if (m_depth > 0 || m_tablesSeen == m_tableIndex) {
            ++m_depth;
        }
        return;
    }
    if (m_depth != 1) {
        return;
    }
    if (tag == "tr") {
        if (m_inRow) {
            interrupt(); // the row ended where the next one starts
            return;
        }
        m_inRow = ++m_rowsSeen == m_rowIndex;
    } else if (m_inRow && (tag == "td" || tag == "th")) {
        m_columns = std::min(m_columns + spanOf(attributes), kMaxColumns);
    }
}

void TableRowScanner::endElementHandler(const char* name)
{
    if (m_depth == 0) {
        return;
    }
    const std::string tag = UnicodeUtil::toLower(name != nullptr ? name : "");
    if (tag == "table") {
        if (--m_depth == 0) {
            interrupt(); // the table ended
        }
    } else if (m_depth == 1 && m_inRow && tag == "tr") {
        interrupt();
    }
}
