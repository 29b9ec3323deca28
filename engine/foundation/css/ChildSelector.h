#ifndef READCORE_ENGINE_FOUNDATION_CSS_CHILDSELECTOR_H
#define READCORE_ENGINE_FOUNDATION_CSS_CHILDSELECTOR_H

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A selector key holding the child combinator, taken apart: "div > p", "div.note>p", "body > div > p",
// "li ul > li". Its parts are each a type ("p"; "*" or none for any element), an id ("#n") and classes (".a.b"),
// in any combination; between two parts stands ">" (the element on the right is a child of the one on the left)
// or blanks alone (a descendant of it). A key with anything else in it (attribute selectors, pseudo-classes and
// pseudo-elements, namespaces, escapes, quotes, the sibling combinators "+" and "~", a combinator at either end, two
// in a row) or with more than kMaxParts parts is not read: it names no element, as the rule lookup always took it.
// Types compare ASCII case-insensitively (the document's tags are lower case), ids and classes exactly; an element's
// classes are the words of its class attribute.
// Thread-safety: immutable once parsed; may be read from several threads.
class ChildSelector
{
public:
    static constexpr std::size_t kMaxParts = 32;
    // matches() looks at most at this many elements (the subject and the nearest of its ancestors).
    static constexpr std::size_t kMaxElements = 128;

    // One element as the parts are matched against it: its lower-case tag, its id and its class attribute (the
    // texts as the document writes them; empty for none).
    struct Element
    {
        std::string_view tag;
        std::string_view id;
        std::string_view classes;
    };

    // The selector of `key` (a selector text without its surrounding blanks); none when the key holds no ">" or
    // is not read (see above).
    static std::optional<ChildSelector> parse(std::string_view key);

    // The type of the element the selector names (its last part), lower case; empty for any element.
    const std::string& subjectTag() const { return m_parts.back().tag; }
    // The selector's specificity packed as StyleRuleIndex::Rule holds it: ids, classes and types, a byte each.
    uint32_t specificity() const;

    // Whether the selector names the last of `count` elements, an ancestor chain from the outermost: `element(i)`,
    // i < count, gives the i-th as an Element, and each element's parent stands right before it. Only the last
    // kMaxElements of them are looked at. Each test of a part against an element takes one from `*budget`; when
    // none is left the answer is false (and *budget is 0).
    template<typename Elements>
    bool matches(std::size_t count, const Elements& element, std::size_t* budget) const;

private:
    struct Part
    {
        std::string tag; // lower case; empty for any element
        std::string id; // empty for none
        std::vector<std::string> classes;
        bool childOfPrevious = false; // ">" stands between the part before and this one (blanks alone otherwise)
    };

    ChildSelector() = default;
    static bool partMatches(const Part& part, const Element& element);

    std::vector<Part> m_parts; // the subject last; never empty
};

template<typename Elements>
bool ChildSelector::matches(std::size_t count, const Elements& element, std::size_t* budget) const
{
    if (count == 0 || *budget == 0) {
        return false;
    }
    const std::size_t first = count > kMaxElements ? count - kMaxElements : 0;
    const std::size_t span = count - first;
    // The places (from `first`) where the part being matched can stand, given the parts to its right: the subject
    // at the last element; a part before ">" at the parent of a place of the part after it; a part before blanks at
    // any element above the highest such place.
    std::bitset<kMaxElements> places;
    std::size_t part = m_parts.size() - 1;
    --*budget;
    if (!partMatches(m_parts[part], element(count - 1))) {
        return false;
    }
    places.set(span - 1);
    std::size_t highest = span - 1;
    while (part > 0) {
        const bool child = m_parts[part].childOfPrevious;
        --part;
        // Before blanks (or first), only the highest place of this part counts: the search stops at it.
        const bool highestOnly = part == 0 || !m_parts[part].childOfPrevious;
        std::bitset<kMaxElements> next;
        std::size_t top = 0;
        bool found = false;
        for (std::size_t at = highest; at > 0; --at) {
            if (child && !places.test(at)) {
                continue;
            }
            if (*budget == 0) {
                return false;
            }
            --*budget;
            if (partMatches(m_parts[part], element(first + at - 1))) {
                next.set(at - 1);
                top = found ? top : at - 1;
                found = true;
                if (highestOnly) {
                    break;
                }
            }
        }
        if (!found) {
            return false;
        }
        places = next;
        highest = top;
    }
    return true;
}

#endif // READCORE_ENGINE_FOUNDATION_CSS_CHILDSELECTOR_H
