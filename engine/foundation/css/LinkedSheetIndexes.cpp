/*
 * Numbers every ancestor text of the sheets' keys once, at construction, then builds the
 * StyleRuleIndex of each combination of maps on its first request, under the mutex.
 */
#include "engine/foundation/css/LinkedSheetIndexes.h"

#include <string_view>

LinkedSheetIndexes::LinkedSheetIndexes(const std::map<std::string, StyleMap>& sheets)
{
    for (const auto& [path, map] : sheets) {
        m_sheets.insert(&map);
        for (const auto& entry : map) {
            const std::string_view key(entry.first);
            // For "div.note p" the text "div.note" is numbered; a key without a blank has no
            // ancestor.
            const std::size_t blank = key.rfind(' ');
            if (blank != std::string_view::npos) {
                m_names.add(key.substr(0, blank));
            }
        }
    }
}

const StyleRuleIndex* LinkedSheetIndexes::index(const std::vector<const StyleMap*>& maps)
{
    for (const StyleMap* map : maps) {
        // m_sheets is written only in the constructor, so it is read here before the lock is
        // taken.
        if (map != nullptr && m_sheets.count(map) == 0) {
            return nullptr;
        }
    }
    MutexLock lock(&m_mutex);
    // The vector is the key, so the same maps in another order, or with nulls in other places, get
    // an index of their own.
    std::unique_ptr<StyleRuleIndex>& index = m_indexes[maps];
    if (!index) {
        index = std::make_unique<StyleRuleIndex>(maps, m_names);
    }
    return index.get();
}
