#ifndef READCORE_ENGINE_FOUNDATION_BASE_BIDIORDER_H
#define READCORE_ENGINE_FOUNDATION_BASE_BIDIORDER_H

#include <cstdint>
#include <string_view>
#include <vector>

// The order in which a line of mixed left-to-right and right-to-left text is shown, by the Unicode
// bidirectional algorithm without explicit embeddings, overrides and isolates (their controls count as
// boundary neutrals): each character gets a bidirectional class, the classes of one line resolve into
// embedding levels (even: left to right, odd: right to left), and the levels give the characters' order from
// left to right. Hebrew and Arabic words read right to left, and numbers and Latin words inside them keep
// their own order.
// Thread-safety: stateless.
class BidiOrder
{
public:
    BidiOrder() = delete;

    // Bidirectional classes.
    enum Class : uint8_t {
        kL, // strong left to right: Latin, CJK, most letters
        kR, // strong right to left: Hebrew and the like
        kAL, // Arabic letters (right to left; digits after them are Arabic numbers)
        kEN, // European digits
        kES, // European number separators: + -
        kET, // European number terminators: # $ % degree, currency
        kAN, // Arabic-Indic digits and separators
        kCS, // common number separators: , . / : no-break space
        kNSM, // combining marks: they take the class of the character they follow
        kBN, // controls and format characters that do not show
        kB, // paragraph separators
        kS, // segment separators (tab)
        kWS, // white space
        kON, // other neutrals: punctuation, symbols
    };

    // The class of `code` (approximate outside the scripts that run right to left: anything not known as
    // neutral, weak or right to left is kL).
    static Class classOf(uint32_t code);
    // The class of the first character of `character` (UTF-8); kBN for an empty text, a malformed lead byte or a
    // character cut off.
    static Class classOf(std::string_view character);
    // The code point of the first character of `character` (UTF-8, decoded by its lead byte); kNoCode for an empty
    // text, a malformed lead byte or a character cut off.
    static constexpr uint32_t kNoCode = 0xFFFFFFFF;
    static uint32_t codeOf(std::string_view character);

    // Whether `text` (UTF-8) may hold a character of a script written right to left (Hebrew, Arabic, Syriac,
    // Thaana, NKo and their presentation forms, the right-to-left mark): a test of lead bytes, never false
    // for such a text, and false for any text of Latin, Greek, Cyrillic, CJK and the like.
    static bool mayHoldRightToLeft(std::string_view text);

    // The embedding level (0 or 1) of a paragraph whose first strong character has class `strong`: 1 for kR
    // and kAL, 0 for any other.
    static uint8_t levelOfStrong(Class strong) { return strong == kR || strong == kAL ? 1 : 0; }
    // Whether `type` is strong (kL, kR, kAL).
    static bool isStrong(Class type) { return type == kL || type == kR || type == kAL; }

    // The levels of one line of characters of `classes`, in reading order, in a paragraph of level `baseLevel`
    // (0 or 1): weak types and neutrals resolved (numbers, separators between digits, neutrals between two
    // runs of one direction take that direction, others the paragraph's), and the line's trailing white space
    // and every tab at the paragraph's level.
    static std::vector<uint8_t> levelsOf(const std::vector<Class>& classes, uint8_t baseLevel);

    // The indices of the characters with `levels` in the order they are shown, from left to right: from the
    // highest level down to the lowest odd one, every stretch at that level or above is reversed.
    static std::vector<int32_t> visualOrder(const std::vector<uint8_t>& levels);

    // The character shown instead of `code` when it stands at an odd level: the other half of a bracket or
    // quotation pair ("(" for ")", "<" for ">", "\u00BB" for "\u00AB", ...); 0 when it has none.
    static uint32_t mirrorOf(uint32_t code);
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_BIDIORDER_H
