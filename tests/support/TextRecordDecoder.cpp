/*
 * Parses a buffer of little-endian text-model records into Record values for tests to inspect.
 * decode walks from begin to end, takes each record's first byte as its kind and reads the fields
 * that follow as 16-bit values, stopping with a message at the first record that would run past
 * end. A style record's UTF-16 payload is split into key:value; entries, and small static helpers
 * read one entry back as text, an integer or a number with a unit. toUtf8 turns decoded units into
 * UTF-8 for comparisons.
 */
#include "tests/support/TextRecordDecoder.h"

#include <algorithm>

#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/text/Entry.h"

namespace {

constexpr char16_t kColon = 0x003A;
constexpr char16_t kSemicolon = 0x003B;
// The text type whose begin record carries an attribute list after its four fixed bytes.
constexpr int32_t kHyperlinkType = 53;

// Little-endian: the bytes 0x34 0x12 give 0x1234. Reads offset + 1 as well, so callers check the
// remaining length first.
uint16_t u16At(const std::string& bytes, std::size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

// An odd byteCount drops the last byte: 5 bytes give 2 units.
std::u16string unitsAt(const std::string& bytes, std::size_t offset, std::size_t byteCount)
{
    std::u16string units;
    for (std::size_t i = 0; i + 1 < byteCount; i += 2) {
        units.push_back(static_cast<char16_t>(u16At(bytes, offset + i)));
    }
    return units;
}

// Always returns false, so callers can write `return fail(...)`; a null `error` just drops the
// message.
bool fail(std::string* error, const std::string& message)
{
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

} // namespace

// `records` is appended to and not cleared; on failure it keeps every record decoded before the
// bad one. An `end` past the buffer is clamped to its size.
bool TextRecordDecoder::decode(const std::string& bytes, std::vector<Record>* records, std::string* error,
                               std::size_t begin, std::size_t end)
{
    end = std::min(end, bytes.size());
    std::size_t at = begin;
    while (at < end) {
        Record record;
        record.offset = at;
        const auto first = static_cast<uint8_t>(bytes[at]);
        const std::size_t left = end - at;
        const std::string where = " at offset " + std::to_string(at);
        switch (first) {
        case Entry::TEXT: {
            // left < 4 is tested first so that the count at at+2..at+3 is never read past the end.
            // Layout: kind byte, a byte not read here, 16-bit byte count, then that many bytes of
            // UTF-16; a count of 6 gives size 10 and 3 units.
            if (left < 4 || left < 4u + u16At(bytes, at + 2)) {
                return fail(error, "text record cut off" + where);
            }
            const uint16_t n = u16At(bytes, at + 2);
            record.kind = Record::Kind::Text;
            record.text = unitsAt(bytes, at + 4, n);
            record.size = 4u + n;
            break;
        }
        case Entry::IMAGE: {
            // Layout: kind byte, a byte not read, 16-bit image number, 16-bit byte count, then the
            // text; size is 6 plus the count.
            if (left < 6 || left < 6u + u16At(bytes, at + 4)) {
                return fail(error, "image record cut off" + where);
            }
            const uint16_t n = u16At(bytes, at + 4);
            record.kind = Record::Kind::Image;
            record.imageNumber = u16At(bytes, at + 2);
            record.text = unitsAt(bytes, at + 6, n);
            record.size = 6u + n;
            break;
        }
        case Entry::TEXT_TYPE_BEGIN:
        case Entry::TEXT_TYPE_END: {
            // Four fixed bytes: kind, a byte not read, the type byte, a byte not read.
            if (left < 4) {
                return fail(error, "text type record cut off" + where);
            }
            record.kind = first == Entry::TEXT_TYPE_BEGIN ? Record::Kind::TextTypeBegin : Record::Kind::TextTypeEnd;
            record.textType = static_cast<uint8_t>(bytes[at + 2]);
            record.size = 4;
            if (record.kind == Record::Kind::TextTypeBegin && record.textType == kHyperlinkType) {
                std::size_t list = at + 4;
                // Each attribute is six bytes: 1, a byte not read, key byte, a byte not read,
                // signed 16-bit value. The list ends at the first entry not starting with 1 and
                // takes two more bytes, so two attributes give size 4 + 12 + 2 = 18.
                while (end - list >= 6 && static_cast<uint8_t>(bytes[list]) == 1) {
                    const int32_t key = static_cast<uint8_t>(bytes[list + 2]);
                    const auto value = static_cast<int16_t>(u16At(bytes, list + 4));
                    record.attributes.emplace(key, value);
                    list += 6;
                }
                if (end - list < 2) {
                    return fail(error, "attribute list cut off" + where);
                }
                record.size = list + 2 - at;
            }
            break;
        }
        case Entry::STYLE_CSS: {
            if (left < 4 || left < 4u + u16At(bytes, at + 2)) {
                return fail(error, "style record cut off" + where);
            }
            const uint16_t n = u16At(bytes, at + 2);
            record.kind = Record::Kind::Style;
            // The payload bytes are read as UTF-16 units before splitting; an odd count loses its
            // last byte.
            if (!decodeStyleEntries(unitsAt(bytes, at + 4, n), &record.styleEntries)) {
                return fail(error, "style entries do not split" + where);
            }
            record.size = 4u + n;
            break;
        }
        default:
            // Any other kind is taken as a two-byte record that keeps its first byte, so unknown
            // kinds do not stop the walk.
            if (left < 2) {
                return fail(error, "record cut off" + where);
            }
            record.kind = Record::Kind::Other;
            record.firstByte = first;
            record.size = 2;
            break;
        }
        at += record.size;
        records->push_back(std::move(record));
    }
    return true;
}

// Each entry is a key unit, ':' and a value. Keys below 50 take exactly one value unit followed by
// ';', so {10, ':', 7, ';'} gives key 10 with value {7}; larger keys take everything up to the
// next ';'. An empty payload gives no entries and true; on false, `entries` keeps what was split
// before.
bool TextRecordDecoder::decodeStyleEntries(const std::u16string& payload, std::vector<StyleEntry>* entries)
{
    std::size_t at = 0;
    while (at < payload.size()) {
        // At least a key, the colon and one more unit must remain.
        if (payload.size() - at < 3 || payload[at + 1] != kColon) {
            return false;
        }
        StyleEntry entry;
        entry.key = static_cast<uint16_t>(payload[at]);
        at += 2;
        if (entry.key < 50) {
            if (payload.size() - at < 2 || payload[at + 1] != kSemicolon) {
                return false;
            }
            entry.value.push_back(payload[at]);
            at += 2;
        } else {
            // A long value may be empty: key 60 followed by ":;" gives an empty value.
            const std::size_t semicolon = payload.find(kSemicolon, at);
            if (semicolon == std::u16string::npos) {
                return false;
            }
            entry.value = payload.substr(at, semicolon - at);
            at = semicolon + 1;
        }
        entries->push_back(std::move(entry));
    }
    return true;
}

std::string TextRecordDecoder::textValue(const StyleEntry& entry)
{
    std::string text;
    for (const char16_t unit : entry.value) {
        // Only the low byte of each unit is kept: 0x4E2D becomes 0x2D.
        text.push_back(static_cast<char>(unit & 0xFF));
    }
    return text;
}

int32_t TextRecordDecoder::integerValue(const StyleEntry& entry)
{
    if (entry.value.size() == 6) {
        // Written wide: six units of 6 bits each, the most significant first.
        uint32_t bits = 0;
        for (const char16_t unit : entry.value) {
            // {0, 0, 0, 0, 1, 2} gives 1 * 64 + 2 = 66.
            bits = (bits << 6) | (static_cast<uint32_t>(unit) & 0x3F);
        }
        return static_cast<int32_t>(bits);
    }
    // Any other length reads the low byte of the first unit; an empty value gives -1.
    return entry.value.empty() ? -1 : static_cast<int32_t>(entry.value[0] & 0xFF);
}

std::string TextRecordDecoder::lengthNumber(const StyleEntry& entry)
{
    std::string number;
    // All units but the last, each narrowed to char; the last is the unit that lengthUnit returns.
    // An empty value gives "" here and -1 there.
    for (std::size_t i = 0; i + 1 < entry.value.size(); ++i) {
        number.push_back(static_cast<char>(entry.value[i]));
    }
    return number;
}

int32_t TextRecordDecoder::lengthUnit(const StyleEntry& entry)
{
    return entry.value.empty() ? -1 : static_cast<int32_t>(entry.value.back());
}

std::string TextRecordDecoder::toUtf8(const std::u16string& text)
{
    std::string result;
    char buffer[3];
    for (const char16_t unit : text) {
        // Each unit is converted alone into at most three bytes, so the two halves of a surrogate
        // pair are not joined into one code point.
        const int count = UnicodeUtil::ucs2ToUtf8(buffer, unit);
        result.append(buffer, static_cast<std::size_t>(count));
    }
    return result;
}
