#ifndef READCORE_ENGINE_FOUNDATION_CSS_STYLERULEINDEX_H
#define READCORE_ENGINE_FOUNDATION_CSS_STYLERULEINDEX_H

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/foundation/css/ChildSelector.h"
#include "engine/foundation/css/StyleContainers.h"

// A hash index over style maps, for looking up the rules of every selector key of every element without comparing
// key texts one by one. The maps are given in lookup order, newest sheet first. A key gets the rule of each map that
// holds it, in that order, each with what the cascade ranks rules by: the specificity of the key and the rule's
// order (the map's place, a newer map higher, then the rule's position in its sheet).
//
// Descendant keys ("<ancestor> <tag>") are found by their two halves, so that the XHTML parser never builds the
// texts of an element's many ancestor keys: every text that stands before the last blank of some key gets a
// number in an AncestorNames table (shared by all indexes of one parser, so that a number holds in each of them),
// each open element's ancestor texts are numbered once, and the rules of a tag are filed by those numbers. An
// ancestor text that begins no key has no number and costs nothing to skip.
//
// Keys holding the child combinator (">") are also taken apart (ChildSelector) and filed by the type of the element
// they name ("" for any element), at most kMaxChildKeys of them: their rules are found by matching each against the
// element and its ancestors.
//
// The index refers to the maps' keys and styles: the maps must outlive it and must not change while it is in
// use (style sheets do not change once parsed).
// Thread-safety: immutable after construction; may be read from several threads. An AncestorNames table belongs
// to one thread, or is read by several once no one adds to it.
class StyleRuleIndex
{
public:
    static constexpr int32_t kNoAncestor = -1;

    // Numbers for ancestor texts; it only grows.
    class AncestorNames
    {
    public:
        AncestorNames() = default;
        // A table that numbers the texts of `base` as `base` does and new texts after them, reading `base` where
        // it stands instead of copying it: each parser of a book goes on from the book's shared numbers without a
        // copy of them (some thousands of texts in a book of many style rules). `base` must outlive this table and
        // never change.
        explicit AncestorNames(const AncestorNames* base)
            : m_base(base)
            , m_baseSize(base != nullptr ? base->size() : 0)
        { }

        // The number of `name`, or kNoAncestor when it has none.
        int32_t find(const std::string& name) const;
        // The number of `name`, given one when it has none.
        int32_t add(std::string_view name);
        std::size_t size() const { return m_baseSize + m_ids.size(); }

    private:
        const AncestorNames* m_base = nullptr;
        std::size_t m_baseSize = 0; // m_base->size(), which never changes
        std::unordered_map<std::string, int32_t> m_ids; // the texts m_base lacks
    };

    // One rule a key names. `specificity` packs the key's counts of ids, classes (attribute and pseudo-class parts
    // counted with them) and types, a byte each (at most 255), so that a greater number is more specific.
    // `order` is the map's place (the last map given 1, the one before it 2, ...) times 2^32 plus the rule's
    // position in its sheet: a rule standing later has the greater order. `keyStyle` is the style the map files
    // under the key: `style` itself, or, of a key several rules of a sheet name, all of them cascaded.
    struct Rule
    {
        const TextStyle* style;
        uint32_t specificity;
        uint64_t order;
        const TextStyle* keyStyle;
    };
    // The rules of one key, newest first: the maps in their order, and of a map that files several rules under the
    // key (StyleRule::rules) each of them, the last first.
    using Rules = std::vector<Rule>;
    // Ancestor number -> rules, for the keys ending with one tag.
    using DescendantRules = std::unordered_map<int32_t, Rules>;

    // The specificity of a selector key as Rule holds it ("div.c p" one class and two types). (The rules of keys
    // with the child combinator take their selector's, ChildSelector::specificity().)
    static uint32_t specificity(std::string_view key);

    // The rules of one key holding the child combinator, with the selector it names.
    struct ChildRules
    {
        ChildSelector selector;
        Rules rules;
    };
    // The most keys with the child combinator an index files (of the maps in their order, each map's keys in
    // their byte order): each is matched against every element of its subject's type.
    static constexpr std::size_t kMaxChildKeys = 1024;

    // `maps` in lookup order; null entries are skipped. The ancestor texts of the keys are numbered in `names`.
    StyleRuleIndex(const std::vector<const StyleMap*>& maps, AncestorNames& names);
    // The same over a table that already numbers every ancestor text of the maps' keys (a descendant key whose
    // ancestor text has no number there is left out).
    StyleRuleIndex(const std::vector<const StyleMap*>& maps, const AncestorNames& names);
    StyleRuleIndex(const StyleRuleIndex&) = delete;
    StyleRuleIndex& operator=(const StyleRuleIndex&) = delete;

    bool empty() const { return m_keys.empty(); }

    // The style of the first map filed under exactly `key` (its keyStyle), or null.
    const TextStyle* find(std::string_view key) const;
    // Every rule filed under exactly `key`, or null when there is none.
    const Rules* findRules(std::string_view key) const;
    // The rules of the keys that end with a blank and `tag`, or null when there are none. REQUIRES: `tag` holds
    // no blank.
    const DescendantRules* descendantRules(std::string_view tag) const;
    // Whether any key with the child combinator was filed.
    bool hasChildRules() const { return !m_children.empty(); }
    // The keys with the child combinator whose last part names elements of type `tag` (lower case; "" for the
    // keys whose last part names any element), or null when there are none.
    const std::vector<ChildRules>* childRules(const std::string& tag) const;
    // The style (of the first map) of the key ancestor + " " + tag, with the ancestor's number and the tag's rules.
    static const TextStyle* findDescendant(const DescendantRules& rules, int32_t ancestorId);
    // Every rule of that key, or null.
    static const Rules* findDescendantRules(const DescendantRules& rules, int32_t ancestorId);

private:
    // Files the keys of `maps`; `number` gives an ancestor text's number.
    template<typename Number>
    void fill(const std::vector<const StyleMap*>& maps, const Number& number);

    std::unordered_map<std::string_view, Rules> m_keys;
    // By the text after the last blank of the key.
    std::unordered_map<std::string_view, DescendantRules> m_descendants;
    // By the subject's type.
    std::unordered_map<std::string, std::vector<ChildRules>> m_children;
    std::size_t m_childKeys = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_CSS_STYLERULEINDEX_H
