#include "engine/foundation/css/StyleRuleIndex.h"

int32_t StyleRuleIndex::AncestorNames::find(const std::string& name) const
{
    const auto found = m_ids.find(name);
    return found != m_ids.end() ? found->second : kNoAncestor;
}

int32_t StyleRuleIndex::AncestorNames::add(std::string_view name)
{
    return m_ids.emplace(std::string(name), static_cast<int32_t>(m_ids.size())).first->second;
}

StyleRuleIndex::StyleRuleIndex(const std::vector<const StyleMap*>& maps, AncestorNames& names)
{
    fill(maps, [&names](std::string_view ancestor) { return names.add(ancestor); });
}

StyleRuleIndex::StyleRuleIndex(const std::vector<const StyleMap*>& maps, const AncestorNames& names)
{
    fill(maps, [&names](std::string_view ancestor) { return names.find(std::string(ancestor)); });
}

template<typename Number>
void StyleRuleIndex::fill(const std::vector<const StyleMap*>& maps, const Number& number)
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
            const int32_t ancestor = number(view.substr(0, blank));
            if (ancestor != kNoAncestor) {
                m_descendants[view.substr(blank + 1)].emplace(ancestor, style);
            }
        }
    }
}

const TextStyle* StyleRuleIndex::find(std::string_view key) const
{
    const auto found = m_keys.find(key);
    return found != m_keys.end() ? found->second : nullptr;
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
