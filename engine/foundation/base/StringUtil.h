#ifndef READCORE_ENGINE_FOUNDATION_BASE_STRINGUTIL_H
#define READCORE_ENGINE_FOUNDATION_BASE_STRINGUTIL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Byte-string helpers of the engine. Texts are UTF-8 byte strings; every comparison is byte for byte.
// Thread-safety: stateless.

// Splits `text` at every occurrence of the whole `delimiter` text, left to right; the bytes after the last
// occurrence form the last part. Empty parts are kept unless `dropEmpty`. An empty delimiter gives the whole
// text as the only part. ("a??b" at "?" gives "a", "", "b"; with dropEmpty "a", "b".)
std::vector<std::string> splitString(const std::string& text, const std::string& delimiter, bool dropEmpty);

// True when `text` ends with (starts with) `suffix` (`prefix`); an empty suffix or prefix gives true, a text
// shorter than it false.
bool endsWith(const std::string& text, const std::string& suffix);
bool startsWith(const std::string& text, const std::string& prefix);

// Removes the ASCII whitespace bytes (space, tab, line feed, vertical tab, form feed, carriage return) from both
// ends of `text`, in place. Non-ASCII whitespace such as U+3000 stays.
void strip(std::string& text);

// The value of an ASCII hex digit (0-9, a-f, A-F), or -1 for any other byte.
int hexDigitValue(char c);

// Reads up to `maxDigits` ASCII hex digits from text[*at] on as one number and moves *at past them (0 and *at
// unchanged when none stands there).
uint32_t readHexNumber(const std::string& text, std::size_t* at, std::size_t maxDigits);

// Shrinks a width and height (pixels) to fit a box of maxWidth x maxHeight, keeping the proportions, in
// single-precision arithmetic truncated toward zero: first to the box width when wider, then to the box height
// when still taller. A size that already fits is returned as it is. A box with a zero or negative side is a
// caller's mistake; the result is then meaningless but always a defined int. Both outputs must be non-null.
void fitSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* outWidth, int32_t* outHeight);

// Skips printable ASCII eight bytes at a time: the first position from `from` (at most `end`) of a group of eight
// bytes that holds a byte below 0x20, one above 0x7F, or `a`, `b` or `c`; every byte before it is printable ASCII
// other than those three. Where the group stops, the caller looks at its bytes one by one. For the scanning loops
// of markup and text, which would otherwise test every byte of a Latin text.
inline std::size_t skipPlainAscii(const char* bytes, std::size_t from, std::size_t end, char a, char b, char c)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    // Nonzero when some byte of x is zero (exact as a whole, not per byte).
    const auto hasZero = [](uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
    const uint64_t spreadA = kOnes * static_cast<unsigned char>(a);
    const uint64_t spreadB = kOnes * static_cast<unsigned char>(b);
    const uint64_t spreadC = kOnes * static_cast<unsigned char>(c);
    std::size_t at = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time while they last; the group of eight that stops them is told by their mask.
    const __m128i below = _mm_set1_epi8(0x20); // compared signed: the bytes of 0x80 and above are below it too
    const __m128i vectorA = _mm_set1_epi8(a);
    const __m128i vectorB = _mm_set1_epi8(b);
    const __m128i vectorC = _mm_set1_epi8(c);
    while (at <= end && end - at >= 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i stops
            = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(sixteen, below), _mm_cmpeq_epi8(sixteen, vectorA)),
                           _mm_or_si128(_mm_cmpeq_epi8(sixteen, vectorB), _mm_cmpeq_epi8(sixteen, vectorC)));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0) {
            return (mask & 0xFF) != 0 ? at : at + 8;
        }
        at += 16;
    }
#endif
    while (at <= end && end - at >= sizeof(uint64_t)) {
        uint64_t eight = 0;
        std::memcpy(&eight, bytes + at, sizeof(eight));
        // A byte of 0x80 or above, or one below 0x20 (x - 0x20 borrows into its high bit, with its own high bit
        // clear).
        if (((eight | ((eight - kOnes * 0x20) & ~eight)) & kHighs) != 0 || hasZero(eight ^ spreadA)
            || hasZero(eight ^ spreadB) || hasZero(eight ^ spreadC)) {
            break;
        }
        at += sizeof(eight);
    }
    return at;
}

namespace stringutil_detail {

// skipCommonThreeByteCharacters() four characters at a time: the first position from `from` where the next
// twelve bytes (up to `end`) are not four of them.
std::size_t skipFourCommonThreeByteCharacters(const char* bytes, std::size_t from, std::size_t end);

} // namespace stringutil_detail

// Skips the three-byte characters whose lead byte admits every continuation byte: E1..EC, EE, and EF unless the
// second byte is BF. Each of them is well-formed UTF-8 (no overlong form, no surrogate) and an XML character (not
// U+FFFE or U+FFFF): the common characters of CJK text. Returns the first position from `from` where no whole one
// of them ends by `end`; the caller looks at the bytes from there as before. For the scanning loops that would
// otherwise take every such character apart one by one.
inline std::size_t skipCommonThreeByteCharacters(const char* bytes, std::size_t from, std::size_t end)
{
    std::size_t at = from;
    while (at <= end && end - at >= 3) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        const auto third = static_cast<unsigned char>(bytes[at + 2]);
        const bool commonLead = static_cast<unsigned char>(lead - 0xE1) <= 0xEC - 0xE1 || lead == 0xEE
            || (lead == 0xEF && second != 0xBF);
        // Both continuation bytes are 10xxxxxx.
        if (!commonLead || ((second ^ 0x80) | (third ^ 0x80)) >= 0x40) {
            break;
        }
        at += 3;
        // A run of CJK text (another three-byte character seems to follow): four at a time, out of line.
        if (end - at >= 12 && (static_cast<unsigned char>(bytes[at]) & 0xF0) == 0xE0) {
            at = stringutil_detail::skipFourCommonThreeByteCharacters(bytes, at, end);
        }
    }
    return at;
}

#endif // READCORE_ENGINE_FOUNDATION_BASE_STRINGUTIL_H
