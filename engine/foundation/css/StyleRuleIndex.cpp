#include "engine/foundation/css/StyleRuleIndex.h"

StyleRuleIndex::StyleRuleIndex(const std::vector<const StyleMap*>& maps)
{
    for (const StyleMap* map : maps) {
        if (map == nullptr) {
            continue;
        }
        for (const auto& [key, style] : *map) {
            const std::string_view view(key);
            // An earlier map holds the key already: its rule stays, as it would in a lookup through the maps.
            if (!m_keys.emplace(view, style).second) {
                continue;
            }
            const std::size_t blank = view.rfind(' ');
            if (blank == std::string_view::npos) {
                continue;
            }
            const auto id = m_ancestorIds.emplace(view.substr(0, blank), static_cast<int32_t>(m_ancestorIds.size()));
            m_descendants[view.substr(blank + 1)].emplace(id.first->second, style);
        }
    }
}

const TextStyle* StyleRuleIndex::find(std::string_view key) const
{
    const auto found = m_keys.find(key);
    return found != m_keys.end() ? found->second : nullptr;
}

int32_t StyleRuleIndex::ancestorId(std::string_view ancestor) const
{
    const auto found = m_ancestorIds.find(ancestor);
    return found != m_ancestorIds.end() ? found->second : kNoAncestor;
}

const StyleRuleIndex::DescendantRules* StyleRuleIndex::descendantRules(std::string_view tag) const
{
    const auto found = m_descendants.find(tag);
    return found != m_descendants.end() ? &found->second : nullptr;
}

const TextStyle* StyleRuleIndex::findDescendant(const DescendantRules& rules, int32_t ancestorId)
{
    if (ancestorId == kNoAncestor) {
        return nullptr;
    }
    const auto found = rules.find(ancestorId);
    return found != rules.end() ? found->second : nullptr;
}
