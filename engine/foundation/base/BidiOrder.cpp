/*
 * Classifies code points, decodes the first UTF-8 character of a text and orders one line of
 * mixed-direction text, all in static functions over constant tables, so calls share no state and
 * need no order. classOf binary-searches a sorted table of non-L ranges and treats the gaps as L.
 * levelsOf copies the classes and resolves them in a fixed sequence of passes, each reading the
 * previous pass's output, then turns them into levels. visualOrder turns those levels into an
 * index order, and mirrorOf swaps paired brackets.
 */
#include "engine/foundation/base/BidiOrder.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// One table entry: every code point from first to last, both inclusive, has class type; classOf
// relies on the entries being sorted by first with no overlaps.
struct Range
{
    uint32_t first;
    uint32_t last;
    BidiOrder::Class type;
};

// Every character not of class L that books are likely to hold, in ascending order without overlaps; anything
// else is L. Combining marks of left-to-right scripts are left out: beside letters of their own script they
// resolve as the letters do.
constexpr Range kRanges[] = {
    {0x0000, 0x0008, BidiOrder::kBN},  {0x0009, 0x0009, BidiOrder::kS},   {0x000A, 0x000A, BidiOrder::kB},
    {0x000B, 0x000B, BidiOrder::kS},   {0x000C, 0x000C, BidiOrder::kWS},  {0x000D, 0x000D, BidiOrder::kB},
    {0x000E, 0x001B, BidiOrder::kBN},  {0x001C, 0x001E, BidiOrder::kB},   {0x001F, 0x001F, BidiOrder::kS},
    {0x0020, 0x0020, BidiOrder::kWS},  {0x0021, 0x0022, BidiOrder::kON},  {0x0023, 0x0025, BidiOrder::kET},
    {0x0026, 0x002A, BidiOrder::kON},  {0x002B, 0x002B, BidiOrder::kES},  {0x002C, 0x002C, BidiOrder::kCS},
    {0x002D, 0x002D, BidiOrder::kES},  {0x002E, 0x002F, BidiOrder::kCS},  {0x0030, 0x0039, BidiOrder::kEN},
    {0x003A, 0x003A, BidiOrder::kCS},  {0x003B, 0x0040, BidiOrder::kON},  {0x005B, 0x0060, BidiOrder::kON},
    {0x007B, 0x007E, BidiOrder::kON},  {0x007F, 0x0084, BidiOrder::kBN},  {0x0085, 0x0085, BidiOrder::kB},
    {0x0086, 0x009F, BidiOrder::kBN},  {0x00A0, 0x00A0, BidiOrder::kCS},  {0x00A1, 0x00A1, BidiOrder::kON},
    {0x00A2, 0x00A5, BidiOrder::kET},  {0x00A6, 0x00A9, BidiOrder::kON},  {0x00AB, 0x00AC, BidiOrder::kON},
    {0x00AD, 0x00AD, BidiOrder::kBN},  {0x00AE, 0x00AF, BidiOrder::kON},  {0x00B0, 0x00B1, BidiOrder::kET},
    {0x00B2, 0x00B3, BidiOrder::kEN},  {0x00B4, 0x00B4, BidiOrder::kON},  {0x00B6, 0x00B8, BidiOrder::kON},
    {0x00B9, 0x00B9, BidiOrder::kEN},  {0x00BB, 0x00BF, BidiOrder::kON},  {0x00D7, 0x00D7, BidiOrder::kON},
    {0x00F7, 0x00F7, BidiOrder::kON},  {0x0300, 0x036F, BidiOrder::kNSM}, {0x0483, 0x0489, BidiOrder::kNSM},
    {0x058F, 0x058F, BidiOrder::kET},  {0x0590, 0x0590, BidiOrder::kR},   {0x0591, 0x05BD, BidiOrder::kNSM},
    {0x05BE, 0x05BE, BidiOrder::kR},   {0x05BF, 0x05BF, BidiOrder::kNSM}, {0x05C0, 0x05C0, BidiOrder::kR},
    {0x05C1, 0x05C2, BidiOrder::kNSM}, {0x05C3, 0x05C3, BidiOrder::kR},   {0x05C4, 0x05C5, BidiOrder::kNSM},
    {0x05C6, 0x05C6, BidiOrder::kR},   {0x05C7, 0x05C7, BidiOrder::kNSM}, {0x05C8, 0x05FF, BidiOrder::kR},
    {0x0600, 0x0605, BidiOrder::kAN},  {0x0606, 0x0607, BidiOrder::kON},  {0x0608, 0x0608, BidiOrder::kAL},
    {0x0609, 0x060A, BidiOrder::kET},  {0x060B, 0x060B, BidiOrder::kAL},  {0x060C, 0x060C, BidiOrder::kCS},
    {0x060D, 0x060D, BidiOrder::kAL},  {0x060E, 0x060F, BidiOrder::kON},  {0x0610, 0x061A, BidiOrder::kNSM},
    {0x061B, 0x064A, BidiOrder::kAL},  {0x064B, 0x065F, BidiOrder::kNSM}, {0x0660, 0x0669, BidiOrder::kAN},
    {0x066A, 0x066A, BidiOrder::kET},  {0x066B, 0x066C, BidiOrder::kAN},  {0x066D, 0x066F, BidiOrder::kAL},
    {0x0670, 0x0670, BidiOrder::kNSM}, {0x0671, 0x06D5, BidiOrder::kAL},  {0x06D6, 0x06DC, BidiOrder::kNSM},
    {0x06DD, 0x06DD, BidiOrder::kAN},  {0x06DE, 0x06DE, BidiOrder::kON},  {0x06DF, 0x06E4, BidiOrder::kNSM},
    {0x06E5, 0x06E6, BidiOrder::kAL},  {0x06E7, 0x06E8, BidiOrder::kNSM}, {0x06E9, 0x06E9, BidiOrder::kON},
    {0x06EA, 0x06ED, BidiOrder::kNSM}, {0x06EE, 0x06EF, BidiOrder::kAL},  {0x06F0, 0x06F9, BidiOrder::kEN},
    {0x06FA, 0x0710, BidiOrder::kAL},  {0x0711, 0x0711, BidiOrder::kNSM}, {0x0712, 0x072F, BidiOrder::kAL},
    {0x0730, 0x074A, BidiOrder::kNSM}, {0x074B, 0x07A5, BidiOrder::kAL},  {0x07A6, 0x07B0, BidiOrder::kNSM},
    {0x07B1, 0x07BF, BidiOrder::kAL},  {0x07C0, 0x07EA, BidiOrder::kR},   {0x07EB, 0x07F3, BidiOrder::kNSM},
    {0x07F4, 0x07FF, BidiOrder::kR},   {0x0800, 0x085F, BidiOrder::kR},   {0x0860, 0x08D2, BidiOrder::kAL},
    {0x08D3, 0x08E1, BidiOrder::kNSM}, {0x08E2, 0x08E2, BidiOrder::kAN},  {0x08E3, 0x08FF, BidiOrder::kNSM},
    {0x1680, 0x1680, BidiOrder::kWS},  {0x180E, 0x180E, BidiOrder::kBN},  {0x2000, 0x200A, BidiOrder::kWS},
    {0x200B, 0x200D, BidiOrder::kBN},  {0x200F, 0x200F, BidiOrder::kR},   {0x2010, 0x2027, BidiOrder::kON},
    {0x2028, 0x2028, BidiOrder::kWS},  {0x2029, 0x2029, BidiOrder::kB},   {0x202A, 0x202E, BidiOrder::kBN},
    {0x202F, 0x202F, BidiOrder::kCS},  {0x2030, 0x2034, BidiOrder::kET},  {0x2035, 0x2043, BidiOrder::kON},
    {0x2044, 0x2044, BidiOrder::kCS},  {0x2045, 0x205E, BidiOrder::kON},  {0x205F, 0x205F, BidiOrder::kWS},
    {0x2060, 0x206F, BidiOrder::kBN},  {0x2070, 0x2070, BidiOrder::kEN},  {0x2074, 0x2079, BidiOrder::kEN},
    {0x207A, 0x207B, BidiOrder::kES},  {0x207C, 0x207E, BidiOrder::kON},  {0x2080, 0x2089, BidiOrder::kEN},
    {0x208A, 0x208B, BidiOrder::kES},  {0x208C, 0x208E, BidiOrder::kON},  {0x20A0, 0x20CF, BidiOrder::kET},
    {0x20D0, 0x20F0, BidiOrder::kNSM}, {0x2100, 0x2101, BidiOrder::kON},  {0x2103, 0x2106, BidiOrder::kON},
    {0x2108, 0x2109, BidiOrder::kON},  {0x2116, 0x2118, BidiOrder::kON},  {0x211E, 0x2123, BidiOrder::kON},
    {0x2125, 0x2125, BidiOrder::kON},  {0x2127, 0x2127, BidiOrder::kON},  {0x2129, 0x2129, BidiOrder::kON},
    {0x212E, 0x212E, BidiOrder::kET},  {0x2150, 0x215F, BidiOrder::kON},  {0x2189, 0x2211, BidiOrder::kON},
    {0x2212, 0x2212, BidiOrder::kES},  {0x2213, 0x2213, BidiOrder::kET},  {0x2214, 0x2335, BidiOrder::kON},
    {0x237B, 0x2394, BidiOrder::kON},  {0x2396, 0x2487, BidiOrder::kON},  {0x2488, 0x249B, BidiOrder::kEN},
    {0x24EA, 0x26AB, BidiOrder::kON},  {0x26AD, 0x27FF, BidiOrder::kON},  {0x2900, 0x2B73, BidiOrder::kON},
    {0x2E00, 0x2E4F, BidiOrder::kON},  {0x3000, 0x3000, BidiOrder::kWS},  {0x3001, 0x3004, BidiOrder::kON},
    {0x3008, 0x3020, BidiOrder::kON},  {0x3030, 0x3030, BidiOrder::kON},  {0x303D, 0x303F, BidiOrder::kON},
    {0x30A0, 0x30A0, BidiOrder::kON},  {0x30FB, 0x30FB, BidiOrder::kON},  {0xFB1D, 0xFB1D, BidiOrder::kR},
    {0xFB1E, 0xFB1E, BidiOrder::kNSM}, {0xFB1F, 0xFB28, BidiOrder::kR},   {0xFB29, 0xFB29, BidiOrder::kES},
    {0xFB2A, 0xFB4F, BidiOrder::kR},   {0xFB50, 0xFD3D, BidiOrder::kAL},  {0xFD3E, 0xFD3F, BidiOrder::kON},
    {0xFD40, 0xFDFF, BidiOrder::kAL},  {0xFE00, 0xFE0F, BidiOrder::kNSM}, {0xFE10, 0xFE19, BidiOrder::kON},
    {0xFE20, 0xFE2F, BidiOrder::kNSM}, {0xFE30, 0xFE4F, BidiOrder::kON},  {0xFE50, 0xFE50, BidiOrder::kCS},
    {0xFE51, 0xFE51, BidiOrder::kON},  {0xFE52, 0xFE52, BidiOrder::kCS},  {0xFE54, 0xFE54, BidiOrder::kON},
    {0xFE55, 0xFE55, BidiOrder::kCS},  {0xFE56, 0xFE5E, BidiOrder::kON},  {0xFE5F, 0xFE5F, BidiOrder::kET},
    {0xFE60, 0xFE61, BidiOrder::kON},  {0xFE62, 0xFE63, BidiOrder::kES},  {0xFE64, 0xFE68, BidiOrder::kON},
    {0xFE69, 0xFE6A, BidiOrder::kET},  {0xFE6B, 0xFE6B, BidiOrder::kON},  {0xFE70, 0xFEFE, BidiOrder::kAL},
    {0xFEFF, 0xFEFF, BidiOrder::kBN},  {0xFF01, 0xFF02, BidiOrder::kON},  {0xFF03, 0xFF05, BidiOrder::kET},
    {0xFF06, 0xFF0A, BidiOrder::kON},  {0xFF0B, 0xFF0B, BidiOrder::kES},  {0xFF0C, 0xFF0C, BidiOrder::kCS},
    {0xFF0D, 0xFF0D, BidiOrder::kES},  {0xFF0E, 0xFF0F, BidiOrder::kCS},  {0xFF10, 0xFF19, BidiOrder::kEN},
    {0xFF1A, 0xFF1A, BidiOrder::kCS},  {0xFF1B, 0xFF20, BidiOrder::kON},  {0xFF3B, 0xFF40, BidiOrder::kON},
    {0xFF5B, 0xFF65, BidiOrder::kON},  {0xFFE0, 0xFFE1, BidiOrder::kET},  {0xFFE2, 0xFFE4, BidiOrder::kON},
    {0xFFE5, 0xFFE6, BidiOrder::kET},  {0xFFE8, 0xFFEE, BidiOrder::kON},  {0xFFF9, 0xFFFD, BidiOrder::kON},
    {0x10800, 0x10FFF, BidiOrder::kR}, {0x1E800, 0x1EDFF, BidiOrder::kR}, {0x1EE00, 0x1EEFF, BidiOrder::kAL},
    {0x1EF00, 0x1EFFF, BidiOrder::kR},
};

// Pairs of characters that stand for each other at odd levels.
constexpr uint32_t kMirrorPairs[][2] = {
    {0x0028, 0x0029}, {0x003C, 0x003E}, {0x005B, 0x005D}, {0x007B, 0x007D}, {0x00AB, 0x00BB},
    {0x2039, 0x203A}, {0x2045, 0x2046}, {0x207D, 0x207E}, {0x208D, 0x208E}, {0x2264, 0x2265},
    {0x3008, 0x3009}, {0x300A, 0x300B}, {0x300C, 0x300D}, {0x300E, 0x300F}, {0x3010, 0x3011},
    {0x3014, 0x3015}, {0xFF08, 0xFF09}, {0xFF1C, 0xFF1E}, {0xFF3B, 0xFF3D}, {0xFF5B, 0xFF5D},
};

// Only B, S, WS and ON are neutral here; by the time levelsOf uses this, leftover ES, ET and CS
// have become ON, and NSM and BN have taken a neighbour's class.
bool isNeutral(BidiOrder::Class type)
{
    return type == BidiOrder::kB || type == BidiOrder::kS || type == BidiOrder::kWS || type == BidiOrder::kON;
}

// The strong direction a resolved class stands for beside neutrals: numbers count as right to left.
BidiOrder::Class directionOf(BidiOrder::Class type)
{
    // levelsOf calls this only on non-neutral resolved classes, which by then are L, R, EN or AN,
    // so EN and AN both pull the neutrals beside them toward R.
    return type == BidiOrder::kL ? BidiOrder::kL : BidiOrder::kR;
}

} // namespace

BidiOrder::Class BidiOrder::classOf(uint32_t code)
{
    // Fast path for A-Z (0x41-0x5A) and a-z (0x61-0x7A); the punctuation 0x5B-0x60 between them
    // falls through to the table, where it is ON.
    if (code >= 0x41 && code <= 0x7A && (code <= 0x5A || code >= 0x61)) {
        return kL; // ASCII letters, the common case
    }
    const auto* end = std::end(kRanges);
    // upper_bound returns the first range whose first exceeds code, so the entry before it is the
    // last one starting at or below code.
    const auto* found = std::upper_bound(std::begin(kRanges), end, code,
                                         [](uint32_t value, const Range& range) { return value < range.first; });
    if (found == std::begin(kRanges)) {
        return kL;
    }
    --found;
    // code may still lie in a gap after that entry: 0x00AA falls after 0x00A6-0x00A9 and before
    // 0x00AB, so it is kL.
    return code <= found->last ? found->type : kL;
}

BidiOrder::Class BidiOrder::classOf(std::string_view character)
{
    const uint32_t code = codeOf(character);
    // An empty or undecodable character counts as kBN, so levelsOf later gives it the class of the
    // character before it.
    return code == kNoCode ? kBN : classOf(code);
}

// Decodes only the first character: the lead byte fixes the length and its payload bits, and each
// following byte adds its low six bits; only the lead byte and the text's length are checked. E.g.
// D7 90: 0xD7 gives length 2 and 0x17, then (0x17 << 6) | 0x10 = 0x5D0.
uint32_t BidiOrder::codeOf(std::string_view character)
{
    if (character.empty()) {
        return kNoCode;
    }
    const auto lead = static_cast<uint8_t>(character[0]);
    std::size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
        return lead;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return kNoCode;
    }
    // A sequence cut off by the end of the view gives kNoCode instead of reading past it.
    if (character.size() < length) {
        return kNoCode;
    }
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<uint8_t>(character[i]) & 0x3Fu);
    }
    return code;
}

bool BidiOrder::mayHoldRightToLeft(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // Every byte is tested, continuation bytes too, but those lie in 0x80-0xBF and are skipped
        // here, so only lead bytes 0xD6 and above reach the tests below.
        if (lead < 0xD6) {
            continue;
        }
        if (lead <= 0xDF) {
            return true; // U+0580..U+07FF: Hebrew, Arabic, Syriac, Thaana, NKo (and the end of Armenian)
        }
        // Bytes past the end read as 0, which none of the tests below accepts, so a sequence cut
        // off at the end is not counted.
        const auto second = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
        if (lead == 0xE0 && second >= 0xA0 && second <= 0xA3) {
            return true; // U+0800..U+08FF
        }
        const auto third = i + 2 < text.size() ? static_cast<uint8_t>(text[i + 2]) : 0;
        if (lead == 0xE2 && second == 0x80 && (third == 0x8F || third == 0xAB || third == 0xAE)) {
            return true; // U+200F, U+202B, U+202E: the right-to-left mark, embedding and override
        }
        if (lead == 0xEF && second >= 0xAC && second <= 0xBB) {
            return true; // U+FB00..U+FEFF: Hebrew and Arabic presentation forms
        }
        if (lead == 0xF0 && (second == 0x90 || second == 0x9E)) {
            return true; // U+10000..U+10FFF and U+1E000..U+1EFFF: the historic scripts written right to left
        }
    }
    return false;
}

std::vector<uint8_t> BidiOrder::levelsOf(const std::vector<Class>& classes, uint8_t baseLevel)
{
    const std::size_t count = classes.size();
    const Class edge = (baseLevel & 1) != 0 ? kR : kL; // the direction before the line's start and after its end
    // The copy is changed pass by pass; the untouched classes are read again in the trailing
    // white-space pass at the end.
    std::vector<Class> types(classes);

    // Combining marks and invisible controls take the class of the character before them.
    Class previous = edge;
    for (Class& type : types) {
        if (type == kNSM || type == kBN) {
            // previous only follows characters that are not NSM or BN, so a run of marks copies
            // one class: [R, NSM, NSM] gives [R, R, R], [WS, NSM] gives [WS, ON], and a mark at
            // the line's start takes the edge direction.
            type = previous == kB || previous == kS || previous == kWS ? kON : previous;
        } else {
            previous = type;
        }
    }
    // Digits after Arabic letters are Arabic numbers; Arabic letters are then right to left.
    Class lastStrong = edge;
    for (Class& type : types) {
        if (isStrong(type)) {
            lastStrong = type;
        } else if (type == kEN && lastStrong == kAL) {
            // E.g. [AL, WS, EN] gives [AL, WS, AN], while [L, EN] and [R, EN] keep their EN.
            type = kAN;
        }
    }
    // AL becomes R only after the pass above, which must still tell AL from R; from here on no AL
    // is left.
    for (Class& type : types) {
        if (type == kAL) {
            type = kR;
        }
    }
    // One separator between two numbers of a kind joins them.
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const Class before = types[i - 1];
        const Class after = types[i + 1];
        if ((types[i] == kES || types[i] == kCS) && before == kEN && after == kEN) {
            types[i] = kEN;
        } else if (types[i] == kCS && before == kAN && after == kAN) {
            types[i] = kAN;
        }
    }
    // Terminators beside a European number belong to it.
    for (std::size_t i = 0; i < count;) {
        if (types[i] != kET) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < count && types[end] == kET) {
            ++end;
        }
        // A maximal stretch of ET turns into EN whole when a European number touches either end,
        // including one made by the separator pass: [ET, ET, EN] gives three EN, while [ET, WS,
        // EN] keeps its ET.
        if ((i > 0 && types[i - 1] == kEN) || (end < count && types[end] == kEN)) {
            std::fill(types.begin() + static_cast<std::ptrdiff_t>(i), types.begin() + static_cast<std::ptrdiff_t>(end),
                      kEN);
        }
        i = end;
    }
    // Separators and terminators left over are neutral; European numbers in left-to-right text are left to right.
    for (Class& type : types) {
        if (type == kES || type == kET || type == kCS) {
            type = kON;
        }
    }
    // lastStrong restarts from the edge and now sees only L and R; an EN after L, or at the start
    // of an even-level line before any R, becomes L and so stays at the base level.
    lastStrong = edge;
    for (Class& type : types) {
        if (type == kL || type == kR) {
            lastStrong = type;
        } else if (type == kEN && lastStrong == kL) {
            type = kL;
        }
    }
    // Neutrals between two runs of one direction take it; others take the paragraph's.
    for (std::size_t i = 0; i < count;) {
        if (!isNeutral(types[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < count && isNeutral(types[end])) {
            ++end;
        }
        // The line's ends count as the edge direction and numbers count as R: at base 0, [R, WS,
        // EN] gives the WS R, and [L, WS, R] gives it L, the paragraph's direction.
        const Class before = i == 0 ? edge : directionOf(types[i - 1]);
        const Class after = end == count ? edge : directionOf(types[end]);
        std::fill(types.begin() + static_cast<std::ptrdiff_t>(i), types.begin() + static_cast<std::ptrdiff_t>(end),
                  before == after ? before : edge);
        i = end;
    }

    std::vector<uint8_t> levels(count, baseLevel);
    for (std::size_t i = 0; i < count; ++i) {
        const Class type = types[i];
        // Only L, R, EN and AN are left. Even base: R goes one up and numbers two up, so at 0 L
        // gives 0, R 1, EN and AN 2. Odd base: L and numbers go one up and R stays, so at 1 R
        // gives 1 and the rest 2.
        if ((baseLevel & 1) == 0) {
            levels[i] = static_cast<uint8_t>(type == kR                       ? baseLevel + 1
                                                 : type == kAN || type == kEN ? baseLevel + 2
                                                                              : baseLevel);
        } else {
            levels[i] = static_cast<uint8_t>(type == kL || type == kAN || type == kEN ? baseLevel + 1 : baseLevel);
        }
    }
    // Separators, and the white space before them and at the line's end, stand at the paragraph's level.
    bool trailing = true;
    // Walks from the end, so trailing says whether only WS and BN have been seen since the line's
    // end or the last S or B; it reads the original classes, because the copy's WS and BN were
    // resolved away. E.g. [R, WS, S, WS] at base 0: both WS and the S get 0, R keeps 1.
    for (std::size_t i = count; i > 0; --i) {
        const Class original = classes[i - 1];
        if (original == kS || original == kB) {
            levels[i - 1] = baseLevel;
            trailing = true;
        } else if (trailing && (original == kWS || original == kBN)) {
            levels[i - 1] = baseLevel;
        } else {
            trailing = false;
        }
    }
    return levels;
}

std::vector<int32_t> BidiOrder::visualOrder(const std::vector<uint8_t>& levels)
{
    // Starts from the identity order; levels are read through order[i], so each pass sees the
    // stretches that the higher passes already moved.
    std::vector<int32_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int32_t>(i);
    }
    if (levels.empty()) {
        return order;
    }
    const uint8_t highest = *std::max_element(levels.begin(), levels.end());
    uint8_t lowestOdd = UINT8_MAX;
    for (const uint8_t level : levels) {
        if ((level & 1) != 0) {
            lowestOdd = std::min(lowestOdd, level);
        }
    }
    // With no odd level no stretch is reversed: levels [0, 2, 2] keep the order 0, 1, 2.
    if (lowestOdd == UINT8_MAX) {
        return order; // nothing runs right to left
    }
    // lowestOdd is odd and so at least 1, so the loop ends before level could wrap below 0. E.g.
    // levels [0, 1, 1, 2, 2]: level 2 reverses positions 3-4 to [0, 1, 2, 4, 3], then level 1
    // reverses positions 1-4 to [0, 3, 4, 2, 1], so the number keeps its order inside the
    // right-to-left run.
    for (uint8_t level = highest; level >= lowestOdd; --level) {
        for (std::size_t i = 0; i < order.size();) {
            if (levels[static_cast<std::size_t>(order[i])] < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < order.size() && levels[static_cast<std::size_t>(order[end])] >= level) {
                ++end;
            }
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
        if (level == 0) {
            break;
        }
    }
    return order;
}

uint32_t BidiOrder::mirrorOf(uint32_t code)
{
    // Linear scan over the 20 pairs that matches either member, so the mapping works both ways:
    // 0x29 gives 0x28 and 0x28 gives 0x29.
    for (const auto& pair : kMirrorPairs) {
        if (pair[0] == code) {
            return pair[1];
        }
        if (pair[1] == code) {
            return pair[0];
        }
    }
    return 0;
}
