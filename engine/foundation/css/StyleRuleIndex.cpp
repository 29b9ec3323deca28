/*
 * Implements the ancestor numbering table and the building and lookup of the index. fill() files
 * each map's keys up to three ways: by the exact key text; by the subject type, for keys that
 * ChildSelector can read; and by the last tag and the ancestor number, for keys holding a blank.
 * The lookups only read these tables.
 */
#include "engine/foundation/css/StyleRuleIndex.h"

#include <optional>
#include <utility>

int32_t StyleRuleIndex::AncestorNames::find(const std::string& name) const
{
    // The base answers first; its answer stands when it knows the text or this table has added
    // none of its own.
    if (m_base != nullptr) {
        const int32_t id = m_base->find(name);
        // add() never stores a text the base knows, so the two never give one text two numbers.
        if (id != kNoAncestor || m_ids.empty()) {
            return id;
        }
    }
    const auto found = m_ids.find(name);
    return found != m_ids.end() ? found->second : kNoAncestor;
}

int32_t StyleRuleIndex::AncestorNames::add(std::string_view name)
{
    if (m_base != nullptr) {
        const int32_t id = m_base->find(std::string(name));
        if (id != kNoAncestor) {
            return id;
        }
    }
    // A new number is size(): after a base of 3 texts, the first new text gets 3. emplace keeps
    // the number of a text already present.
    return m_ids.emplace(std::string(name), static_cast<int32_t>(size())).first->second;
}

StyleRuleIndex::StyleRuleIndex(const std::vector<const StyleMap*>& maps, AncestorNames& names)
{
    // This overload numbers unknown ancestor texts, and the one below leaves them out.
    fill(maps, [&names](std::string_view ancestor) { return names.add(ancestor); });
}

StyleRuleIndex::StyleRuleIndex(const std::vector<const StyleMap*>& maps, const AncestorNames& names)
{
    fill(maps, [&names](std::string_view ancestor) { return names.find(std::string(ancestor)); });
}

// For "div.c p", 'd' starts a part (types 1), '.' adds a class and 'p' starts another part (types
// 2), giving 0x000102. '[' and ':' count as classes, and '*' at the start of a part counts
// nothing.
uint32_t StyleRuleIndex::specificity(std::string_view key)
{
    uint32_t ids = 0;
    uint32_t classes = 0;
    uint32_t types = 0;
    bool partStart = true;
    for (const char c : key) {
        if (c == ' ') {
            partStart = true;
            continue;
        }
        if (c == '#') {
            ++ids;
        } else if (c == '.' || c == '[' || c == ':') {
            ++classes;
        } else if (partStart && c != '*') {
            ++types;
        }
        partStart = false;
    }
    const auto byte = [](uint32_t count) { return count < 255 ? count : 255; };
    return byte(ids) << 16 | byte(classes) << 8 | byte(types);
}

template<typename Number>
void StyleRuleIndex::fill(const std::vector<const StyleMap*>& maps, const Number& number)
{
    const std::size_t count = maps.size();
    for (std::size_t i = 0; i < count; ++i) {
        const StyleMap* map = maps[i];
        if (map == nullptr) {
            continue;
        }
        // Takes count - i, so the first, newest, map ranks highest. Shifting it into the upper 32
        // bits puts any rule of a newer map above every position of an older one: of 3 maps, the
        // first gets 3 << 32.
        const uint64_t place = static_cast<uint64_t>(count - i) << 32;
        for (const auto& [key, filed] : *map) {
            const std::string_view view(key);
            const uint32_t keySpecificity = specificity(view);
            const TextStyle* const keyStyle = filed.style;
            const auto ruleOf = [&](const TextStyle* style, int32_t position) {
                // A position of 0 or less ranks as 0.
                return Rule {style, keySpecificity, place | static_cast<uint32_t>(position > 0 ? position : 0),
                             keyStyle};
            };
            // Every map holding the key appends to the same entry, in map order, so the Rules run
            // newest first; `first` marks where this map's rules begin.
            Rules& rules = m_keys[view];
            const std::size_t first = rules.size();
            // A key filed by one rule gives that rule; otherwise each rule is filed alone, while
            // keyStyle stays the combined style.
            if (filed.rules.empty()) {
                rules.push_back(ruleOf(filed.style, filed.position));
            }
            for (const auto& [style, position] : filed.rules) {
                rules.push_back(ruleOf(style, position));
            }
            // The cap is tested before parsing, and only keys that parse count toward it.
            if (m_childKeys < kMaxChildKeys && view.find('>') != std::string_view::npos) {
                if (std::optional<ChildSelector> selector = ChildSelector::parse(view)) {
                    ++m_childKeys;
                    const std::string subject = selector->subjectTag();
                    // Copies only this map's rules and gives them the selector's specificity.
                    ChildRules child {std::move(*selector),
                                      Rules(rules.begin() + static_cast<std::ptrdiff_t>(first), rules.end())};
                    for (Rule& rule : child.rules) {
                        rule.specificity = child.selector.specificity();
                    }
                    m_children[subject].push_back(std::move(child));
                }
            }
            const std::size_t blank = view.rfind(' ');
            if (blank == std::string_view::npos) {
                continue;
            }
            // Through the const table this may be kNoAncestor, and the key is then not filed as a
            // descendant.
            const int32_t ancestor = number(view.substr(0, blank));
            if (ancestor != kNoAncestor) {
                // The string_view points into the map's key, which must outlive the index.
                Rules& descendant = m_descendants[view.substr(blank + 1)][ancestor];
                descendant.insert(descendant.end(), rules.begin() + static_cast<std::ptrdiff_t>(first), rules.end());
            }
        }
    }
}

const TextStyle* StyleRuleIndex::find(std::string_view key) const
{
    const Rules* rules = findRules(key);
    // front() always exists, because every filed key gets at least one rule; it is the newest
    // map's.
    return rules != nullptr ? rules->front().keyStyle : nullptr;
}

const StyleRuleIndex::Rules* StyleRuleIndex::findRules(std::string_view key) const
{
    const auto found = m_keys.find(key);
    return found != m_keys.end() ? &found->second : nullptr;
}

const std::vector<StyleRuleIndex::ChildRules>* StyleRuleIndex::childRules(const std::string& tag) const
{
    const auto found = m_children.find(tag);
    return found != m_children.end() ? &found->second : nullptr;
}

const StyleRuleIndex::DescendantRules* StyleRuleIndex::descendantRules(std::string_view tag) const
{
    const auto found = m_descendants.find(tag);
    return found != m_descendants.end() ? &found->second : nullptr;
}

const TextStyle* StyleRuleIndex::findDescendant(const DescendantRules& rules, int32_t ancestorId)
{
    const Rules* found = findDescendantRules(rules, ancestorId);
    return found != nullptr ? found->front().keyStyle : nullptr;
}

const StyleRuleIndex::Rules* StyleRuleIndex::findDescendantRules(const DescendantRules& rules, int32_t ancestorId)
{
    // An ancestor text that begins no key has no number, and it is skipped without a lookup.
    if (ancestorId == kNoAncestor) {
        return nullptr;
    }
    const auto found = rules.find(ancestorId);
    return found != rules.end() ? &found->second : nullptr;
}
