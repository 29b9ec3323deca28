#include "engine/foundation/xhtml/ListItemScanner.h"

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

} // namespace

bool ListItemScanner::read(const File& file)
{
    m_items.clear();
    m_open.clear();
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
    if (m_open.empty()) {
        return;
    }
    OpenList& list = m_open.back();
    for (std::size_t i = 0; i < list.openItems.size(); ++i) {
        if (!list.openItems[i]) {
            list.openItems[i] = true;
            if (list.index >= 0 && m_items[std::size_t(list.index)] < std::numeric_limits<int32_t>::max()) {
                ++m_items[std::size_t(list.index)];
            }
        }
    }
}

void ListItemScanner::startElementHandler(const char* name, const char** /*attributes*/)
{
    const std::string tag = UnicodeUtil::toLower(name != nullptr ? name : "");
    // Any element inside an item makes it hold something (a nested list too: the item is numbered by it).
    markShown();
    if (tag == "ol") {
        m_open.push_back(OpenList {static_cast<int32_t>(m_items.size()), {}});
        m_items.push_back(0);
    } else if (tag == "ul") {
        m_open.push_back(OpenList {-1, {}});
    } else if (tag == "li" && !m_open.empty()) {
        m_open.back().openItems.push_back(false);
    }
}

void ListItemScanner::endElementHandler(const char* name)
{
    if (m_open.empty()) {
        return;
    }
    const std::string tag = UnicodeUtil::toLower(name != nullptr ? name : "");
    if (tag == "ol" || tag == "ul") {
        m_open.pop_back();
    } else if (tag == "li" && !m_open.back().openItems.empty()) {
        m_open.back().openItems.pop_back();
    }
}

void ListItemScanner::characterDataHandler(const char* text, int length)
{
    if (text != nullptr && length > 0 && !isBlank(text, length)) {
        markShown();
    }
}
