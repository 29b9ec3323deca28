#include "engine/foundation/xhtml/TableColumnCounter.h"

#include <algorithm>
#include <utility>

#include "engine/foundation/text/TextStyle.h"

namespace {

// The most columns a cell's colspan or rowspan counts (as XHTMLTagCellAction reads them).
constexpr int32_t kMaxSpan = 1000;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether `name` is `lower` (ASCII, lower case) in any case.
bool isNamed(std::string_view name, std::string_view lower)
{
    if (name.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

// The column and row spans a cell's start tag's attribute text gives: each attribute's value's leading digits as a
// number when above 1, at most kMaxSpan; 0 when there is no such attribute or it says less.
std::pair<int32_t, int32_t> spansOf(std::string_view attributes)
{
    std::pair<int32_t, int32_t> spans {0, 0};
    if (attributes.find("span") == std::string_view::npos) {
        return spans;
    }
    bool columnSeen = false;
    bool rowSeen = false;
    std::size_t i = 0;
    const std::size_t n = attributes.size();
    while (i < n) {
        while (i < n && (isSpace(attributes[i]) || attributes[i] == '/')) {
            ++i;
        }
        const std::size_t nameStart = i;
        while (i < n && !isSpace(attributes[i]) && attributes[i] != '=' && attributes[i] != '/') {
            ++i;
        }
        const std::string_view attribute = attributes.substr(nameStart, i - nameStart);
        while (i < n && isSpace(attributes[i])) {
            ++i;
        }
        std::string_view value;
        if (i < n && attributes[i] == '=') {
            ++i;
            while (i < n && isSpace(attributes[i])) {
                ++i;
            }
            if (i < n && (attributes[i] == '"' || attributes[i] == '\'')) {
                const char quote = attributes[i++];
                const std::size_t end = std::min(attributes.find(quote, i), n);
                value = attributes.substr(i, end - i);
                i = end + 1;
            } else {
                const std::size_t start = i;
                while (i < n && !isSpace(attributes[i])) {
                    ++i;
                }
                value = attributes.substr(start, i - start);
            }
        } else if (attribute.empty()) {
            ++i; // a stray character
        }
        // (The first of each counts, as the parser reads attributes.)
        const bool column = !columnSeen && attribute == "colspan";
        const bool row = !rowSeen && attribute == "rowspan";
        if (column || row) {
            int32_t span = 0;
            for (std::size_t d = 0; d < value.size() && value[d] >= '0' && value[d] <= '9' && span <= kMaxSpan; ++d) {
                span = span * 10 + (value[d] - '0');
            }
            span = span > 1 ? std::min(span, kMaxSpan) : 0;
            (column ? spans.first : spans.second) = span;
            (column ? columnSeen : rowSeen) = true;
        }
    }
    return spans;
}

// The position just past the first `end` from `from` on, or the text's end.
std::size_t past(std::string_view text, std::string_view end, std::size_t from)
{
    const std::size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

} // namespace

TableColumnCounter::Element TableColumnCounter::elementNamed(std::string_view name)
{
    switch (name.size()) {
    case 2:
        return isNamed(name, "tr")                       ? Element::Row
            : isNamed(name, "td") || isNamed(name, "th") ? Element::Cell
                                                         : Element::Other;
    case 5:
        return isNamed(name, "table") ? Element::Table : isNamed(name, "style") ? Element::Style : Element::Other;
    case 6:
        return isNamed(name, "script") ? Element::Script : Element::Other;
    default:
        return Element::Other;
    }
}

TableColumnCounter::TableColumnCounter(std::string_view document)
{
    const std::size_t n = document.size();
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t open = document.find('<', pos);
        if (open == std::string_view::npos || open + 1 >= n) {
            break;
        }
        std::size_t i = open + 1;
        const char first = document[i];
        if (first == '!') {
            if (document.compare(i, 3, "!--") == 0) {
                pos = past(document, "-->", i + 3);
            } else if (document.compare(i, 8, "![CDATA[") == 0) {
                pos = past(document, "]]>", i + 8);
            } else {
                // A declaration; a document type's internal subset may hold '>'. (The subset is looked for up to
                // the declaration's first '>' only: a search past it would read the rest of the text again for
                // each declaration.)
                const std::size_t end = std::min(document.find('>', i), n);
                const std::size_t subset = document.substr(0, end).find('[', i);
                pos = subset != std::string_view::npos ? past(document, ">", past(document, "]", subset))
                                                       : std::min(end + 1, n);
            }
            continue;
        }
        if (first == '?') {
            pos = past(document, "?>", i + 1);
            continue;
        }
        const bool closing = first == '/';
        if (closing) {
            ++i;
        }
        // Only names starting with t (table, tr, td, th) or s (script, style) matter: the others are passed over
        // at once.
        const char lower = i < n ? static_cast<char>(document[i] | 0x20) : 0;
        if (lower != 't' && lower != 's') {
            pos = i;
            continue;
        }
        const std::size_t nameStart = i;
        while (i < n && !isSpace(document[i]) && document[i] != '>' && document[i] != '/') {
            ++i;
        }
        const Element element = elementNamed(document.substr(nameStart, i - nameStart));
        pos = i;
        if (element == Element::Other) {
            continue;
        }
        if (closing) {
            endElement(element);
            continue;
        }
        const std::size_t end = document.find('>', i);
        if (end == std::string_view::npos) {
            break; // the document ends inside the tag
        }
        pos = end + 1;
        const bool empty = document[end - 1] == '/';
        if (element == Element::Script || element == Element::Style) {
            if (!empty) {
                // Their content is text: up to their end tag.
                const std::string_view name = element == Element::Script ? "script" : "style";
                std::size_t at = pos;
                while ((at = document.find("</", at)) != std::string_view::npos
                       && !isNamed(document.substr(at + 2, name.size()), name)) {
                    at += 2;
                }
                pos = at == std::string_view::npos ? n : at;
            }
            continue;
        }
        startElement(element, document.substr(i, end - i));
        if (empty) {
            endElement(element);
        }
    }
}

int32_t TableColumnCounter::columns(int32_t tableIndex) const
{
    if (tableIndex <= 0 || std::size_t(tableIndex) > m_columns.size()) {
        return 0;
    }
    return m_columns[std::size_t(tableIndex) - 1];
}

void TableColumnCounter::startElement(Element element, std::string_view attributes)
{
    if (element == Element::Table) {
        m_open.push_back(OpenTable {m_columns.size(), false, {}, -1, 0});
        m_columns.push_back(0);
        return;
    }
    if (m_open.empty()) {
        return;
    }
    OpenTable& table = m_open.back();
    if (element == Element::Row) {
        // A row that is open ends where the next one starts.
        table.inRow = true;
        ++table.row;
        table.nextColumn = 0;
        return;
    }
    if (!table.inRow || element != Element::Cell) {
        return;
    }
    const auto [columnSpan, rows] = spansOf(attributes);
    const int32_t span = std::max(columnSpan, 1);
    // (Spans are at most 1000 and the grid is followed over kMaxTableColumns columns: a hostile row cannot make it
    // large.)
    int32_t column = table.nextColumn;
    while (column < static_cast<int32_t>(table.coveredUntil.size())
           && table.coveredUntil[static_cast<std::size_t>(column)] > table.row) {
        ++column;
    }
    int32_t& columns = m_columns[table.index];
    if (column >= TextStyle::kMaxTableColumns) {
        columns = TextStyle::kMaxTableColumns;
        table.nextColumn = column;
        return;
    }
    columns = std::max(columns, column + 1);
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

void TableColumnCounter::endElement(Element element)
{
    if (m_open.empty()) {
        return;
    }
    if (element == Element::Table) {
        m_open.pop_back();
    } else if (element == Element::Row) {
        m_open.back().inRow = false;
    }
}
