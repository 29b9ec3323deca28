#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_PLAINGLYPHPAIRS_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_PLAINGLYPHPAIRS_H

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <QByteArray>

class QRawFont;

// Which pairs of glyphs a face sets plainly: shaped one after the other with nothing around them, each stays the glyph
// it is and advances by its own advance, so that the pair is exactly as wide as the two glyphs alone. What shaping does
// to glyphs beyond the font's own advances comes from the face's layout tables: the substitutions and positionings of
// GSUB and GPOS, the mark class of GDEF (a mark's advance is zeroed) and the kerning pairs of the older kern table. A
// pair is plain when neither glyph starts a substitution or a positioning that changes it alone (a single, multiple or
// alternate substitution, a single, cursive or mark positioning), no context matches the two (only a rule of at most
// two glyphs can: its glyphs are marked) and no ligature joins them, neither is a mark, no pair positioning that starts
// at the first glyph moves either glyph when the second follows, and the kern table holds no entry for the two. Every
// lookup that a feature shaping applies without being asked names counts, and every lookup of a feature a language
// system requires, whatever its script or language, so that a pair read as plain is plain under any of them; a lookup
// only features applied on request name (stylistic alternates, discretionary ligatures), which the toolkit never
// requests, changes no text it sets.
//
// The tables are read once, when the object is made, and checked at every offset: a table cut short or holding an
// offset, format or lookup kind this reading does not know, and a face carrying Apple's layout tables (morx, mort,
// kerx, trak), make every pair read as not plain: such a pair is shaped. So does a GPOS whose pair positionings
// would take more than a bounded work to check for one pair. Each lookup, subtable and coverage is read once,
// however many times the tables name it.
//
// Thread-safety: constant after construction; any thread may ask at the same time.
class PlainGlyphPairs
{
public:
    explicit PlainGlyphPairs(const QRawFont& face);

    // Whether shaping `first` followed by `second` (glyph indexes of the face) sets them plainly.
    bool plain(uint32_t first, uint32_t second) const;

    // Whether the tables could be read: when not, no pair is plain.
    bool readable() const { return m_readable; }

private:
    bool readLayout(const QByteArray& table, bool positioning);
    bool readSubtable(const QByteArray& table, uint32_t at, uint16_t kind, bool positioning, bool extended);
    // Read a context (`chained` or not) and a ligature substitution: what they may change in a pair.
    bool readContext(const QByteArray& table, uint32_t at, uint16_t format, bool chained);
    bool readLigatures(const QByteArray& table, uint32_t at);
    // Marks every glyph of class `value` in the class definition at `at`; `read` false when it gave up (too many
    // records read).
    bool addClass(const QByteArray& table, uint64_t at, uint16_t value, bool* read);
    // Sets the bit of every glyph of the coverage table at `at` in `glyphs`.
    bool addCoverage(const QByteArray& table, uint32_t at, std::vector<uint64_t>* glyphs);
    // Sets the bits of the glyphs from `start` to `end` that the face has.
    void addRange(uint32_t start, uint32_t end, std::vector<uint64_t>* glyphs) const;
    // Adds to m_pairCost what pairMoves reads at most in the pair positioning subtable of `format` at `at`.
    bool addPairCost(const QByteArray& table, uint32_t at, uint16_t format);
    bool readMarks(const QByteArray& gdef);
    bool readKern(const QByteArray& kern);
    static bool isSet(const std::vector<uint64_t>& glyphs, uint32_t glyph);
    bool touched(uint32_t glyph) const;
    void touch(uint32_t glyph);
    // Whether the pair positioning subtable at `at` of m_positioning moves `first` or `second` when they follow
    // each other; true when it cannot tell.
    bool pairMoves(uint32_t at, uint32_t first, uint32_t second) const;

    bool m_readable = false;
    uint32_t m_glyphs = 0; // in the face
    std::vector<uint64_t> m_touched; // bit per glyph index: starts a lookup other than pair positioning, or a mark
    std::vector<uint64_t> m_pairFirsts; // bit per glyph index: starts a pair positioning
    QByteArray m_positioning; // the GPOS table, read by pairMoves
    std::vector<uint32_t> m_pairSubtables; // offsets of the pair positioning subtables in m_positioning
    // Offsets in m_positioning of their class definitions whose ranges are in order (a glyph's class is searched
    // for there), sorted.
    std::vector<uint64_t> m_orderedClasses;
    // First glyph << 16 | second glyph of every kern table entry and of every ligature of two glyphs, sorted.
    std::vector<uint32_t> m_listedPairs;
    // What plain() reads at most in the pair positioning subtables for one pair (a few hundred numbers in the faces
    // the reader uses); past kMostPairCost no pair is plain, so that no table makes each pair cost millions.
    uint64_t m_pairCost = 0;
    static constexpr uint64_t kMostPairCost = 1 << 16;
    // Rules, ligatures and class and coverage entries the contexts and ligatures were read through; past
    // kMostRuleRecords every further one counts as changing each glyph of its coverage.
    uint32_t m_ruleRecords = 0;
    static constexpr uint32_t kMostRuleRecords = 1 << 20;
    static constexpr uint32_t kNoGlyph = ~uint32_t(0);
    // While reading: the subtables (kind and place; whether reached through an extension) and the coverages (place
    // and the bits they set) already read.
    std::set<std::pair<uint64_t, bool>> m_subtablesRead;
    std::set<std::pair<uint32_t, const std::vector<uint64_t>*>> m_coveragesRead;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_PLAINGLYPHPAIRS_H
