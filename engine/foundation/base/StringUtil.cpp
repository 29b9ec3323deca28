#include "engine/foundation/base/StringUtil.h"

#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// float -> int32 truncated toward zero; values outside the int32 range (possible only for degenerate boxes)
// are clamped instead of being undefined.
int32_t truncateToInt(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

} // namespace

std::vector<std::string> splitString(const std::string& text, const std::string& delimiter, bool dropEmpty)
{
    std::vector<std::string> parts;
    if (delimiter.empty()) {
        // Nothing to split at: the text is the one part, even an empty one.
        parts.push_back(text);
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(delimiter, start);
        const std::size_t end = found == std::string::npos ? text.size() : found;
        if (!(dropEmpty && end == start)) {
            parts.push_back(text.substr(start, end - start));
        }
        if (found == std::string::npos) {
            break;
        }
        start = found + delimiter.size();
    }
    return parts;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

void strip(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && isAsciiSpace(text[end - 1])) {
        --end;
    }
    std::size_t start = 0;
    while (start < end && isAsciiSpace(text[start])) {
        ++start;
    }
    // In place: a line of a TXT book may be megabytes long.
    text.erase(end);
    text.erase(0, start);
}

void fitSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* outWidth, int32_t* outHeight)
{
    if (width > maxWidth) {
        height = truncateToInt(static_cast<float>(height) / (static_cast<float>(width) / static_cast<float>(maxWidth)));
        width = maxWidth;
    }
    if (height > maxHeight) {
        *outWidth
            = truncateToInt(static_cast<float>(width) / (static_cast<float>(height) / static_cast<float>(maxHeight)));
        *outHeight = maxHeight;
    } else {
        *outWidth = width;
        *outHeight = height;
    }
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

uint32_t readHexNumber(const std::string& text, std::size_t* at, std::size_t maxDigits)
{
    uint32_t value = 0;
    std::size_t i = *at;
    const std::size_t end = text.size() - i < maxDigits ? text.size() : i + maxDigits;
    for (; i < end && hexDigitValue(text[i]) >= 0; ++i) {
        value = value * 16 + static_cast<uint32_t>(hexDigitValue(text[i]));
    }
    *at = i;
    return value;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
namespace {

// What a lead byte says of the three-byte character it starts: 1 for E1..EC and EE (common whatever continuation
// bytes follow), 3 for EF (common unless its second byte is BF), 0 for any other byte.
struct ThreeByteLeadKinds
{
    unsigned char kind[256] = {};
    constexpr ThreeByteLeadKinds()
    {
        for (int lead = 0xE1; lead <= 0xEC; ++lead) {
            kind[lead] = 1;
        }
        kind[0xEE] = 1;
        kind[0xEF] = 3;
    }
};
constexpr ThreeByteLeadKinds kThreeByteLeadKinds {};

// Whether the twelve bytes at `bytes` are four common three-byte characters (see skipCommonThreeByteCharacters()).
bool fourCommonThreeByteCharacters(const unsigned char* bytes)
{
    const unsigned char* const kinds = kThreeByteLeadKinds.kind;
    const unsigned k0 = kinds[bytes[0]];
    const unsigned k1 = kinds[bytes[3]];
    const unsigned k2 = kinds[bytes[6]];
    const unsigned k3 = kinds[bytes[9]];
    if ((k0 & k1 & k2 & k3 & 1) == 0) {
        return false;
    }
    // Their eight continuation bytes are 10xxxxxx: bytes 1, 2, 4, 5 and 7 of the first eight (little-endian
    // order), 0, 2 and 3 of the last four.
    uint64_t eight = 0;
    uint32_t four = 0;
    std::memcpy(&eight, bytes, sizeof(eight));
    std::memcpy(&four, bytes + 8, sizeof(four));
    if ((eight & 0xC000C0C000C0C000ull) != 0x8000808000808000ull || (four & 0xC0C000C0u) != 0x80800080u) {
        return false;
    }
    return ((k0 | k1 | k2 | k3) & 2) == 0
        || !((k0 == 3 && bytes[1] == 0xBF) || (k1 == 3 && bytes[4] == 0xBF) || (k2 == 3 && bytes[7] == 0xBF)
             || (k3 == 3 && bytes[10] == 0xBF));
}

#if defined(__SSE2__)
// Whether the 48 bytes at `bytes` are sixteen common three-byte characters: the test of
// fourCommonThreeByteCharacters() on all of them at once, a lane per byte. Reads one byte past the 48 (the second
// byte after the last lead byte is looked at with the one after it).
bool sixteenCommonThreeByteCharacters(const unsigned char* bytes)
{
    // Which bytes of each sixteen are lead bytes: 0, 3, ... 45 of the 48.
    alignas(16) static constexpr unsigned char kLeads[48] = {
        0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, //
        0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, //
        0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
    const __m128i highTwo = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i continuation = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i firstLead = _mm_set1_epi8(static_cast<char>(0xE1));
    const __m128i leadSpan = _mm_set1_epi8(0xEF - 0xE1);
    const __m128i ed = _mm_set1_epi8(static_cast<char>(0xED));
    const __m128i ef = _mm_set1_epi8(static_cast<char>(0xEF));
    const __m128i bf = _mm_set1_epi8(static_cast<char>(0xBF));
    __m128i right = _mm_set1_epi8(-1);
    for (int part = 0; part < 3; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part + 1));
        const __m128i leads = _mm_load_si128(reinterpret_cast<const __m128i*>(kLeads + 16 * part));
        const __m128i follows = _mm_cmpeq_epi8(_mm_and_si128(v, highTwo), continuation);
        // A lead byte of E1..EF, but not ED, nor EF before BF.
        const __m128i offset = _mm_sub_epi8(v, firstLead);
        const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(offset, leadSpan), offset);
        const __m128i excluded = _mm_or_si128(_mm_cmpeq_epi8(v, ed),
                                              _mm_and_si128(_mm_cmpeq_epi8(v, ef), _mm_cmpeq_epi8(next, bf)));
        const __m128i commonLead = _mm_andnot_si128(excluded, inRange);
        // Every lead byte a common one, every other byte a continuation byte.
        right = _mm_and_si128(right,
                              _mm_or_si128(_mm_and_si128(leads, commonLead), _mm_andnot_si128(leads, follows)));
    }
    return _mm_movemask_epi8(right) == 0xFFFF;
}
#endif

} // namespace
#endif

namespace stringutil_detail {

std::size_t skipFourCommonThreeByteCharacters(const char* bytes, std::size_t from, std::size_t end)
{
    std::size_t at = from;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#if defined(__SSE2__)
    // Sixteen at a time while they and a byte after them last; the rest (and the sixteen a character stops) four at a
    // time.
    while (at <= end && end - at > 48
           && sixteenCommonThreeByteCharacters(reinterpret_cast<const unsigned char*>(bytes + at))) {
        at += 48;
    }
#endif
    while (at <= end && end - at >= 12
           && fourCommonThreeByteCharacters(reinterpret_cast<const unsigned char*>(bytes + at))) {
        at += 12;
    }
#else
    static_cast<void>(bytes);
    static_cast<void>(end);
#endif
    return at;
}

} // namespace stringutil_detail
