#include "engine/foundation/xhtml/ListItemScanner.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/foundation/base/UnicodeUtil.h"

namespace {

bool isBlank(const char* text, int length)
{
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') {
            return false;
        }
    }
    return true;
}

// An element whose content the parser never shows: a script, a style sheet, an element with a hidden attribute or
// an inline style that hides it.
bool hidesContent(const std::string& tag, const char** attributes)
{
    if (tag == "script" || tag == "style" || tag == "template") {
        return true;
    }
    if (XMLParser::attributeValue(attributes, "hidden") != nullptr) {
        return true;
    }
    const char* style = XMLParser::attributeValue(attributes, "style");
    if (style == nullptr) {
        return false;
    }
    std::string compact;
    for (const char* at = style; *at != '\0'; ++at) {
        if (*at != ' ' && *at != '\t' && *at != '\n' && *at != '\r' && *at != '\f') {
            compact += *at;
        }
    }
    compact = UnicodeUtil::toLower(compact);
    for (std::size_t at = compact.find("display:none"); at != std::string::npos;
         at = compact.find("display:none", at + 1)) {
        if (at == 0 || compact[at - 1] == ';') {
            return true;
        }
    }
    return false;
}

} // namespace

bool ListItemScanner::read(const File& file)
{
    m_items.clear();
    m_open.clear();
    m_openItems.clear();
    m_shownItems = 0;
    m_depth = 0;
    m_hiddenDepth = 0;
    return readDocument(file);
}

int32_t ListItemScanner::items(int32_t listIndex) const
{
    if (listIndex <= 0 || std::size_t(listIndex) > m_items.size()) {
        return 0;
    }
    return m_items[std::size_t(listIndex) - 1];
}

void ListItemScanner::markShown()
{
    // Every open item holds the place the reading is at: the items not marked yet are the innermost ones.
    for (; m_shownItems < m_openItems.size(); ++m_shownItems) {
        const int32_t index = m_openItems[m_shownItems].list;
        if (index >= 0 && m_items[std::size_t(index)] < std::numeric_limits<int32_t>::max()) {
            ++m_items[std::size_t(index)];
        }
    }
}

void ListItemScanner::startElementHandler(const char* name, const char** attributes)
{
    ++m_depth;
    const std::string tag = UnicodeUtil::toLower(name != nullptr ? name : "");
    if (m_hiddenDepth == 0 && hidesContent(tag, attributes)) {
        m_hiddenDepth = m_depth;
    }
    const bool shown = m_hiddenDepth == 0;
    if (tag == "ol") {
        // Every ol element is numbered, a hidden one too, as the parser numbers them.
        m_open.push_back(OpenList {static_cast<int32_t>(m_items.size()), m_openItems.size(), m_depth});
        m_items.push_back(0);
        return;
    }
    if (tag == "ul") {
        m_open.push_back(OpenList {-1, m_openItems.size(), m_depth});
        return;
    }
    if (tag == "li" && !m_open.empty()) {
        // An item opening inside an item of the same list ends that one: what follows is the new item's.
        if (m_openItems.size() > m_open.back().firstItem) {
            m_openItems.pop_back();
            m_shownItems = std::min(m_shownItems, m_openItems.size());
        }
        m_openItems.push_back(OpenItem {m_open.back().index, m_depth});
        return;
    }
    // Any other element inside an item makes it hold something; a nested list only by what its items show.
    if (shown) {
        markShown();
    }
}

void ListItemScanner::endElementHandler(const char* name)
{
    static_cast<void>(name);
    // Elements are closed by depth: a list or item ends with the element that opened at its depth.
    while (!m_openItems.empty() && m_openItems.back().depth >= m_depth) {
        m_openItems.pop_back();
    }
    while (!m_open.empty() && m_open.back().depth >= m_depth) {
        m_open.pop_back();
    }
    if (m_shownItems > m_openItems.size()) {
        m_shownItems = m_openItems.size();
    }
    if (m_hiddenDepth != 0 && m_hiddenDepth >= m_depth) {
        m_hiddenDepth = 0;
    }
    if (m_depth > 0) {
        --m_depth;
    }
}

void ListItemScanner::characterDataHandler(const char* text, int length)
{
    if (m_hiddenDepth == 0 && text != nullptr && length > 0 && !isBlank(text, length)) {
        markShown();
    }
}
