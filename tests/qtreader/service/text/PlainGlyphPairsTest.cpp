#include "qtreader/src/service/text/PlainGlyphPairs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QRawFont>
#include <QString>
#include <gtest/gtest.h>

namespace {

// The file of the Latin reading face, whose GSUB, GPOS, GDEF and kern tables hold every kind of entry read.
QByteArray serifFile()
{
    QDirIterator files(QStringLiteral("/usr/share/fonts"), {QStringLiteral("DejaVuSerif.ttf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    if (!files.hasNext()) {
        return QByteArray();
    }
    QFile file(files.next());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

uint32_t u32At(const QByteArray& bytes, int at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

void putU16(QByteArray* bytes, int at, uint16_t value)
{
    (*bytes)[at] = char(value >> 8);
    (*bytes)[at + 1] = char(value & 0xff);
}

void putU32(QByteArray* bytes, int at, uint32_t value)
{
    putU16(bytes, at, uint16_t(value >> 16));
    putU16(bytes, at + 2, uint16_t(value & 0xffff));
}

// The place of the table directory's record of `tag` in a font file; -1 when the file has none.
int recordOf(const QByteArray& file, const char* tag)
{
    const int tables = (uchar(file[4]) << 8) | uchar(file[5]);
    for (int i = 0; i < tables; ++i) {
        const int record = 12 + 16 * i;
        if (file.mid(record, 4) == QByteArray(tag)) {
            return record;
        }
    }
    return -1;
}

int tableOffset(const QByteArray& file, const char* tag)
{
    return int(u32At(file, recordOf(file, tag) + 8));
}

// `file` with its table `tag` replaced by `table`, put at the end of the file.
QByteArray withTable(QByteArray file, const char* tag, const QByteArray& table)
{
    const int record = recordOf(file, tag);
    while (file.size() % 4 != 0) {
        file.append('\0');
    }
    putU32(&file, record + 8, uint32_t(file.size()));
    putU32(&file, record + 12, uint32_t(table.size()));
    return file + table;
}

// `table`, a GSUB or GPOS whose lookup list follows its header, with a feature list put between the two: one feature
// `tag` (shaping applies "kern" and "liga" unasked, "salt" only on request) that names its first `lookups` lookups.
QByteArray withFeature(const QByteArray& table, const char* tag, uint16_t lookups)
{
    QByteArray features(12 + 2 * lookups, '\0');
    putU16(&features, 0, 1);
    features.replace(2, 4, tag);
    putU16(&features, 6, 8);
    putU16(&features, 10, lookups);
    for (int i = 0; i < lookups; ++i) {
        putU16(&features, 12 + 2 * i, uint16_t(i));
    }
    QByteArray featured = table.left(10) + features + table.mid(10);
    putU16(&featured, 6, 10);
    putU16(&featured, 8, uint16_t(10 + features.size()));
    return featured;
}

// A GSUB or GPOS table of `lookups` lookups that all name one lookup of `kind`, which names one subtable `subtables`
// times; the subtable (`subtable`, with its coverage at its offset 6 for a substitution or 10 for a pair) covers
// every glyph. A feature shaping applies names every lookup.
QByteArray sharedLookups(uint16_t lookups, uint16_t kind, uint16_t subtables, const QByteArray& subtable)
{
    QByteArray table(10 + 2 + 2 * lookups + 6 + 2 * subtables, '\0');
    putU16(&table, 0, 1);
    putU16(&table, 8, 10);
    putU16(&table, 10, lookups);
    for (int i = 0; i < lookups; ++i) {
        putU16(&table, 12 + 2 * i, uint16_t(2 + 2 * lookups));
    }
    const int lookup = 12 + 2 * lookups;
    putU16(&table, lookup, kind);
    putU16(&table, lookup + 4, subtables);
    for (int i = 0; i < subtables; ++i) {
        putU16(&table, lookup + 6 + 2 * i, uint16_t(6 + 2 * subtables));
    }
    return withFeature(table + subtable, "kern", lookups);
}

// A GPOS table of one lookup of `subtables` pair positionings of format 2, each its own, that share one coverage of
// every glyph and one class definition of `ranges` ranges, named by a feature shaping applies.
QByteArray pairsByClass(uint16_t subtables, uint16_t ranges)
{
    const int first = 10 + 2 + 2 + 6 + 2 * subtables; // the first subtable
    const int coverage = first + 18 * subtables;
    const int classes = coverage + 10;
    QByteArray table(classes + 4 + 6 * ranges, '\0');
    putU16(&table, 0, 1);
    putU16(&table, 8, 10);
    putU16(&table, 10, 1);
    putU16(&table, 12, 4);
    putU16(&table, 14, 2);
    putU16(&table, 18, subtables);
    for (int i = 0; i < subtables; ++i) {
        const int at = first + 18 * i;
        putU16(&table, 20 + 2 * i, uint16_t(at - 14));
        putU16(&table, at, 2);
        putU16(&table, at + 2, uint16_t(coverage - at));
        putU16(&table, at + 4, 4);
        putU16(&table, at + 8, uint16_t(classes - at));
        putU16(&table, at + 10, uint16_t(classes - at));
        putU16(&table, at + 12, 1);
        putU16(&table, at + 14, 1);
    }
    putU16(&table, coverage, 2);
    putU16(&table, coverage + 2, 1);
    putU16(&table, coverage + 6, 0xffff);
    putU16(&table, classes, 2);
    putU16(&table, classes + 2, ranges);
    for (int i = 0; i < ranges; ++i) {
        putU16(&table, classes + 4 + 6 * i, uint16_t(2 * i));
        putU16(&table, classes + 4 + 6 * i + 2, uint16_t(2 * i));
        putU16(&table, classes + 4 + 6 * i + 4, 1);
    }
    return withFeature(table, "kern", 1);
}

// A coverage of format 2 whose one range spans every glyph index.
QByteArray everyGlyph()
{
    QByteArray coverage(10, '\0');
    putU16(&coverage, 0, 2);
    putU16(&coverage, 2, 1);
    putU16(&coverage, 6, 0xffff);
    return coverage;
}

// A GSUB of one lookup, a single substitution of every glyph, named by a feature `tag` (by none when null) that the
// default language system of one script requires when `required`; of version 1.1 with varying features when
// `varied`.
QByteArray oneSubstitution(const char* tag, bool required, bool varied)
{
    const int header = varied ? 14 : 10;
    const int scripts = header; // one script, its default language system next
    const int features = scripts + 18;
    const int lookups = features + (tag != nullptr ? 14 : 2);
    QByteArray table(lookups + 4 + 8 + 6, '\0');
    putU16(&table, 0, 1);
    putU16(&table, 2, varied ? 1 : 0);
    putU16(&table, 4, uint16_t(scripts));
    putU16(&table, 6, uint16_t(features));
    putU16(&table, 8, uint16_t(lookups));
    putU16(&table, scripts, 1);
    table.replace(scripts + 2, 4, "latn");
    putU16(&table, scripts + 6, 8);
    putU16(&table, scripts + 8, 4);
    putU16(&table, scripts + 12 + 2, required ? 0 : 0xffff);
    if (tag != nullptr) {
        putU16(&table, features, 1);
        table.replace(features + 2, 4, tag);
        putU16(&table, features + 6, 8);
        putU16(&table, features + 8 + 2, 1);
    }
    putU16(&table, lookups, 1);
    putU16(&table, lookups + 2, 4);
    putU16(&table, lookups + 4, 1);
    putU16(&table, lookups + 4 + 4, 1);
    putU16(&table, lookups + 4 + 6, 8);
    putU16(&table, lookups + 12, 1);
    putU16(&table, lookups + 12 + 2, 6);
    table += everyGlyph();
    if (varied) {
        putU32(&table, 10, uint32_t(table.size()));
        table += QByteArray(8, '\0');
        putU16(&table, table.size() - 8, 1);
    }
    return table;
}

// A GSUB of one lookup of `kind` with one subtable, `subtable`, named by a feature shaping applies.
QByteArray gsubOf(uint16_t kind, const QByteArray& subtable)
{
    QByteArray table(36, '\0');
    putU16(&table, 0, 1);
    putU16(&table, 6, 10);
    putU16(&table, 8, 24);
    putU16(&table, 10, 1);
    table.replace(12, 4, "ccmp");
    putU16(&table, 16, 8);
    putU16(&table, 20, 1);
    putU16(&table, 24, 1);
    putU16(&table, 26, 4);
    putU16(&table, 28, kind);
    putU16(&table, 32, 1);
    putU16(&table, 34, 8);
    return table + subtable;
}

// A coverage of format 1 of the one glyph `glyph`.
QByteArray coverageOf(uint16_t glyph)
{
    QByteArray coverage(6, '\0');
    putU16(&coverage, 0, 1);
    putU16(&coverage, 2, 1);
    putU16(&coverage, 4, glyph);
    return coverage;
}

// A chained context of format 3 whose one rule has an input of `input` glyphs and a lookahead of `lookahead`, each
// of one glyph, substituting nothing.
QByteArray chainOf(const std::vector<uint16_t>& input, const std::vector<uint16_t>& lookahead)
{
    const int inputs = int(input.size());
    const int lookaheads = int(lookahead.size());
    QByteArray chain(10 + 2 * inputs + 2 * lookaheads, '\0');
    putU16(&chain, 0, 3);
    putU16(&chain, 4, uint16_t(inputs));
    putU16(&chain, 6 + 2 * inputs, uint16_t(lookaheads));
    for (int i = 0; i < inputs + lookaheads; ++i) {
        putU16(&chain, i < inputs ? 6 + 2 * i : 8 + 2 * i, uint16_t(chain.size()));
        chain += coverageOf(i < inputs ? input[i] : lookahead[i - inputs]);
    }
    return chain;
}

// A ligature substitution of format 1 of one ligature of `components` into the first's glyph; its coverage covers
// the first component, or is `coverage` when given.
QByteArray ligatureOf(const std::vector<uint16_t>& components, const QByteArray& coverage = QByteArray())
{
    const int count = int(components.size());
    QByteArray ligature(16 + 2 * (count - 1), '\0');
    putU16(&ligature, 0, 1);
    putU16(&ligature, 2, uint16_t(ligature.size()));
    putU16(&ligature, 4, 1);
    putU16(&ligature, 6, 8);
    putU16(&ligature, 8, 1);
    putU16(&ligature, 10, 4);
    putU16(&ligature, 12, components[0]);
    putU16(&ligature, 14, uint16_t(count));
    for (int i = 1; i < count; ++i) {
        putU16(&ligature, 16 + 2 * (i - 1), components[i]);
    }
    return ligature + (coverage.isEmpty() ? coverageOf(components[0]) : coverage);
}

// A coverage of format 2 of one range per glyph of `glyphs`, each starting at coverage index 0: shaping gives every
// glyph the first set.
QByteArray coverageSharingIndex(const std::vector<uint16_t>& glyphs)
{
    QByteArray coverage(4 + 6 * int(glyphs.size()), '\0');
    putU16(&coverage, 0, 2);
    putU16(&coverage, 2, uint16_t(glyphs.size()));
    for (int i = 0; i < int(glyphs.size()); ++i) {
        putU16(&coverage, 4 + 6 * i, glyphs[i]);
        putU16(&coverage, 4 + 6 * i + 2, glyphs[i]);
    }
    return coverage;
}

// A range of glyphs of one class of a class definition of format 2.
struct ClassRange
{
    uint16_t start;
    uint16_t end;
    uint16_t value;
};

// A GPOS table of one pair positioning of format 2, named by a feature shaping applies, whose coverage covers every
// glyph and whose one class definition of `ranges` (of classes 0 and 1) serves both glyphs of a pair; a pair of two
// glyphs of class 1 has its first glyph's advance changed when `moves`, and no pair is changed otherwise.
QByteArray pairsByClassRanges(const std::vector<ClassRange>& ranges, bool moves)
{
    const int at = 22; // the subtable
    const int coverage = at + 24;
    const int classes = coverage + 10;
    QByteArray table(classes + 4 + 6 * int(ranges.size()), '\0');
    putU16(&table, 0, 1);
    putU16(&table, 8, 10);
    putU16(&table, 10, 1);
    putU16(&table, 12, 4);
    putU16(&table, 14, 2);
    putU16(&table, 18, 1);
    putU16(&table, 20, uint16_t(at - 14));
    putU16(&table, at, 2);
    putU16(&table, at + 2, uint16_t(coverage - at));
    putU16(&table, at + 4, 4); // an advance of the first glyph, none of the second
    putU16(&table, at + 8, uint16_t(classes - at));
    putU16(&table, at + 10, uint16_t(classes - at));
    putU16(&table, at + 12, 2);
    putU16(&table, at + 14, 2);
    putU16(&table, at + 16 + 2 * 3, moves ? 100 : 0); // classes 1 and 1
    putU16(&table, coverage, 2);
    putU16(&table, coverage + 2, 1);
    putU16(&table, coverage + 6, 0xffff);
    putU16(&table, classes, 2);
    putU16(&table, classes + 2, uint16_t(ranges.size()));
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const int range = classes + 4 + 6 * int(i);
        putU16(&table, range, ranges[i].start);
        putU16(&table, range + 2, ranges[i].end);
        putU16(&table, range + 4, ranges[i].value);
    }
    return withFeature(table, "kern", 1);
}

struct Glyphs
{
    quint32 first;
    quint32 second;
};

Glyphs glyphsOf(const QRawFont& face, const char* pair)
{
    const QVector<quint32> glyphs = face.glyphIndexesForString(QString::fromLatin1(pair));
    return {glyphs.value(0), glyphs.value(1)};
}

TEST(PlainGlyphPairsTest, KernedAndSubstitutedPairsAreNotPlain)
{
    const QByteArray file = serifFile();
    ASSERT_FALSE(file.isEmpty()) << "DejaVu Serif is not installed";
    const QRawFont face(file, 20);
    ASSERT_TRUE(face.isValid());
    const PlainGlyphPairs pairs(face);
    ASSERT_TRUE(pairs.readable());
    struct Case
    {
        const char* pair;
        bool plain;
    };
    // "AV", "To", "r,": kerned by pair positioning; "fi", "ff": a ligature; "Yo": kerned; the rest set side by side
    // ("ij" too: "i" and "j" are substituted only before a mark).
    const Case cases[]
        = {{"AV", false}, {"To", false}, {"r,", false}, {"fi", false}, {"ff", false}, {"ij", true}, {"Yo", false},
           {"ab", true},  {"he", true},  {"nd", true},  {"e,", true},  {"12", true},  {"a ", true}, {" t", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair);
        const Glyphs glyphs = glyphsOf(face, c.pair);
        ASSERT_NE(glyphs.first, 0u);
        ASSERT_NE(glyphs.second, 0u);
        EXPECT_EQ(pairs.plain(glyphs.first, glyphs.second), c.plain);
    }
}

// A substitution shaping applies changes the glyphs it covers: one that a feature applied unasked names, or that a
// language system requires, or any once the features vary. One that only features applied on request name (the
// stylistic alternates of "g", the discretionary ligatures of "s"), or no feature, leaves them as they are.
TEST(PlainGlyphPairsTest, OnlyLookupsShapingAppliesMakePairsNotPlain)
{
    const QByteArray intact = serifFile();
    ASSERT_FALSE(intact.isEmpty()) << "DejaVu Serif is not installed";
    struct Case
    {
        const char* name;
        const char* tag;
        bool required;
        bool varied;
        bool plain;
    };
    const Case cases[] = {
        {"standard ligatures", "liga", false, false, false},
        {"local forms", "locl", false, false, false},
        {"kerning", "kern", false, false, false},
        {"stylistic alternates", "salt", false, false, true},
        {"stylistic alternates a language system requires", "salt", true, false, false},
        {"stylistic alternates of varying features", "salt", false, true, false},
        {"no feature", nullptr, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRawFont face(withTable(intact, "GSUB", oneSubstitution(c.tag, c.required, c.varied)), 20);
        ASSERT_TRUE(face.isValid());
        const PlainGlyphPairs pairs(face);
        EXPECT_TRUE(pairs.readable());
        const Glyphs glyphs = glyphsOf(face, "ab");
        EXPECT_EQ(pairs.plain(glyphs.first, glyphs.second), c.plain);
    }
    // The face's own tables: "g" has stylistic alternates, "s" discretionary ligatures, "f" standard ones.
    const QRawFont face(intact, 20);
    const PlainGlyphPairs pairs(face);
    for (const char* pair : {"gs", "sg", "ag", "es"}) {
        SCOPED_TRACE(pair);
        const Glyphs glyphs = glyphsOf(face, pair);
        EXPECT_TRUE(pairs.plain(glyphs.first, glyphs.second));
    }
    const Glyphs ligature = glyphsOf(face, "fl");
    EXPECT_FALSE(pairs.plain(ligature.first, ligature.second));
}

// Shaped as a pair, two glyphs match a context only by a rule of at most two glyphs, and form a ligature only of the
// two: "ab" and "ac" are plain unless a rule or a ligature of theirs makes them not.
TEST(PlainGlyphPairsTest, ContextsAndLigaturesChangeOnlyThePairsTheyMatch)
{
    const QByteArray intact = serifFile();
    ASSERT_FALSE(intact.isEmpty()) << "DejaVu Serif is not installed";
    const QRawFont serif(intact, 20);
    const QVector<quint32> abc = serif.glyphIndexesForString(QStringLiteral("abc"));
    const auto a = uint16_t(abc.value(0));
    const auto b = uint16_t(abc.value(1));
    const auto c = uint16_t(abc.value(2));
    struct Case
    {
        const char* name;
        uint16_t kind;
        QByteArray subtable;
        bool abPlain;
        bool acPlain;
    };
    const Case cases[] = {
        {"a context of a alone", 6, chainOf({a}, {}), false, false},
        {"a context of a before b", 6, chainOf({a}, {b}), false, true},
        {"a context of a then b", 6, chainOf({a, b}, {}), false, true},
        {"a context of a before b and c", 6, chainOf({a}, {b, c}), true, true},
        {"a ligature of a alone", 4, ligatureOf({a}), false, false},
        {"a ligature of a and b", 4, ligatureOf({a, b}), false, true},
        {"a ligature of a, b and c", 4, ligatureOf({a, b, c}), true, true},
        // Such a coverage is read as a whole: "ac" is not plain either.
        {"a ligature of a and b, c given the same set", 4, ligatureOf({a, b}, coverageSharingIndex({a, c})), false,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QRawFont face(withTable(intact, "GSUB", gsubOf(k.kind, k.subtable)), 20);
        ASSERT_TRUE(face.isValid());
        const PlainGlyphPairs pairs(face);
        EXPECT_TRUE(pairs.readable());
        EXPECT_EQ(pairs.plain(a, b), k.abPlain);
        EXPECT_EQ(pairs.plain(a, c), k.acPlain);
    }
    // The face's own tables: "i" and "j" lose their dots before a mark above, "f" joins "i", "l" and "f".
    const PlainGlyphPairs pairs(serif);
    for (const char* pair : {"fa", "af", "if", "ia", "ai", "ji"}) {
        SCOPED_TRACE(pair);
        const Glyphs glyphs = glyphsOf(serif, pair);
        EXPECT_TRUE(pairs.plain(glyphs.first, glyphs.second));
    }
    const QVector<quint32> marked = serif.glyphIndexesForString(QStringLiteral("i\u0301"));
    EXPECT_FALSE(pairs.plain(marked.value(0), marked.value(1)));
}

// Damaged tables, and tables of kinds the reading does not know, make no pair plain, and are never read past
// their end (the address sanitizer's build sees such a read).
TEST(PlainGlyphPairsTest, TablesItCannotReadMakeNoPairPlain)
{
    const QByteArray intact = serifFile();
    ASSERT_FALSE(intact.isEmpty()) << "DejaVu Serif is not installed";
    struct Case
    {
        const char* name;
        std::function<void(QByteArray*)> damage;
    };
    const Case cases[] = {
        {"lookup list past the end of GPOS",
         [](QByteArray* file) { putU16(file, tableOffset(*file, "GPOS") + 8, 0xfff0); }},
        {"GSUB of another major version", [](QByteArray* file) { putU16(file, tableOffset(*file, "GSUB"), 2); }},
        {"GDEF class definition of an unknown format",
         [](QByteArray* file) {
             const int gdef = tableOffset(*file, "GDEF");
             const int classes = (uchar((*file)[gdef + 4]) << 8) | uchar((*file)[gdef + 5]);
             putU16(file, gdef + classes, 7);
         }},
        {"kern table in Apple's form", [](QByteArray* file) { putU16(file, tableOffset(*file, "kern"), 1); }},
        {"a morx table", [](QByteArray* file) { file->replace(recordOf(*file, "MATH"), 4, "morx"); }},
        {"GPOS cut to its header", [](QByteArray* file) { putU32(file, recordOf(*file, "GPOS") + 12, 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = intact;
        c.damage(&file);
        const QRawFont face(file, 20);
        ASSERT_TRUE(face.isValid());
        const PlainGlyphPairs pairs(face);
        EXPECT_FALSE(pairs.readable());
        const Glyphs glyphs = glyphsOf(face, "ab");
        EXPECT_FALSE(pairs.plain(glyphs.first, glyphs.second));
    }
}

// A small table may name one subtable, coverage or range of marks billions of times over: each is read once. A
// table whose pairs take longer to check than to shape (a thousand pair positionings, each reading one class
// definition of thousands of ranges for every pair) sets none plainly.
TEST(PlainGlyphPairsTest, TablesNamingTheirPartsOverAndOverAreReadOnce)
{
    const QByteArray intact = serifFile();
    ASSERT_FALSE(intact.isEmpty()) << "DejaVu Serif is not installed";
    QByteArray single(6, '\0'); // a single substitution of format 1 by a delta of 0, its coverage next
    putU16(&single, 0, 1);
    putU16(&single, 2, 6);
    QByteArray pair(10, '\0'); // a pair positioning of format 1 with no pair sets, its coverage next
    putU16(&pair, 0, 1);
    putU16(&pair, 2, 10);
    putU16(&pair, 4, 4);
    QByteArray marks(14 + 6 * 30000, '\0'); // a GDEF with 30,000 ranges of marks, each over every glyph
    putU16(&marks, 0, 1);
    putU16(&marks, 4, 10);
    putU16(&marks, 10, 2);
    putU16(&marks, 12, 30000);
    for (int i = 0; i < 30000; ++i) {
        putU16(&marks, 14 + 6 * i + 2, 0xffff);
        putU16(&marks, 14 + 6 * i + 4, 3);
    }
    struct Case
    {
        const char* name;
        const char* tag;
        QByteArray table;
        bool readable;
    };
    const Case cases[] = {
        {"substitutions", "GSUB", sharedLookups(30000, 1, 30000, single + everyGlyph()), true},
        {"pair positionings", "GPOS", sharedLookups(30000, 2, 30000, pair + everyGlyph()), true},
        {"marks", "GDEF", marks, true},
        {"pair positionings each of its own reading 3,000 class ranges", "GPOS", pairsByClass(1000, 3000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRawFont face(withTable(intact, c.tag, c.table), 20);
        ASSERT_TRUE(face.isValid());
        const PlainGlyphPairs pairs(face);
        EXPECT_EQ(pairs.readable(), c.readable);
        const Glyphs glyphs = glyphsOf(face, "ab");
        EXPECT_FALSE(pairs.plain(glyphs.first, glyphs.second));
    }
}

// Each layout table cut short at every length is read without reading past its end, whatever it then says.
TEST(PlainGlyphPairsTest, TablesCutShortAreNeverReadPastTheirEnd)
{
    const QByteArray intact = serifFile();
    ASSERT_FALSE(intact.isEmpty()) << "DejaVu Serif is not installed";
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern"}) {
        const int record = recordOf(intact, tag);
        ASSERT_GE(record, 0) << tag;
        const uint32_t length = u32At(intact, record + 12);
        for (uint32_t cut = 0; cut < length; cut += 1 + length / 60) {
            SCOPED_TRACE(testing::Message() << tag << " cut to " << cut << " bytes");
            QByteArray file = intact;
            putU32(&file, record + 12, cut);
            const QRawFont face(file, 20);
            ASSERT_TRUE(face.isValid());
            const PlainGlyphPairs pairs(face);
            for (const char* pair : {"AV", "ab", "fi", "To"}) {
                const Glyphs glyphs = glyphsOf(face, pair);
                static_cast<void>(pairs.plain(glyphs.first, glyphs.second));
            }
        }
    }
}

// A glyph's class is that of the first range of the class definition that holds it: at the edges of ranges in
// order, of ranges out of order, overlapping (by one glyph too), or of a start past their end (with a range after it
// that starts before it), and for glyphs in no range.
TEST(PlainGlyphPairsTest, PairsTakeTheClassOfTheFirstRangeHoldingTheirGlyphs)
{
    const QByteArray intact = serifFile();
    ASSERT_FALSE(intact.isEmpty()) << "DejaVu Serif is not installed";
    struct Case
    {
        const char* name;
        std::vector<ClassRange> ranges;
    };
    const Case cases[] = {
        {"in order", {{3, 3, 1}, {10, 19, 1}, {20, 20, 0}, {21, 29, 1}, {40, 40, 1}, {41, 60, 0}, {61, 70, 1}}},
        {"one", {{30, 30, 1}}},
        {"out of order", {{40, 49, 1}, {10, 19, 1}, {30, 35, 1}}},
        {"overlapping", {{10, 30, 1}, {20, 40, 0}, {35, 50, 1}, {5, 12, 0}}},
        {"sharing one glyph", {{10, 20, 1}, {20, 30, 0}, {31, 40, 1}}},
        {"a start past its end", {{10, 19, 1}, {30, 25, 1}, {40, 45, 1}}},
        {"a start past its end, then a range before that start", {{10, 19, 1}, {30, 25, 0}, {26, 28, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRawFont moved(withTable(intact, "GPOS", pairsByClassRanges(c.ranges, true)), 20);
        const QRawFont unmoved(withTable(intact, "GPOS", pairsByClassRanges(c.ranges, false)), 20);
        ASSERT_TRUE(moved.isValid());
        ASSERT_TRUE(unmoved.isValid());
        const PlainGlyphPairs pairs(moved);
        const PlainGlyphPairs others(unmoved); // what the face's other tables make of each pair
        ASSERT_TRUE(pairs.readable());
        const auto classOf = [&c](uint32_t glyph) {
            for (const ClassRange& range : c.ranges) {
                if (range.start <= glyph && glyph <= range.end) {
                    return range.value;
                }
            }
            return uint16_t(0);
        };
        int moving = 0;
        for (uint32_t first = 0; first < 80; ++first) {
            for (uint32_t second = 0; second < 80; ++second) {
                const bool movedByClass = classOf(first) == 1 && classOf(second) == 1;
                const bool plain = others.plain(first, second) && !movedByClass;
                moving += others.plain(first, second) && movedByClass ? 1 : 0;
                ASSERT_EQ(pairs.plain(first, second), plain) << first << " " << second;
            }
        }
        EXPECT_GT(moving, 0) << "no pair of the face's own is plain in class 1";
    }
}

} // namespace
