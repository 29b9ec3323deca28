#include "qtreader/src/service/text/PlainGlyphPairs.h"

#include <cstdint>
#include <functional>
#include <string>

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
    // "AV", "To", "r,": kerned by pair positioning; "fi", "ff": a ligature; "ij": substituted before marks; "Yo":
    // kerned; the rest set side by side.
    const Case cases[]
        = {{"AV", false}, {"To", false}, {"r,", false}, {"fi", false}, {"ff", false}, {"ij", false}, {"Yo", false},
           {"ab", true},  {"he", true},  {"nd", true},  {"e,", true},  {"12", true},  {"a ", true},  {" t", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair);
        const Glyphs glyphs = glyphsOf(face, c.pair);
        ASSERT_NE(glyphs.first, 0u);
        ASSERT_NE(glyphs.second, 0u);
        EXPECT_EQ(pairs.plain(glyphs.first, glyphs.second), c.plain);
    }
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

} // namespace
