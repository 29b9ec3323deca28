/*
 * Parses a selector key holding ">" into its parts, packs its specificity, and tests one part
 * against one element; the matches() template in the header calls partMatches while it walks the
 * element's ancestor chain. parse() rejects a key holding any unread character before it builds
 * anything. It then reads the parts from left to right, each a type or "*" followed by ids and
 * classes, and notes on each part whether a ">" stood before it.
 */
#include "engine/foundation/css/ChildSelector.h"

#include <utility>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Characters that make a key one this selector does not read.
bool isUnread(char c)
{
    switch (c) {
    case '[':
    case ']':
    case ':':
    case '|':
    case '\\':
    case '+':
    case '~':
    case ',':
    case '(':
    case ')':
    case '"':
    case '\'':
    case '@':
    case '{':
    case '}':
    case ';':
    case '/':
        return true;
    default:
        return false;
    }
}

// Whether `name` is one of the blank-separated words of `classes`.
bool hasClass(std::string_view classes, std::string_view name)
{
    // Compares whole words only: for classes "a  note", "note" matches but "no" does not. Empty
    // classes give false.
    std::size_t at = 0;
    while (at < classes.size()) {
        while (at < classes.size() && isBlank(classes[at])) {
            ++at;
        }
        std::size_t end = at;
        while (end < classes.size() && !isBlank(classes[end])) {
            ++end;
        }
        if (end > at && classes.substr(at, end - at) == name) {
            return true;
        }
        at = end;
    }
    return false;
}

} // namespace

std::optional<ChildSelector> ChildSelector::parse(std::string_view key)
{
    // A key without ">" costs one scan and gives none.
    if (key.find('>') == std::string_view::npos) {
        return std::nullopt;
    }
    // The whole key is checked before any part is read, so "div > p:first-child" is rejected at
    // the ':'.
    for (const char c : key) {
        if (isUnread(c)) {
            return std::nullopt;
        }
    }
    ChildSelector selector;
    std::size_t at = 0;
    bool child = false; // a ">" stands before the next part
    while (true) {
        // Blanks, and at most one ">" among them, between two parts.
        while (at < key.size() && isBlank(key[at])) {
            ++at;
        }
        if (at < key.size() && key[at] == '>') {
            // A leading combinator, as in "> p", has no part before it.
            if (selector.m_parts.empty()) {
                return std::nullopt; // a combinator before the first part
            }
            child = true;
            ++at;
            while (at < key.size() && isBlank(key[at])) {
                ++at;
            }
            // "div > > p" stops here.
            if (at < key.size() && key[at] == '>') {
                return std::nullopt; // two in a row
            }
        }
        if (at >= key.size()) {
            break;
        }
        // Reading a 33rd part returns none instead of truncating the selector.
        if (selector.m_parts.size() == kMaxParts) {
            return std::nullopt;
        }
        // One part: a type or "*", then ids and classes, up to a blank or ">".
        Part part;
        part.childOfPrevious = child;
        child = false;
        // A name runs up to a blank, ">", ".", "#" or "*".
        const auto nameEnd = [&key](std::size_t from) {
            while (from < key.size() && !isBlank(key[from]) && key[from] != '>' && key[from] != '.' && key[from] != '#'
                   && key[from] != '*') {
                ++from;
            }
            return from;
        };
        // "*" leaves the tag empty, which partMatches takes as any element; "*.a" goes on to read
        // its class.
        if (key[at] == '*') {
            ++at;
        } else if (key[at] != '.' && key[at] != '#') {
            const std::size_t end = nameEnd(at);
            for (std::size_t i = at; i < end; ++i) {
                const char c = key[i];
                // Only the type is lowered; ids and classes keep their case, since they compare
                // exactly.
                part.tag.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            }
            at = end;
        }
        while (at < key.size() && (key[at] == '.' || key[at] == '#')) {
            const char kind = key[at];
            const std::size_t end = nameEnd(at + 1);
            if (end == at + 1) {
                return std::nullopt; // "." or "#" without a name
            }
            std::string name(key.substr(at + 1, end - at - 1));
            if (kind == '#') {
                // "#a#a" is kept as one id; "#a#b" names no element.
                if (!part.id.empty() && part.id != name) {
                    return std::nullopt; // two ids: no element has both
                }
                part.id = std::move(name);
            } else {
                part.classes.push_back(std::move(name));
            }
            at = end;
        }
        // After "p", nameEnd stops at a '*', so "p*" or "**" reaches this point.
        if (at < key.size() && !isBlank(key[at]) && key[at] != '>') {
            return std::nullopt; // a "*" inside a part
        }
        selector.m_parts.push_back(std::move(part));
    }
    // "div >" ends with `child` set; a selector also needs at least two parts.
    if (child || selector.m_parts.size() < 2) {
        return std::nullopt; // a combinator at the end
    }
    return selector;
}

uint32_t ChildSelector::specificity() const
{
    // Each part adds at most one id and one type: "div.note > p" counts 0 ids, 1 class and 2
    // types, giving 0x000102.
    uint32_t ids = 0;
    uint32_t classes = 0;
    uint32_t types = 0;
    for (const Part& part : m_parts) {
        ids += part.id.empty() ? 0 : 1;
        classes += static_cast<uint32_t>(part.classes.size());
        types += part.tag.empty() ? 0 : 1;
    }
    // Clamping at 255 keeps a count from spilling into the byte above it.
    const auto byte = [](uint32_t count) { return count < 255 ? count : 255; };
    return byte(ids) << 16 | byte(classes) << 8 | byte(types);
}

bool ChildSelector::partMatches(const Part& part, const Element& element)
{
    // An empty tag or id matches any element. The tag compares exactly because both sides are
    // lower case.
    if (!part.tag.empty() && part.tag != element.tag) {
        return false;
    }
    if (!part.id.empty() && part.id != element.id) {
        return false;
    }
    for (const std::string& name : part.classes) {
        if (!hasClass(element.classes, name)) {
            return false;
        }
    }
    return true;
}
