#include "qtreader/src/service/text/PlainGlyphPairs.h"

#include <algorithm>
#include <set>
#include <utility>

#include <QRawFont>

namespace {

// The big-endian numbers of a table, checked against its end: false when the table is too short.
bool u16At(const QByteArray& table, uint64_t at, uint16_t* value)
{
    if (at + 2 > uint64_t(table.size())) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(table.constData()) + at;
    *value = uint16_t((bytes[0] << 8) | bytes[1]);
    return true;
}

bool u32At(const QByteArray& table, uint64_t at, uint32_t* value)
{
    uint16_t high = 0;
    uint16_t low = 0;
    if (!u16At(table, at, &high) || !u16At(table, at + 2, &low)) {
        return false;
    }
    *value = (uint32_t(high) << 16) | low;
    return true;
}

// Whether the `size` bytes at `at` are all zero; false when the table is too short.
bool zeroBytes(const QByteArray& table, uint64_t at, uint32_t size)
{
    if (at + size > uint64_t(table.size())) {
        return false;
    }
    const char* bytes = table.constData() + at;
    return std::all_of(bytes, bytes + size, [](char byte) { return byte == 0; });
}

// The bytes of a value record of `format`; -1 for a format with bits no value is defined for.
int valueRecordSize(uint16_t format)
{
    if ((format & 0xFF00) != 0) {
        return -1;
    }
    int size = 0;
    for (uint16_t bits = format; bits != 0; bits &= uint16_t(bits - 1)) {
        size += 2;
    }
    return size;
}

constexpr int kNotCovered = -1;
constexpr int kUnreadable = -2;

// The index of `glyph` in the coverage table at `at`, whose glyphs or ranges ascend (addCoverage checked it):
// kNotCovered, or kUnreadable.
int coverageIndex(const QByteArray& table, uint64_t at, uint32_t glyph)
{
    uint16_t format = 0;
    uint16_t count = 0;
    if (!u16At(table, at, &format) || !u16At(table, at + 2, &count) || (format != 1 && format != 2)) {
        return kUnreadable;
    }
    const uint64_t entry = format == 1 ? 2 : 6;
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        uint16_t start = 0;
        uint16_t end = 0;
        const uint64_t place = at + 4 + entry * middle;
        if (!u16At(table, place, &start) || !u16At(table, format == 1 ? place : place + 2, &end)) {
            return kUnreadable;
        }
        if (glyph < start) {
            high = middle;
        } else if (glyph > end) {
            low = middle + 1;
        } else if (format == 1) {
            return int(middle);
        } else {
            uint16_t startIndex = 0;
            return u16At(table, place + 4, &startIndex) ? int(startIndex) + int(glyph - start) : kUnreadable;
        }
    }
    return kNotCovered;
}

// The class of `glyph` in the class definition at `at` (0 when it names none); -1 when unreadable.
int classOf(const QByteArray& table, uint64_t at, uint32_t glyph)
{
    uint16_t format = 0;
    if (!u16At(table, at, &format)) {
        return -1;
    }
    if (format == 1) {
        uint16_t start = 0;
        uint16_t count = 0;
        if (!u16At(table, at + 2, &start) || !u16At(table, at + 4, &count)) {
            return -1;
        }
        if (glyph < start || glyph >= uint32_t(start) + count) {
            return 0;
        }
        uint16_t value = 0;
        return u16At(table, at + 6 + 2 * (glyph - start), &value) ? int(value) : -1;
    }
    if (format != 2) {
        return -1;
    }
    uint16_t count = 0;
    if (!u16At(table, at + 2, &count)) {
        return -1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t start = 0;
        uint16_t end = 0;
        uint16_t value = 0;
        const uint64_t range = at + 4 + 6 * i;
        if (!u16At(table, range, &start) || !u16At(table, range + 2, &end) || !u16At(table, range + 4, &value)) {
            return -1;
        }
        if (start <= glyph && glyph <= end) {
            return value;
        }
    }
    return 0;
}

} // namespace

PlainGlyphPairs::PlainGlyphPairs(const QRawFont& face)
{
    uint16_t glyphs = 0;
    if (!face.isValid() || !u16At(face.fontTable("maxp"), 4, &glyphs)) {
        return;
    }
    // A bit for each glyph of the face; a table naming a glyph past them names none that is shaped.
    m_glyphs = glyphs;
    m_touched.assign((m_glyphs + 63) / 64, 0);
    m_pairFirsts.assign((m_glyphs + 63) / 64, 0);
    // Apple's layout tables substitute and move glyphs by rules this reading does not follow.
    for (const char* apple : {"morx", "mort", "kerx", "trak"}) {
        if (!face.fontTable(apple).isEmpty()) {
            return;
        }
    }
    m_positioning = face.fontTable("GPOS");
    m_readable = readLayout(face.fontTable("GSUB"), false) && readLayout(m_positioning, true)
        && readMarks(face.fontTable("GDEF")) && readKern(face.fontTable("kern")) && m_pairCost <= kMostPairCost;
    m_subtablesRead.clear();
    m_coveragesRead.clear();
    if (!m_readable) {
        m_touched = std::vector<uint64_t>();
        m_pairFirsts = std::vector<uint64_t>();
        m_positioning.clear();
        m_pairSubtables.clear();
        m_kernPairs.clear();
        return;
    }
    std::sort(m_kernPairs.begin(), m_kernPairs.end());
}

bool PlainGlyphPairs::plain(uint32_t first, uint32_t second) const
{
    if (!m_readable || first >= m_glyphs || second >= m_glyphs || touched(first) || touched(second)
        || std::binary_search(m_kernPairs.begin(), m_kernPairs.end(), (first << 16) | second)) {
        return false;
    }
    if (!isSet(m_pairFirsts, first)) {
        return true; // no pair positioning starts at it
    }
    for (const uint32_t subtable : m_pairSubtables) {
        if (pairMoves(subtable, first, second)) {
            return false;
        }
    }
    return true;
}

bool PlainGlyphPairs::isSet(const std::vector<uint64_t>& glyphs, uint32_t glyph)
{
    return (glyphs[glyph / 64] >> (glyph % 64)) & 1;
}

bool PlainGlyphPairs::touched(uint32_t glyph) const
{
    return isSet(m_touched, glyph);
}

void PlainGlyphPairs::touch(uint32_t glyph)
{
    if (glyph < m_glyphs) {
        m_touched[glyph / 64] |= uint64_t(1) << (glyph % 64);
    }
}

bool PlainGlyphPairs::readLayout(const QByteArray& table, bool positioning)
{
    // What was read of the other table says nothing of this one.
    m_subtablesRead.clear();
    m_coveragesRead.clear();
    if (table.isEmpty()) {
        return true;
    }
    uint16_t major = 0;
    uint16_t lookupList = 0;
    uint16_t lookups = 0;
    if (!u16At(table, 0, &major) || major != 1 || !u16At(table, 8, &lookupList)
        || !u16At(table, lookupList, &lookups)) {
        return false;
    }
    // Lookups and subtables may be named many times over (a small table can name one subtable billions of times):
    // each is read once.
    std::set<uint32_t> lookupsRead;
    for (uint32_t i = 0; i < lookups; ++i) {
        uint16_t offset = 0;
        uint16_t kind = 0;
        uint16_t subtables = 0;
        if (!u16At(table, lookupList + 2 + 2 * i, &offset)) {
            return false;
        }
        const uint32_t lookup = uint32_t(lookupList) + offset;
        if (!lookupsRead.insert(lookup).second) {
            continue;
        }
        if (!u16At(table, lookup, &kind) || !u16At(table, lookup + 4, &subtables)) {
            return false;
        }
        for (uint32_t j = 0; j < subtables; ++j) {
            uint16_t subtable = 0;
            if (!u16At(table, lookup + 6 + 2 * j, &subtable)
                || !readSubtable(table, lookup + subtable, kind, positioning, false)) {
                return false;
            }
        }
    }
    return true;
}

bool PlainGlyphPairs::readSubtable(const QByteArray& table, uint32_t at, uint16_t kind, bool positioning, bool extended)
{
    const uint16_t extension = positioning ? 9 : 7;
    const uint16_t context = positioning ? 7 : 5;
    const uint16_t chained = positioning ? 8 : 6;
    if (!m_subtablesRead.insert({(uint64_t(kind) << 32) | at, extended}).second) {
        return true;
    }
    uint16_t format = 0;
    if (!u16At(table, at, &format)) {
        return false;
    }
    if (kind == extension) {
        uint16_t inner = 0;
        uint32_t offset = 0;
        if (extended || format != 1 || !u16At(table, at + 2, &inner) || !u32At(table, at + 4, &offset)
            || uint64_t(at) + offset > uint64_t(table.size())) {
            return false;
        }
        return readSubtable(table, at + offset, inner, positioning, true);
    }
    uint16_t coverage = 0;
    if (positioning && kind == 2) {
        if ((format != 1 && format != 2) || !u16At(table, at + 2, &coverage)) {
            return false;
        }
        m_pairSubtables.push_back(at); // read pair by pair: only a pair it moves is not plain
        return addPairCost(table, at, format) && addCoverage(table, at + coverage, &m_pairFirsts);
    }
    // Every other lookup may change the glyph it starts at, or the glyphs after it: it starts where the glyph is in
    // its first coverage (for a context given glyph by glyph, the coverage of the first glyph of its input).
    if ((kind == context || kind == chained) && format == 3) {
        uint16_t backtrack = 0;
        uint64_t input = at + 2;
        if (kind == chained) {
            if (!u16At(table, at + 2, &backtrack)) {
                return false;
            }
            input = at + 4 + 2 * uint64_t(backtrack);
        }
        uint16_t inputGlyphs = 0;
        if (!u16At(table, input, &inputGlyphs)) {
            return false;
        }
        if (inputGlyphs == 0) {
            return true; // starts nowhere
        }
        // A context's coverages follow its glyph and lookup counts; a chained one's its input count.
        if (!u16At(table, kind == chained ? input + 2 : at + 6, &coverage)) {
            return false;
        }
        return addCoverage(table, at + coverage, &m_touched);
    }
    const bool known = positioning
        ? ((kind == 1 && (format == 1 || format == 2)) || (kind >= 3 && kind <= 6 && format == 1)
           || ((kind == context || kind == chained) && (format == 1 || format == 2)))
        : ((kind == 1 && (format == 1 || format == 2)) || (kind >= 2 && kind <= 4 && format == 1)
           || ((kind == context || kind == chained) && (format == 1 || format == 2)) || (kind == 8 && format == 1));
    if (!known || !u16At(table, at + 2, &coverage)) {
        return false;
    }
    return addCoverage(table, at + coverage, &m_touched);
}

void PlainGlyphPairs::addRange(uint32_t start, uint32_t end, std::vector<uint64_t>* glyphs) const
{
    // Word by word: a range may span every glyph, and a table may hold thousands of such ranges.
    end = std::min(end, m_glyphs - 1);
    while (start <= end && m_glyphs != 0) {
        const uint32_t bits = std::min<uint32_t>(64 - start % 64, end - start + 1);
        const uint64_t mask = bits == 64 ? ~uint64_t(0) : ((uint64_t(1) << bits) - 1) << (start % 64);
        (*glyphs)[start / 64] |= mask;
        start += bits;
    }
}

bool PlainGlyphPairs::addPairCost(const QByteArray& table, uint32_t at, uint16_t format)
{
    // What pairMoves reads at most for a pair: a search of the coverage, then the pairs of one set one by one, or
    // the ranges of both class definitions one by one.
    uint64_t cost = 16;
    if (format == 1) {
        uint16_t sets = 0;
        if (!u16At(table, uint64_t(at) + 8, &sets)) {
            return false;
        }
        uint16_t most = 0;
        for (uint32_t i = 0; i < sets; ++i) {
            uint16_t set = 0;
            uint16_t records = 0;
            if (!u16At(table, uint64_t(at) + 10 + 2 * uint64_t(i), &set)
                || !u16At(table, uint64_t(at) + set, &records)) {
                return false;
            }
            most = std::max(most, records);
        }
        cost += most;
    } else {
        for (const uint64_t classes : {uint64_t(at) + 8, uint64_t(at) + 10}) {
            uint16_t offset = 0;
            uint16_t classFormat = 0;
            uint16_t ranges = 0;
            if (!u16At(table, classes, &offset) || !u16At(table, uint64_t(at) + offset, &classFormat)
                || !u16At(table, uint64_t(at) + offset + 2, &ranges)) {
                return false;
            }
            cost += classFormat == 2 ? ranges : 1;
        }
    }
    m_pairCost += cost;
    return true;
}

bool PlainGlyphPairs::addCoverage(const QByteArray& table, uint32_t at, std::vector<uint64_t>* glyphs)
{
    const auto add = [this, glyphs](uint32_t glyph) { addRange(glyph, glyph, glyphs); };
    if (!m_coveragesRead.insert({at, glyphs}).second) {
        return true;
    }
    uint16_t format = 0;
    uint16_t count = 0;
    if (!u16At(table, at, &format) || !u16At(table, at + 2, &count)) {
        return false;
    }
    // Glyphs and ranges ascend, as coverageIndex looks them up; a table where they do not is not read.
    int64_t last = -1;
    for (uint32_t i = 0; i < count; ++i) {
        if (format == 1) {
            uint16_t glyph = 0;
            if (!u16At(table, at + 4 + 2 * uint64_t(i), &glyph) || glyph <= last) {
                return false;
            }
            add(glyph);
            last = glyph;
        } else if (format == 2) {
            uint16_t start = 0;
            uint16_t end = 0;
            const uint64_t range = at + 4 + 6 * uint64_t(i);
            if (!u16At(table, range, &start) || !u16At(table, range + 2, &end) || start <= last || end < start) {
                return false;
            }
            addRange(start, end, glyphs);
            last = end;
        } else {
            return false;
        }
    }
    return true;
}

bool PlainGlyphPairs::readMarks(const QByteArray& gdef)
{
    if (gdef.isEmpty()) {
        return true;
    }
    uint16_t major = 0;
    uint16_t classes = 0;
    if (!u16At(gdef, 0, &major) || major != 1 || !u16At(gdef, 4, &classes)) {
        return false;
    }
    if (classes == 0) {
        return true;
    }
    constexpr uint16_t kMark = 3; // shaping zeroes the advance of a glyph of this class
    uint16_t format = 0;
    uint16_t first = 0;
    uint16_t count = 0;
    if (!u16At(gdef, classes, &format) || !u16At(gdef, classes + 2, &first) || !u16At(gdef, classes + 4, &count)) {
        return false;
    }
    if (format == 1) {
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t value = 0;
            if (!u16At(gdef, classes + 6 + 2 * uint64_t(i), &value)) {
                return false;
            }
            if (value == kMark) {
                touch(first + i);
            }
        }
        return true;
    }
    if (format != 2) {
        return false;
    }
    const uint16_t ranges = first; // a format 2 table counts its ranges where format 1 gives its first glyph
    for (uint32_t i = 0; i < ranges; ++i) {
        uint16_t start = 0;
        uint16_t end = 0;
        uint16_t value = 0;
        const uint64_t range = classes + 4 + 6 * uint64_t(i);
        if (!u16At(gdef, range, &start) || !u16At(gdef, range + 2, &end) || !u16At(gdef, range + 4, &value)) {
            return false;
        }
        if (value == kMark) {
            addRange(start, end, &m_touched);
        }
    }
    return true;
}

bool PlainGlyphPairs::readKern(const QByteArray& kern)
{
    if (kern.isEmpty()) {
        return true;
    }
    uint16_t version = 0;
    uint16_t subtables = 0;
    if (!u16At(kern, 0, &version) || version != 0 || !u16At(kern, 2, &subtables)) {
        return false; // Apple's version of the table
    }
    uint64_t at = 4;
    for (uint32_t i = 0; i < subtables; ++i) {
        uint16_t length = 0;
        uint16_t coverage = 0;
        uint16_t pairs = 0;
        if (!u16At(kern, at + 2, &length) || !u16At(kern, at + 4, &coverage) || (coverage >> 8) != 0
            || !u16At(kern, at + 6, &pairs)) {
            return false;
        }
        const uint64_t size = 14 + 6 * uint64_t(pairs);
        if (at + size > uint64_t(kern.size())) {
            return false;
        }
        for (uint32_t k = 0; k < pairs; ++k) {
            uint32_t pair = 0;
            u32At(kern, at + 14 + 6 * uint64_t(k), &pair);
            m_kernPairs.push_back(pair);
        }
        // A subtable of more than 64 KiB states its length modulo 2^16: its pairs give its true end.
        at += std::max<uint64_t>(length, size);
    }
    return true;
}

bool PlainGlyphPairs::pairMoves(uint32_t at, uint32_t first, uint32_t second) const
{
    const QByteArray& table = m_positioning;
    uint16_t format = 0;
    uint16_t coverage = 0;
    uint16_t firstFormat = 0;
    uint16_t secondFormat = 0;
    if (!u16At(table, at, &format) || !u16At(table, at + 2, &coverage) || !u16At(table, at + 4, &firstFormat)
        || !u16At(table, at + 6, &secondFormat)) {
        return true;
    }
    const int firstSize = valueRecordSize(firstFormat);
    const int secondSize = valueRecordSize(secondFormat);
    const int index = coverageIndex(table, uint64_t(at) + coverage, first);
    if (firstSize < 0 || secondSize < 0 || index == kUnreadable) {
        return true;
    }
    if (index == kNotCovered) {
        return false;
    }
    const uint32_t values = uint32_t(firstSize + secondSize);
    if (format == 1) {
        uint16_t sets = 0;
        uint16_t set = 0;
        uint16_t records = 0;
        if (!u16At(table, at + 8, &sets) || index >= sets || !u16At(table, at + 10 + 2 * uint64_t(index), &set)
            || !u16At(table, uint64_t(at) + set, &records)) {
            return true;
        }
        const uint64_t record = uint64_t(at) + set + 2;
        for (uint32_t i = 0; i < records; ++i) {
            uint16_t glyph = 0;
            if (!u16At(table, record + i * (2 + uint64_t(values)), &glyph)) {
                return true;
            }
            if (glyph == second) {
                return !zeroBytes(table, record + i * (2 + uint64_t(values)) + 2, values);
            }
        }
        return false;
    }
    uint16_t firstClasses = 0;
    uint16_t secondClasses = 0;
    uint16_t firstCount = 0;
    uint16_t secondCount = 0;
    if (format != 2 || !u16At(table, at + 8, &firstClasses) || !u16At(table, at + 10, &secondClasses)
        || !u16At(table, at + 12, &firstCount) || !u16At(table, at + 14, &secondCount)) {
        return true;
    }
    const int firstClass = classOf(table, uint64_t(at) + firstClasses, first);
    const int secondClass = classOf(table, uint64_t(at) + secondClasses, second);
    if (firstClass < 0 || secondClass < 0) {
        return true;
    }
    if (firstClass >= firstCount || secondClass >= secondCount) {
        return false; // the subtable does not apply to the pair
    }
    const uint64_t record = uint64_t(at) + 16 + (uint64_t(firstClass) * secondCount + uint64_t(secondClass)) * values;
    return !zeroBytes(table, record, values);
}

