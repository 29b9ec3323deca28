#include "qtreader/src/service/text/PlainGlyphPairs.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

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

// Whether the class definition at `at` is of format 2 with all its ranges readable, each from its start to its end,
// and in order, each past the one before: then a glyph lies in one range at most, found by a search.
bool rangesInOrder(const QByteArray& table, uint64_t at)
{
    uint16_t format = 0;
    uint16_t count = 0;
    if (!u16At(table, at, &format) || format != 2 || !u16At(table, at + 2, &count)
        || at + 4 + 6 * uint64_t(count) > uint64_t(table.size())) {
        return false;
    }
    uint32_t after = 0; // the first glyph past the ranges before
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t start = 0;
        uint16_t end = 0;
        const uint64_t range = at + 4 + 6 * uint64_t(i);
        if (!u16At(table, range, &start) || !u16At(table, range + 2, &end) || start > end || start < after) {
            return false;
        }
        after = uint32_t(end) + 1;
    }
    return true;
}

// The class of `glyph` in the class definition at `at` (0 when it names none); -1 when unreadable. `ordered`: the
// definition's ranges are in order (rangesInOrder()).
int classOf(const QByteArray& table, uint64_t at, uint32_t glyph, bool ordered)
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
    if (ordered) {
        // The last range that starts at the glyph or before it, if any, is the only one that may hold it.
        uint32_t low = 0;
        uint32_t high = count;
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            uint16_t start = 0;
            if (!u16At(table, at + 4 + 6 * uint64_t(middle), &start)) {
                return -1;
            }
            if (start <= glyph) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        uint16_t end = 0;
        uint16_t value = 0;
        const uint64_t range = at + 4 + 6 * uint64_t(low);
        if (low == 0) {
            return 0;
        }
        if (!u16At(table, range - 6 + 2, &end) || !u16At(table, range - 6 + 4, &value)) {
            return -1;
        }
        return glyph <= end ? int(value) : 0;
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

// The features shaping applies to text of the Latin script or common to all without being asked, whatever the
// text's language: those of every script, those of horizontal text, those of either direction, those of the fractions
// it finds around a fraction slash, its own and the toolkit's (kerning, the standard ligatures). Any other feature
// (stylistic alternates and sets, discretionary and historical ligatures, small capitals, figures of other forms) is
// applied only on request, and the toolkit requests none. As numbers, the four letters read big-endian; ascending.
constexpr uint32_t kAppliedFeatures[] = {
    0x42555a5a, // BUZZ
    0x42757a7a, // Buzz
    0x48415246, // HARF
    0x48617266, // Harf
    0x6162766d, // abvm
    0x626c776d, // blwm
    0x63616c74, // calt
    0x63636d70, // ccmp
    0x636c6967, // clig
    0x63757273, // curs
    0x64697374, // dist
    0x646e6f6d, // dnom
    0x66726163, // frac
    0x6b65726e, // kern
    0x6c696761, // liga
    0x6c6f636c, // locl
    0x6c747261, // ltra
    0x6c74726d, // ltrm
    0x6d61726b, // mark
    0x6d6b6d6b, // mkmk
    0x6e756d72, // numr
    0x72616e64, // rand
    0x72636c74, // rclt
    0x726c6967, // rlig
    0x72746c61, // rtla
    0x72746c6d, // rtlm
    0x7276726e, // rvrn
    0x7472616b, // trak
    0x76657274, // vert
};

// The most script, language system, feature and lookup index records appliedLookups reads of one table: some
// thousands in a face with many scripts, so that no table holding billions of them takes minutes to read.
constexpr uint32_t kMostFeatureRecords = 1 << 20;

// Marks in `applied`, one entry per lookup of the GSUB or GPOS `table` (of minor version `minor`, `lookups`
// lookups), the lookups shaping may apply: those that a feature in kAppliedFeatures names, or the feature that a
// language system of some script requires. A lookup that only a context names is applied only where that context
// matches, which the context's own coverage stands for. A table whose features vary (from version 1.1 on) may put
// other lookups under them: every lookup is applied. False when the lists cannot be read.
bool appliedLookups(const QByteArray& table, uint16_t minor, uint16_t lookups, std::vector<bool>* applied)
{
    uint16_t scriptList = 0;
    uint16_t featureList = 0;
    if (!u16At(table, 4, &scriptList) || !u16At(table, 6, &featureList)) {
        return false;
    }
    if (minor >= 1) {
        uint32_t variations = 0;
        if (!u32At(table, 10, &variations)) {
            return false;
        }
        if (variations != 0) {
            applied->assign(lookups, true);
            return true;
        }
    }
    applied->assign(lookups, false);
    if (featureList == 0) {
        return true; // no features: shaping applies no lookup
    }
    uint16_t features = 0;
    if (!u16At(table, featureList, &features)) {
        return false;
    }
    uint32_t records = 0;
    const auto read = [&records](const QByteArray& bytes, uint64_t at, uint16_t* value) {
        return ++records <= kMostFeatureRecords && u16At(bytes, at, value);
    };
    std::vector<bool> required(features, false);
    const auto require = [&](uint64_t langSys) {
        uint16_t feature = 0;
        if (!read(table, langSys + 2, &feature)) {
            return false;
        }
        if (feature != 0xFFFF) {
            if (feature >= features) {
                return false;
            }
            required[feature] = true;
        }
        return true;
    };
    uint16_t scripts = 0;
    if (scriptList != 0 && !u16At(table, scriptList, &scripts)) {
        return false;
    }
    for (uint32_t i = 0; i < scripts; ++i) {
        uint16_t offset = 0;
        uint16_t defaultLangSys = 0;
        uint16_t langSystems = 0;
        if (!read(table, uint64_t(scriptList) + 2 + 6 * uint64_t(i) + 4, &offset)) {
            return false;
        }
        const uint64_t script = uint64_t(scriptList) + offset;
        if (!u16At(table, script, &defaultLangSys) || !u16At(table, script + 2, &langSystems)
            || (defaultLangSys != 0 && !require(script + defaultLangSys))) {
            return false;
        }
        for (uint32_t j = 0; j < langSystems; ++j) {
            uint16_t langSys = 0;
            if (!read(table, script + 4 + 6 * uint64_t(j) + 4, &langSys) || !require(script + langSys)) {
                return false;
            }
        }
    }
    for (uint32_t i = 0; i < features; ++i) {
        const uint64_t record = uint64_t(featureList) + 2 + 6 * uint64_t(i);
        uint32_t tag = 0;
        uint16_t offset = 0;
        if (!u32At(table, record, &tag) || !read(table, record + 4, &offset)) {
            return false;
        }
        if (!required[i] && !std::binary_search(std::begin(kAppliedFeatures), std::end(kAppliedFeatures), tag)) {
            continue;
        }
        const uint64_t feature = uint64_t(featureList) + offset;
        uint16_t indexes = 0;
        if (!u16At(table, feature + 2, &indexes)) {
            return false;
        }
        for (uint32_t k = 0; k < indexes; ++k) {
            uint16_t lookup = 0;
            if (!read(table, feature + 4 + 2 * uint64_t(k), &lookup) || lookup >= lookups) {
                return false;
            }
            (*applied)[lookup] = true;
        }
    }
    return true;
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
        && readMarks(face.fontTable("GDEF"));
    const std::size_t ligatures = m_listedPairs.size(); // the kern table's pairs follow
    m_readable = m_readable && readKern(face.fontTable("kern")) && m_pairCost <= kMostPairCost;
    m_subtablesRead.clear();
    m_coveragesRead.clear();
    if (!m_readable) {
        m_touched = std::vector<uint64_t>();
        m_pairFirsts = std::vector<uint64_t>();
        m_positioning.clear();
        m_pairSubtables.clear();
        m_orderedClasses.clear();
        m_listedPairs.clear();
        return;
    }
    // A kern table lists its pairs in order, and a face joins few pairs into ligatures: sorting them apart and
    // merging them costs a fraction of sorting all (a third of reading a face's tables).
    const auto kernPairs = m_listedPairs.begin() + std::ptrdiff_t(ligatures);
    std::sort(m_listedPairs.begin(), kernPairs);
    if (!std::is_sorted(kernPairs, m_listedPairs.end())) {
        std::sort(kernPairs, m_listedPairs.end());
    }
    std::inplace_merge(m_listedPairs.begin(), kernPairs, m_listedPairs.end());
}

bool PlainGlyphPairs::plain(uint32_t first, uint32_t second) const
{
    if (!m_readable || first >= m_glyphs || second >= m_glyphs || touched(first) || touched(second)
        || std::binary_search(m_listedPairs.begin(), m_listedPairs.end(), (first << 16) | second)) {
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
    uint16_t minor = 0;
    uint16_t lookupList = 0;
    uint16_t lookups = 0;
    std::vector<bool> applied;
    if (!u16At(table, 0, &major) || major != 1 || !u16At(table, 2, &minor) || !u16At(table, 8, &lookupList)
        || !u16At(table, lookupList, &lookups) || !appliedLookups(table, minor, lookups, &applied)) {
        return false;
    }
    // Lookups and subtables may be named many times over (a small table can name one subtable billions of times):
    // each is read once.
    std::set<uint32_t> lookupsRead;
    for (uint32_t i = 0; i < lookups; ++i) {
        uint16_t offset = 0;
        uint16_t kind = 0;
        uint16_t subtables = 0;
        if (!applied[i]) {
            continue;
        }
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
    if (kind == context || kind == chained) {
        return readContext(table, at, format, kind == chained);
    }
    if (!positioning && kind == 4 && format == 1) {
        return readLigatures(table, at);
    }
    // Every other lookup may change the glyph it starts at, or the glyphs after it: it starts where the glyph is in
    // its coverage.
    const bool known = positioning
        ? ((kind == 1 && (format == 1 || format == 2)) || (kind >= 3 && kind <= 6 && format == 1))
        : ((kind == 1 && (format == 1 || format == 2)) || (kind >= 2 && kind <= 3 && format == 1)
           || (kind == 8 && format == 1));
    if (!known || !u16At(table, at + 2, &coverage)) {
        return false;
    }
    return addCoverage(table, at + coverage, &m_touched);
}

bool PlainGlyphPairs::readContext(const QByteArray& table, uint32_t at, uint16_t format, bool chained)
{
    // A context changes glyphs where it finds every glyph of one of its rules in turn: those before (backtrack),
    // its input (the first in its coverage) and those after (lookahead). A pair shapes two glyphs: a rule of more
    // never matches in it, one of a single glyph changes that glyph wherever it stands, and one of two matches the
    // pair of its two glyphs. For a rule of two that starts at its input, the glyphs it takes second are marked, so
    // that the pair they end is not plain; for any other rule the glyphs it starts at (for a rule of a set of a
    // class, the glyphs of that class). Where those are not a set of their own (class 0 of a class definition: every
    // glyph it does not name; the glyph of a set given glyph by glyph), every glyph of the coverage is marked.
    uint16_t coverage = 0;
    if (format == 3) {
        uint16_t backtrack = 0;
        uint64_t input = uint64_t(at) + 2;
        if (chained) {
            if (!u16At(table, uint64_t(at) + 2, &backtrack)) {
                return false;
            }
            input = uint64_t(at) + 4 + 2 * uint64_t(backtrack);
        }
        uint16_t inputs = 0;
        uint16_t lookahead = 0;
        // A context's coverages follow its glyph and lookup counts; a chained one's its input count.
        const uint64_t coverages = chained ? input + 2 : uint64_t(at) + 6;
        if (!u16At(table, input, &inputs)) {
            return false;
        }
        if (inputs == 0) {
            return true; // starts nowhere
        }
        if ((chained && !u16At(table, input + 2 + 2 * uint64_t(inputs), &lookahead))
            || !u16At(table, coverages, &coverage)) {
            return false;
        }
        const uint32_t length = uint32_t(backtrack) + inputs + lookahead;
        if (length > 2) {
            return true;
        }
        if (length == 2 && backtrack == 0) {
            uint16_t second = 0;
            const uint64_t secondAt = inputs == 2 ? coverages + 2 : input + 2 + 2 * uint64_t(inputs) + 2;
            return u16At(table, secondAt, &second) && addCoverage(table, at + second, &m_touched);
        }
        return addCoverage(table, at + coverage, &m_touched);
    }
    if ((format != 1 && format != 2) || !u16At(table, uint64_t(at) + 2, &coverage)) {
        return false;
    }
    // Where a rule's count of sets, and the class definitions of its input and lookahead, stand.
    const uint64_t setsAt = uint64_t(at) + (format == 1 ? 4 : (chained ? 10 : 6));
    const uint64_t inputClassesAt = uint64_t(at) + (chained ? 6 : 4);
    const uint64_t lookaheadClassesAt = uint64_t(at) + 8;
    uint16_t sets = 0;
    if (!u16At(table, setsAt, &sets)) {
        return false;
    }
    std::set<std::pair<uint64_t, uint16_t>> secondClasses; // class definition and class of the glyphs marked
    bool everyCovered = false;
    for (uint32_t i = 0; i < sets && !everyCovered; ++i) {
        uint16_t set = 0;
        uint16_t rules = 0;
        if (!u16At(table, setsAt + 2 + 2 * uint64_t(i), &set)) {
            return false;
        }
        if (set == 0) {
            continue;
        }
        if (!u16At(table, uint64_t(at) + set, &rules)) {
            return false;
        }
        for (uint32_t r = 0; r < rules && !everyCovered; ++r) {
            uint16_t rule = 0;
            if (!u16At(table, uint64_t(at) + set + 2 + 2 * uint64_t(r), &rule)) {
                return false;
            }
            const uint64_t ruleAt = uint64_t(at) + set + rule;
            uint16_t backtrack = 0;
            uint16_t inputs = 0;
            uint16_t lookahead = 0;
            uint64_t inputAt = ruleAt; // its count of input glyphs
            if (chained) {
                if (!u16At(table, ruleAt, &backtrack)) {
                    return false;
                }
                inputAt = ruleAt + 2 + 2 * uint64_t(backtrack);
            }
            if (!u16At(table, inputAt, &inputs)) {
                return false;
            }
            // A context's input values follow its glyph and lookup counts; a chained one's its input count.
            const uint64_t inputValues = chained ? inputAt + 2 : inputAt + 4;
            const uint64_t lookaheadAt = inputValues + 2 * (uint64_t(inputs) - (inputs > 0 ? 1 : 0));
            if (chained && !u16At(table, lookaheadAt, &lookahead)) {
                return false;
            }
            const uint32_t length = uint32_t(backtrack) + inputs + lookahead;
            if (++m_ruleRecords > kMostRuleRecords || inputs == 0) {
                everyCovered = true;
                break;
            }
            if (length > 2) {
                continue;
            }
            if (length < 2 || backtrack != 0) {
                // The rule changes the glyph it starts at: for a set of a class, the glyphs of that class.
                if (format == 1 || i == 0) {
                    everyCovered = true;
                    break;
                }
                uint16_t classes = 0;
                if (!u16At(table, inputClassesAt, &classes)) {
                    return false;
                }
                secondClasses.insert({uint64_t(at) + classes, uint16_t(i)});
                continue;
            }
            uint16_t second = 0;
            if (!u16At(table, inputs == 2 ? inputValues : lookaheadAt + 2, &second)) {
                return false;
            }
            if (format == 1) {
                touch(second);
                continue;
            }
            uint16_t classes = 0;
            if (!u16At(table, inputs == 2 ? inputClassesAt : lookaheadClassesAt, &classes)) {
                return false;
            }
            if (second == 0) {
                everyCovered = true;
                break;
            }
            secondClasses.insert({uint64_t(at) + classes, second});
        }
    }
    if (everyCovered) {
        return addCoverage(table, at + coverage, &m_touched);
    }
    for (const auto& [classes, value] : secondClasses) {
        bool read = false;
        if (!addClass(table, classes, value, &read)) {
            return false;
        }
        if (!read) {
            return addCoverage(table, at + coverage, &m_touched);
        }
    }
    return true;
}

bool PlainGlyphPairs::readLigatures(const QByteArray& table, uint32_t at)
{
    // A ligature of the glyphs of a pair joins them, one of a single glyph changes it wherever it stands; one of
    // more glyphs never forms in a pair.
    uint16_t coverage = 0;
    uint16_t sets = 0;
    if (!u16At(table, uint64_t(at) + 2, &coverage) || !u16At(table, uint64_t(at) + 4, &sets)) {
        return false;
    }
    // The glyph of each set: the glyph at its index in the coverage.
    std::vector<uint32_t> firsts(sets, kNoGlyph);
    const uint64_t coverageAt = uint64_t(at) + coverage;
    uint16_t coverageFormat = 0;
    uint16_t entries = 0;
    if (!u16At(table, coverageAt, &coverageFormat) || !u16At(table, coverageAt + 2, &entries)
        || (coverageFormat != 1 && coverageFormat != 2)) {
        return false;
    }
    bool everyCovered = false;
    for (uint32_t i = 0; i < entries && !everyCovered; ++i) {
        uint16_t start = 0;
        uint16_t end = 0;
        uint16_t startIndex = uint16_t(i);
        const uint64_t entry = coverageAt + 4 + (coverageFormat == 1 ? 2 : 6) * uint64_t(i);
        if (!u16At(table, entry, &start)
            || (coverageFormat == 2 && (!u16At(table, entry + 2, &end) || !u16At(table, entry + 4, &startIndex)))) {
            return false;
        }
        if (coverageFormat == 1) {
            end = start;
        }
        for (uint32_t glyph = start; glyph <= end; ++glyph) {
            const uint32_t index = startIndex + (glyph - start);
            if (++m_ruleRecords > kMostRuleRecords) {
                everyCovered = true;
                break;
            }
            if (index >= sets) {
                break;
            }
            if (firsts[index] != kNoGlyph && firsts[index] != glyph) {
                // Ranges starting at overlapping indexes give two glyphs one set: each joins its ligatures.
                everyCovered = true;
                break;
            }
            firsts[index] = glyph;
        }
    }
    for (uint32_t i = 0; i < sets && !everyCovered; ++i) {
        uint16_t set = 0;
        uint16_t ligatures = 0;
        if (!u16At(table, uint64_t(at) + 6 + 2 * uint64_t(i), &set)) {
            return false;
        }
        if (set == 0) {
            continue; // no ligatures
        }
        if (!u16At(table, uint64_t(at) + set, &ligatures)) {
            return false;
        }
        for (uint32_t l = 0; l < ligatures; ++l) {
            uint16_t ligature = 0;
            uint16_t components = 0;
            uint16_t second = 0;
            const uint64_t setAt = uint64_t(at) + set;
            if (!u16At(table, setAt + 2 + 2 * uint64_t(l), &ligature)
                || !u16At(table, setAt + ligature + 2, &components)) {
                return false;
            }
            if (++m_ruleRecords > kMostRuleRecords) {
                everyCovered = true;
                break;
            }
            if (firsts[i] == kNoGlyph || components > 2) {
                continue;
            }
            if (components < 2) {
                touch(firsts[i]);
            } else if (!u16At(table, setAt + ligature + 4, &second)) {
                return false;
            } else {
                m_listedPairs.push_back((firsts[i] << 16) | second);
            }
        }
    }
    return everyCovered ? addCoverage(table, at + coverage, &m_touched) : true;
}

bool PlainGlyphPairs::addClass(const QByteArray& table, uint64_t at, uint16_t value, bool* read)
{
    uint16_t format = 0;
    uint16_t count = 0;
    *read = false;
    if (!u16At(table, at, &format)) {
        return false;
    }
    if (format == 1) {
        uint16_t first = 0;
        if (!u16At(table, at + 2, &first) || !u16At(table, at + 4, &count)) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t glyphClass = 0;
            if (++m_ruleRecords > kMostRuleRecords) {
                return true;
            }
            if (!u16At(table, at + 6 + 2 * uint64_t(i), &glyphClass)) {
                return false;
            }
            if (glyphClass == value) {
                touch(first + i);
            }
        }
        *read = true;
        return true;
    }
    if (format != 2 || !u16At(table, at + 2, &count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t start = 0;
        uint16_t end = 0;
        uint16_t glyphClass = 0;
        const uint64_t range = at + 4 + 6 * uint64_t(i);
        if (++m_ruleRecords > kMostRuleRecords) {
            return true;
        }
        if (!u16At(table, range, &start) || !u16At(table, range + 2, &end) || !u16At(table, range + 4, &glyphClass)) {
            return false;
        }
        if (glyphClass == value && start <= end) {
            addRange(start, end, &m_touched);
        }
    }
    *read = true;
    return true;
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
            if (rangesInOrder(table, uint64_t(at) + offset)) {
                const auto place
                    = std::lower_bound(m_orderedClasses.begin(), m_orderedClasses.end(), uint64_t(at) + offset);
                if (place == m_orderedClasses.end() || *place != uint64_t(at) + offset) {
                    m_orderedClasses.insert(place, uint64_t(at) + offset);
                }
            }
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
            m_listedPairs.push_back(pair);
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
    const auto ordered = [this](uint64_t classes) {
        return std::binary_search(m_orderedClasses.begin(), m_orderedClasses.end(), classes);
    };
    const int firstClass = classOf(table, uint64_t(at) + firstClasses, first, ordered(uint64_t(at) + firstClasses));
    const int secondClass
        = classOf(table, uint64_t(at) + secondClasses, second, ordered(uint64_t(at) + secondClasses));
    if (firstClass < 0 || secondClass < 0) {
        return true;
    }
    if (firstClass >= firstCount || secondClass >= secondCount) {
        return false; // the subtable does not apply to the pair
    }
    const uint64_t record = uint64_t(at) + 16 + (uint64_t(firstClass) * secondCount + uint64_t(secondClass)) * values;
    return !zeroBytes(table, record, values);
}
