#include "engine/formats/pagination/BookParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "engine/formats/client/LocalService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/PictureLineHeight.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/PreformattedLineSpacing.h"
#include "engine/foundation/text/ScriptFaceRule.h"
#include "engine/foundation/text/TableRowSplit.h"
#include "engine/foundation/text/TextStyle.h"

namespace {

// Character classes by the first byte of a UTF-8 character. A three-byte character is a wide one, laid out in a
// cell of the font size, unless it is a letter of alphabetic text (UnicodeUtil::isWideCharacter): that one is
// measured like the characters of one and two bytes.
constexpr int32_t kFourBytes = 1;
constexpr int32_t kThreeBytes = 2;
constexpr int32_t kTwoBytes = 3;
constexpr int32_t kSingleByte = 4;
constexpr int32_t kNarrowThreeBytes = 5;

// Paragraph kinds that only contain other paragraphs: ordered and unordered lists, tables and table rows (whose
// cells are laid out by the row, see TableRowLayout).
constexpr int32_t kContainerKinds[] = {60, 61, 80, 82};

// Table kinds: the paragraph that starts a table, a header cell, a row, a cell, a caption; and the region that
// breaks a cell's line.
constexpr int32_t kTableStartKind = 80;
constexpr int32_t kHeaderCellKind = 81;
constexpr int32_t kTableRowKind = 82;
constexpr int32_t kTableCellKind = 83;
// The element of a paragraph that its first content follows (the kind and the style come first): the page layout
// gives a line starting there the paragraph's top margin.
constexpr int32_t kFirstContentElement = 2;
constexpr int32_t kTableCaptionKind = 84;
constexpr int32_t kCellLineKind = 51;
// The paragraph of a horizontal rule.
constexpr int32_t kRuleKind = 75;

// The page layout draws a line that shows nothing and did not end at a line break (the line a paragraph's last
// line break opens, a rule) this much lower than a line of text.
constexpr int32_t kEmptyLineDrop = 5;

// Characters laid out between two looks at the cancel flag.
constexpr uint32_t kCancelCheckInterval = 4096;

int32_t charClassOf(uint8_t firstByte)
{
    if (firstByte < 0xC0) {
        return kSingleByte;
    }
    if (firstByte < 0xE0) {
        return kTwoBytes;
    }
    if (firstByte < 0xF0) {
        return kThreeBytes;
    }
    return kFourBytes;
}

// Whether the three-byte character led by `lead` and `second` is wide without asking UnicodeUtil::isWideCharacter,
// since most characters of a CJK book are: lead bytes E3-E9 start U+3000..U+9FFF (CJK punctuation, kana,
// ideographs), all wide; lead byte EF with a second byte whose six low bits (the ones the call reads) are 3C starts
// U+FF00..U+FF3F (full-width punctuation and forms: the comma and stops of Chinese text). The forms after them are
// asked (the halfwidth ones are narrow).
inline bool wideByLeadBytes(uint8_t lead, uint8_t second)
{
    return (lead >= 0xE3 && lead <= 0xE9) || (lead == 0xEF && (second & 0x3F) == 0x3C);
}

#if defined(__SSE2__) && defined(__x86_64__)
#define LUMIVEL_SIXTEEN_ASCII_AT_ONCE 1

// The ASCII flags layOutSixteenAscii() works out without reading LineBreakRule::kAsciiFlags: a space is a blank
// that ends a word, . , ! ? : ; end words, no other character has a flag.
constexpr bool asciiFlagsAreBlankAndWordEnds()
{
    for (std::size_t c = 0; c < LineBreakRule::kAsciiFlags.size(); ++c) {
        const bool mark = c == '.' || c == ',' || c == '!' || c == '?' || c == ':' || c == ';';
        const uint8_t flags = c == ' ' ? LineBreakRule::kBlank | LineBreakRule::kWordEnd
            : mark                     ? LineBreakRule::kWordEnd
                                       : 0;
        if (LineBreakRule::kAsciiFlags[c] != flags) {
            return false;
        }
    }
    return true;
}
static_assert(asciiFlagsAreBlankAndWordEnds());
// layOutSixteenAscii() writes items and where they start as whole 16- and 8-byte words.
static_assert(sizeof(LineBreakRule::Item) == 16 && offsetof(LineBreakRule::Item, element) == 0
              && offsetof(LineBreakRule::Item, codePoint) == 4 && offsetof(LineBreakRule::Item, flags) == 8
              && offsetof(LineBreakRule::Item, width) == 12 && sizeof(std::size_t) == 8);

// Calls `step` with std::integral_constant 0, 1, ... 15 (a constant in the call), one call written after the other.
template<typename Step, std::size_t... I>
inline void sixteenTimes(const Step& step, std::index_sequence<I...>)
{
    (step(std::integral_constant<std::size_t, I>()), ...);
}
template<typename Step>
inline void sixteenTimes(const Step& step)
{
    sixteenTimes(step, std::make_index_sequence<16>());
}

// Lays out the sixteen ASCII characters characters[0, 16) as the plain run lays out an ASCII character whose width
// is kept: each takes the width kept in the row after the character before it (`*row` for the first; `rows` are
// CharWidthMemo::latinAsciiRows()), as long as the line's room (`*room`) holds it and up to the first character whose
// width is not kept. Returns how many it laid out: their items (elements from `element` on, starting at `pos` and
// after in the text) are written from `items` and `itemBytes` on; so are the others' of the sixteen, which the line
// does not take in. `*room` is the room they leave and, when all sixteen were laid out, `*row` the row after the last.
std::size_t layOutSixteenAscii(const unsigned char* characters, std::size_t pos, int32_t element,
                               const CharWidthMemo::Row* rows, const uint8_t** row, int32_t* room,
                               LineBreakRule::Item* items, std::size_t* itemBytes)
{
    // The kept bytes of the sixteen in 16-bit lanes, the first eight and the last eight.
    __m128i keptFirst = _mm_setzero_si128();
    __m128i keptLast = _mm_setzero_si128();
    const uint8_t* after = *row;
    sixteenTimes([characters, rows, &keptFirst, &keptLast, &after](auto i) {
        // (The lane as a constant of the type: GCC without optimisation takes no conversion of `i` as one.)
        constexpr int lane = decltype(i)::value;
        const unsigned char character = characters[lane];
        if constexpr (lane < 8) {
            keptFirst = _mm_insert_epi16(keptFirst, after[character], lane);
        } else {
            keptLast = _mm_insert_epi16(keptLast, after[character], lane - 8);
        }
        after = rows[character].get();
    });
    const __m128i zero = _mm_setzero_si128();
    const __m128i noWidth = _mm_set1_epi16(CharWidthMemo::kNoWidth);
    const auto unknown = static_cast<unsigned int>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(keptFirst, noWidth), _mm_cmpeq_epi16(keptLast, noWidth))));
    const __m128i bias = _mm_set1_epi16(CharWidthMemo::kRowBias);
    const auto negative = static_cast<unsigned int>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmplt_epi16(keptFirst, bias), _mm_cmplt_epi16(keptLast, bias))));
    std::size_t taken = 16;
    int32_t left = *room;
    if (unknown == 0 && negative == 0) {
        // The sixteen widths at once: the kept bytes summed in two halves, less their bias. (With no width below 0
        // the room left only shrinks from one character to the next: when the last fits, all do.)
        const __m128i halves = _mm_sad_epu8(_mm_packus_epi16(keptFirst, keptLast), zero);
        left -= _mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4) - 16 * CharWidthMemo::kRowBias;
    }
    if (unknown != 0 || negative != 0 || left < 0) {
        // The line ends among them, a width is not kept, or one is below 0: they are taken up to the first whose
        // width, with the widths before it, no longer fits the room, or up to the first not kept. The room each
        // leaves is found for all sixteen at once, their widths summed from the first in 16-bit lanes (sixteen
        // widths of a byte each never leave them; those not kept are summed too, but never taken).
        const auto runningSums = [](__m128i widths) {
            widths = _mm_add_epi16(widths, _mm_slli_si128(widths, 2));
            widths = _mm_add_epi16(widths, _mm_slli_si128(widths, 4));
            return _mm_add_epi16(widths, _mm_slli_si128(widths, 8));
        };
        const __m128i sumsFirst = runningSums(_mm_sub_epi16(keptFirst, bias));
        // (The sum of the first eight, in every lane.)
        const __m128i firstEight = _mm_shuffle_epi32(_mm_shufflehi_epi16(sumsFirst, 0xFF), 0xFF);
        const __m128i sumsLast = _mm_add_epi16(runningSums(_mm_sub_epi16(keptLast, bias)), firstEight);
        const auto room16 = static_cast<int16_t>(std::clamp<int32_t>(*room, INT16_MIN, INT16_MAX));
        const __m128i roomLanes = _mm_set1_epi16(room16);
        const auto over = static_cast<unsigned int>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpgt_epi16(sumsFirst, roomLanes), _mm_cmpgt_epi16(sumsLast, roomLanes))));
        const unsigned int stops = unknown | over;
        taken = stops != 0 ? static_cast<std::size_t>(__builtin_ctz(stops)) : 16;
        if (taken == 0) {
            return 0;
        }
        alignas(16) int16_t sums[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), sumsFirst);
        _mm_store_si128(reinterpret_cast<__m128i*>(sums + 8), sumsLast);
        left = *room - sums[taken - 1];
    }
    *room = left;
    if (taken == 16) {
        *row = after;
    }

    // The items, LineBreakRule::character() of each: the element, the character, its flags and its width in 32-bit
    // lanes, put together four items at a time.
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters));
    const auto is = [sixteen](char mark) { return _mm_cmpeq_epi8(sixteen, _mm_set1_epi8(mark)); };
    const __m128i blanks = is(' ');
    const __m128i wordEnds = _mm_or_si128(_mm_or_si128(_mm_or_si128(blanks, is('.')), _mm_or_si128(is(','), is('!'))),
                                          _mm_or_si128(_mm_or_si128(is('?'), is(':')), is(';')));
    const __m128i flags = _mm_or_si128(_mm_and_si128(blanks, _mm_set1_epi8(LineBreakRule::kBlank)),
                                       _mm_and_si128(wordEnds, _mm_set1_epi8(LineBreakRule::kWordEnd)));
    auto* out = reinterpret_cast<__m128i*>(items);
    const auto writeFour = [out, element](std::size_t first, __m128i characters32, __m128i flags32, __m128i widths32) {
        const __m128i elements
            = _mm_add_epi32(_mm_set1_epi32(element + static_cast<int32_t>(first)), _mm_setr_epi32(0, 1, 2, 3));
        const __m128i firstTwo = _mm_unpacklo_epi32(elements, characters32);
        const __m128i firstTwoRest = _mm_unpacklo_epi32(flags32, widths32);
        const __m128i lastTwo = _mm_unpackhi_epi32(elements, characters32);
        const __m128i lastTwoRest = _mm_unpackhi_epi32(flags32, widths32);
        _mm_storeu_si128(out + first, _mm_unpacklo_epi64(firstTwo, firstTwoRest));
        _mm_storeu_si128(out + first + 1, _mm_unpackhi_epi64(firstTwo, firstTwoRest));
        _mm_storeu_si128(out + first + 2, _mm_unpacklo_epi64(lastTwo, lastTwoRest));
        _mm_storeu_si128(out + first + 3, _mm_unpackhi_epi64(lastTwo, lastTwoRest));
    };
    const auto writeEight
        = [&writeFour, zero, bias](std::size_t first, __m128i characters16, __m128i flags16, __m128i kept16) {
              const __m128i widths16 = _mm_sub_epi16(kept16, bias);
              const __m128i signs16 = _mm_srai_epi16(widths16, 15);
              writeFour(first, _mm_unpacklo_epi16(characters16, zero), _mm_unpacklo_epi16(flags16, zero),
                        _mm_unpacklo_epi16(widths16, signs16));
              writeFour(first + 4, _mm_unpackhi_epi16(characters16, zero), _mm_unpackhi_epi16(flags16, zero),
                        _mm_unpackhi_epi16(widths16, signs16));
          };
    writeEight(0, _mm_unpacklo_epi8(sixteen, zero), _mm_unpacklo_epi8(flags, zero), keptFirst);
    writeEight(8, _mm_unpackhi_epi8(sixteen, zero), _mm_unpackhi_epi8(flags, zero), keptLast);
    const __m128i starts = _mm_set_epi64x(static_cast<long long>(pos + 1), static_cast<long long>(pos));
    sixteenTimes([itemBytes, starts](auto i) {
        if constexpr (i % 2 == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(itemBytes + i),
                             _mm_add_epi64(starts, _mm_set1_epi64x(static_cast<long long>(i))));
        }
    });
    return taken;
}

// Lays out the wide characters of the ranges wideByLeadBytes() knows that start at characters[0] (one such character),
// four at a time while four more of the `run` follow, a cell of `width` each, up to the first that is none; returns how
// many it laid out. Their items (elements from `element` on, starting at `pos` and after in the text) are written from
// `items` and `itemBytes` on; so are the others' of the last four, which the line does not take in. The byte after
// each four is read.
std::size_t layOutWideFours(const unsigned char* characters, std::size_t pos, std::size_t run, int32_t element,
                            int32_t width, LineBreakRule::Item* items, std::size_t* itemBytes)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i sixBits = _mm_set1_epi32(0x3F);
    const __m128i afterE2 = _mm_set1_epi32(0xE2);
    const __m128i beforeEA = _mm_set1_epi32(0xEA);
    const __m128i leadEF = _mm_set1_epi32(0xEF);
    const __m128i formsSecond = _mm_set1_epi32(0x3C);
    const __m128i leadBits = _mm_set1_epi32(0x0F);
    const __m128i continuationBits = _mm_set1_epi32(0xC0C000);
    const __m128i continuations = _mm_set1_epi32(0x808000);
    // The second half of every item: its flags (only wide) and its width.
    const __m128i flagsAndWidth = _mm_unpacklo_epi32(_mm_set1_epi32(LineBreakRule::kWide), _mm_set1_epi32(width));
    __m128i elements = _mm_add_epi32(_mm_set1_epi32(element), _mm_setr_epi32(0, 1, 2, 3));
    __m128i starts = _mm_set_epi64x(static_cast<long long>(pos + 3), static_cast<long long>(pos));
    const __m128i nextStarts = _mm_set1_epi64x(6);
    std::size_t taken = 0;
    while (run - taken >= 4) {
        const unsigned char* const four = characters + 3 * taken;
        // Each character's bytes (and the byte after it) in a 32-bit lane, its lead byte lowest.
        const auto bytesAt = [four](std::size_t at) {
            uint32_t word = 0;
            std::memcpy(&word, four + at, sizeof(word));
            return static_cast<int32_t>(word);
        };
        const __m128i bytes = _mm_setr_epi32(bytesAt(0), bytesAt(3), bytesAt(6), bytesAt(9));
        const __m128i lead = _mm_and_si128(bytes, low);
        const __m128i second = _mm_and_si128(_mm_srli_epi32(bytes, 8), sixBits); // its six low bits
        const __m128i third = _mm_and_si128(_mm_srli_epi32(bytes, 16), sixBits);
        // wideByLeadBytes() of each.
        const __m128i wide
            = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi32(lead, afterE2), _mm_cmplt_epi32(lead, beforeEA)),
                           _mm_and_si128(_mm_cmpeq_epi32(lead, leadEF), _mm_cmpeq_epi32(second, formsSecond)));
        const auto wideLanes = static_cast<unsigned int>(_mm_movemask_ps(_mm_castsi128_ps(wide)));
        // The code point of each (0 unless its second and third bytes are 10xxxxxx), as the one-by-one loop finds it.
        const __m128i wellFormed = _mm_cmpeq_epi32(_mm_and_si128(bytes, continuationBits), continuations);
        const __m128i codes = _mm_and_si128(
            wellFormed,
            _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(lead, leadBits), 12), _mm_slli_epi32(second, 6)),
                         third));
        // The items: the element and the code point, then the flags and the width.
        auto* out = reinterpret_cast<__m128i*>(items + taken);
        const __m128i firstTwo = _mm_unpacklo_epi32(elements, codes);
        const __m128i lastTwo = _mm_unpackhi_epi32(elements, codes);
        _mm_storeu_si128(out, _mm_unpacklo_epi64(firstTwo, flagsAndWidth));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi64(firstTwo, flagsAndWidth));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi64(lastTwo, flagsAndWidth));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi64(lastTwo, flagsAndWidth));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(itemBytes + taken), starts);
        starts = _mm_add_epi64(starts, nextStarts);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(itemBytes + taken + 2), starts);
        starts = _mm_add_epi64(starts, nextStarts);
        elements = _mm_add_epi32(elements, _mm_set1_epi32(4));
        if (wideLanes != 0xF) {
            return taken + static_cast<std::size_t>(__builtin_ctz(~wideLanes));
        }
        taken += 4;
    }
    return taken;
}
#endif

// Lays out the run of wide characters of the ranges wideByLeadBytes() knows that starts at characters[0] (one such
// character), at most `run` of them (all in the text), a cell of `width` each, as the plain run lays them out; returns
// how many it laid out, their items (elements from `element` on, starting at `pos` and after in the text) written from
// `items` and `itemBytes` on. The byte after the last of the `run` characters is read. Not inlined: the plain run's
// loop over ASCII characters keeps its registers.
__attribute__((noinline)) std::size_t layOutWideRun(const unsigned char* characters, std::size_t pos, std::size_t run,
                                                    int32_t element, int32_t width, LineBreakRule::Item* items,
                                                    std::size_t* itemBytes)
{
#if defined(LUMIVEL_SIXTEEN_ASCII_AT_ONCE)
    // Four at a time while four more may follow, the rest one by one; a character that is none ends the run there too.
    // (The first is wide: four at a time takes it.)
    std::size_t taken = run >= 4 ? layOutWideFours(characters, pos, run, element, width, items, itemBytes) : 0;
#else
    std::size_t taken = 0;
#endif
    for (; taken < run; ++taken) {
        const unsigned char* const character = characters + 3 * taken;
        if (taken > 0 && !wideByLeadBytes(character[0], character[1])) {
            break;
        }
        const uint32_t first = character[0];
        const uint32_t second = character[1];
        const uint32_t third = character[2];
        // LineBreakRule::character() of it: none of these code points (nor 0, for a malformed one) is a blank, a mark
        // that ends words or halfwidth katakana, so it is only wide.
        const bool wellFormed = ((second ^ 0x80) | (third ^ 0x80)) < 0x40; // both 10xxxxxx
        const uint32_t code = ((first & 0x0Fu) << 12) | ((second & 0x3F) << 6) | (third & 0x3F);
        items[taken]
            = LineBreakRule::Item {element + int32_t(taken), wellFormed ? code : 0, LineBreakRule::kWide, width};
        itemBytes[taken] = pos + 3 * taken;
    }
    return taken;
}

// ScriptFaceRule::sideOf() of the character text[at, at + bytes), without the call for what most text is made of:
// an ASCII character (no XML text holds a NUL, but it would end the run all the same), and a well-formed wide
// character of the ranges wideByLeadBytes() knows (U+3000..U+9FFF, U+FF00..U+FF3F), all set in the chosen face.
inline ScriptFaceRule::Side scriptSideAt(const std::string& text, std::size_t at, std::size_t bytes)
{
    const auto byte = [&text, at](std::size_t i) { return static_cast<uint8_t>(text[at + i]); };
    if (bytes == 1 && byte(0) < 0x80) {
        return byte(0) == 0 || byte(0) == '\r' || byte(0) == '\n' ? ScriptFaceRule::kNone : ScriptFaceRule::kLatin;
    }
    if (bytes == 3 && (byte(2) & 0xC0) == 0x80
        && ((byte(0) >= 0xE3 && byte(0) <= 0xE9 && (byte(1) & 0xC0) == 0x80) || (byte(0) == 0xEF && byte(1) == 0xBC))) {
        return ScriptFaceRule::kCjk;
    }
    return ScriptFaceRule::sideOf(std::string_view(text).substr(at, bytes));
}

// The class of `character`, a whole character or what the text holds of it (not empty): kThreeBytes for a wide
// one.
inline int32_t layoutClassOf(std::string_view character)
{
    const auto lead = static_cast<uint8_t>(character[0]);
    if (lead < 0xE0 || lead >= 0xF0 || character.size() != 3) {
        return charClassOf(lead);
    }
    const auto second = static_cast<uint8_t>(character[1]);
    if (wideByLeadBytes(lead, second)) {
        return kThreeBytes;
    }
    // Lead bytes E2 80 and E2 81 start U+2000..U+207F (general punctuation: the quotes, dashes and ellipsis of CJK
    // text too; superscripts), all narrow, whatever the third byte is: without the call.
    if (lead == 0xE2 && (second == 0x80 || second == 0x81)) {
        return kNarrowThreeBytes;
    }
    return UnicodeUtil::isWideCharacter(character) ? kThreeBytes : kNarrowThreeBytes;
}

// Whether a word space is kept before the character at `position` of `text`: a wide character follows (as the
// page layout decides it).
bool spacedBefore(const std::string& text, std::size_t position)
{
    if (position >= text.size() || static_cast<uint8_t>(text[position]) < 0xE0) {
        return false;
    }
    return layoutClassOf(std::string_view(text).substr(position, 3)) == kThreeBytes;
}

// spacedBefore() out of line, for the loops over plain runs: they keep their registers.
__attribute__((noinline)) bool spacedBeforeOutOfLine(const std::string& text, std::size_t position)
{
    return spacedBefore(text, position);
}

std::size_t byteCountOf(int32_t charClass)
{
    switch (charClass) {
    case kFourBytes:
        return 4;
    case kThreeBytes:
    case kNarrowThreeBytes:
        return 3;
    case kTwoBytes:
        return 2;
    default:
        return 1;
    }
}

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// The code point of a character whose bytes are no well-formed UTF-8 (its width is never kept).
constexpr uint32_t kMalformed = UINT32_MAX;

// The code point of `character` (the bytes of one character); kMalformed unless they are its shortest UTF-8 form.
uint32_t codeOf(std::string_view character)
{
    const auto byte = [character](std::size_t i) { return uint32_t(static_cast<unsigned char>(character[i])); };
    switch (character.size()) {
    case 1:
        return byte(0) < 0x80 ? byte(0) : kMalformed;
    case 2: {
        if ((byte(0) & 0xE0) != 0xC0 || (byte(1) & 0xC0) != 0x80) {
            return kMalformed;
        }
        const uint32_t code = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        return code >= 0x80 ? code : kMalformed;
    }
    case 3: {
        if ((byte(0) & 0xF0) != 0xE0 || (byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80) {
            return kMalformed;
        }
        const uint32_t code = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        return code >= 0x800 && (code < 0xD800 || code > 0xDFFF) ? code : kMalformed;
    }
    case 4: {
        if ((byte(0) & 0xF8) != 0xF0 || (byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80
            || (byte(3) & 0xC0) != 0x80) {
            return kMalformed;
        }
        const uint32_t code
            = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        return code >= 0x10000 && code <= 0x10FFFF ? code : kMalformed;
    }
    default:
        return kMalformed;
    }
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// An ASCII character that kerns (UnicodeUtil::isKerningCharacter) and is set in the Latin face (scriptSideAt()):
// any but a line end and NUL.
bool isKerningAscii(char c)
{
    return static_cast<uint8_t>(c) < 0x80 && c != 0 && !isLineEnd(c);
}

// The byte count of the blank (a space or a no-break space) at `pos` of `text`; 0 when none stands there.
std::size_t blankAt(std::string_view text, std::size_t pos)
{
    if (pos < text.size() && text[pos] == ' ') {
        return 1;
    }
    return text.substr(pos, kNoBreakSpace.size()) == kNoBreakSpace ? kNoBreakSpace.size() : 0;
}

const char* platformName(int32_t platformType)
{
    switch (platformType) {
    case PlatformType::Android:
        return "PlatformType::Android";
    case PlatformType::Iphone:
        return "PlatformType::Iphone";
    case PlatformType::Mac:
        return "PlatformType::Mac";
    case PlatformType::Windows:
        return "PlatformType::Windows";
    case PlatformType::Linux:
        return "PlatformType::Linux";
    default:
        return "PlatformType::NonePlatformType";
    }
}

} // namespace

// (Asked for every paragraph and piece of text several times: inline.)
inline bool BookParser::isContainer() const
{
    static_assert(std::size(kContainerKinds) == 4);
    return paragraphKind == kContainerKinds[0] || paragraphKind == kContainerKinds[1]
        || paragraphKind == kContainerKinds[2] || paragraphKind == kContainerKinds[3];
}

BookParser::BookParser(const ReadAreaConfig* config, LocalService* localService, int32_t platformType,
                       uint8_t debugFlag)
    : m_configSource(config)
    , m_localService(localService)
    , m_platformType(platformType)
    , m_debugFlag(debugFlag)
    , m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("BookParser")
    , m_settings(EngineSettings::current())
    , m_pageMap(std::make_shared<BlockPageMap>())
{ }

void BookParser::init()
{
    if (m_configSource != nullptr) {
        m_config = *m_configSource;
    }
    m_settings = EngineSettings::current();
    m_breakRule = LineBreakRule(m_settings->noLineStartChars, m_settings->noLineEndChars);
    m_pageMap = std::make_shared<BlockPageMap>();
    m_widthMemo.clear();

    clearLineItems();
    breakRun();
    blockIndex = 0;
    m_blockHasParagraphs = false;
    m_paragraphOpen = false;
    paragraphIndex = 0;
    elementIndex = 0;
    pageIndex = 0;
    paragraphFontSize = 0;
    fontSize = 0;
    lineFontSize = 0;
    m_lineOpensPage = false;
    m_marginBeforeLine = 0;
    m_lineEndOpen = 0;
    m_waitingBreaks.clear();
    indentWidth = 0;
    marginLeft = 0;
    marginRight = 0;
    marginTop = 0;
    marginBottom = 0;
    paddingLeft = 0;
    paddingRight = 0;
    styleLineSpace = 0;
    firstLineHeight = 0;
    nullParagraphMargin = 0;
    heightBeforeTrailingLine = 0;
    pageTopHeight = 0;
    paragraphKind = 0;
    currentTextType = 0;
    currentOverplusWidth = m_config.readWidth;
    currentOverplusHeight = m_config.readHeight;
    lineSpace = m_config.lineSpace;
    wordSpace = m_config.wordSpace;
    m_keptStyle = 0; // its lengths were worked out for the configuration before
    isFirstContentElement = true;
    isNullParagraph = false;
    paragraphHasContent = false;
    lineHasText = false;
    trailingLineOnPage = false;
    trailingLine = false;
    m_trailingPage = TrailingPage();
    m_breakPage = TrailingPage();
    m_takenBackBreak = TakenBackBreak();
    wrappedSinceBreak = false;
    fontSizeStack.clear();
    fontFamilyStack.clear();
    fontFamily.clear();
    fontFaceStack.clear();
    m_runStyled = false;
    fontFace = FontFace();
    clearWaitingImages();
    m_traceText.clear();
    m_tableRow = TableRowLayout();
    m_tableRow.configure(m_config.readWidth, wordSpace, m_config.textSize, &m_breakRule);
    m_tableRow.setReadHeight(m_config.readHeight);
    m_rowFonts.clear();
    m_cellStyleDue = false;
    m_rowEnded = false;
    m_rowSpacing = 0;
    m_spacingKeptAfterRow = 0;
    m_lineAfterRow = false;

    if (m_debugFlag == 1 || m_settings->traceVerbose == 1) {
        const std::string frame(60, '*');
        m_logger->info(m_tag, frame);
        m_logger->info(m_tag, platformName(m_platformType));
        m_logger->info(m_tag, "this->lineSpace : ", lineSpace);
        m_logger->info(m_tag, "this->wordSpace : ", wordSpace);
        m_logger->info(m_tag, "this->currentOverplusWidth : ", currentOverplusWidth);
        m_logger->info(m_tag, "this->currentOverplusHeight : ", currentOverplusHeight);
        m_logger->info(m_tag, "this->textSize : ", m_config.textSize);
        m_logger->info(m_tag, "this->density : " + std::to_string(m_config.density));
        m_logger->info(m_tag, "this->currentWordSpace : ", wordSpace);
        m_logger->info(m_tag, "this->screenHeight : ", m_config.screenHeight);
        m_logger->info(m_tag, "this->screenWidth : ", m_config.screenWidth);
        m_logger->info(m_tag, "this->readWidth : ", m_config.readWidth);
        m_logger->info(m_tag, "this->readHeight : ", m_config.readHeight);
        m_logger->info(m_tag, frame);
    }
}

void BookParser::startBlock(int32_t index)
{
    blockIndex = index;
    m_blockHasParagraphs = false;
    m_paragraphOpen = false;
    clearWaitingImages(); // pictures wait for a line of their own paragraph only
    m_rowAnchors.clear();
    m_placedRowAnchors.clear();
    m_outerTable.reset();
    m_marginPage.page = -1;
    m_takenBackBreak.page = -1; // a page taken back at the end of the block before is none of this block's
    m_pageMap = std::make_shared<BlockPageMap>();
    // Widths stay from block to block (forgetMeasuredWidths() drops them when the book registers fonts); a memo
    // grown large in a book of many fonts starts again here, between two blocks.
    if (m_widthMemo.heldBytes() > kMaxWidthMemoBytes) {
        m_widthMemo.clear();
    }
    paragraphIndex = 0;
    elementIndex = 0;
    // Only the book's first block may open with an image alone on its page (a cover); deciding it per block
    // keeps a block's pages the same whichever block a parse started from.
    isFirstContentElement = index == 0;
    m_shownParagraph = 0;
    m_shownElement = 0;
    nextPage();
    pageIndex = 0;
    recordPageStart();
}

std::shared_ptr<const BlockPageMap> BookParser::getBlockPageMap() const
{
    return std::make_shared<const BlockPageMap>(*m_pageMap);
}

std::shared_ptr<const BlockPageMap> BookParser::getFinishedPages() const
{
    // Only the start of the page being filled may still move (to the next paragraph, past a line break) or go
    // (a blank last page): the starts before it stay as they are.
    if (pageIndex <= 0) {
        return nullptr;
    }
    auto pages = std::make_shared<BlockPageMap>();
    // Copied whole, as the tree stands (no page compared or rebalanced), less the page being filled and any past it.
    pages->pages = m_pageMap->pages;
    pages->pages.erase(pages->pages.lower_bound(pageIndex), pages->pages.end());
    pages->pageCount = pageIndex;
    pages->complete = false;
    pages->rowRooms = m_pageMap->rowRooms; // (rows cut over published pages were placed before those pages opened)
    return pages;
}

bool BookParser::getPageStart(int32_t page, Position* start) const
{
    const auto found = m_pageMap->pages.find(page);
    if (found == m_pageMap->pages.end()) {
        return false;
    }
    *start = found->second;
    return true;
}

void BookParser::endBlock()
{
    // The reader ends a file's last paragraph only when the next file starts: it ends here, so that what waits
    // for its end (a picture alone in the paragraph, the bottom margin) stands on this block's pages rather than
    // fill the next block's first page.
    if (m_paragraphOpen) {
        endParagraph();
    }
    // A page opened after the last element the block shows (a line break, an image that filled the page, a cover
    // followed only by empty paragraphs) holds nothing and would show as a blank page. A block always keeps its
    // page 0.
    const auto page = m_pageMap->pages.find(pageIndex);
    if (pageIndex > 0 && page != m_pageMap->pages.end() && page->second.getBlockIndex() == blockIndex
        && (page->second.getParagraphIndex() > m_shownParagraph
            || (page->second.getParagraphIndex() == m_shownParagraph
                && page->second.getElementIndex() >= m_shownElement))) {
        m_pageMap->pages.erase(page);
        m_pageMap->pageCount = pageIndex;
        --pageIndex;
    }
}

void BookParser::beginParagraph(int32_t index, int32_t kind)
{
    breakRun(); // an element stands between the characters before and after
    // A page that opened after the last element of the previous paragraph (a line break that filled the page)
    // was recorded at that paragraph's end, which names no element: the page starts with this paragraph.
    if (m_pageMap && elementIndex > 0 && index != paragraphIndex && !m_pageMap->pages.empty()) {
        // Most often the page is the last one kept: it is looked at before the map is searched.
        auto& pages = m_pageMap->pages;
        auto page = std::prev(pages.end());
        if (page->first != pageIndex) {
            page = page->first < pageIndex ? pages.end() : pages.find(pageIndex);
        }
        if (page != pages.end() && page->second.getBlockIndex() == blockIndex
            && page->second.getParagraphIndex() == paragraphIndex && page->second.getElementIndex() == elementIndex) {
            page->second = Position(blockIndex, index, 0);
            // Nothing of the previous paragraph stands on it: the page layout draws the empty lines its last
            // line breaks opened below the previous page's last line.
            currentOverplusHeight = m_config.readHeight;
            trailingLineOnPage = false;
            isNullParagraph = false;
        }
    }
    if (m_takenBackBreak.page >= 0 && m_takenBackBreak.paragraph < 0) {
        m_takenBackBreak.paragraph = index;
    }
    m_blockHasParagraphs = true;
    m_paragraphOpen = true;
    m_paragraphHasText = false;
    m_paragraphStyled = false;
    m_firstContent = -1;
    m_breakLineEmpty = false;
    m_waitingBreaks.clear();
    m_loneLineStart = -1;
    paragraphIndex = index;
    paragraphKind = kind;
    elementIndex = 0;
    m_preLineFeedDue = false;
    lineSpace = m_config.lineSpace;
    m_rowAnchors.clear();
    lineHasText = false;
    // The page layout measures a table's columns from its first row with content after the start (and a caption
    // right after it); anything else there leaves the table without columns.
    m_rowEnded = false;
    if (kind != kTableRowKind && kind != kTableStartKind) {
        m_spacingKeptAfterRow += m_rowSpacing;
        m_rowSpacing = 0; // what follows the table keeps the spacing after its last row
    }
    if (kind == kTableStartKind) {
        m_tableRow.startTable();
    } else if (kind == kTableCaptionKind) {
        m_tableRow.noteCaption();
    } else if (kind == kTableRowKind) {
        m_tableRow.startRow();
        m_rowFonts.assign(1, RowFont {m_config.textSize, std::string(), FontFace()});
        m_cellStyleDue = false;
    } else {
        m_tableRow.interrupt();
    }
}

bool BookParser::inTableRow() const
{
    return paragraphKind == kTableRowKind && !m_rowEnded;
}

void BookParser::rowStartTextType(int32_t kind)
{
    m_previous.clear();
    m_tableRow.markContent();
    m_cellStyleDue = false;
    // A region starts without a style.
    m_rowFonts.push_back(RowFont {m_config.textSize, std::string(), FontFace()});
    if (kind == kTableCellKind || kind == kHeaderCellKind) {
        m_tableRow.startCell();
        m_cellStyleDue = true;
    } else if (kind == kCellLineKind) {
        m_tableRow.breakLine();
    } else if (kind == kTextTypeBr) {
        m_tableRow.addLineBreak();
    } else {
        m_tableRow.skipElement();
    }
}

void BookParser::rowAddStyle(const TextStyle* style)
{
    m_previous.clear();
    m_tableRow.markContent();
    const int32_t size = getFontSize(style);
    RowFont& font = m_rowFonts.back();
    font.size = size > 0 ? size : m_config.textSize;
    font.family = style != nullptr ? style->fontFamily() : std::string();
    font.face = faceOf(style);
    if (!m_cellStyleDue) {
        m_tableRow.skipElement();
        return;
    }
    m_cellStyleDue = false;
    TableRowLayout::CellStyle cell;
    if (style != nullptr) {
        cell.columnSpan = style->columnSpan();
        cell.rowSpan = style->rowSpan();
        const TextStyleLength* width = style->getLength(TextStyle::kLengthWidth);
        if (width != nullptr && width->unit > TextStyle::kUnitPx) {
            const int32_t base = width->unit == TextStyle::kUnitEm ? m_config.textSize : m_tableRow.tableWidth();
            // (No cell is set wider than its table: widths past every page add up to no overflow.)
            cell.width = std::min(getLayoutLength(style, TextStyle::kLengthWidth, base), m_tableRow.tableWidth());
        }
        cell.paddings = getLayoutLength(style, TextStyle::kLengthPaddingTop, m_config.textSize)
            + getLayoutLength(style, TextStyle::kLengthPaddingBottom, m_config.textSize);
    }
    m_tableRow.setCellStyle(cell);
}

void BookParser::rowAddData(const std::string& text)
{
    if (text.empty()) {
        return;
    }
    m_tableRow.markContent();
    const RowFont font = m_rowFonts.back();
    // A cell's characters take their face as the text of a paragraph does (the Latin one beside a CJK face).
    const uint8_t runSide = takeRunSide(text);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t size = std::min(byteCountOf(charClassOf(static_cast<uint8_t>(text[pos]))), text.size() - pos);
        std::string_view character(text.data() + pos, size);
        const bool latin = latinFaceAt(text, pos, size, runSide);
        pos += size;
        if (character == kNoBreakSpace) {
            character = " ";
        }
        const int32_t charClass = layoutClassOf(character);
        const bool wide = charClass == kThreeBytes;
        int32_t width = font.size;
        if (character == "\r" && pos < text.size() && text[pos] == '\n') {
            width = 0; // a CR before a LF takes no room (the page layout reads it as a control)
        } else if (!wide) {
            m_character.assign(character.data(), character.size());
            m_previousText.assign(m_previous.view());
            width = m_localService == nullptr ? 0
                : charClass != kFourBytes && !m_previous.empty() && m_previousLatin == latin
                    && UnicodeUtil::isKerningCharacter(character)
                ? m_localService->measureTextAfter(font.size, m_previousText, m_character, font.family, font.face.bold,
                                                   font.face.italic, latin)
                : m_localService->measureText(font.size, m_character, font.family, font.face.bold, font.face.italic,
                                              latin);
        }
        setPrevious(character, charClass, latin);
        m_tableRow.addCharacter(width, font.size, wide, character);
    }
}

bool BookParser::takeBackPage(int32_t opened, const Position& start)
{
    const auto page = m_pageMap->pages.find(pageIndex);
    if (opened < 0 || opened != pageIndex || page == m_pageMap->pages.end() || page->second != start) {
        return false;
    }
    m_pageMap->pages.erase(page);
    if (m_pageMap->pageCount == pageIndex + 1) {
        m_pageMap->pageCount = pageIndex;
    }
    --pageIndex;
    return true;
}

bool BookParser::takeBackMarginPage()
{
    const MarginPage turn = m_marginPage;
    m_marginPage.page = -1;
    return takeBackMarginTurn(turn);
}

bool BookParser::takeBackMarginTurn(const MarginPage& turn)
{
    if (!takeBackPage(turn.page, turn.start)) {
        return false;
    }
    currentOverplusHeight = turn.heightBefore;
    heightBeforeTrailingLine = turn.heightBeforeTrailingLine;
    trailingLineOnPage = turn.trailingLineOnPage;
    m_pageHoldsBlanks = turn.holdsBlanks;
    m_lineAfterRow = turn.lineAfterRow;
    return true;
}

bool BookParser::takeBackRaisedPage()
{
    const RaisedPage turn = m_raisedPage;
    m_raisedPage.page = -1;
    const int32_t lineHeight = lineFontSize + m_pictureLineExtra;
    // (The line gave back the raise that took the page, and perhaps earlier raises with it, when the text that
    // moved on was set after several runs of larger text: it is no higher than when it still fitted.)
    if (lineFontSize > turn.fontSizeBefore
        || currentOverplusHeight - turn.heightAfter != turn.lineHeightAfter - lineHeight
        || !takeBackPage(turn.page, turn.start)) {
        return false;
    }
    currentOverplusHeight = turn.heightBefore - (lineHeight - turn.lineHeightBefore);
    m_pageHoldsBlanks = turn.holdsBlanks;
    trailingLineOnPage = turn.trailingLineOnPage;
    heightBeforeTrailingLine = turn.heightBeforeTrailingLine;
    firstLineHeight = turn.firstLineHeight;
    nullParagraphMargin = turn.nullParagraphMargin;
    marginTop = turn.marginTop;
    m_rowSpacing = turn.rowSpacing;
    m_nullBreakHeight = turn.nullBreakHeight;
    m_lineAfterRow = turn.lineAfterRow;
    m_lineOpensPage = false;
    return true;
}

void BookParser::takeBackPicturePage()
{
    const MarginPage turn = m_picturePage;
    m_picturePage.page = -1;
    // (Only while nothing but the paragraph's own line took room on its page.)
    if (turn.page >= 0 && !imageSizeVector.empty() && currentOverplusHeight == m_picturePageHeightAfter
        && PictureLineHeight::alone(imageSizeVector.front().height, styleLineSpace) <= turn.heightBefore) {
        takeBackMarginTurn(turn);
    }
}

bool BookParser::takeBackTrailingPage()
{
    const TrailingPage turn = m_trailingPage;
    m_trailingPage.page = -1;
    // (Only while the line holds nothing and nothing else took room on its page: a line break or a picture after
    // the wrap set a line there.)
    if (currentOverplusHeight != turn.heightAfter || !imageSizeVector.empty() || !takeBackPage(turn.page, turn.start)) {
        return false;
    }
    currentOverplusHeight = turn.heightBefore;
    heightBeforeTrailingLine = 0;
    trailingLineOnPage = false;
    m_pageHoldsBlanks = turn.holdsBlanks;
    return true;
}

void BookParser::startPageAtTakenBackBreak(int32_t pageBefore)
{
    const TakenBackBreak taken = m_takenBackBreak;
    m_takenBackBreak.page = -1;
    if (taken.page < 0 || taken.paragraph < 0 || pageIndex == pageBefore || pageIndex != taken.page
        || taken.shownParagraph != m_shownParagraph || taken.shownElement != m_shownElement) {
        return;
    }
    const auto start = m_pageMap->pages.find(pageIndex);
    if (start != m_pageMap->pages.end() && start->second.getBlockIndex() == blockIndex
        && start->second.getParagraphIndex() == paragraphIndex) {
        start->second = Position(blockIndex, taken.paragraph, 0);
    }
}

bool BookParser::takeBackBreakPage()
{
    const TrailingPage turn = m_breakPage;
    m_breakPage.page = -1;
    // (Only while nothing but the line took room on its page, and no element of the paragraph follows its start.)
    if (currentOverplusHeight != turn.heightAfter || !imageSizeVector.empty()
        || turn.start != Position(blockIndex, paragraphIndex, elementIndex) || !takeBackPage(turn.page, turn.start)) {
        return false;
    }
    currentOverplusHeight = turn.heightBefore;
    m_pageHoldsBlanks = turn.holdsBlanks;
    m_takenBackBreak = TakenBackBreak {turn.page, -1, m_shownParagraph, m_shownElement};
    return true;
}

void BookParser::placeTableRow(int32_t height)
{
    // What a paragraph start does first: an empty paragraph before gives its line back, a line opened for
    // nothing at the end of the text before is taken back.
    if (isNullParagraph && !takeBackMarginPage()) {
        currentOverplusHeight += firstLineHeight + nullParagraphMargin + m_nullBreakHeight;
    }
    m_marginPage.page = -1;
    m_nullBreakHeight = 0;
    if (trailingLineOnPage) {
        currentOverplusHeight = heightBeforeTrailingLine;
        trailingLineOnPage = false;
    }
    isNullParagraph = false;
    firstLineHeight = 0;
    nullParagraphMargin = 0;
    // Rows of a table touch, and so do the rows of two tables with only paragraphs that show nothing between them:
    // the spacing taken after the row before comes back.
    currentOverplusHeight += m_rowSpacing + (m_lineAfterRow ? m_spacingKeptAfterRow : 0);
    m_rowSpacing = 0;
    m_spacingKeptAfterRow = 0;
    const bool split = height > m_config.readHeight;
    // A row taller than a page starts under what the page shows already when the first line of each of its cells
    // fits the room left, as any line goes where it fits; the page layout learns that room from the page map.
    const bool startsHere = split && currentOverplusHeight < m_config.readHeight && (showsOnPage() || m_pageHoldsBlanks)
        && TableRowSplit::firstLinesFit(m_tableRow.cellLines(), currentOverplusHeight, TableRowLayout::kRowExtraHeight);
    if (!startsHere && (split || height > currentOverplusHeight) && currentOverplusHeight < m_config.readHeight) {
        elementIndex = 0; // the row opens the next page
        // (Unless the page shows nothing yet, only empty lines of line breaks: it stays the row's page, and those
        // lines give their room back, as the page layout drops them.)
        newPageUnlessBlank();
    }
    int32_t shownElement = elementIndex + 1; // the row stands on the page it starts
    if (!split) {
        placeRowAnchors(pageIndex, {});
    } else {
        // A row taller than a page is cut between its cells' lines, each part after the first opening a page of its
        // own where its first line starts: the page layout cuts the row alike.
        const int32_t firstRoom = startsHere ? currentOverplusHeight : m_config.readHeight;
        if (startsHere) {
            m_pageMap->rowRooms[paragraphIndex] = firstRoom;
        }
        const std::vector<TableRowSplit::Part> parts
            = TableRowSplit::split(m_tableRow.cellLines(), firstRoom, m_config.readHeight, TableRowLayout::kCellPadding,
                                   TableRowLayout::kRowExtraHeight);
        placeRowAnchors(pageIndex, parts);
        for (std::size_t k = 1; k < parts.size(); ++k) {
            elementIndex = parts[k].startElement;
            newPage();
            shownElement = elementIndex + 1;
        }
        elementIndex = 0;
        if (!parts.empty()) {
            height = parts.back().height;
        }
    }
    // The page layout sets the reader's line spacing between a table's last row and the line after it: taken now,
    // and given back when another row follows.
    m_rowSpacing = lineSpace;
    m_lineAfterRow = true;
    currentOverplusHeight -= height + m_rowSpacing;
    currentOverplusWidth = m_config.readWidth;
    clearLineItems();
    m_previous.clear();
    m_shownParagraph = paragraphIndex;
    m_shownElement = shownElement;
}

void BookParser::placeRowAnchors(int32_t firstPage, const std::vector<TableRowSplit::Part>& parts)
{
    const std::vector<std::vector<TableRowSplit::Line>>& lines = m_tableRow.cellLines();
    const std::vector<int32_t>& starts = m_tableRow.cellStarts();
    for (const auto& [key, element] : m_rowAnchors) {
        // The cell that holds the element: the last one starting at or before it (the cells hold the row's
        // elements one after the other). The line of that cell that holds it: the one starting last at or before
        // it, or its first line when it stands before that; the part that shows that line. A cell without lines
        // (an empty one) stands on the row's first part, which shows its top.
        int32_t page = firstPage;
        std::size_t cell = lines.size();
        for (std::size_t c = 0; c < lines.size() && c < starts.size() && starts[c] <= element; ++c) {
            cell = c;
        }
        bool found = false;
        std::size_t line = 0;
        if (cell < lines.size() && !lines[cell].empty()) {
            found = true;
            for (std::size_t j = 0; j < lines[cell].size() && lines[cell][j].element <= element; ++j) {
                line = j;
            }
        }
        for (std::size_t k = 0; found && k < parts.size(); ++k) {
            const TableRowSplit::Part& part = parts[k];
            if (cell < part.first.size() && cell < part.end.size() && part.first[cell] <= line
                && line < part.end[cell]) {
                page = firstPage + static_cast<int32_t>(k);
                break;
            }
        }
        m_placedRowAnchors.emplace_back(key, page);
    }
    m_rowAnchors.clear();
}

void BookParser::addRowAnchor(const std::string& key, int32_t pendingCharacters)
{
    if (inTableRow()) {
        m_rowAnchors.emplace_back(key, m_tableRow.nextElement() + pendingCharacters);
    }
}

std::vector<std::pair<std::string, int32_t>> BookParser::takeRowAnchorPages()
{
    std::vector<std::pair<std::string, int32_t>> placed;
    placed.swap(m_placedRowAnchors);
    return placed;
}

int32_t BookParser::rowCharacterCount(const std::string& text)
{
    int32_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        pos += std::min(byteCountOf(charClassOf(static_cast<uint8_t>(text[pos]))), text.size() - pos);
    }
    return count;
}

bool BookParser::showsOnPage() const
{
    const auto start = m_pageMap->pages.find(pageIndex);
    return start == m_pageMap->pages.end() || Position(blockIndex, m_shownParagraph, m_shownElement) > start->second;
}

bool BookParser::lineShows(std::size_t items) const
{
    return std::any_of(m_lineItems.begin(), m_lineItems.begin() + static_cast<std::ptrdiff_t>(items),
                       [](const LineBreakRule::Item& item) { return (item.flags & LineBreakRule::kBlank) == 0; });
}

void BookParser::noteLine(std::size_t items)
{
    if (lineShows(items)) {
        markShown();
    } else if (items > 0) {
        m_pageHoldsBlanks = true;
    }
}

void BookParser::markShown()
{
    m_shownParagraph = paragraphIndex;
    m_shownElement = elementIndex;
}

void BookParser::getCurrentPosition(Position* position) const
{
    if (position == nullptr) {
        return;
    }
    position->setBlockIndex(blockIndex);
    position->setParagraphIndex(paragraphIndex);
    position->setElementIndex(elementIndex);
}

bool BookParser::isDebugTrace() const
{
    return blockIndex == m_settings->traceBlockIndex && paragraphIndex >= m_settings->traceParagraphFrom
        && paragraphIndex < m_settings->traceParagraphTo;
}

int32_t BookParser::getCharWidth(int32_t size, const std::string& /*character*/)
{
    return size / 3 * 2;
}

void BookParser::setTxtParseConfig(const std::string& firstWord, const std::vector<std::string>& measureWords,
                                   const std::vector<std::string>& startsWithWords)
{
    EngineSettings::setTxtParseConfig(firstWord, measureWords, startsWithWords);
}

BookParser::FontFace BookParser::faceOf(const TextStyle* style)
{
    FontFace face;
    if (style != nullptr) {
        face.bold = TextStyle::isBoldWeight(style->fontWeight());
        face.italic = TextStyle::isItalicStyle(style->fontStyle());
    }
    return face;
}

int32_t BookParser::getFontSize(const TextStyle* style) const
{
    const TextStyleLength* size = style != nullptr ? style->getLength(TextStyle::kLengthFontSize) : nullptr;
    if (size == nullptr || size->value < 0) {
        return 0;
    }
    // As the layout reads the size back from the block file; below a pixel it draws the text at the text size.
    const int32_t pixels
        = TextStyle::fontSizeToPixel(TextStyle::layoutReadValue(size->value), size->unit, m_config.textSize);
    return pixels < 1 ? m_config.textSize : pixels;
}

int32_t BookParser::getLayoutLength(const TextStyle* style, int32_t id, int32_t base) const
{
    const TextStyleLength* length = style != nullptr ? style->getLength(id) : nullptr;
    if (length == nullptr || !(length->value > 0)) {
        return 0;
    }
    return TextStyle::layoutLengthToPixel(TextStyle::layoutReadValue(length->value), length->unit, base);
}

int32_t BookParser::getIndentLength(const TextStyle* style, int32_t base) const
{
    const TextStyleLength* indent = style != nullptr ? style->getLength(TextStyle::kLengthTextIndent) : nullptr;
    if (indent == nullptr || !TextStyle::isSetIndent(*indent)) {
        return 0;
    }
    if (indent->unit == TextStyle::kUnitCell) {
        return static_cast<int32_t>(indent->value) * (wordSpace + m_config.textSize);
    }
    return TextStyle::layoutLengthToPixel(TextStyle::layoutReadValue(indent->value), indent->unit, base);
}

int32_t BookParser::getItemHang(const TextStyle* style) const
{
    const TextStyleLength* indent = style != nullptr ? style->getLength(TextStyle::kLengthTextIndent) : nullptr;
    if (indent == nullptr || !style->itemParagraph() || indent->unit != TextStyle::kUnitCell || !(indent->value > 0)) {
        return 0;
    }
    return getIndentLength(style, m_config.textSize);
}

int32_t BookParser::getStyleLength(const TextStyle* style, int32_t id, int32_t base) const
{
    if (style == nullptr) {
        return 0;
    }
    const TextStyleLength* length = style->getLength(id);
    // Negative values are markers, not lengths: -1 "not set" and -100 "auto". Taken as pixels they would give
    // pages back (a margin of "auto" would add 100 pixels to the page).
    if (length == nullptr || length->value < 0) {
        return 0;
    }
    return TextStyle::lengthToPixel(length->value, length->unit, base == 0 ? m_config.textSize : base, m_config.density,
                                    m_config.textSize);
}

void BookParser::setPrevious(std::string_view character, int32_t charClass, bool latin)
{
    // Kerning only between two characters of alphabetic text of a run: wide ones take cells, a line end ends the
    // run, and the letters of scripts that join (Hebrew, Arabic and beyond) take other shapes in pairs.
    if (charClass == kThreeBytes || charClass == kFourBytes || !UnicodeUtil::isKerningCharacter(character)) {
        m_previous.clear();
        return;
    }
    keepPrevious(character, codeOf(character), latin);
}

void BookParser::keepPrevious(std::string_view character, uint32_t code, bool latin)
{
    m_previous.size = static_cast<uint8_t>(std::min<std::size_t>(character.size(), sizeof(m_previous.bytes)));
    for (std::size_t i = 0; i < m_previous.size; ++i) { // at most four bytes: no call to a copy routine
        m_previous.bytes[i] = character[i];
    }
    m_previous.code = code;
    m_previousLatin = latin;
}

uint8_t BookParser::takeRunSide(const std::string& text)
{
    const uint8_t runSide = m_runSide;
    if (!text.empty() && static_cast<uint8_t>(text.back()) < 0x80) {
        // (Most often: the side of the ASCII character it ends with, as the loop below finds it first.)
        m_runSide = scriptSideAt(text, text.size() - 1, 1);
        return runSide;
    }
    for (std::size_t end = text.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && (static_cast<uint8_t>(text[begin]) & 0xC0) == 0x80) {
            --begin;
        }
        const ScriptFaceRule::Side side = scriptSideAt(text, begin, end - begin);
        if (side != ScriptFaceRule::kEither) {
            m_runSide = side;
            break;
        }
        end = begin;
    }
    return runSide;
}

void BookParser::breakRun()
{
    m_previous.clear();
    m_runSide = ScriptFaceRule::kNone;
}

bool BookParser::latinFaceAt(const std::string& text, std::size_t position, std::size_t size, uint8_t runSide)
{
    return latinFaceBeside(text, position, size, runSide, scriptSideAt(text, position, size));
}

bool BookParser::latinFaceBeside(const std::string& text, std::size_t position, std::size_t size, uint8_t runSide,
                                 uint8_t ownSide)
{
    const auto sideAt = [&text](std::size_t at, std::size_t bytes) { return scriptSideAt(text, at, bytes); };
    const auto self = static_cast<ScriptFaceRule::Side>(ownSide);
    if (self != ScriptFaceRule::kEither) {
        return self == ScriptFaceRule::kLatin;
    }
    // The nearest character of one script before it: in the piece, else before the piece in the run.
    auto before = static_cast<ScriptFaceRule::Side>(runSide);
    for (std::size_t end = position; end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && (static_cast<uint8_t>(text[begin]) & 0xC0) == 0x80) {
            --begin;
        }
        const ScriptFaceRule::Side side = sideAt(begin, end - begin);
        if (side != ScriptFaceRule::kEither) {
            before = side; // a line end (kNone) ends the run
            break;
        }
        end = begin;
    }
    // And after it, in the piece: the run ends with the piece.
    ScriptFaceRule::Side after = ScriptFaceRule::kNone;
    for (std::size_t at = position + size; at < text.size();) {
        const std::size_t bytes = std::min(byteCountOf(charClassOf(static_cast<uint8_t>(text[at]))), text.size() - at);
        const ScriptFaceRule::Side side = sideAt(at, bytes);
        if (side != ScriptFaceRule::kEither) {
            after = side;
            break;
        }
        at += bytes;
    }
    return ScriptFaceRule::latinFace(self, before, after);
}

void BookParser::clearLineItems()
{
    m_lineItems.clear();
    m_pieceFirstItem = 0;
}

void BookParser::LineItems::swap(LineItems& other)
{
    m_items.swap(other.m_items);
    m_bytes.swap(other.m_bytes);
    std::swap(m_size, other.m_size);
}

void BookParser::LineItems::grow(std::size_t room)
{
    room = std::max(room, 2 * m_items.size());
    m_items.resize(room);
    m_bytes.resize(room);
}

void BookParser::nextPage()
{
    ++pageIndex;
    m_rowSpacing = 0;
    m_pictureLineExtra = 0;
    m_linePictures.clear();
    m_nullBreakHeight = 0;
    m_pageHoldsBlanks = false;
    m_lineRaises.clear();
    m_lineAfterRow = false;
    currentOverplusHeight = m_config.readHeight;
    currentOverplusWidth = m_config.readWidth;
    clearLineItems();
    trailingLineOnPage = false;
    heightBeforeTrailingLine = 0;
    firstLineHeight = 0;
    nullParagraphMargin = 0;
    // A paragraph that crosses a page keeps its bottom margin: the page layout sets it below its last line.
    marginTop = 0;
    if (isDebugTrace()) {
        m_logger->info(m_tag, "nextPage " + std::string(40, '-'));
    }
}

void BookParser::recordPageStart()
{
    m_pageMap->pages[pageIndex] = Position(blockIndex, paragraphIndex, elementIndex);
    m_pageMap->pageCount = std::max(m_pageMap->pageCount, pageIndex + 1);
}

void BookParser::newPage()
{
    nextPage();
    recordPageStart();
}

void BookParser::newPageUnlessBlank()
{
    if (showsOnPage() || m_pageHoldsBlanks) {
        newPage();
        return;
    }
    const int32_t page = pageIndex;
    nextPage();
    pageIndex = page; // the page keeps its start
}

int32_t BookParser::newLine(int32_t height)
{
    return newLine(height, fontSize);
}

int32_t BookParser::newLine(int32_t height, int32_t size)
{
    traceLine("newLine");
    clearLineItems();
    lineHasText = false;
    m_breakLineEmpty = false;
    m_pictureLineExtra = 0;
    m_linePictures.clear();
    reserveLine(size);
    return (height != 0 ? height : fontSize) + lineSpace + styleLineSpace;
}

void BookParser::reserveLine(int32_t size)
{
    // As high as the page layout makes it: the paragraph's text size at least, or the larger text it starts
    // with, the gap of the paragraph's CSS line height, and the reader's line spacing below.
    lineFontSize = std::max(size, paragraphFontSize);
    m_lineRaises.clear();
    m_lineRuns.clear();
    m_raisedPage.page = -1;
    m_lineIndent = 0;
    // A line taller than a page that holds nothing yet stays there: a new page would start at the same place.
    if (currentOverplusHeight < lineFontSize + styleLineSpace && currentOverplusHeight < m_config.readHeight) {
        newPageUnlessBlank();
        pageTopHeight = currentOverplusHeight;
    }
    m_lineOpensPage = currentOverplusHeight + m_marginBeforeLine >= m_config.readHeight;
    m_marginBeforeLine = 0;
    currentOverplusHeight -= lineFontSize + lineSpace + styleLineSpace;
    currentOverplusWidth = lineWidth();
}

void BookParser::raiseLine(int32_t size, int32_t pageStart, bool wholeLine)
{
    if (size <= lineFontSize) {
        return;
    }
    const int32_t heightBefore = currentOverplusHeight;
    const int32_t fontSizeBefore = lineFontSize;
    const int32_t lineHeightBefore = lineFontSize + m_pictureLineExtra;
    // A picture beside the text already made the line that high, or part of it: the line grows only past it
    // (PictureLineHeight::besideText).
    const int32_t covered = std::clamp(std::min(size, linePictureHeight()) - lineFontSize, 0, m_pictureLineExtra);
    m_pictureLineExtra -= covered;
    currentOverplusHeight -= size - lineFontSize - covered;
    lineFontSize = size;
    if (currentOverplusHeight + lineSpace >= 0 || m_lineOpensPage) {
        return; // it still fits (the reader's line spacing below it may fall off the page)
    }
    if (wholeLine && !m_lineItems.empty()) {
        RaisedPage raised;
        raised.heightBefore = heightBefore;
        raised.fontSizeBefore = fontSizeBefore;
        raised.holdsBlanks = m_pageHoldsBlanks;
        raised.trailingLineOnPage = trailingLineOnPage;
        raised.heightBeforeTrailingLine = heightBeforeTrailingLine;
        raised.firstLineHeight = firstLineHeight;
        raised.nullParagraphMargin = nullParagraphMargin;
        raised.marginTop = marginTop;
        raised.rowSpacing = m_rowSpacing;
        raised.nullBreakHeight = m_nullBreakHeight;
        raised.lineAfterRow = m_lineAfterRow;
        // What stands on the line goes on with it to the top of the next page, from its first item: the room
        // they took, its indent and its raises. A picture that opens its paragraph opens the page with what stands
        // before it, as where the picture itself moves its line (textImage): the page layout sets the paragraph's
        // top margin above a line that starts there.
        const LineBreakRule::Item& front = m_lineItems.front();
        const bool openingPicture = (front.flags & LineBreakRule::kPicture) != 0;
        const int32_t lineStart = !openingPicture       ? front.element
            : front.element - 1 <= kFirstContentElement ? std::max(front.element - 1, 0)
            : front.element == m_firstContent           ? kFirstContentElement
                                                        : front.element;
        LineItems items;
        items.swap(m_lineItems);
        const std::size_t pieceFirstItem = m_pieceFirstItem;
        std::vector<LineRaise> raises = std::move(m_lineRaises);
        const int32_t width = currentOverplusWidth;
        const int32_t indent = m_lineIndent;
        const int32_t pictureExtra = m_pictureLineExtra;
        std::vector<LinePicture> pictures = std::move(m_linePictures);
        nextPage();
        m_pageMap->pages[pageIndex] = Position(blockIndex, paragraphIndex, lineStart);
        m_pageMap->pageCount = std::max(m_pageMap->pageCount, pageIndex + 1);
        raised.page = pageIndex;
        raised.start = m_pageMap->pages[pageIndex];
        m_raisedPage = raised;
        m_lineOpensPage = true;
        // (With the pictures it holds, and the paragraph's top margin above it when it is the paragraph's first.)
        m_pictureLineExtra = pictureExtra;
        m_linePictures = std::move(pictures);
        const int32_t lineHeight = lineFontSize + m_pictureLineExtra + styleLineSpace;
        marginTop = topMarginOpeningPage(lineStart, raised.marginTop, lineHeight);
        currentOverplusHeight -= marginTop + lineHeight + lineSpace;
        m_raisedPage.heightAfter = currentOverplusHeight;
        m_raisedPage.lineHeightBefore = lineHeightBefore;
        m_raisedPage.lineHeightAfter = lineFontSize + m_pictureLineExtra;
        m_lineItems.swap(items);
        m_pieceFirstItem = pieceFirstItem;
        m_lineRaises = std::move(raises);
        currentOverplusWidth = width;
        m_lineIndent = indent;
        return;
    }
    // The page layout starts the new page's line afresh at `pageStart`: as wide as any line of the paragraph, and
    // still after the first-line indent when nothing of the line stays behind (the paragraph's first line): a
    // hanging one (a negative indent) keeps the line that much wider.
    const bool opensParagraph = m_lineItems.empty() && m_lineIndent != 0;
    const int32_t indent = opensParagraph ? m_lineIndent : 0;
    const int32_t top = marginTop;
    nextPage();
    m_pageMap->pages[pageIndex] = Position(blockIndex, paragraphIndex, pageStart);
    m_pageMap->pageCount = std::max(m_pageMap->pageCount, pageIndex + 1);
    m_lineOpensPage = true;
    // The line moves to the new page (below the paragraph's top margin when it is the paragraph's first).
    marginTop = topMarginOpeningPage(pageStart, top, lineFontSize + styleLineSpace);
    currentOverplusHeight -= marginTop + lineFontSize + lineSpace + styleLineSpace;
    currentOverplusWidth = lineWidth() - indent;
    m_lineIndent = indent;
}

void BookParser::raiseLineForText(int32_t size, int32_t element)
{
    const int32_t before = lineFontSize;
    const int32_t page = pageIndex;
    const bool empty = m_lineItems.empty();
    raiseLine(size, element, true);
    if (lineFontSize > before && (pageIndex == page || !empty)) {
        m_lineRaises.push_back(LineRaise {element, before, lineFontSize});
    } else if (pageIndex != page) {
        m_lineRaises.clear(); // the line moved to the next page with its text: it is laid out there as it stands
    }
}

int32_t BookParser::runSizeAt(std::size_t* run, int32_t element) const
{
    // (The run an item stands in is the last that starts at or before it; items are asked for in element order.)
    while (*run + 1 < m_lineRuns.size() && m_lineRuns[*run + 1].element <= element) {
        ++*run;
    }
    return *run < m_lineRuns.size() && m_lineRuns[*run].element <= element ? m_lineRuns[*run].size : 0;
}

void BookParser::keepRunsOf(const std::vector<LineBreakRule::Item>& items)
{
    std::size_t first = 0;
    static_cast<void>(runSizeAt(&first, items.front().element)); // (only where the walk stops matters)
    const int32_t last = items.back().element;
    auto end = m_lineRuns.begin() + static_cast<std::ptrdiff_t>(first);
    while (end != m_lineRuns.end() && end->element <= last) {
        ++end;
    }
    m_lineRuns.erase(end, m_lineRuns.end());
    m_lineRuns.erase(m_lineRuns.begin(), m_lineRuns.begin() + static_cast<std::ptrdiff_t>(first));
}

int32_t BookParser::topMarginOpeningPage(int32_t start, int32_t top, int32_t lineHeight) const
{
    return start <= kFirstContentElement ? std::min(top, std::max(0, m_config.readHeight - lineHeight)) : 0;
}

int32_t BookParser::linePictureHeight() const
{
    int32_t height = 0;
    for (const LinePicture& picture : m_linePictures) {
        height = std::max(height, picture.height);
    }
    return height;
}

void BookParser::passLeadingBlanks()
{
    if (m_leadingBlanksEnd >= 0 && m_leadingBlanksEnd + m_leadingBlanksPassed == elementIndex) {
        ++m_leadingBlanksPassed;
    }
}

void BookParser::newBreakLine(int32_t size)
{
    traceLine("newBreakLine");
    // A break line ends the line: breaking a later line never walks back across it.
    clearLineItems();
    if (m_lineAfterRow) {
        // The line it ends follows a table's last row: the page layout sets it closer to the row.
        currentOverplusHeight += lineSpace - TableRowLayout::kRowToBreakSpace;
        m_lineAfterRow = false;
    }
    m_breakLineEmpty = true;
    m_pictureLineExtra = 0;
    m_linePictures.clear();
    // The line after a break is as wide as any other line of the paragraph, and as high as the text in force or
    // the paragraph's text, as the page layout lays it out: larger text set on it later raises it.
    const int32_t page = pageIndex;
    TrailingPage opened;
    opened.heightBefore = currentOverplusHeight;
    opened.holdsBlanks = m_pageHoldsBlanks;
    reserveLine(size);
    m_breakPage.page = -1;
    if (pageIndex != page) {
        opened.page = pageIndex;
        opened.start = m_pageMap->pages[pageIndex];
        opened.heightAfter = currentOverplusHeight;
        m_breakPage = opened;
    }
}

int32_t BookParser::lineWidth() const
{
    int32_t width = m_config.readWidth;
    for (const int32_t inset : {marginLeft, marginRight, paddingLeft, paddingRight}) {
        if (inset > 0) {
            width -= inset;
        }
    }
    return width;
}

void BookParser::traceLine(const char* kind)
{
    if (!isDebugTrace()) {
        return;
    }
    char line[300];
    std::snprintf(line, sizeof(line),
                  "%s pageIndex : %d fontSize : %d lineSpace : %d lineHeight : %d currentOverplusHeight : %d "
                  "paragraphFontSize : %d fontSize : %d paragraphIndex : %d elementIndex : %d text : ",
                  kind, pageIndex, fontSize, lineSpace, lineFontSize + lineSpace, currentOverplusHeight,
                  paragraphFontSize, fontSize, paragraphIndex, elementIndex);
    m_logger->info(m_tag, line + m_traceText);
    m_traceText.clear();
}

int32_t BookParser::charWidth(const std::string& text, std::size_t next, int32_t charClass, std::string_view character,
                              uint32_t code, bool kerns, bool latin)
{
    const bool android = m_platformType == PlatformType::Android;
    auto measure = [&]() {
        if (m_localService == nullptr) {
            return 0;
        }
        // Kerning only between two characters set in the same face.
        const bool after = kerns && !m_previous.empty() && m_previousLatin == latin;
        return this->measure(character, code, latin, after);
    };
    int32_t width = 0;
    switch (charClass) {
    case kThreeBytes:
        width = fontSize + wordSpace;
        break;
    case kFourBytes:
        // A character beyond U+FFFF (an emoji, a rare ideograph, a mathematical letter) is drawn and measured as
        // the page layout measures it.
        width = android ? fontSize + wordSpace : measure();
        if (!android && spacedBefore(text, next)) {
            width += wordSpace;
        }
        break;
    default: {
        width = android ? getCharWidth(fontSize, std::string(character)) : measure();
        if (spacedBefore(text, next)) {
            width += wordSpace;
        }
        break;
    }
    }
    return width;
}

int32_t BookParser::measure(std::string_view character, uint32_t code, bool latin, bool after)
{
    const uint32_t previous = after ? m_previous.code : CharWidthMemo::kAlone;
    const bool keep = code != kMalformed && previous != kMalformed;
    if (keep) {
        const int32_t known = m_widthMemo.find(latin, previous, code);
        if (known != CharWidthMemo::kUnknown) {
            return known;
        }
    }
    // Overwritten in place: the character's byte count seldom changes from one character to the next.
    if (m_character.size() != character.size()) {
        m_character.resize(character.size());
    }
    for (std::size_t i = 0; i < character.size(); ++i) { // at most four bytes: no call to a copy routine
        m_character[i] = character[i];
    }
    int32_t width = 0;
    if (after) {
        m_previousText.assign(m_previous.view());
        width = m_localService->measureTextAfter(fontSize, m_previousText, m_character, fontFamily, fontFace.bold,
                                                 fontFace.italic, latin);
    } else {
        width = m_localService->measureText(fontSize, m_character, fontFamily, fontFace.bold, fontFace.italic, latin);
    }
    if (keep) {
        m_widthMemo.note(latin, previous, code, width);
    }
    return width;
}

void BookParser::addData(const std::string& text)
{
    if (inTableRow()) {
        rowAddData(text);
        return;
    }
    if (isContainer() || text.empty()) {
        return;
    }
    noteContent();
    if (m_localService != nullptr && m_localService->wantsTextAhead()) {
        m_localService->textAhead(fontSize, text, fontFamily, fontFace.bold, fontFace.italic);
    }
    if (m_preLineFeedDue) {
        m_preLineFeedDue = false;
        const std::size_t lineEnd = text.compare(0, 2, "\r\n") == 0 ? 2 : text[0] == '\n' || text[0] == '\r' ? 1 : 0;
        if (lineEnd > 0) {
            // A line feed (or CR LF, or a lone CR) right after the start of preformatted text only separates the
            // start tag from the text: it keeps its elements (stored positions count them) but takes no room and
            // opens no line, as the page layout passes over it.
            elementIndex += static_cast<int32_t>(lineEnd);
            if (text.size() > lineEnd) {
                addData(text.substr(lineEnd));
            }
            return;
        }
    }
    m_lineEndOpen = 0;
    isNullParagraph = false;
    paragraphHasContent = true;
    settleWaitingBreak(true);
    m_loneLineStart = -1;
    m_paragraphHasText = true;
    trailingLineOnPage = false;
    trailingLine = false;

    for (std::size_t i = 0; i < imageSizeVector.size(); ++i) {
        placeWaitingImage(i, [this](ImageSize& image) { textImage(image, true); });
    }
    clearWaitingImages();

    const PreviousCharacter runPrevious = m_previous;
    const bool runPreviousLatin = m_previousLatin;
    // The side of one script the run carries into this piece, and the one it carries out of it.
    const uint8_t runSide = takeRunSide(text);

    const std::size_t length = text.size();
    std::size_t start = 0;
    const int32_t leadingBlanksEnd = m_leadingBlanksEnd;
    const int32_t passed = m_leadingBlanksPassed;
    m_leadingBlanksEnd = -1;
    m_leadingBlanksPassed = 0;
    if (leadingBlanksEnd >= 0 && leadingBlanksEnd + passed == elementIndex && (passed == 0 || blankAt(text, 0) > 0)
        && imageSizeVector.empty() && m_leadingBlanksFrom.getBlockIndex() == blockIndex
        && m_leadingBlanksFrom.getParagraphIndex() == paragraphIndex
        && m_lineItems.size() == static_cast<std::size_t>(leadingBlanksEnd - m_leadingBlanksFrom.getElementIndex())) {
        // The line after a wrap holds only the blanks the piece before ended with: when a character follows the
        // blanks this piece starts with, the line drops them all and starts with it, as the page layout starts it.
        std::size_t after = 0;
        int32_t skipped = 0;
        for (std::size_t blank = 0; (blank = blankAt(text, after)) > 0; after += blank) {
            ++skipped;
        }
        if (after < length && !isLineEnd(text[after])) {
            for (const LineBreakRule::Item& blank : m_lineItems) {
                currentOverplusWidth += blank.width;
            }
            clearLineItems();
            elementIndex += skipped;
            const auto opened = m_pageMap->pages.find(pageIndex);
            if (pageIndex == m_leadingBlanksPage && opened != m_pageMap->pages.end()
                && opened->second == m_leadingBlanksFrom) {
                recordPageStart(); // the page the line opened starts with the character too
            }
            start = after;
        }
    }
    // What earlier pieces left on the line stays movable, but its bytes are gone.
    m_pieceFirstItem = m_lineItems.size();
    if (start < length && spacedBefore(text, start)) {
        spaceBeforeWidePiece();
    }

    if (start < length && !isLineEnd(text[start])) {
        // Text larger than the line was reserved for (after a line break, or where a smaller run ended) raises it;
        // the raise is taken back when all of that text moves to the next line (wrapAt()).
        raiseLineWithText(fontSize, elementIndex);
        m_lineRuns.push_back(LineRun {elementIndex, fontSize});
    }
    const bool trace = isDebugTrace();
    const bool traceCharacters = trace && m_settings->traceVerbose == 1;
    const bool measuresSingleBytes = m_platformType != PlatformType::Android && m_localService != nullptr;
    m_widthMemo.selectFont(fontSize, fontFamily, fontFace.bold, fontFace.italic);
    int32_t startElement = elementIndex; // the element of the character at `start`
    for (;;) {
        lineHasText = true;
        m_breakLineEmpty = false;
        std::size_t pos = start;
        bool lineEnded = false;
        // The character before `start` is the one the next is measured after (kerning): in this piece, or at its
        // start the last one of the piece before when no element stands between the two.
        m_previous = runPrevious;
        m_previousLatin = runPreviousLatin;
        if (start > 0 && isKerningAscii(text[start - 1])) {
            // setPrevious() of the ASCII character before it, which kerns and is set in the Latin face: the
            // common case of a line that a wrap opened in a run of text.
            m_previous.bytes[0] = text[start - 1];
            m_previous.size = 1;
            m_previous.code = static_cast<uint8_t>(text[start - 1]);
            m_previousLatin = true;
        } else if (start > 0) {
            std::size_t before = start - 1;
            while (before > 0 && (static_cast<uint8_t>(text[before]) & 0xC0) == 0x80) {
                --before;
            }
            std::string_view character(text.data() + before, start - before);
            const int32_t charClass = layoutClassOf(character);
            if (charClass == kThreeBytes || charClass == kFourBytes) {
                m_previous.clear(); // (setPrevious() of it, whatever its face: nothing kerns with it)
            } else {
                setPrevious(character == kNoBreakSpace ? std::string_view(" ") : character, charClass,
                            latinFaceAt(text, before, start - before, runSide));
            }
        }
        while (pos < length) {
            if (!trace) { // a traced paragraph logs every character: one at a time
                pos = layOutPlainRun(text, pos, measuresSingleBytes);
                if (pos >= length) {
                    break;
                }
            }
            if (isLineEnd(text[pos])) {
                noteLine(m_lineItems.size()); // (the line ends on the page being filled)
                while (pos < length && isLineEnd(text[pos])) {
                    ++elementIndex;
                    // A CR right before a LF makes one line end with it, as HTML reads them: the CR keeps its
                    // element but takes no room and ends no line (the page layout passes over it too). A lone CR
                    // ends a line.
                    if (text[pos] != '\r' || pos + 1 >= length || text[pos + 1] != '\n') {
                        newBreakLine(fontSize);
                    }
                    ++pos;
                }
                if (pos >= length) {
                    // Unless something follows, the page layout opens no line after the paragraph's last line end.
                    m_lineEndOpen = lineFontSize + lineSpace + styleLineSpace;
                }
                start = pos;
                startElement = elementIndex;
                if (pos < length) {
                    m_lineRuns.push_back(LineRun {elementIndex, fontSize});
                }
                lineEnded = true;
                break;
            }

            if (++m_charactersSinceCancelCheck >= kCancelCheckInterval) {
                m_charactersSinceCancelCheck = 0;
                if (m_cancelSource != nullptr && m_cancelSource->getOver()) {
                    clearLineItems();
                    return;
                }
            }
            const std::size_t charStart = pos;
            const std::size_t size = std::min(byteCountOf(charClassOf(static_cast<uint8_t>(text[pos]))), length - pos);
            std::string_view character(text.data() + pos, size);
            if (character == kNoBreakSpace) {
                // The reader shows a no-break space as a blank: it is measured and broken as one.
                character = " ";
            }
            const int32_t charClass = layoutClassOf(character);
            // The two common cases of charWidth() without the call: a CJK character takes a cell of the font size
            // without measuring, a one-byte character (of the Latin side) is measured in the Latin face.
            int32_t width = 0;
            bool latin = false;
            LineBreakRule::Item item;
            if (charClass == kThreeBytes) {
                width = fontSize + wordSpace;
                // LineBreakRule::codePointOf of three bytes, without the call.
                const auto byte = [character](std::size_t i) { return uint32_t(uint8_t(character[i])); };
                const uint32_t code = (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80
                    ? ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F)
                    : 0;
                item = LineBreakRule::character(elementIndex, code, true, width);
                m_previous.clear(); // a wide character takes its cell: no kerning after it
            } else if (charClass == kSingleByte && measuresSingleBytes) {
                latin = true;
                const auto byte = static_cast<unsigned char>(character[0]);
                const bool after = !m_previous.empty() && m_previousLatin;
                width = byte < 0x80 ? m_widthMemo.findLatinAscii(after ? m_previous.code : CharWidthMemo::kAlone, byte)
                                    : CharWidthMemo::kUnknown;
                if (width == CharWidthMemo::kUnknown) {
                    width = measure(character, byte < 0x80 ? byte : kMalformed, true, after);
                }
                if (pos + size < length && static_cast<unsigned char>(text[pos + size]) >= 0xE0
                    && spacedBefore(text, pos + size)) {
                    width += wordSpace;
                }
                // What LineBreakRule::codePointOf reads in one byte: the character, or nothing for a stray byte.
                item = LineBreakRule::character(elementIndex, static_cast<uint32_t>(byte < 0x80 ? byte : 0), false,
                                                width);
                if (byte < 0x80) { // setPrevious() of an ASCII character: it kerns
                    m_previous.bytes[0] = character[0];
                    m_previous.size = 1;
                    m_previous.code = byte;
                    m_previousLatin = true;
                } else {
                    setPrevious(character, charClass, latin);
                }
            } else {
                // Its code point (kMalformed unless well-formed; what LineBreakRule::codePointOf reads of it is the
                // same when it is) and whether it kerns, found once for its face, width, item and setPrevious().
                const uint32_t code = codeOf(character);
                const uint32_t ruleCode = code != kMalformed ? code : LineBreakRule::codePointOf(character);
                const bool kerns = charClass != kFourBytes && UnicodeUtil::isKerningCharacter(character);
                // (Its side is the side of the text's bytes: a no-break space read as a blank is Latin as one.)
                latin = latinFaceBeside(text, pos, size, runSide, ScriptFaceRule::sideOf(ruleCode));
                width = charWidth(text, pos + size, charClass, character, code, kerns, latin);
                item = LineBreakRule::character(elementIndex, ruleCode, false, width);
                if (kerns) {
                    keepPrevious(character, code, latin);
                } else {
                    m_previous.clear();
                }
            }
            pos += size;
            ++elementIndex;
            isFirstContentElement = false;
            currentOverplusWidth -= width;
            if (trace) {
                m_traceText += character;
            }
            if (traceCharacters) {
                char line[160];
                std::snprintf(line, sizeof(line), "   wordWidth = %d fontSize = %d   elementIndex = %d left : %d",
                              width, fontSize, elementIndex, currentOverplusWidth);
                m_logger->info(m_tag, line);
            }
            if (currentOverplusWidth < 0 && m_lineIndent > 0
                && (m_lineItems.empty() ? (item.flags & LineBreakRule::kBlank) == 0
                                        : m_breakRule.opensOnly(m_lineItems.data(), m_lineItems.size()))) {
                // The first character of the paragraph does not fit after the first-line indent: the indent gives
                // way, all of it, rather than let the character (and what may not be parted from it: a closing
                // mark, the rest of its word) run into the page's margin; the line is laid out as one without an
                // indent, as the page layout lays it out. So it does for the first character after the opening
                // marks the paragraph starts with, which would otherwise stand alone on the line, and for a blank
                // after them, as the page layout gives it way.
                currentOverplusWidth += m_lineIndent;
                m_lineIndent = 0;
            }
            if (currentOverplusWidth >= 0) {
                m_lineItems.push_back(item, charStart);
                wrappedSinceBreak = false; // the line holds something: a break now ends it
                continue;
            }

            // The line is full: the rule decides which of its items move on with the overflowing character.
            wrappedSinceBreak = true;
            // (A closing mark may hang past the line's end into the page's margin when the margin holds it.)
            markLineAfterDigit();
            LineBreakRule::Break cut = m_breakRule.breakBefore(
                m_lineItems.data(), m_lineItems.size(), item, -currentOverplusWidth <= m_config.leftRightSpace,
                paragraphKind == PreformattedLineSpacing::kParagraphKind);
            std::size_t breakAt = pos; // where the rest of this piece is laid out from
            int32_t breakElement = elementIndex;
            std::vector<LineBreakRule::Item> carried; // items of earlier pieces that move to the next line
            int32_t leadingBlanks = -1; // the blanks that end the piece and open the next line; -1: a character
            if (cut.overflowStays || cut.nextElement > item.element) {
                // The character stays alone on its line (or hangs past the end of it), or it is a blank the break
                // drops. A line that wraps never
                // starts with a blank: the blanks right after (kept spaces of preformatted text, a no-break space
                // before a space, the blank after a character wider than the line) are dropped with the break when
                // a character follows them, so that the next line starts with that character, as the page layout
                // starts it; also when they run to the end of the piece: the next line then holds no blank alone,
                // and a break right after them ends nothing more than the wrap did.
                std::size_t after = breakAt;
                int32_t skipped = 0;
                for (std::size_t blank = 0; (blank = blankAt(text, after)) > 0; after += blank) {
                    ++skipped;
                }
                if (skipped > 0 && (after >= length || !isLineEnd(text[after]))) {
                    breakAt = after;
                    breakElement += skipped;
                    cut.nextElement = breakElement;
                }
                if (after >= length) {
                    leadingBlanks = 0; // the next piece may still open with blanks before a character
                }
            } else if (cut.kept >= m_pieceFirstItem) {
                breakAt = cut.kept < m_lineItems.size() ? m_lineItems.byteOf(cut.kept) : charStart;
                breakElement = cut.nextElement;
            } else {
                // The word began in an earlier piece: its characters there keep the room they took, and this
                // piece is laid out again from where its part of the line began.
                carried.assign(m_lineItems.begin() + static_cast<std::ptrdiff_t>(cut.kept),
                               m_lineItems.begin() + static_cast<std::ptrdiff_t>(m_pieceFirstItem));
                breakAt = start;
                breakElement = startElement;
            }
            const bool pieceEnds = carried.empty() && breakAt >= length;
            if (pieceEnds) {
                trailingLineOnPage = true;
                trailingLine = true;
            }
            wrapAt(cut, item, carried, pieceEnds);
            elementIndex = breakElement;
            if (!carried.empty()) {
                // The line opens with the rest of a word begun in an earlier run, as high as its text: this run's
                // text raises it, and gives the raise back when a later break moves all of it on (a cut word).
                raiseLineWithText(fontSize, breakElement);
            }
            if (!pieceEnds) {
                m_lineRuns.push_back(LineRun {breakElement, fontSize});
            }
            if (leadingBlanks >= 0) {
                m_leadingBlanksFrom = Position(blockIndex, paragraphIndex, breakElement);
                m_leadingBlanksEnd = breakElement + leadingBlanks;
                m_leadingBlanksPassed = 0;
                m_leadingBlanksPage = pageIndex;
            }
            start = breakAt;
            startElement = breakElement;
            lineEnded = true;
            break;
        }
        if (!lineEnded || start >= length) {
            // (a line that holds nothing, or only blanks, after a wrap or a line end shows nothing)
            noteLine(m_lineItems.size());
            m_pieceFirstItem = m_lineItems.size(); // the bytes of this piece are gone after the call
            return;
        }
    }
}

void BookParser::spaceBeforeWidePiece()
{
    // The word space before a wide character goes to the character right before it, also when that one ended the
    // piece before and no element stands between the two (a closing tag): one run of text gives it so, and so
    // does the page layout.
    if (m_lineItems.empty() || m_lineItems.back().element != elementIndex - 1
        || (m_lineItems.back().flags & (LineBreakRule::kWide | LineBreakRule::kPicture)) != 0) {
        return;
    }
    m_lineItems.back().width += wordSpace;
    currentOverplusWidth -= wordSpace;
    if (currentOverplusWidth >= 0) {
        return;
    }
    // With its space the character no longer fits: it overflows, as it would have in one run, and the rule
    // decides what moves on with it. All of it belongs to earlier pieces.
    const LineBreakRule::Item overflowing = m_lineItems.back();
    m_lineItems.pop_back();
    markLineAfterDigit();
    const LineBreakRule::Break cut = m_breakRule.breakBefore(m_lineItems.data(), m_lineItems.size(), overflowing,
                                                             -currentOverplusWidth <= m_config.leftRightSpace,
                                                             paragraphKind == PreformattedLineSpacing::kParagraphKind);
    std::vector<LineBreakRule::Item> carried;
    if (!cut.overflowStays && cut.nextElement <= overflowing.element) {
        carried.assign(m_lineItems.begin() + static_cast<std::ptrdiff_t>(cut.kept), m_lineItems.end());
        carried.push_back(overflowing);
    } else if (cut.overflowStays) {
        m_lineItems.push_back(overflowing);
    }
    wrappedSinceBreak = true;
    const int32_t pieceElement = elementIndex;
    wrapAt(cut, overflowing, carried, false);
    elementIndex = pieceElement;
}

void BookParser::markLineAfterDigit()
{
    if (!m_lineItems.empty() && m_itemBeforeWrap.element >= 0
        && LineBreakRule::joinsNumberBefore(m_lineItems.front(), m_itemBeforeWrap)
        && m_wrapLineFrom == std::array<int32_t, 3> {blockIndex, paragraphIndex, m_lineItems.front().element}) {
        m_lineItems.front().flags |= LineBreakRule::kAfterDigit;
    }
}

void BookParser::wrapAt(const LineBreakRule::Break& cut, const LineBreakRule::Item& overflowing,
                        const std::vector<LineBreakRule::Item>& carried, bool pieceEnds)
{
    if (wrapLine(cut, overflowing, carried, pieceEnds)) {
        // (Rarely: what moved on breaks again, as often as it is wider than a line.)
        while (wrapLine(m_rewrap.cut, m_rewrap.overflowing, m_rewrap.carried, false)) { }
    }
}

bool BookParser::wrapLine(const LineBreakRule::Break& cut, const LineBreakRule::Item& overflowing,
                          const std::vector<LineBreakRule::Item>& carried, bool pieceEnds)
{
    // The line ends as high as what stays on it: text that raised it and moves on (a run of larger text whose first
    // word does not fit) gives its room back, down to a picture beside the text that stays
    // (PictureLineHeight::besideText), and raises the next line instead; so does a picture that moves on with the
    // text right after it (a closing mark that may not start a line).
    std::vector<LineRaise> moved;
    std::vector<LinePicture> movedPictures;
    // (A line of text alone, neither raised nor beside a picture, has nothing to give back.)
    if (!cut.overflowStays && (!m_linePictures.empty() || !m_lineRaises.empty())) {
        const int32_t lastKept = cut.kept > 0 ? m_lineItems[cut.kept - 1].element : -1;
        const int32_t allPictures = std::max(0, linePictureHeight() - lineFontSize);
        const auto firstMoved
            = std::find_if(m_linePictures.begin(), m_linePictures.end(),
                           [lastKept](const LinePicture& picture) { return picture.element > lastKept; });
        movedPictures.assign(firstMoved, m_linePictures.end());
        m_linePictures.erase(firstMoved, m_linePictures.end());
        const int32_t keptPictures = std::max(0, linePictureHeight() - lineFontSize);
        const int32_t givenBack = std::min(allPictures - keptPictures, m_pictureLineExtra);
        currentOverplusHeight += givenBack;
        m_pictureLineExtra -= givenBack;
        while (!m_lineRaises.empty() && m_lineRaises.back().element > lastKept) {
            moved.insert(moved.begin(), m_lineRaises.back());
            const int32_t before = m_lineRaises.back().before;
            const int32_t covered = std::max(0, std::min(lineFontSize, linePictureHeight()) - before);
            currentOverplusHeight += lineFontSize - before - covered;
            m_pictureLineExtra += covered;
            lineFontSize = before;
            m_lineRaises.pop_back();
        }
        // The line took the next page for text that now moves on: it stays on the page it stood on.
        if (!moved.empty() && m_raisedPage.page == pageIndex) {
            static_cast<void>(takeBackRaisedPage()); // (kept on the new page when it no longer matches)
        }
    }
    m_raisedPage.page = -1;
    heightBeforeTrailingLine = currentOverplusHeight;
    m_lineAfterRow = false;
    elementIndex = cut.nextElement; // the next line, and so a page that opens with it, starts there
    wrapLineStart = cut.nextElement;
    // The item right before the next line's first: the last that stays, or the overflowing one when it stays;
    // styles may stand between the two, but no blank the break dropped.
    if (cut.overflowStays) {
        m_itemBeforeWrap = overflowing;
        if (cut.nextElement != overflowing.element + 1) {
            m_itemBeforeWrap.element = -1;
        }
    } else {
        m_itemBeforeWrap = cut.kept > 0 ? m_lineItems[cut.kept - 1] : LineBreakRule::Item();
        if (cut.kept == 0 || (cut.kept == m_lineItems.size() && cut.nextElement != overflowing.element)) {
            m_itemBeforeWrap.element = -1;
        }
    }
    m_wrapLineFrom = {blockIndex, paragraphIndex, cut.nextElement};
    if (cut.overflowStays) {
        markShown(); // (the line ends on the page being filled)
    } else {
        noteLine(cut.kept);
    }
    // A line that none of the piece's text goes on to (its last character stayed, or its blanks were dropped) is
    // as high as the paragraph's text until the text after it raises it: a large first letter alone on its line
    // leaves the next line as high as the text that follows it, as the page layout sets it.
    const int32_t pageBefore = pageIndex;
    const int32_t roomBefore = currentOverplusHeight;
    const bool holdsBlanks = m_pageHoldsBlanks;
    // The next line opens with the text that moves on: the rest of this piece's, or a word begun in an earlier run
    // (carried), whose runs go on with it, each keeping the size of its text; the caller raises the line for the
    // piece's text after it. The line is reserved as high as the text it opens with, and each later run of what
    // moves on raises it as its first character is set on it (below): a cut that moves such a run on, in a later
    // round, gives its raise back, so that each line of a word cut over several lines is as high as the text that
    // stays on it, as the page layout sets it.
    std::vector<LineRun> runs;
    int32_t openingSize = 0;
    if (!carried.empty()) {
        keepRunsOf(carried);
        const auto text = std::find_if(carried.begin(), carried.end(), [](const LineBreakRule::Item& item) {
            return (item.flags & LineBreakRule::kPicture) == 0;
        });
        std::size_t run = 0;
        openingSize = text == carried.end() ? 0 : runSizeAt(&run, text->element);
        runs.swap(m_lineRuns); // (newLine() clears the line's runs: they are put back after it)
    }
    newLine(0, pieceEnds ? paragraphFontSize : openingSize > 0 ? openingSize : fontSize);
    if (!carried.empty()) {
        m_lineRuns.swap(runs);
    }
    m_trailingPage.page = -1;
    if (pieceEnds && pageIndex != pageBefore && m_pageMap != nullptr) {
        if (const auto page = m_pageMap->pages.find(pageIndex); page != m_pageMap->pages.end()) {
            m_trailingPage = TrailingPage {pageIndex, page->second, roomBefore, currentOverplusHeight, holdsBlanks};
        }
    }
    // (A line that opens with a carried word is raised by that word's runs as they are set on it, below, and the
    // caller raises it for the piece's own text, so that a later cut can give each raise back.)
    for (const LineRaise& raise : moved) {
        if (raise.element >= cut.nextElement && carried.empty()) {
            raiseLineWithText(raise.size, cut.nextElement);
        }
    }
    for (const LinePicture& picture : movedPictures) {
        // (The line holds nothing yet: one that no longer fits opens the next page, from the picture's line.)
        const int32_t extra = std::max(0, picture.height - lineFontSize - m_pictureLineExtra);
        if (extra > 0 && currentOverplusHeight - extra + lineSpace < 0 && !m_lineOpensPage
            && currentOverplusHeight < m_config.readHeight) {
            const int32_t element = elementIndex;
            const int32_t width = currentOverplusWidth;
            // (With the pictures that moved on before it.)
            const int32_t pictureExtra = m_pictureLineExtra;
            std::vector<LinePicture> pictures = std::move(m_linePictures);
            nextPage();
            elementIndex = cut.nextElement;
            recordPageStart();
            elementIndex = element;
            m_lineOpensPage = true;
            currentOverplusWidth = width;
            m_pictureLineExtra = pictureExtra;
            m_linePictures = std::move(pictures);
            currentOverplusHeight -= lineFontSize + m_pictureLineExtra + lineSpace + styleLineSpace;
        }
        currentOverplusHeight -= extra;
        m_pictureLineExtra += extra;
        m_linePictures.push_back(picture);
    }
    std::size_t run = 0;
    for (std::size_t i = 0; i < carried.size(); ++i) {
        const LineBreakRule::Item& item = carried[i];
        const bool text = (item.flags & LineBreakRule::kPicture) == 0;
        if (currentOverplusWidth - item.width < 0 && !m_lineItems.empty()) {
            // What moves on is itself wider than the line (a number longer than the column, whose last digits
            // ended an earlier run): it breaks again where the rule breaks it, as the page layout lays it out
            // character by character, rather than run past the line's end. (In rounds rather than nested calls: a
            // long word cut on a narrow column makes many lines.)
            currentOverplusWidth -= item.width;
            markLineAfterDigit();
            const LineBreakRule::Break again = m_breakRule.breakBefore(
                m_lineItems.data(), m_lineItems.size(), item, -currentOverplusWidth <= m_config.leftRightSpace,
                paragraphKind == PreformattedLineSpacing::kParagraphKind);
            std::vector<LineBreakRule::Item> rest;
            if (again.overflowStays) {
                // (It hangs past the line's end: its text is set on the line.)
                if (text) {
                    raiseLineWithText(runSizeAt(&run, item.element), item.element);
                }
                m_lineItems.push_back(item);
            } else if (again.nextElement <= item.element) {
                rest.assign(m_lineItems.begin() + static_cast<std::ptrdiff_t>(again.kept), m_lineItems.end());
                rest.push_back(item);
            }
            rest.insert(rest.end(), carried.begin() + static_cast<std::ptrdiff_t>(i + 1), carried.end());
            // (`item`, `cut`, `overflowing` and `carried` may be those of the round before: read before replaced.)
            m_rewrap.overflowing = item;
            m_rewrap.cut = again;
            m_rewrap.carried = std::move(rest);
            return true;
        }
        if (text) {
            raiseLineWithText(runSizeAt(&run, item.element), item.element);
        }
        m_lineItems.push_back(item);
        currentOverplusWidth -= item.width;
        wrappedSinceBreak = false;
    }
    m_pieceFirstItem = m_lineItems.size();
    return false;
}

std::size_t BookParser::layOutPlainRun(const std::string& text, std::size_t pos, bool measuresSingleBytes)
{
    // Kept in locals while the run lasts, the items written straight into the room past the line's end: no value
    // the loop reads is a member, which a store into the line could change as far as the compiler knows.
    // bytes[length] is the string's terminating NUL: the byte after a character can always be read.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t length = text.size();
    const int32_t wideWidth = fontSize + wordSpace;
    int32_t room = currentOverplusWidth;
    int32_t element = elementIndex;
    // The character that would reach the next look at the cancel flag is left to addData().
    const std::size_t itemsLeft
        = std::min<std::size_t>(kCancelCheckInterval - 1 - m_charactersSinceCancelCheck, length - pos);
    m_lineItems.makeRoom(itemsLeft);
    LineBreakRule::Item* const items = m_lineItems.itemsPastEnd();
    std::size_t* const itemBytes = m_lineItems.bytesPastEnd();
    // The kept widths of the ASCII characters after the character before (findLatinAscii()); rows of no width where
    // an ASCII character is left to addData(): it is not measured in the Latin face alone or after an ASCII
    // character.
    const CharWidthMemo::Row* const rows = measuresSingleBytes ? m_widthMemo.latinAsciiRows() : CharWidthMemo::noRows();
    const uint8_t* const aloneRow = rows[CharWidthMemo::kAloneRow].get();
    const uint8_t* row = CharWidthMemo::noWidthRow();
    if (m_previous.empty() || !m_previousLatin) {
        row = aloneRow;
    } else if (m_previous.code < 0x80) {
        row = rows[m_previous.code].get();
    }
    const std::size_t first = pos;
    std::size_t count = 0;
    while (count < itemsLeft && pos < length) {
        const unsigned char lead = bytes[pos];
        if (lead < 0x80) {
#if defined(LUMIVEL_SIXTEEN_ASCII_AT_ONCE)
            // Sixteen ASCII characters at a time while sixteen follow (and no word space stands before the
            // character after them), as many as the room past the line's end holds; the rest one by one.
            const std::size_t countBefore = count;
            while (itemsLeft - count >= 16 && length - pos >= 16
                   && (bytes[pos + 16] < 0xE0 || !spacedBeforeOutOfLine(text, pos + 16))
                   && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos))) == 0) {
                const std::size_t taken = layOutSixteenAscii(bytes + pos, pos, element, rows, &row, &room,
                                                             items + count, itemBytes + count);
                pos += taken;
                count += taken;
                element += static_cast<int32_t>(taken);
                if (taken < 16) {
                    // The line is full, or a width is not kept: by addData().
                    return endPlainRun(text, first, pos, count, room, element);
                }
            }
            if (count != countBefore) {
                continue;
            }
#endif
            // An ASCII character whose width is kept, before a character no word space stands before (one of one or
            // two bytes, or a narrow one of three, as curly quotes and dashes are); and so the ASCII characters right
            // after it, as many as the room past the line's end and the text hold.
            const std::size_t runEnd = pos + std::min(itemsLeft - count, length - pos);
            unsigned char character = lead;
            for (;;) {
                const unsigned char next = bytes[pos + 1];
                // A line end is never kept in a row (CharWidthMemo::note()): its kNoWidth stops the run too.
                const uint8_t kept = row[character];
                const int32_t width = int32_t(kept) - CharWidthMemo::kRowBias;
                // (One test for most characters, marked unlikely to fail; the word space is asked only before a
                // character of three or four bytes.)
                const bool stops = kept == CharWidthMemo::kNoWidth || room - width < 0;
                if (__builtin_expect(next >= 0xE0 || stops, 0)
                    && (stops || spacedBeforeOutOfLine(text, pos + 1))) {
                    // A word space follows it (before a wide character), it is measured, or the line is full: by
                    // addData().
                    return endPlainRun(text, first, pos, count, room, element);
                }
                room -= width;
                items[count] = LineBreakRule::character(element, character, false, width);
                itemBytes[count] = pos;
                ++pos;
                ++count;
                ++element;
                row = rows[character].get(); // it kerns with the next (a row means widths are measured)
                if (next >= 0x80 || pos == runEnd) {
                    break;
                }
                character = next;
            }
        } else if (length - pos >= 3 && wideByLeadBytes(lead, bytes[pos + 1])) {
            // A wide character of the ranges layoutClassOf() knows without the call: a cell of the font size.
            if (room - wideWidth < 0) {
                break; // the line is full: addData() breaks it
            }
            // It and the wide characters right after it, as many as the line's room, the room past its end and the
            // text hold, without asking each of them the rest of the questions above.
            const std::size_t run = wideWidth <= 0
                ? 1
                : std::min({static_cast<std::size_t>(room / wideWidth), itemsLeft - count, (length - pos) / 3});
            const std::size_t taken
                = layOutWideRun(bytes + pos, pos, run, element, wideWidth, items + count, itemBytes + count);
            room -= static_cast<int32_t>(taken) * wideWidth;
            pos += 3 * taken;
            count += taken;
            element += static_cast<int32_t>(taken);
            row = aloneRow; // it takes its cell: nothing kerns with it
        } else {
            break;
        }
    }
    return endPlainRun(text, first, pos, count, room, element);
}

std::size_t BookParser::endPlainRun(const std::string& text, std::size_t first, std::size_t pos, std::size_t count,
                                    int32_t room, int32_t element)
{
    if (pos == first) {
        return pos;
    }
    m_lineItems.append(count);
    currentOverplusWidth = room;
    elementIndex = element;
    m_charactersSinceCancelCheck += static_cast<uint32_t>(count);
    // The last character laid out here (the line's last item) is a wide one, else an ASCII one. (Its last byte
    // does not tell: a malformed wide one takes the byte after its lead bytes, whatever that is.)
    if ((m_lineItems.back().flags & LineBreakRule::kWide) != 0) {
        m_previous.clear();
    } else { // setPrevious() of an ASCII character
        m_previous.bytes[0] = text[pos - 1];
        m_previous.size = 1;
        m_previous.code = static_cast<uint8_t>(text[pos - 1]);
        m_previousLatin = true;
    }
    isFirstContentElement = false;
    wrappedSinceBreak = false; // the line holds something: a break now ends it
    return pos;
}

BookParser::ParagraphLengths BookParser::paragraphLengths(const TextStyle* style) const
{
    ParagraphLengths lengths;
    lengths.fontSize = getFontSize(style);
    const int32_t size = lengths.fontSize > 0 ? lengths.fontSize : m_config.textSize;
    lengths.marginLeft = getLayoutLength(style, TextStyle::kLengthMarginLeft, size);
    lengths.marginRight = getLayoutLength(style, TextStyle::kLengthMarginRight, size);
    lengths.marginTop = getLayoutLength(style, TextStyle::kLengthMarginTop, size);
    lengths.marginBottom = getLayoutLength(style, TextStyle::kLengthMarginBottom, size);
    lengths.paddingLeft = getLayoutLength(style, TextStyle::kLengthPaddingLeft, size);
    lengths.paddingRight = getLayoutLength(style, TextStyle::kLengthPaddingRight, size);
    // A list item's lines all start at its first line's text: the reader's indent is then the column's, as the page
    // layout takes it.
    const int32_t hang = getItemHang(style);
    const int32_t wantedLeft
        = TextStyle::addInsets(TextStyle::addInsets(lengths.marginLeft, lengths.paddingLeft), std::max(hang, 0));
    int32_t left = wantedLeft;
    int32_t right = TextStyle::addInsets(lengths.marginRight, lengths.paddingRight);
    TextStyle::clampColumnInsets(m_config.readWidth, &left, &right);
    if (left != wantedLeft || right != TextStyle::addInsets(lengths.marginRight, lengths.paddingRight)) {
        // Too wide for the column: the page layout takes the room that is left alike.
        lengths.marginLeft = left;
        lengths.marginRight = right;
        lengths.paddingLeft = 0;
        lengths.paddingRight = 0;
    } else if (hang > 0) {
        lengths.marginLeft = TextStyle::addInsets(lengths.marginLeft, hang);
    }
    lengths.indent = hang > 0 ? 0 : getIndentLength(style, size);
    lengths.lineHeight = getLayoutLength(style, TextStyle::kLengthLineHeight, size);
    return lengths;
}

void BookParser::addParagraphStyle(const TextStyle* style)
{
    addParagraphStyle(style, 0);
}

void BookParser::addParagraphStyle(const TextStyle* style, uint64_t keptStyle)
{
    m_lineEndOpen = 0; // an element follows the line end
    breakRun(); // an element stands between the characters before and after
    m_paragraphStyled = true;
    if (inTableRow()) {
        m_tableRow.skipElement();
        return; // the row's own text stands outside its cells: the page layout shows none of it
    }
    settleWaitingBreak(false);
    if (paragraphKind == kTableStartKind) {
        // The table's columns share the text width less its margins (in em of the text size, or per cent of the
        // text width), as the page layout shares it.
        int32_t before = 0;
        int32_t width = 0;
        const bool inCell = style != nullptr && style->cellColumn() >= 0;
        // (Before its first row: the columns are measured there.)
        m_tableRow.setTableColumns(style != nullptr ? style->tableColumns() : 0);
        if (inCell) {
            // A table standing in a cell is never the table around a later one (another table in the same cell,
            // say): the page layout looks for that past every table standing in a cell.
            m_tableRow.standInCell();
        }
        if (m_outerTable.has_value() && style != nullptr && style->cellColumn() >= 0
            && m_tableRow.previousColumns(style->cellColumn(), std::max(style->columnSpan(), 1), &before, &width)) {
            // A table inside a table cell stands in the cell's columns as they were measured for the table around
            // it (the table laid out last), as the page layout places it.
            const int32_t left = m_outerTable->first + before;
            m_tableRow.setMargins(left, m_config.readWidth - left - width);
        } else if (m_outerTable.has_value() && style != nullptr && style->cellColumn() >= 0) {
            // The table around it had no columns measured: its margins are the cell's columns as equal parts of
            // that table, so they are taken of that table's width, from its edges, as the page layout takes them.
            const int32_t outerWidth = std::max(m_config.readWidth - m_outerTable->first - m_outerTable->second, 0);
            m_tableRow.setMargins(
                m_outerTable->first + getLayoutLength(style, TextStyle::kLengthMarginLeft, outerWidth),
                m_outerTable->second + getLayoutLength(style, TextStyle::kLengthMarginRight, outerWidth));
        } else {
            // (Its margins, its list level's and those of the blocks around it, are measured as the text of those
            // blocks measures them: in em and per cent of the text size.)
            const auto margin = [this, style](int32_t id) { return getLayoutLength(style, id, m_config.textSize); };
            int32_t left = margin(TextStyle::kLengthMarginLeft);
            if (style != nullptr && style->listStyleType() != 0) {
                // A table carrying a list item's marker stands where the item's text would start: at its
                // first-line indent, as the page layout places it.
                const int32_t size = getFontSize(style);
                left = TextStyle::addInsets(left,
                                            std::max(getIndentLength(style, size > 0 ? size : m_config.textSize), 0));
            }
            int32_t right = margin(TextStyle::kLengthMarginRight);
            // A table set in further than two thirds of the column (deep in a list on a narrow page) keeps a third
            // of it, as the text of a paragraph does, and as the page layout places it.
            TextStyle::clampColumnInsets(m_config.readWidth, &left, &right);
            m_tableRow.setMargins(left, right);
            if (!inCell) {
                m_outerTable = std::make_pair(left, right);
            }
        }
    }
    if (isContainer()) {
        return;
    }
    if (isNullParagraph && !takeBackMarginPage()) {
        // The previous paragraph held nothing (a container of other paragraphs, say, or only line breaks): the page
        // layout shows no line for it, so its lines and its top margin come back.
        currentOverplusHeight += firstLineHeight + nullParagraphMargin + m_nullBreakHeight;
    }
    m_marginPage.page = -1;
    m_nullBreakHeight = 0;
    paragraphHasContent = false;
    if (trailingLineOnPage) {
        currentOverplusHeight = heightBeforeTrailingLine;
    }
    if (keptStyle == 0 || keptStyle != m_keptStyle) {
        m_keptLengths = paragraphLengths(style);
        m_keptStyle = keptStyle;
    }
    const ParagraphLengths& lengths = m_keptLengths;
    paragraphFontSize = lengths.fontSize;
    if (paragraphFontSize <= 0) {
        paragraphFontSize = m_config.textSize;
    }
    fontSize = paragraphFontSize;
    // (The family is copied only when it changes: paragraph after paragraph most often names the same.)
    static const std::string kNoFamily;
    const std::string& family = style != nullptr ? style->fontFamily() : kNoFamily;
    if (fontFamily != family) {
        fontFamily = family;
    }
    fontFace = faceOf(style);
    // A paragraph opens with its own font alone: nothing the reader relays ends a paragraph's entry, and the styles
    // of earlier paragraphs no longer hold (kept, they added one entry per paragraph for the whole file).
    fontSizeStack.assign(1, fontSize);
    if (fontFamilyStack.size() != 1 || fontFamilyStack.front() != fontFamily) {
        fontFamilyStack.assign(1, fontFamily);
    }
    fontFaceStack.assign(1, fontFace);
    m_runStyled = true;
    lineFontSize = fontSize;
    m_lineRaises.clear();
    if (paragraphKind == kRuleKind) {
        // The page layout draws a rule as a line of its CSS height, as low as a line that shows nothing, without
        // margins or a line gap, and the reader's line spacing below: it shows, so its line is not given back.
        marginTop = 0;
        marginBottom = 0;
        styleLineSpace = 0;
        const int32_t need = kEmptyLineDrop + getLayoutLength(style, TextStyle::kLengthHeight, paragraphFontSize);
        if (currentOverplusHeight < need && currentOverplusHeight < m_config.readHeight) {
            newPage();
        }
        currentOverplusHeight -= need + lineSpace;
        currentOverplusWidth = m_config.readWidth;
        clearLineItems();
        lineHasText = false;
        m_breakLineEmpty = false;
        m_pictureLineExtra = 0;
        m_linePictures.clear();
        m_lineAfterRow = false;
        firstLineHeight = 0;
        nullParagraphMargin = 0;
        isNullParagraph = false;
        ++elementIndex;
        markShown();
        return;
    }
    marginLeft = lengths.marginLeft;
    marginRight = lengths.marginRight;
    marginTop = lengths.marginTop;
    marginBottom = lengths.marginBottom;
    paddingLeft = lengths.paddingLeft;
    paddingRight = lengths.paddingRight;
    // The first line starts the indent after the left margin and padding, as the page layout starts it: a hanging
    // indent goes back at most to the text area's left edge.
    indentWidth = std::max(lengths.indent, -(marginLeft + paddingLeft));
    const int32_t lineHeight = lengths.lineHeight;
    styleLineSpace = lineHeight > paragraphFontSize ? lineHeight - paragraphFontSize : 0;
    lineSpace = paragraphKind == PreformattedLineSpacing::kParagraphKind
        ? PreformattedLineSpacing::between(paragraphFontSize, styleLineSpace, m_config.lineSpace)
        : m_config.lineSpace;
    // On a page that holds nothing yet the margin takes at most the room the first line leaves: a margin and line
    // taller than a page open one page, not a second one at the same place that would show nothing.
    const int32_t need = lineFontSize + styleLineSpace;
    const auto freshPageTop = [this, need] { return std::min(marginTop, std::max(0, m_config.readHeight - need)); };
    int32_t taken = currentOverplusHeight >= m_config.readHeight ? freshPageTop() : marginTop;
    currentOverplusHeight -= taken;
    m_picturePage.page = -1;
    if (currentOverplusHeight < need && currentOverplusHeight + taken < m_config.readHeight) {
        // The paragraph opens the next page, where the page layout sets its top margin again; its bottom margin
        // stays for its last line.
        const int32_t top = marginTop;
        const int32_t bottom = marginBottom;
        MarginPage before;
        before.heightBefore = currentOverplusHeight + taken;
        before.heightBeforeTrailingLine = heightBeforeTrailingLine;
        before.trailingLineOnPage = trailingLineOnPage;
        before.holdsBlanks = m_pageHoldsBlanks;
        before.lineAfterRow = m_lineAfterRow;
        // (Only the margin is taken back: the line alone fits here.)
        const bool byMargin = taken > 0 && currentOverplusHeight + taken >= need;
        const int32_t page = pageIndex;
        newPageUnlessBlank();
        startPageAtTakenBackBreak(page);
        if (byMargin && pageIndex != page) {
            m_marginPage = before;
            m_marginPage.page = pageIndex;
            m_marginPage.start = m_pageMap->pages[pageIndex];
        }
        marginTop = top;
        marginBottom = bottom;
        taken = freshPageTop();
        currentOverplusHeight -= taken;
        if (pageIndex != page) {
            m_picturePage = before;
            m_picturePage.heightBefore -= top;
            m_picturePage.page = pageIndex;
            m_picturePage.start = m_pageMap->pages[pageIndex];
            m_picturePageHeightAfter = currentOverplusHeight;
        }
    }
    nullParagraphMargin = taken;
    isNullParagraph = true;
    m_marginBeforeLine = taken;
    firstLineHeight = newLine(0);
    currentOverplusWidth -= indentWidth;
    m_lineIndent = indentWidth;
    ++elementIndex;
    m_preLineFeedDue = paragraphKind == PreformattedLineSpacing::kParagraphKind;
}

void BookParser::addStyle(const TextStyle* style)
{
    m_preLineFeedDue = false;
    m_lineEndOpen = 0; // an element follows the line end
    if (inTableRow()) {
        breakRun(); // a table row's cells are runs of their own
        rowAddStyle(style);
        return;
    }
    // A style shows nothing: the run of text goes on across it for the face of the characters after it, as the page
    // layout reads it; no kerning joins the characters on either side of it.
    m_previous.clear();
    if (isContainer()) {
        return;
    }
    if (!m_paragraphStyled && elementIndex == 1) {
        // A paragraph that opens with an inline style, not a paragraph style (a block inside a table cell after a
        // table in the cell ended the row that held it; the paragraph a picture opens outside any other, whose
        // style comes before the picture, and which may go on with loose text): the page layout takes the style
        // right after the paragraph's start for its style, and sets its first line below what stands before it. So
        // does this. (A paragraph of pictures only gives that line back at its end, as any other.)
        addParagraphStyle(style);
        fontSizeStack.push_back(fontSize);
        fontFamilyStack.push_back(fontFamily);
        fontFaceStack.push_back(fontFace);
        return;
    }
    fontSize = getFontSize(style);
    if (fontSize <= 0) {
        fontSize = paragraphFontSize;
    }
    fontFamily = style != nullptr ? style->fontFamily() : std::string();
    fontFace = faceOf(style);
    if (m_runStyled && !fontSizeStack.empty() && !fontFamilyStack.empty() && !fontFaceStack.empty()) {
        fontSizeStack.back() = fontSize;
        fontFamilyStack.back() = fontFamily;
        fontFaceStack.back() = fontFace;
    } else {
        fontSizeStack.push_back(fontSize);
        fontFamilyStack.push_back(fontFamily);
        fontFaceStack.push_back(fontFace);
    }
    m_runStyled = true;
    if (currentTextType == kTextTypeBr) {
        // A break shows nothing: a file's last page that holds only breaks is blank.
        ++elementIndex;
        // The break is taken once: a style that follows without a run of its own (a picture's) breaks no line.
        currentTextType = 0;
        if (!m_waitingBreaks.empty() && !m_waitingBreaks.back().styled) {
            // It waits with the pictures before it (settleWaitingBreak).
            WaitingBreak& waiting = m_waitingBreaks.back();
            waiting.styled = true;
            waiting.end = elementIndex;
            waiting.font = fontSize;
            return;
        }
        openBreakLine(fontSize);
        return;
    }
    // The style alone raises nothing: the line grows only when text in it stays on the line (addData), as the page
    // layout sets a line as high as the text that stands on it. Pictures waiting before it keep their places before
    // it.
    for (int32_t& element : m_waitingElements) {
        if (element < 0) {
            element = elementIndex++;
        }
    }
    passLeadingBlanks();
    ++elementIndex;
}

void BookParser::openBreakLine(int32_t size)
{
    // A break after a line that wrapped on its own, before anything stands on the new line (the start and style of
    // a run may stand between the two), opens no extra line: the page layout passes over such a break where a
    // wrapped line starts, and so a page that the wrap opened there starts after it.
    if (!wrappedSinceBreak) {
        if (trailingLine) {
            // The line the paragraph's last wrap opened, a break passed over at its start, ends at this break: the
            // page layout shows it (the break passed over ended the wrapped line), so it is no longer given back
            // at the paragraph's end.
            trailingLine = false;
            trailingLineOnPage = false;
            m_trailingPage.page = -1;
        }
        const int32_t room = currentOverplusHeight;
        const int32_t page = pageIndex;
        // The line the break ends is as high as the text in force at the break (an empty line between two breaks
        // in larger text too); the line after it only as high as the paragraph's text until text is set on it, as
        // the page layout lays them out. A line that no longer fits opens the next page from the break; one that
        // holds a picture beside text moves to the next page whole, as a line that its text raises does: on a page
        // that ended at the break the page layout would set that line only as high as the picture (the break, atop
        // the next page, shows nothing there), and the page would end short below it.
        raiseLine(size, elementIndex - 2, !m_linePictures.empty());
        newBreakLine(paragraphFontSize);
        if (isNullParagraph && pageIndex == page) {
            m_nullBreakHeight += room - currentOverplusHeight; // given back if the paragraph stays empty
        }
    } else if (const auto page = m_pageMap->pages.find(pageIndex);
               page != m_pageMap->pages.end() && page->second == Position(blockIndex, paragraphIndex, wrapLineStart)) {
        page->second = Position(blockIndex, paragraphIndex, elementIndex - 1);
    }
    wrappedSinceBreak = false;
}

void BookParser::settleWaitingBreaks(bool textFollows)
{
    const std::vector<WaitingBreak> breaks = std::move(m_waitingBreaks);
    m_waitingBreaks.clear();
    // Pictures before any text of their paragraph on lines line breaks end: the page layout draws them as beside
    // text in a paragraph that holds text; whole in one that turns out to hold none (where it draws them smaller
    // the page keeps the room).
    std::size_t next = 0;
    const auto takeBreaksBefore = [this, &breaks, &next](std::size_t pictures) {
        for (; next < breaks.size() && breaks[next].pictures <= pictures; ++next) {
            if (breaks[next].styled) {
                // The break's line as it stood right after the break's style. One that holds pictures set over its
                // text (none as wide as the text area) is as high as the paragraph's text below them, whatever the
                // size of the text in force at the break, as the page layout sets it (PictureLineHeight::beforeText).
                const std::size_t first = next == 0 ? 0 : breaks[next - 1].pictures;
                const bool overPictures = breaks[next].pictures > first && m_linePictures.empty();
                const int32_t after = elementIndex;
                elementIndex = breaks[next].end;
                openBreakLine(overPictures ? paragraphFontSize : breaks[next].font);
                elementIndex = after;
            }
        }
    };
    for (std::size_t i = 0; i < imageSizeVector.size(); ++i) {
        takeBreaksBefore(i);
        placeWaitingImage(i, [this, textFollows](ImageSize& image) {
            if (!textFollows) {
                if (image.width >= m_config.readWidth) {
                    singleLineImage(image);
                } else {
                    textImage(image, false);
                }
                return;
            }
            // Beside text the page layout tells a picture as wide as the text area by the size it draws it at; such
            // a picture stands on the line as beside text.
            image = PictureLineHeight::besideTextSize(image, m_config.readHeight);
            textImage(image, image.width >= m_config.readWidth);
        });
    }
    takeBreaksBefore(imageSizeVector.size());
    clearWaitingImages();
}

void BookParser::placeLonePictures()
{
    const std::vector<WaitingBreak> breaks = std::move(m_waitingBreaks);
    m_waitingBreaks.clear();
    std::size_t next = 0;
    const std::size_t pictureCount = imageSizeVector.size();
    const auto takeBreaksBefore = [this, &breaks, &next, pictureCount](std::size_t pictures) {
        for (; next < breaks.size() && breaks[next].pictures <= pictures; ++next) {
            m_loneLineStart = breaks[next].element + 1;
            if (next == 0 || breaks[next - 1].pictures < breaks[next].pictures) {
                // It ends a picture's line. A page the picture closed (it filled its page) starts where the page
                // layout starts the line after that one: after the break, or with the next paragraph when nothing
                // follows (beginParagraph()), so that the page shows no empty line for it.
                const auto page = m_pageMap->pages.find(pageIndex);
                if (page != m_pageMap->pages.end()
                    && page->second == Position(blockIndex, paragraphIndex, breaks[next].element)) {
                    const bool last = next + 1 == breaks.size() && breaks[next].pictures == pictureCount;
                    page->second = Position(blockIndex, paragraphIndex, last ? elementIndex : m_loneLineStart);
                }
                continue;
            }
            // An empty line it ends, from the break before it on (the line it opens shows nothing unless a
            // picture or another break follows).
            const int32_t after = elementIndex;
            elementIndex = breaks[next - 1].element + 1;
            reserveLine(breaks[next].styled ? breaks[next].font : paragraphFontSize);
            elementIndex = after;
        }
    };
    for (std::size_t i = 0; i < imageSizeVector.size(); ++i) {
        takeBreaksBefore(i);
        placeWaitingImage(i, [this](ImageSize& image) { singleLineImage(image); });
    }
    takeBreaksBefore(imageSizeVector.size());
    clearWaitingImages();
}

void BookParser::startTextType(int32_t kind)
{
    m_preLineFeedDue = false;
    m_lineEndOpen = 0; // an element follows the line end
    if (kind == kTextTypeBr || inTableRow()) {
        breakRun(); // a line break ends the run of text, and a table row's cells are runs of their own
    } else {
        m_previous.clear(); // a span's start: the run goes on across it (see addStyle)
    }
    if (inTableRow()) {
        rowStartTextType(kind);
        return;
    }
    if (isContainer()) {
        return;
    }
    if (kind == kTextTypeBr) {
        noteContent();
    }
    // Pictures with line breaks waiting among them, narrow ones and ones as wide as the text area alike, wait past
    // the start of another element too: text in it sets them as beside text (settleWaitingBreak), the paragraph's
    // end without text as a paragraph of pictures only (placeLonePictures), as the page layout does.
    if (!m_paragraphHasText && !imageSizeVector.empty() && kind == kTextTypeBr) {
        // A line break after pictures before any text of their paragraph: it ends their line. It waits with them
        // until the paragraph tells whether it holds text (settleWaitingBreak); a break that ends a paragraph of
        // pictures opens no line, as the page layout passes over it. They keep their places before it.
        for (int32_t& element : m_waitingElements) {
            if (element < 0) {
                element = elementIndex++;
            }
        }
        m_waitingBreaks.push_back(WaitingBreak {imageSizeVector.size(), elementIndex, false, 0, 0});
    } else if (!m_paragraphHasText && kind != kTextTypeBr) {
        // Pictures before any text of the paragraph wait for it, narrow ones and ones as wide as the text area
        // alike: the page layout sets them on a line of text when the paragraph holds text (one as wide as the text
        // area alone on that line, as high as the taller of it and the line's text), on lines of their own when it
        // does not. They keep their place before this element.
        for (int32_t& element : m_waitingElements) {
            if (element < 0) {
                element = elementIndex++;
            }
        }
    } else {
        // Pictures after text of their paragraph (on the line a wrap or a line break opened): the page layout sets
        // every one on a line of text, one as wide as the text area too, not on a line of its own below that.
        for (std::size_t i = 0; i < imageSizeVector.size(); ++i) {
            placeWaitingImage(i, [this](ImageSize& image) { textImage(image, true); });
        }
        clearWaitingImages();
    }
    if (kind == kTextTypeBr && m_waitingBreaks.empty()) {
        m_loneLineStart = elementIndex + 1;
    }
    if (kind != kTextTypeBr) {
        passLeadingBlanks();
    }
    currentTextType = kind;
    m_runStyled = false; // a run opens: its style comes next
    ++elementIndex;
}

void BookParser::endTextType()
{
    if (inTableRow()) {
        if (m_rowFonts.size() > 1) {
            m_rowFonts.pop_back();
        }
        return;
    }
    if (isContainer() || fontSizeStack.empty()) {
        return;
    }
    fontSizeStack.pop_back();
    m_runStyled = true; // the style of the run around it is in force again
    if (!fontFamilyStack.empty()) {
        fontFamilyStack.pop_back();
    }
    if (!fontFaceStack.empty()) {
        fontFaceStack.pop_back();
    }
    if (!fontSizeStack.empty()) {
        // The line grows to the text size in force again only when text is set in it (addData).
        fontSize = fontSizeStack.back();
        fontFamily = fontFamilyStack.empty() ? std::string() : fontFamilyStack.back();
        fontFace = fontFaceStack.empty() ? FontFace() : fontFaceStack.back();
    }
}

void BookParser::endOpenParagraph()
{
    m_paragraphOpen = false;
    if (inTableRow()) {
        m_rowEnded = true;
        placeTableRow(m_tableRow.endRow());
        return;
    }
    if (isContainer()) {
        return;
    }
    // Pictures waiting at the end of a paragraph that holds text stand on the line its last wrap opened, as beside
    // text (textImage() counts only what they add to that line): the line stays.
    const bool picturesOnTrailingLine = trailingLine && !imageSizeVector.empty() && !lineHasText && m_paragraphHasText;
    // The line the last wrap opened, alone atop the page it opened, where that page stays (a line break passed over
    // at the line's start moved the page's start past it): the page layout gives back its room and with it the
    // bottom margin below it, as it does for any line that shows nothing atop a page.
    bool trailingLineAtopPage = false;
    if (picturesOnTrailingLine) {
        trailingLineOnPage = false;
    } else if (trailingLine && !takeBackTrailingPage()) {
        trailingLineAtopPage = !trailingLineOnPage && currentOverplusHeight < pageTopHeight;
        currentOverplusHeight = pageTopHeight;
    }
    trailingLine = false;
    m_trailingPage.page = -1;
    if (!imageSizeVector.empty() && !lineHasText && !m_waitingBreaks.empty()) {
        // Pictures among line breaks in a paragraph of pictures only: the line reserved for the paragraph's text
        // comes back, and with it the page that line opened where the first picture's own line fits the page before.
        if (m_lineItems.empty()) {
            currentOverplusHeight += lineFontSize + lineSpace + styleLineSpace;
            takeBackPicturePage();
        }
        placeLonePictures();
    }
    m_waitingBreaks.clear();
    if (!imageSizeVector.empty() && !lineHasText) {
        // Pictures on a line that holds no text, at the paragraph's end. In a paragraph of pictures only, the page
        // layout sets each on a line of its own, reserving no line of text (PictureLineHeight::alone): the line
        // reserved for the paragraph's text comes back. In a paragraph that holds text it sets them on a line of
        // text, as high as such a line (PictureLineHeight::besideText).
        const bool alone = !m_paragraphHasText;
        if (alone && m_lineItems.empty()) {
            currentOverplusHeight += lineFontSize + lineSpace + styleLineSpace;
            takeBackPicturePage();
            // A page that the line after a line break opened starts where the page layout starts that line, the
            // picture's: right after the break.
            const auto page = m_pageMap->pages.find(pageIndex);
            if (m_loneLineStart >= 0 && page != m_pageMap->pages.end()
                && page->second == Position(blockIndex, paragraphIndex, m_loneLineStart + 1)) {
                page->second = Position(blockIndex, paragraphIndex, m_loneLineStart);
            }
        }
        for (std::size_t i = 0; i < imageSizeVector.size(); ++i) {
            placeWaitingImage(i, [this, alone](ImageSize& image) {
                if (alone) {
                    singleLineImage(image);
                } else {
                    textImage(image, true);
                }
            });
        }
        clearWaitingImages();
    }
    if (m_breakLineEmpty && !isNullParagraph && takeBackBreakPage()) {
        // The line the paragraph's last line break or line end opened did not fit: it takes no room (nor does the
        // drop below), and what follows may stand below the line before it.
    } else {
        currentOverplusHeight += m_lineEndOpen;
        if (m_breakLineEmpty && m_lineEndOpen == 0 && !isNullParagraph) {
            // The line the paragraph's last line break opened shows nothing: the page layout draws it lower.
            currentOverplusHeight -= kEmptyLineDrop;
        }
    }
    m_breakPage.page = -1;
    m_breakLineEmpty = false;
    m_lineEndOpen = 0;
    if (!isNullParagraph) {
        // The reader's line spacing stands below the last line of preformatted text, as below any paragraph
        // (unless that line ended the page before: what stands on this one takes its room). A line the last wrap
        // opened holds nothing: the room is taken below the line before it.
        const int32_t rest = m_config.lineSpace - lineSpace;
        if (trailingLineOnPage) {
            heightBeforeTrailingLine -= rest;
        }
        if (currentOverplusHeight < m_config.readHeight) {
            currentOverplusHeight -= rest;
        }
        if (!trailingLineAtopPage) {
            currentOverplusHeight -= marginBottom; // a paragraph the layout shows no line of has no bottom margin
        }
        if (trailingLineOnPage) {
            // The room the line the last wrap opened gives back is the room below the paragraph's last line that
            // shows: its bottom margin stands there too (a mark alone on that line, the blank after it dropped).
            heightBeforeTrailingLine -= marginBottom;
        }
        m_lineAfterRow = false;
    }
    lineSpace = m_config.lineSpace;
    marginBottom = 0;
    marginTop = 0;
}

void BookParser::addImage(const ImageSize& size)
{
    m_preLineFeedDue = false;
    m_lineEndOpen = 0; // an element follows the line end
    breakRun(); // an element stands between the characters before and after
    if (inTableRow()) {
        m_tableRow.markContent();
        m_tableRow.addPicture(size.width, size.height);
        return;
    }
    if (isContainer()) {
        return;
    }
    noteContent(); // (a picture that waits for its line is this element still)
    paragraphHasContent = true;
    isNullParagraph = false;
    if (isFirstContentElement) {
        // The book opens with an image (a cover): it fills its page alone, whatever its size.
        ++elementIndex;
        markShown();
        newPage();
        isFirstContentElement = false;
        clearWaitingImages();
        return;
    }
    if (lineHasText) {
        ImageSize copy = size;
        textImage(copy, true);
    } else {
        imageSizeVector.push_back(size);
        m_waitingElements.push_back(-1);
    }
}

void BookParser::addUnloadedImage()
{
    breakRun(); // an element stands between the characters before and after
    if (inTableRow()) {
        m_tableRow.skipElement();
        return;
    }
    if (isContainer()) {
        return;
    }
    // Pictures waiting before it keep their places before it.
    for (int32_t& element : m_waitingElements) {
        if (element < 0) {
            element = elementIndex++;
        }
    }
    noteContent();
    ++elementIndex;
}

void BookParser::clearWaitingImages()
{
    imageSizeVector.clear();
    m_waitingElements.clear();
}

void BookParser::placeWaitingImage(std::size_t index, const std::function<void(ImageSize&)>& place)
{
    const int32_t element = index < m_waitingElements.size() ? m_waitingElements[index] : -1;
    if (element < 0) {
        place(imageSizeVector[index]);
        return;
    }
    // The picture waited past the start of an element after it: it is placed as the element it was.
    const int32_t next = elementIndex;
    elementIndex = element;
    place(imageSizeVector[index]);
    elementIndex = next;
}

void BookParser::singleLineImage(const ImageSize& size)
{
    breakRun(); // an element stands between the characters before and after
    m_breakLineEmpty = false;
    if (isFirstContentElement) {
        ++elementIndex;
        markShown();
        newPage();
        isFirstContentElement = false;
        return;
    }
    // In a paragraph that holds no text the page layout sets the picture's line as high as the picture and the gap
    // the paragraph's CSS line height leaves (PictureLineHeight::alone).
    const int32_t gap = m_paragraphHasText ? 0 : styleLineSpace;
    if (PictureLineHeight::alone(size.height, gap) > currentOverplusHeight && !showsOnPage()) {
        // Nothing shows on this page yet (only the paragraph's own empty line and margins): the picture stands
        // here rather than open the next page and leave this one blank.
        ++elementIndex;
        markShown();
        if (size.height >= m_config.readHeight) {
            newPage(); // the picture fills this page alone
        } else {
            currentOverplusHeight
                = std::min(currentOverplusHeight, m_config.readHeight - size.height) - lineSpace - size.height;
        }
        currentOverplusWidth = m_config.readWidth;
        clearLineItems();
        return;
    }
    bool gapTaken = false;
    if (PictureLineHeight::alone(size.height, gap) > currentOverplusHeight) {
        // A new page that starts at the picture's line.
        gapTaken = true;
        const int32_t top = marginTop;
        const int32_t picture = elementIndex;
        elementIndex = m_loneLineStart >= 0 && m_loneLineStart < picture ? m_loneLineStart : picture - 1;
        newPage();
        elementIndex = picture;
        if (size.height >= m_config.readHeight) {
            // The image fills that page alone; the next element starts the following page.
            ++elementIndex;
            markShown();
            newPage();
            currentOverplusWidth = m_config.readWidth;
            return;
        }
        // The page layout sets the picture's line with the paragraph's line gap, and with its top margin when
        // the page opens the paragraph; they take at most the room the picture leaves, so that the picture stays
        // on this page rather than open another one after it that shows nothing.
        const int32_t above = styleLineSpace + (elementIndex - 1 <= kFirstContentElement ? top : 0);
        currentOverplusHeight -= std::min(above, m_config.readHeight - size.height);
    }
    trailingLineOnPage = false;
    if (size.height > currentOverplusHeight) {
        newPage();
    }
    currentOverplusHeight -= lineSpace + size.height + (gapTaken ? 0 : gap);
    ++elementIndex;
    m_loneLineStart = elementIndex;
    markShown();
    currentOverplusWidth = m_config.readWidth;
    clearLineItems();
}

void BookParser::textImage(ImageSize& size, bool besideText)
{
    breakRun(); // an element stands between the characters before and after
    m_breakLineEmpty = false;
    // Beside text a picture is drawn at most half a page high, so that its line fits a page. (Pictures before any
    // text, on a line a line break ends, come at the size they are drawn: settleWaitingBreak.)
    if (besideText) {
        size = PictureLineHeight::besideTextSize(size, m_config.readHeight);
    }
    if (besideText && trailingLine && !lineHasText) {
        // The line the paragraph's last wrap opened holds this picture now (a line break may still end it before
        // the paragraph does): it is no longer given back at the paragraph's end.
        trailingLine = false;
        trailingLineOnPage = false;
        m_trailingPage.page = -1;
    }
    if (currentOverplusWidth - size.width < 0 && !m_lineItems.empty()) {
        // It does not fit beside what the line holds: it opens the next line, as high as the paragraph's text
        // until text set on it raises it (the text size in force around the picture sets no line alone).
        newLine(0, paragraphFontSize);
    }
    currentOverplusWidth -= size.width;
    // The page layout sets a line of text that holds a picture as high as its tallest element, with the
    // paragraph's line gap (PictureLineHeight::besideText). A picture before any text of its paragraph takes its
    // height and a line space on top of the line's own (PictureLineHeight::beforeText).
    const int32_t extra = besideText
        ? std::max(0, PictureLineHeight::besideText(lineFontSize, size.height) - lineFontSize - m_pictureLineExtra)
        : PictureLineHeight::beforeText(0, size.height, 1, lineSpace);
    if (extra > currentOverplusHeight + lineSpace && currentOverplusHeight < m_config.readHeight && showsOnPage()
        && !m_lineOpensPage) {
        // (A picture on a page that shows nothing yet, only empty lines and margins, stays there: a new page would
        // leave this one blank; so does one on the line that opened its page: a new page would start at the same
        // place, and the line, taller than a page, stands alone on this one.) The line the picture stands on moves
        // to the new page whole, with what it holds: the page starts where the line starts.
        LineItems items;
        items.swap(m_lineItems);
        const int32_t width = currentOverplusWidth;
        const int32_t picture = elementIndex;
        const int32_t pictureExtra = m_pictureLineExtra;
        const int32_t top = marginTop;
        std::vector<LinePicture> pictures = std::move(m_linePictures);
        // A picture that opens its paragraph opens the page with what stands before it (its style, the starts and
        // styles of the runs around it, as a link's), as a picture on a line of its own does: the page layout sets
        // the paragraph's top margin above a line that starts there.
        elementIndex = !items.empty()             ? items.front().element
            : picture - 1 <= kFirstContentElement ? std::max(picture - 1, 0)
            : picture == m_firstContent           ? kFirstContentElement
                                                  : picture;
        const int32_t lineStart = elementIndex;
        newPage();
        m_lineOpensPage = true;
        elementIndex = picture;
        m_lineItems.swap(items);
        m_pieceFirstItem = m_lineItems.size();
        currentOverplusWidth = width;
        m_pictureLineExtra = pictureExtra; // (the pictures before it on the line go along)
        m_linePictures = std::move(pictures);
        // (Below the paragraph's top margin when it is the paragraph's first line.)
        const int32_t lineHeight = lineFontSize + m_pictureLineExtra + styleLineSpace;
        marginTop = topMarginOpeningPage(lineStart, top, lineHeight + extra);
        currentOverplusHeight -= marginTop + lineHeight + lineSpace;
    }
    currentOverplusHeight -= extra;
    m_pictureLineExtra += extra;
    if (besideText) {
        m_linePictures.push_back(LinePicture {elementIndex, size.height});
    }
    m_lineItems.push_back(LineBreakRule::picture(elementIndex, size.width));
    wrappedSinceBreak = false;
    ++elementIndex;
    markShown();
}
