#include "engine/foundation/text/TextModel.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <utility>
#include <zlib.h>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LUMIVEL_FOLDED_CRC 1
#endif

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Entry.h"
#include "engine/foundation/text/TextStyle.h"

namespace {

constexpr std::size_t kMaxTextUnits = static_cast<std::size_t>(TextModel::kMaxPayload / 2); // 32,767
constexpr uint16_t kColon = 0x003A;
constexpr uint16_t kSemicolon = 0x003B;

// The "%f" text of a length value (fixed, six decimals, always with "." whatever the process locale), cut
// directly after the first zero of the run of zeros that ends it when that run follows the decimal point:
// 12.5 -> "12.50", 3 -> "3.0", 0.05 -> "0.050"; 1.333333 stays whole.
std::string lengthNumberText(double value)
{
    char text[400];
    const std::to_chars_result printed = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    if (printed.ec != std::errc()) {
        return std::string();
    }
    std::string result(text, printed.ptr);
    const std::size_t point = result.find('.');
    if (point == std::string::npos || result.back() != '0') {
        return result;
    }
    std::size_t runStart = result.size();
    while (runStart > point + 1 && result[runStart - 1] == '0') {
        --runStart;
    }
    result.resize(runStart + 1);
    return result;
}

// Writes the style entries of one record into a bounded area; stops (and reports overflow) instead of passing
// the payload limit.
class StyleEntryWriter
{
public:
    StyleEntryWriter(uint8_t* area, int64_t limit)
        : m_area(area)
        , m_limit(limit)
    { }

    // A value from -128 to 127 is one unit, its low byte the value; any other value, and the two values whose byte
    // is a separator (58 ':' and 59 ';'), is six units carrying 6 bits each of the 32-bit value, the most significant
    // first, as the bytes 0x40 to 0x7F (never a separator), so that the reader tells the two forms apart by length.
    void integerEntry(uint16_t key, int32_t value)
    {
        unit(key);
        unit(kColon);
        if (value >= -128 && value <= 127 && value != kColon && value != kSemicolon) {
            byte(static_cast<uint8_t>(value & 0xFF));
            byte(0);
        } else {
            const auto bits = static_cast<uint32_t>(value);
            for (int shift = 30; shift >= 0; shift -= 6) {
                unit(static_cast<uint16_t>(0x40 | ((bits >> shift) & 0x3F)));
            }
        }
        unit(kSemicolon);
    }

    void textEntry(uint16_t key, const std::string& text)
    {
        unit(key);
        unit(kColon);
        for (const char c : text) {
            if (c == '\0' || m_overflow) {
                break;
            }
            const auto b = static_cast<uint8_t>(c);
            byte(b);
            byte(b < 0x80 ? 0x00 : 0xFF);
        }
        unit(kSemicolon);
    }

    // `numberText` is lengthNumberText(value).
    void lengthEntry(uint16_t key, const std::string& numberText, int32_t unitCode)
    {
        unit(key);
        unit(kColon);
        for (const char c : numberText) {
            unit(static_cast<uint8_t>(c));
        }
        unit(static_cast<uint16_t>(unitCode));
        unit(kSemicolon);
    }

    int64_t size() const { return m_size; }
    bool overflow() const { return m_overflow; }

private:
    void unit(uint16_t value)
    {
        byte(static_cast<uint8_t>(value & 0xFF));
        byte(static_cast<uint8_t>(value >> 8));
    }
    void byte(uint8_t value)
    {
        if (m_size >= m_limit) {
            m_overflow = true;
            return;
        }
        m_area[m_size++] = value;
    }

    uint8_t* const m_area;
    const int64_t m_limit;
    int64_t m_size = 0;
    bool m_overflow = false;
};

} // namespace

TextModel::TextModel(BookModel* bookModel)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("TextModel")
    , m_bookModel(bookModel)
{
    m_logger->info(m_tag, "new char start ...");
    m_buffer.reset(new uint8_t[static_cast<std::size_t>(kBufferSize)]);
    m_logger->info(m_tag, "new char end !!");
}

TextModel::~TextModel()
{
    m_logger->info(m_tag, " TextModel::~TextModel()");
}

void TextModel::init()
{
    m_paragraphIndex = -1;
    m_buffered = 0;
    m_flushed = 0;
}

void TextModel::startFailedBlock(int32_t blockIndex)
{
    resetBlock(blockIndex);
    m_cachedMemory.close();
    m_failed = true;
}

bool TextModel::startBlock(int32_t blockIndex, const std::string& path)
{
    resetBlock(blockIndex);
    if (!m_cachedMemory.open(path)) {
        m_failed = true;
        return false;
    }
    return true;
}

void TextModel::resetBlock(int32_t blockIndex)
{
    m_blockIndex = blockIndex;
    m_buffered = 0;
    m_flushed = 0;
    m_checkSum = 0;
    m_paragraphIndex = 0;
    m_failed = false;
    m_complete = false;
    m_addresses.clear();
    m_recordAddresses = m_bookModel != nullptr && m_bookModel->hasParagraphAddressMap(blockIndex);
    m_fileOpen = m_bookModel != nullptr;
    if (m_fileOpen) {
        // Also empties the block's address map.
        m_bookModel->beginBlockFile(blockIndex);
    }
}

void TextModel::addParagraphAddress(int64_t paragraphIndex)
{
    m_paragraphIndex = paragraphIndex;
    if (m_recordAddresses) {
        m_addresses.emplace(paragraphIndex, m_flushed + m_buffered);
    }
}

void TextModel::put8(uint8_t value)
{
    m_buffer[static_cast<std::size_t>(m_buffered++)] = value;
}

void TextModel::put16(uint16_t value)
{
    put8(static_cast<uint8_t>(value & 0xFF));
    put8(static_cast<uint8_t>(value >> 8));
}

void TextModel::endRecord()
{
    m_complete = false;
    if (m_buffered > kFlushThreshold) {
        writeBuffer();
    }
}

void TextModel::writeBuffer()
{
    if (!m_failed && !m_cachedMemory.write(reinterpret_cast<const char*>(m_buffer.get()), m_buffered)) {
        m_failed = true;
    }
    if (!m_failed) {
        m_checkSum = blockCheckSum(m_checkSum, m_buffer.get(), static_cast<std::size_t>(m_buffered));
    }
    m_flushed += m_buffered;
    m_buffered = 0;
}

void TextModel::writeTextRecord(const char16_t* units, std::size_t count)
{
    put16(Entry::TEXT);
    put16(static_cast<uint16_t>(count * 2));
    // Little-endian units, written in one pass over the buffer (copied as they are where the machine's own order
    // is little-endian).
    uint8_t* out = m_buffer.get() + m_buffered;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (static_cast<int64_t>(2 * count) >= kFlushThreshold) {
        // A record of a long paragraph, as large as the buffer's threshold or larger: the buffer goes out with the
        // record's head, and the units go out from where they stand rather than copied into the buffer first. The
        // file gets the same bytes, and its sum is taken over them alike.
        writeBuffer();
        const auto bytes = static_cast<int64_t>(2 * count);
        if (!m_failed && !m_cachedMemory.write(reinterpret_cast<const char*>(units), bytes)) {
            m_failed = true;
        }
        if (!m_failed) {
            m_checkSum = blockCheckSum(m_checkSum, units, static_cast<std::size_t>(bytes));
        }
        m_flushed += bytes;
        endRecord();
        return;
    }
    if (count > 0) {
        std::memcpy(out, units, 2 * count);
    }
#else
    for (std::size_t i = 0; i < count; ++i) {
        const auto unit = static_cast<uint16_t>(units[i]);
        out[2 * i] = static_cast<uint8_t>(unit & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
    }
#endif
    m_buffered += static_cast<int64_t>(2 * count);
    endRecord();
}

void TextModel::addPieces(const std::string* pieces, std::size_t count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // A paragraph of at most kMaxTextUnits bytes (most paragraphs) is one record, never more units than bytes: its
    // units are decoded straight into the buffer behind the record's head, where they stand little-endian as the
    // record has them. The buffer has room for any record behind what waits (see kBufferSize), and every record is
    // an even number of bytes long, so the units stand at an even offset.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += pieces[i].size();
    }
    if (bytes <= kMaxTextUnits) {
        uint8_t* const head = m_buffer.get() + m_buffered;
        auto* const units = reinterpret_cast<char16_t*>(head + 4);
        std::size_t written = 0;
        for (std::size_t i = 0; i < count; ++i) {
            written += UnicodeUtil::utf8ToUcs2(units + written, pieces[i]);
        }
        const auto payload = static_cast<uint16_t>(2 * written);
        head[0] = static_cast<uint8_t>(Entry::TEXT & 0xFF);
        head[1] = static_cast<uint8_t>(Entry::TEXT >> 8);
        head[2] = static_cast<uint8_t>(payload & 0xFF);
        head[3] = static_cast<uint8_t>(payload >> 8);
        m_buffered += static_cast<int64_t>(4 + 2 * written);
        endRecord();
        return;
    }
#endif
    // The paragraph's text goes out in records as its pieces are converted, not gathered first (a paragraph of
    // megabytes held twice over, in UTF-16): at most one record's worth and one piece wait, decoded straight
    // behind each other into one room. A record the text goes on after holds kMaxTextUnits units, one fewer where
    // it would end between the two units of a surrogate pair (one character is one element, kept in one record).
    std::size_t pending = 0;
    bool written = false;
    for (const std::string* next = pieces; next != pieces + count; ++next) {
        const std::string& piece = *next;
        const std::size_t room = pending + piece.size(); // never more units than bytes
        if (room > m_unitRoom || !m_units) {
            // (Not zero-filled: every unit is written before it is read, and the room of a long paragraph is
            // megabytes.)
            std::unique_ptr<char16_t[]> larger(new char16_t[room]);
            std::copy(m_units.get(), m_units.get() + pending, larger.get());
            m_units = std::move(larger);
            m_unitRoom = room;
        }
        char16_t* const units = m_units.get();
        pending += UnicodeUtil::utf8ToUcs2(units + pending, piece);
        std::size_t start = 0;
        while (pending - start > kMaxTextUnits) {
            std::size_t count = kMaxTextUnits;
            if (units[start + count - 1] >= 0xD800 && units[start + count - 1] <= 0xDBFF) {
                --count;
            }
            writeTextRecord(units + start, count);
            written = true;
            start += count;
        }
        if (start > 0) {
            std::copy(units + start, units + pending, units);
            pending -= start;
        }
    }
    if (pending > 0 || !written) {
        writeTextRecord(m_units.get(), pending);
    }
    if (m_unitRoom > kKeptUnitRoom) {
        m_units.reset();
        m_unitRoom = 0;
    }
}

void TextModel::addImage(int32_t imageIndex, const std::string& path)
{
    std::u16string units;
    try {
        UnicodeUtil::utf8ToUcs2(units, path);
    } catch (const std::exception& e) {
        m_logger->info(std::string(" Exception : ") + e.what());
        return;
    }
    if (static_cast<int64_t>(units.size()) * 2 > kMaxPayload) {
        m_logger->info(m_tag, "TextModel::addImage image path too long, no record : " + path.substr(0, 200));
        return;
    }
    put16(Entry::IMAGE);
    put16(static_cast<uint16_t>(imageIndex & 0xFFFF));
    put16(static_cast<uint16_t>(units.size() * 2));
    for (const char16_t unit : units) {
        put16(static_cast<uint16_t>(unit));
    }
    endRecord();
}

void TextModel::beginTextType(int32_t textType)
{
    put8(Entry::TEXT_TYPE_BEGIN);
    put8(0);
    put8(static_cast<uint8_t>(textType & 0xFF));
    put8(0);
    endRecord();
}

void TextModel::endTextType(int32_t textType)
{
    put8(Entry::TEXT_TYPE_END);
    put8(0);
    put8(static_cast<uint8_t>(textType & 0xFF));
    put8(0);
    endRecord();
}

void TextModel::addIsExistAttribute(bool flag)
{
    put8(flag ? 1 : 0);
    put8(0);
    endRecord();
}

void TextModel::addAttribute(int32_t key, int32_t value)
{
    put8(static_cast<uint8_t>(key & 0xFF));
    put8(0);
    put16(static_cast<uint16_t>(value & 0xFFFF));
    endRecord();
}

void TextModel::addTextStyle(const TextStyle& style, uint64_t keptStyle)
{
    if (keptStyle != 0 && keptStyle == m_keptStyle) {
        // The buffer holds at most the flush threshold plus one record, so the record always fits behind it.
        std::memcpy(m_buffer.get() + m_buffered, m_keptStyleRecord.data(), m_keptStyleRecord.size());
        m_buffered += static_cast<int64_t>(m_keptStyleRecord.size());
        endRecord();
        return;
    }
    const int64_t recordStart = m_buffered;
    writeStyleRecord(style);
    if (keptStyle != 0) {
        m_keptStyleRecord.assign(m_buffer.get() + recordStart, m_buffer.get() + m_buffered);
        m_keptStyle = keptStyle;
    }
    endRecord();
}

void TextModel::addTextStyle(const TextStyle& style)
{
    writeStyleRecord(style);
    endRecord();
}

void TextModel::writeStyleRecord(const TextStyle& style)
{
    using Side = TextStyle::BorderSide;
    const int64_t recordStart = m_buffered;
    put16(Entry::STYLE_CSS);
    put16(0); // the payload size, patched below

    // The buffer holds at most the flush threshold plus one record, so a full payload always fits behind it.
    StyleEntryWriter entries(m_buffer.get() + m_buffered, kMaxPayload);
    if (style.textAlign() != 0 && style.textAlign() != 4) {
        entries.integerEntry(TextStyle::kPropertyTextAlign, style.textAlign());
    }
    if (style.verticalAlign() != 0) {
        entries.integerEntry(TextStyle::kPropertyVerticalAlign, style.verticalAlign());
    }
    // Only an italic style is written, as only a bold weight is (see below).
    if (TextStyle::isItalicStyle(style.fontStyle())) {
        entries.integerEntry(TextStyle::kPropertyFontStyle, style.fontStyle());
    }
    // Only a bold weight is written: the style is whole (what the element inherits included), and the layout
    // draws regular text where the entry is missing.
    if (TextStyle::isBoldWeight(style.fontWeight())) {
        entries.integerEntry(TextStyle::kPropertyFontWeight, style.fontWeight());
    }
    if (style.textDecoration() != 0) {
        entries.integerEntry(TextStyle::kPropertyTextDecoration, style.textDecoration());
    }
    if (style.listStyleType() != 0) {
        entries.integerEntry(TextStyle::kPropertyListStyleType, style.listStyleType());
    }
    if (style.hasListItemNumber()) {
        entries.integerEntry(TextStyle::kPropertyListItemNumber, style.listItemNumber());
    }
    for (int32_t levelsUp = 1; levelsUp <= TextStyle::kMaxOuterListMarkers; ++levelsUp) {
        if (style.outerListStyleType(levelsUp) != 0) {
            const int32_t key = levelsUp == 1 ? TextStyle::kPropertyOuterListStyleType
                                              : TextStyle::kPropertyFartherOuterListStyleType + 2 * (levelsUp - 2);
            entries.integerEntry(static_cast<uint16_t>(key), style.outerListStyleType(levelsUp));
            entries.integerEntry(static_cast<uint16_t>(key + 1), style.outerListItemNumber(levelsUp));
        }
    }
    if (style.columnSpan() > 0) {
        entries.integerEntry(TextStyle::kPropertyColumnSpan, style.columnSpan());
    }
    if (style.rowSpan() > 0) {
        entries.integerEntry(TextStyle::kPropertyRowSpan, style.rowSpan());
    }
    if (style.cellColumn() >= 0) {
        entries.integerEntry(TextStyle::kPropertyCellColumn, style.cellColumn());
    }
    if (style.rightRun()) {
        entries.integerEntry(TextStyle::kPropertyRightRun, 1);
    }
    if (style.itemParagraph()) {
        entries.integerEntry(TextStyle::kPropertyItemParagraph, 1);
    }
    if (style.tableColumns() > 0) {
        entries.integerEntry(TextStyle::kPropertyTableColumns, style.tableColumns());
    }
    if (style.direction() == TextStyle::kDirectionLeftToRight
        || style.direction() == TextStyle::kDirectionRightToLeft) {
        entries.integerEntry(TextStyle::kPropertyDirection, style.direction());
    }
    if (!style.fontFamily().empty()) {
        entries.textEntry(TextStyle::kPropertyFontFamily, style.fontFamily());
    }
    if (style.itemFontFamily().has_value()) {
        entries.textEntry(TextStyle::kPropertyItemFontFamily, *style.itemFontFamily());
    }
    if (!style.colour().empty()) {
        entries.textEntry(TextStyle::kPropertyColour, style.colour());
    }
    if (!style.backgroundColour().empty()) {
        entries.textEntry(TextStyle::kPropertyBackgroundColour, style.backgroundColour());
    }
    const Side sides[] = {Side::Left, Side::Top, Side::Right, Side::Bottom};
    for (int i = 0; i < 4; ++i) {
        if (!style.borderColour(sides[i]).empty()) {
            entries.textEntry(static_cast<uint16_t>(TextStyle::kPropertyBorderColourLeft + i),
                              style.borderColour(sides[i]));
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (style.borderStyle(sides[i]) != 0) {
            entries.integerEntry(static_cast<uint16_t>(TextStyle::kPropertyBorderStyleLeft + i),
                                 style.borderStyle(sides[i]));
        }
    }
    for (const auto& length : style.lengths()) {
        if (length.first >= TextStyle::kLengthFirst && length.first <= TextStyle::kLengthLast) {
            entries.lengthEntry(static_cast<uint16_t>(length.first), lengthText(length.second.value),
                                length.second.unit);
        }
    }

    if (entries.overflow()) {
        m_logger->info(m_tag, "TextModel::addTextStyle style entries too long, written without entries");
    } else {
        m_buffered += entries.size();
        m_buffer[static_cast<std::size_t>(recordStart + 2)] = static_cast<uint8_t>(entries.size() & 0xFF);
        m_buffer[static_cast<std::size_t>(recordStart + 3)] = static_cast<uint8_t>(entries.size() >> 8);
    }
}

const std::string& TextModel::lengthText(double value)
{
    // The few hundred distinct values of a book's styles come back over and over (1.0em, 2.0em, ...).
    constexpr std::size_t kMaxTexts = 1024;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const auto found = m_lengthTexts.find(bits);
    if (found != m_lengthTexts.end()) {
        return found->second;
    }
    if (m_lengthTexts.size() >= kMaxTexts) {
        m_lengthTexts.clear();
    }
    return m_lengthTexts.emplace(bits, lengthNumberText(value)).first->second;
}

bool TextModel::flush()
{
    writeBuffer();
    m_complete = true;
    return !m_failed;
}

bool TextModel::publishPart()
{
    if (!m_fileOpen || !m_recordAddresses || m_failed || m_paragraphIndex < 0) {
        return false;
    }
    const auto open = m_addresses.find(m_paragraphIndex);
    if (open == m_addresses.end()) {
        return false;
    }
    writeBuffer();
    if (m_failed) {
        return false;
    }
    // The paragraph that began last may still get records: the ones before it are complete, and its first
    // record is where the readable part ends.
    m_bookModel->publishBlockPart(m_blockIndex, m_addresses.before(open), open->second);
    return true;
}

bool TextModel::close()
{
    const bool wasOpen = m_cachedMemory.close();
    if (m_fileOpen) {
        const bool written = m_recordAddresses && m_complete && !m_failed;
        const bool whole = wasOpen && m_complete && !m_failed;
        m_bookModel->endBlockFile(m_blockIndex, written ? &m_addresses : nullptr, whole ? m_flushed : -1, m_checkSum);
    }
    m_fileOpen = false;
    m_recordAddresses = false;
    m_addresses.clear();
    return wasOpen && !m_failed;
}

namespace {

// zlib's CRC-32 of `size` bytes, `crc` extended.
uint32_t zlibCheckSum(uint32_t crc, const unsigned char* bytes, std::size_t size)
{
    uLong sum = crc;
    while (size > 0) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        sum = crc32(sum, bytes, piece);
        bytes += piece;
        size -= piece;
    }
    return static_cast<uint32_t>(sum);
}

#ifdef LUMIVEL_FOLDED_CRC
// The same CRC-32 (reflected, polynomial 0x04C11DB7) by carry-less multiplication: the bytes are folded 64 at a
// time into four 128-bit remainders, those into one, and that is reduced to 32 bits (Barrett). `size` is a
// multiple of 16, at least 64; `state` is the CRC register as it stands (not inverted, unlike zlib's argument).
// The constants are x^(4*128+32), x^(4*128-32), x^(128+32), x^(128-32), x^64 modulo the polynomial, the
// polynomial itself and floor(x^64 / polynomial), all bit-reflected.
__attribute__((target("pclmul,sse2"))) inline __m128i load(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// a.low * k.low ^ a.high * k.high: a 128-bit remainder carried over 128 or 512 bits of input.
__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i a, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) uint32_t foldedState(uint32_t state, const unsigned char* bytes,
                                                            std::size_t size)
{
    __m128i x1 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = load(bytes + 16);
    __m128i x3 = load(bytes + 32);
    __m128i x4 = load(bytes + 48);
    bytes += 64;
    size -= 64;
    const __m128i by512 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    while (size >= 64) {
        x1 = _mm_xor_si128(fold(x1, by512), load(bytes));
        x2 = _mm_xor_si128(fold(x2, by512), load(bytes + 16));
        x3 = _mm_xor_si128(fold(x3, by512), load(bytes + 32));
        x4 = _mm_xor_si128(fold(x4, by512), load(bytes + 48));
        bytes += 64;
        size -= 64;
    }
    const __m128i by128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    x1 = _mm_xor_si128(fold(x1, by128), x2);
    x1 = _mm_xor_si128(fold(x1, by128), x3);
    x1 = _mm_xor_si128(fold(x1, by128), x4);
    while (size >= 16) {
        x1 = _mm_xor_si128(fold(x1, by128), load(bytes));
        bytes += 16;
        size -= 16;
    }
    // 128 bits to 64 (with the 32 zero bits a CRC appends), then 64 to 32.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(by128, x1, 0x01));
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i by64 = _mm_set_epi64x(0, 0x163cd6124);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), by64, 0x00));
    const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool foldsWithCarrylessMultiply()
{
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return supported;
}
#endif

} // namespace

uint32_t TextModel::blockCheckSum(uint32_t sum, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
#ifdef LUMIVEL_FOLDED_CRC
    // The block files run to megabytes: folding takes about a tenth of zlib's byte-wise work. The value is zlib's
    // (the paragraph cache compares sums written by either).
    if (size >= 64 && foldsWithCarrylessMultiply()) {
        const std::size_t folded = size & ~static_cast<std::size_t>(15);
        sum = ~foldedState(~sum, bytes, folded);
        bytes += folded;
        size -= folded;
    }
#endif
    return zlibCheckSum(sum, bytes, size);
}
