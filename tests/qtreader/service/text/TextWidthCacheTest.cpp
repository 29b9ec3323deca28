#include "qtreader/src/service/text/TextWidthCache.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QStringList>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <quazip5/quazipfile.h>

#include "qtreader/common/src/ui/PainterService.h"
#include "tests/qtreader/service/text/ChapterCharacters.h"
#include "tests/support/TestFiles.h"

namespace {

const QString kSerif = QStringLiteral("DejaVu Serif");

// A text is as wide as the font's own advance of it: the room the font gives each letter, side bearings and
// kerning included (an ink width with a fixed room read as "T his" at larger sizes).
TEST(TextWidthCacheTest, WidthIsTheFontsOwnAdvance)
{
    const char* const texts[] = {" ", "\"", "'", ",", ".", "a", "T", "W", "ab", "  ", ",.", "\u201C", "\u3002", "This"};
    TextWidthCache cache;
    for (const int size : {12, 18, 30}) {
        QFont font(kSerif);
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        for (const char* text : texts) {
            SCOPED_TRACE(testing::Message() << text << " at " << size);
            const QString decoded = QString::fromUtf8(text);
            EXPECT_EQ(cache.textWidth(size, decoded, kSerif), metrics.horizontalAdvance(decoded));
        }
    }
}

// A character after another one of its word takes the advance of the pair less that of the one before it: the
// font's kerning between the two is kept, and a word laid out character by character is as wide as the font
// sets it (to a pixel per character of rounding).
TEST(TextWidthCacheTest, ACharacterAfterAnotherKeepsTheirKerning)
{
    TextWidthCache cache;
    QFont font(kSerif);
    font.setPixelSize(30);
    const QFontMetrics metrics(font);
    // The face kerns these pairs: the precondition of the test.
    ASSERT_LT(metrics.horizontalAdvance(QStringLiteral("AV")),
              metrics.horizontalAdvance(QStringLiteral("A")) + metrics.horizontalAdvance(QStringLiteral("V")));
    TextWidthCache::Font* measured = cache.font(30, kSerif);
    for (const char* pair : {"AV", "To", "Te", "ab", "r,", "y."}) {
        SCOPED_TRACE(pair);
        const QString first = QString::fromUtf8(pair).left(1);
        const QString second = QString::fromUtf8(pair).mid(1);
        const int expected = metrics.horizontalAdvance(QString::fromUtf8(pair)) - metrics.horizontalAdvance(first);
        EXPECT_EQ(TextWidthCache::textWidthAfter(measured, first, second), expected);
        EXPECT_EQ(TextWidthCache::textWidthAfter(measured, first.toStdString(), second.toStdString()), expected);
        EXPECT_EQ(cache.textWidthAfter(30, first, second, kSerif), expected) << "again, from the pairs known";
    }
    const QString word = QStringLiteral("AVATAR To Tea");
    int laidOut = cache.textWidth(30, word.left(1), kSerif);
    for (int i = 1; i < word.size(); ++i) {
        laidOut += cache.textWidthAfter(30, word.mid(i - 1, 1), word.mid(i, 1), kSerif);
    }
    EXPECT_NEAR(laidOut, metrics.horizontalAdvance(word), word.size());
    EXPECT_LT(cache.textWidthAfter(30, QStringLiteral("A"), QStringLiteral("V"), kSerif),
              cache.textWidth(30, QStringLiteral("V"), kSerif));
}

TEST(TextWidthCacheTest, SizesAndFamiliesAreKeptApart)
{
    TextWidthCache cache;
    const QString text = QStringLiteral("m");
    // Measured in turn, each font must answer its own width, not the width of the font asked before.
    const int small = cache.textWidth(12, text, kSerif);
    const int large = cache.textWidth(30, text, kSerif);
    const int mono = cache.textWidth(30, text, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_LT(small, large);
    EXPECT_NE(large, mono);
    EXPECT_EQ(cache.textWidth(12, text, kSerif), small);
    EXPECT_EQ(cache.textWidth(30, text, kSerif), large);
    EXPECT_EQ(cache.font(30, kSerif), cache.font(30, kSerif));
    EXPECT_NE(cache.font(30, kSerif), cache.font(12, kSerif));
}

// Bold and italic text is measured in the font the page painting sets for it, each face in a font of its own.
TEST(TextWidthCacheTest, FacesAreMeasuredInTheFontThePaintingSets)
{
    struct Case
    {
        bool bold;
        bool italic;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    TextWidthCache cache;
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    PainterService painting(&painter);
    const QString text = QStringLiteral("THE BURIAL OF THE DEAD");
    const int regular = cache.textWidth(30, text, kSerif);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bold " << c.bold << " italic " << c.italic);
        painting.setFont(30, c.bold, false, c.italic ? 1 : 0, false, &kSerif);
        const int painted = QFontMetrics(painter.font()).horizontalAdvance(text);
        EXPECT_EQ(cache.textWidth(30, text, kSerif, c.bold, c.italic), painted);
        EXPECT_EQ(TextWidthCache::textWidth(cache.font(30, kSerif, c.bold, c.italic), text.toStdString()), painted);
        EXPECT_EQ(TextWidthCache::measureUncached(30, text, kSerif, c.bold, c.italic), painted);
        if (c.bold) {
            EXPECT_GT(painted, regular) << "bold letters are wider";
        }
        EXPECT_EQ(cache.font(30, kSerif, c.bold, c.italic) == cache.font(30, kSerif), !c.bold && !c.italic);
    }
    EXPECT_EQ(cache.textWidth(30, text, kSerif), regular) << "the regular face keeps its own widths";
}

// A family the book names but this machine lacks is painted in the face it is measured in, whatever faces the
// interface font lists (the reader's interface font names a Latin and a CJK family, which a painter would try
// before the face the font configuration puts in the missing family's place): otherwise every letter stands in
// a room measured for another face ("AbramS. I saacs").
TEST(TextWidthCacheTest, AFamilyThisMachineLacksIsPaintedInTheFaceItIsMeasuredIn)
{
    const QFont interfaceFont = QGuiApplication::font();
    QFont listed = interfaceFont;
    listed.setFamily(QStringLiteral("DejaVu Sans"));
    listed.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    listed.setStyleHint(QFont::SansSerif);
    QGuiApplication::setFont(listed);
    {
        TextWidthCache cache;
        QImage image(10, 10, QImage::Format_ARGB32);
        QPainter painter(&image);
        PainterService painting(&painter);
        const QString text = QStringLiteral("Abram S. Isaacs Name");
        for (const char* name : {"Times New Roman", "Arial", "Helvetica", "SimSun", "serif"}) {
            const QString family = QString::fromLatin1(name);
            for (const bool bold : {false, true}) {
                SCOPED_TRACE(testing::Message() << name << (bold ? " bold" : ""));
                painting.setFont(20, bold, false, 0, false, &family);
                const QFontMetrics painted = painter.fontMetrics();
                EXPECT_EQ(cache.textWidth(20, text, family, bold), painted.horizontalAdvance(text));
                for (const QChar letter : text) {
                    EXPECT_EQ(cache.textWidth(20, QString(letter), family, bold), painted.horizontalAdvance(letter))
                        << QString(letter).toStdString();
                }
            }
        }
    }
    QGuiApplication::setFont(interfaceFont);
}

// The engine's UTF-8 form of any text measures as the text it decodes to, whether or not it is one character
// of the basic plane.
TEST(TextWidthCacheTest, Utf8TextsMeasureLikeTheirDecodedText)
{
    const char* const texts[] = {
        "a",
        "\xC3\xA9",
        "\xE4\xB8\xAD",
        "\xEF\xBC\x8C",
        "\xF0\x9F\x98\x80",
        "\xF0\xA0\x80\x80", // one character
        "ab",
        "\xE4\xB8\xAD\xE6\x96\x87",
        "", // several or none
        "\xC3",
        "\xC0\xAF",
        "\xE4\xB8",
        "\xED\xA0\x80",
        "\x80",
        "\xFF", // malformed
    };
    TextWidthCache cache;
    TextWidthCache::Font* const font = cache.font(18, QString());
    for (const char* text : texts) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        const int expected = TextWidthCache::measureUncached(18, QString::fromUtf8(text), QString());
        EXPECT_EQ(TextWidthCache::textWidth(font, std::string(text)), expected);
        EXPECT_EQ(TextWidthCache::textWidth(font, std::string(text)), expected); // now from the cache
    }
}

class TextWidthCacheChapterTest : public testing::TestWithParam<std::tuple<Chapter, int>>
{
};

TEST_P(TextWidthCacheChapterTest, CachedWidthsEqualUncachedOnes)
{
    const auto& [chapter, pixelSize] = GetParam();
    const std::vector<std::string> characters = chapterCharacters(chapter);
    ASSERT_FALSE(characters.empty());
    for (const QString& family : {QString(), kSerif}) {
        SCOPED_TRACE(family.toStdString());
        TextWidthCache cache;
        TextWidthCache::Font* const font = cache.font(pixelSize, family);
        std::vector<int> expected;
        for (const std::string& character : characters) {
            expected.push_back(TextWidthCache::measureUncached(pixelSize, QString::fromStdString(character), family));
        }
        // First as the engine measures (UTF-8), then again from the cache in both forms.
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < characters.size(); ++i) {
                SCOPED_TRACE(characters[i]);
                EXPECT_EQ(TextWidthCache::textWidth(font, characters[i]), expected[i]);
                EXPECT_EQ(cache.textWidth(pixelSize, QString::fromStdString(characters[i]), family), expected[i]);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chapters, TextWidthCacheChapterTest,
                         testing::Combine(testing::ValuesIn(testChapters()), testing::Values(12, 18, 30)),
                         [](const testing::TestParamInfo<TextWidthCacheChapterTest::ParamType>& info) {
                             const std::string name = std::get<0>(info.param).name;
                             return (name == "moby-dick" ? std::string("MobyDick") : std::string("Sanguo")) + "At"
                                 + std::to_string(std::get<1>(info.param));
                         });

// A face of the table below: a family this machine has, or a font file a test book bundles.
struct Face
{
    const char* name;
    const char* family; // empty: the family the bundled file declares
    bool bold;
    bool italic;
    const char* bundledBook; // the book and the member holding the font file, or null
    const char* bundledMember;
};

void PrintTo(const Face& face, std::ostream* out)
{
    *out << face.name;
}

// The family of `face`, its file registered first when a book bundles it; empty when it cannot be.
QString familyOf(const Face& face)
{
    if (face.bundledBook == nullptr) {
        return QString::fromUtf8(face.family);
    }
    QuaZipFile member(QString::fromStdString(testDataPath(face.bundledBook)), QString::fromUtf8(face.bundledMember));
    if (!member.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const int id = QFontDatabase::addApplicationFontFromData(member.readAll());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

// Every distinct character (UTF-8, one code point each) of the whole text book at `relative`.
std::vector<std::string> bookCharacters(const std::string& relative)
{
    const QString text = QString::fromStdString(readWholeFile(testDataPath(relative)));
    std::vector<std::string> characters;
    QSet<uint> seen;
    for (const uint code : text.toUcs4()) {
        if (code != '\r' && code != '\n' && !seen.contains(code)) {
            seen.insert(code);
            characters.push_back(QString::fromUcs4(&code, 1).toStdString());
        }
    }
    return characters;
}

class TextWidthCacheFaceTest : public testing::TestWithParam<Face>
{
};

// Every character of whole books, and characters that shaping treats apart (marks, a tab, format characters,
// spaces of other widths, letters of scripts shaped by context, composed kana no installed face has and a
// compatibility ideograph a face lacks, which shaping sets from what they stand for, an object replacement
// character), measures at many sizes as the toolkit's shaping of it alone: the width the cache reads from the
// character's glyph, where shaping cannot change it, and the one it shapes elsewhere.
TEST_P(TextWidthCacheFaceTest, EachCharacterMeasuresAsItIsShaped)
{
    const Face& face = GetParam();
    const QString family = familyOf(face);
    ASSERT_FALSE(family.isEmpty()) << "the bundled face did not load";
    std::vector<std::string> characters = bookCharacters("txt/moby-dick.txt");
    const std::vector<std::string> chinese = bookCharacters("txt/sanguo-full-utf8.txt");
    characters.insert(characters.end(), chinese.begin(), chinese.end());
    for (const char* apart : {"\t", " ", "\u00A0", "\u00AD", "\u0301", "\u0308", "\u2002", "\u2003", "\u2009",
                              "\u200A", "\u200B", "\u200D", "\u2060", "\u3000", "\uFEFF", "\uFFFD", "\u05D0",
                              "\u0627", "\u0628", "\u0915", "\u0E01", "\uAC00", "\u1100", "\u3131", "\u3042",
                              "\u30A2", "\u3105", "\u0391", "\u0416", "\u2014", "\u2026", "\u00E9", "\u01C5",
                              "\u2160", "\uFF0C", "\u3002", "\u300C", "\u20AC", "\u221A", "\u2190", "\u00B7",
                              "\u02BC", "\u0375", "\u1E9E", "\uE000", "\u0378", "\x01", "\x7F", "\u30F7",
                              "\u30FA", "\uFA30", "\u2011", "\uFFFC"}) {
        characters.push_back(apart);
    }
    std::vector<std::string> differing;
    for (const int pixelSize : {7, 12, 17, 26, 41, 64}) {
        TextWidthCache cache;
        TextWidthCache::Font* const font = cache.font(pixelSize, family, face.bold, face.italic);
        const QFontMetrics shaping(PainterService::textFont(pixelSize, family, face.bold,
                                                            face.italic ? QFont::StyleItalic : QFont::StyleNormal));
        for (const std::string& character : characters) {
            const int shaped = shaping.horizontalAdvance(QString::fromStdString(character));
            const int measured = TextWidthCache::textWidth(font, character);
            if (measured != shaped && differing.size() < 20) {
                const uint code = QString::fromStdString(character).toUcs4().value(0);
                differing.push_back(QStringLiteral("U+%1 at %2: %3 for %4")
                                        .arg(code, 4, 16, QLatin1Char('0'))
                                        .arg(pixelSize)
                                        .arg(measured)
                                        .arg(shaped)
                                        .toStdString());
            }
        }
    }
    EXPECT_THAT(differing, testing::IsEmpty());
}

// Every pair of characters of a whole book's Latin text, and of the characters shaping sets apart (a ligature's
// letters, spaces, kerned capitals), measures at several sizes as the toolkit's shaping of the two less the first
// alone: the pairs the face's tables leave side by side, added up from the glyphs' own advances, and the pairs it
// shapes. Most pairs of the reading faces are not shaped.
TEST_P(TextWidthCacheFaceTest, EachPairMeasuresAsItIsShaped)
{
    const Face& face = GetParam();
    const QString family = familyOf(face);
    ASSERT_FALSE(family.isEmpty()) << "the bundled face did not load";
    QString characters;
    for (const std::string& character : bookCharacters("txt/moby-dick.txt")) {
        const QString decoded = QString::fromStdString(character);
        if (decoded.size() == 1 && decoded.at(0).unicode() < 0x590) {
            characters += decoded;
        }
    }
    characters += QStringLiteral("\u00A0\u00E9\u0153\u0391\u0416\u2014\u201C\u3002\uFF0C");
    std::vector<std::string> differing;
    std::size_t pairs = 0;
    std::size_t shaped = 0;
    for (const int pixelSize : {13, 41}) {
        TextWidthCache cache;
        TextWidthCache::Font* const font = cache.font(pixelSize, family, face.bold, face.italic);
        const QFontMetrics shaping(PainterService::textFont(pixelSize, family, face.bold,
                                                            face.italic ? QFont::StyleItalic : QFont::StyleNormal));
        for (const QChar first : characters) {
            const int alone = shaping.horizontalAdvance(QString(first));
            for (const QChar second : characters) {
                const QChar both[2] = {first, second};
                const int expected = shaping.horizontalAdvance(QString(both, 2)) - alone;
                const int measured = TextWidthCache::textWidthAfter(font, QString(first), QString(second));
                if (measured != expected && differing.size() < 20) {
                    differing.push_back(QStringLiteral("U+%1 U+%2 at %3: %4 for %5")
                                            .arg(first.unicode(), 4, 16, QLatin1Char('0'))
                                            .arg(second.unicode(), 4, 16, QLatin1Char('0'))
                                            .arg(pixelSize)
                                            .arg(measured)
                                            .arg(expected)
                                            .toStdString());
                }
                ++pairs;
            }
        }
        shaped += cache.shapedPairs();
    }
    EXPECT_THAT(differing, testing::IsEmpty());
    if (face.bundledBook == nullptr && std::string(face.family) != "cwTeXFangSong") {
        EXPECT_LT(shaped, pairs / 2) << "most pairs of a reading face are set side by side, without shaping";
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, TextWidthCacheFaceTest,
                         testing::Values(Face {"SerifRegular", "DejaVu Serif", false, false, nullptr, nullptr},
                                         Face {"SerifBold", "DejaVu Serif", true, false, nullptr, nullptr},
                                         Face {"SerifItalic", "DejaVu Serif", false, true, nullptr, nullptr},
                                         Face {"SansRegular", "DejaVu Sans", false, false, nullptr, nullptr},
                                         Face {"SansMono", "DejaVu Sans Mono", false, false, nullptr, nullptr},
                                         Face {"MathGyre", "DejaVu Math TeX Gyre", false, false, nullptr, nullptr},
                                         Face {"MicroHei", "WenQuanYi Micro Hei", false, false, nullptr, nullptr},
                                         Face {"FangSong", "cwTeXFangSong", false, false, nullptr, nullptr},
                                         Face {"Bundled", "", false, false, "epub/kusamakura-preview.epub",
                                               "EPUB/fonts/foobar.ttf"}),
                         [](const testing::TestParamInfo<Face>& info) { return std::string(info.param.name); });

// Two threads measure the same characters in the same fonts at the same time, one the engine's way and one
// the layout's way: each gets every width right, and nothing races.
// A pair holding a character written right to left is set right to left, and a bracket in it as the glyph of its
// mirror image: in a face whose closing parenthesis is wider than its opening one, each pair measures as shaped.
TEST(TextWidthCacheTest, PairsSetRightToLeftMeasureAsShaped)
{
    QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "DejaVu Sans is not installed";
    QByteArray font = file.readAll();
    // Renamed (in both encodings of its name table), so that the font database holds it apart from the machine's.
    font.replace(QByteArray("DejaVu Sans"), QByteArray("Mirror Sans"));
    font.replace(QByteArray("D\0e\0j\0a\0V\0u\0 \0S\0a\0n\0s", 21), QByteArray("M\0i\0r\0r\0o\0r\0 \0S\0a\0n\0s", 21));
    const quint32 closing = QRawFont(font, 20).glyphIndexesForString(QStringLiteral(")")).value(0);
    const auto u32At = [&font](int at) {
        const auto* b = reinterpret_cast<const unsigned char*>(font.constData()) + at;
        return int((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
    };
    const int tables = (uchar(font[4]) << 8) | uchar(font[5]);
    for (int i = 0; i < tables; ++i) {
        if (font.mid(12 + 16 * i, 4) == "hmtx") {
            const int advance = u32At(12 + 16 * i + 8) + 4 * int(closing);
            font[advance] = char(0x08); // 2048 units: an em
            font[advance + 1] = 0;
        }
    }
    const QString family
        = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFontFromData(font)).value(0);
    ASSERT_EQ(family, QStringLiteral("Mirror Sans"));
    TextWidthCache cache;
    TextWidthCache::Font* const measured = cache.font(20, family);
    const QFontMetrics shaping(PainterService::textFont(20, family, false, QFont::StyleNormal));
    for (const char* pair : {"\u061F(", "\u061F)", "(\u061F", "\u061B(", "\u060C(", "a(", "a)"}) {
        const QString both = QString::fromUtf8(pair);
        SCOPED_TRACE(both.toStdString());
        EXPECT_EQ(TextWidthCache::textWidthAfter(measured, both.left(1), both.mid(1)),
                  shaping.horizontalAdvance(both) - shaping.horizontalAdvance(both.left(1)));
    }
}

TEST(TextWidthCacheTest, TwoThreadsMeasureTheSameFontsAtOnce)
{
    std::vector<std::string> characters;
    for (const Chapter& chapter : testChapters()) {
        const std::vector<std::string> some = chapterCharacters(chapter);
        characters.insert(characters.end(), some.begin(), some.end());
    }
    characters.push_back("ab"); // a text of several units is kept under the font's lock
    const int sizes[] = {12, 18, 30};
    std::vector<int> expected;
    for (const int size : sizes) {
        for (const std::string& character : characters) {
            expected.push_back(TextWidthCache::measureUncached(size, QString::fromStdString(character), QString()));
        }
    }

    TextWidthCache cache;
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    const auto measure = [&](bool utf8) {
        started.wait();
        std::vector<int> widths;
        for (const int size : sizes) {
            for (const std::string& character : characters) {
                widths.push_back(utf8 ? TextWidthCache::textWidth(cache.font(size, QString()), character)
                                      : cache.textWidth(size, QString::fromStdString(character), QString()));
            }
        }
        return widths;
    };
    std::future<std::vector<int>> engine = std::async(std::launch::async, measure, true);
    std::future<std::vector<int>> layout = std::async(std::launch::async, measure, false);
    go.set_value();
    EXPECT_EQ(engine.get(), expected);
    EXPECT_EQ(layout.get(), expected);
}

// A font keeps room for the pairs it has measured, not for thousands: a book's headings, subscripts and table
// cells make a font each, and a table of 128 KiB in each of a hundred fonts was most of a parse's memory.
TEST(TextWidthCacheTest, AFontUsedForAFewWordsHoldsLittleForItsPairs)
{
    TextWidthCache cache;
    const QString heading = QStringLiteral("The Table of Contents");
    constexpr int kFonts = 40;
    for (int size = 10; size < 10 + kFonts; ++size) {
        for (int i = 1; i < heading.size(); ++i) {
            static_cast<void>(cache.textWidthAfter(size, heading.mid(i - 1, 1), heading.mid(i, 1), kSerif));
        }
    }
    EXPECT_LE(cache.pairTableBytes(), std::size_t(kFonts) * 4096);
}

// A font holds some 8/f bytes for each pair it keeps right after a table grew at f full (a third to a half full:
// 16 to 24 bytes; the tables it gave up are freed, no thread reading them here) and fewer as the new table fills,
// whether it saw a few dozen pairs or a few thousand: with four slots to choose from and the units only multiplied,
// a table grew when a sixth of it was taken (the first ideographs of a chapter crowded a few runs of slots), and the
// running text's face held 55 to 64 bytes a pair at 45 and 64 characters, the tables it gave up included. Pairs of
// the first characters of a real chapter, each pair once, in the application's face and a Latin one; 40 and 51
// characters end just after a table grew.
TEST(TextWidthCacheTest, AFontHoldsAFewBytesForEachPairItKeeps)
{
    for (const Chapter& chapter : testChapters()) {
        const std::vector<std::string> characters = chapterCharacters(chapter);
        for (const std::size_t count :
             {std::size_t(8), std::size_t(24), std::size_t(40), std::size_t(45), std::size_t(51), std::size_t(64)}) {
            ASSERT_GE(characters.size(), count);
            for (const QString& family : {QString(), kSerif}) {
                SCOPED_TRACE(testing::Message()
                             << chapter.name << ", " << count << " characters, " << family.toStdString());
                TextWidthCache cache;
                TextWidthCache::Font* const font = cache.font(20, family);
                for (std::size_t first = 0; first < count; ++first) {
                    for (std::size_t second = 0; second < count; ++second) {
                        static_cast<void>(TextWidthCache::textWidthAfter(font, characters[first], characters[second]));
                    }
                }
                const std::size_t pairs = count * count;
                EXPECT_LE(cache.pairTableBytes(), std::max<std::size_t>(26 * pairs, 1024)) << pairs << " pairs";
            }
        }
    }
}

// A font keeps the widths of single characters in a few hundred bytes for each block of 256 characters its text
// uses, and a book's fonts for headings and spans mostly use two: the ASCII letters, and the dashes and quotation
// marks of the block from U+2000. Each font made a directory of 2 KiB for any character past U+00FF, and a page of
// 1 KiB per block.
TEST(TextWidthCacheTest, AFontHoldsLittleForTheWidthsOfSingleCharacters)
{
    TextWidthCache cache;
    const QString heading = QStringLiteral("\u201CThe Whale\u201D \u2014 Chapter 1, \u2018Loomings\u2019");
    constexpr int kFonts = 40;
    for (int size = 10; size < 10 + kFonts; ++size) {
        TextWidthCache::Font* const font = cache.font(size, kSerif);
        for (int i = 0; i < heading.size(); ++i) {
            EXPECT_EQ(TextWidthCache::textWidth(font, heading.mid(i, 1)),
                      TextWidthCache::measureUncached(size, heading.mid(i, 1), kSerif));
        }
    }
    EXPECT_LE(cache.unitPageBytes(), std::size_t(kFonts) * 1280);
}

// A character wider than a page's slot holds (a font tens of thousands of pixels high) is as wide as the font
// sets it, measured and known, and so are the characters of its page.
TEST(TextWidthCacheTest, ACharacterOfTensOfThousandsOfPixelsKeepsItsWidth)
{
    TextWidthCache cache;
    const QString text = QStringLiteral("W\u2014i\u4E2D");
    bool wide = false;
    for (const int size : {20000, 40000, 70000}) {
        TextWidthCache::Font* const font = cache.font(size, QString());
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < text.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "unit " << i << " at " << size << ", round " << round);
                const int expected = TextWidthCache::measureUncached(size, text.mid(i, 1), QString());
                wide = wide || expected > 32767;
                EXPECT_EQ(TextWidthCache::textWidth(font, text.mid(i, 1)), expected);
                EXPECT_EQ(TextWidthCache::textWidth(font, text.mid(i, 1).toStdString()), expected);
            }
        }
    }
    EXPECT_TRUE(wide) << "no character was wider than 32,767 pixels: the wide case went untested";
}

// The pairs of a font that measures thousands of them are right whichever table they are read from while it
// grows, with two threads measuring them at once (the engine's UTF-8 form and the layout's), and the font keeps
// at most twice the room of its largest table, four bytes a slot.
TEST(TextWidthCacheTest, PairsStayRightWhileTheirTableGrows)
{
    QString letters;
    for (char c = 'a'; c <= 'z'; ++c) {
        letters += QLatin1Char(c);
        letters += QLatin1Char(c - 'a' + 'A');
    }
    letters += QStringLiteral("0123456789");
    letters += QStringLiteral(".,;:'\"-()?!");
    QFont font(kSerif);
    font.setPixelSize(30);
    const QFontMetrics metrics(font);
    std::vector<std::pair<QString, QString>> pairs;
    std::vector<int> expected;
    for (const QChar first : letters) {
        for (const QChar second : letters) {
            pairs.emplace_back(QString(first), QString(second));
            expected.push_back(metrics.horizontalAdvance(QString(first) + second) - metrics.horizontalAdvance(first));
        }
    }
    ASSERT_GT(pairs.size(), 4096u);

    TextWidthCache cache;
    TextWidthCache::Font* const measured = cache.font(30, kSerif);
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    const auto measure = [&](bool utf8) {
        started.wait();
        std::vector<int> widths;
        for (const auto& [first, second] : pairs) {
            widths.push_back(utf8 ? TextWidthCache::textWidthAfter(measured, first.toStdString(), second.toStdString())
                                  : TextWidthCache::textWidthAfter(measured, first, second));
        }
        return widths;
    };
    std::future<std::vector<int>> engine = std::async(std::launch::async, measure, true);
    std::future<std::vector<int>> layout = std::async(std::launch::async, measure, false);
    go.set_value();
    EXPECT_EQ(engine.get(), expected);
    EXPECT_EQ(layout.get(), expected);
    EXPECT_EQ(measure(false), expected) << "again, from the tables";
    EXPECT_LE(cache.pairTableBytes(), std::size_t(2) << 16);
}

// The pairs of a font that grows its table through every size, and their widths, as the font sets them.
struct GrowingPairs
{
    GrowingPairs()
    {
        QString letters;
        for (char c = 'a'; c <= 'z'; ++c) {
            letters += QLatin1Char(c);
            letters += QLatin1Char(c - 'a' + 'A');
        }
        letters += QStringLiteral("0123456789.,;:'\"-()?!");
        QFont font(kSerif);
        font.setPixelSize(kSize);
        const QFontMetrics metrics(font);
        for (const QChar first : letters) {
            for (const QChar second : letters) {
                pairs.emplace_back(QString(first), QString(second));
                widths.push_back(metrics.horizontalAdvance(QString(first) + second) - metrics.horizontalAdvance(first));
            }
        }
    }
    static constexpr int kSize = 30;
    std::vector<std::pair<QString, QString>> pairs;
    std::vector<int> widths;
};

// A font measured from one thread holds the table it reads pairs from and no other: a table it outgrew is freed
// at once when no thread reads. Fonts kept every table they gave up, as much again as the last one (a textbook's
// running text: some 16 to 24 bytes a pair more). Its pairs read right, measured and then known.
TEST(TextWidthCacheTest, AFontFreesTheTablesItOutgrew)
{
    const GrowingPairs expected;
    ASSERT_GT(expected.pairs.size(), 4096u) << "the table must grow from its first size several times";
    TextWidthCache cache;
    TextWidthCache::Font* const font = cache.font(GrowingPairs::kSize, kSerif);
    for (const bool known : {false, true}) {
        std::vector<int> widths;
        for (const auto& [first, second] : expected.pairs) {
            widths.push_back(TextWidthCache::textWidthAfter(font, first, second));
        }
        EXPECT_EQ(widths, expected.widths) << (known ? "known" : "measured");
        const std::size_t bytes = cache.pairTableBytes();
        // One table is four bytes for each of a power of two of slots; a table and those it outgrew are not.
        EXPECT_EQ(bytes & (bytes - 1), 0u) << bytes << " bytes: more than one table";
        EXPECT_GE(bytes, 4 * expected.pairs.size());
    }
}

// Threads that read a known pair of a font over and over while another thread makes the font outgrow table after
// table read it right, and never from a table freed under them (the address sanitizer's build sees such a read):
// a table is freed only when no thread reads one, and every thread counts itself in before it takes the table.
TEST(TextWidthCacheTest, ReadersOfAKnownPairOutliveTheTablesAFontOutgrows)
{
    const GrowingPairs growing;
    const QString first = QStringLiteral("A");
    const QString second = QStringLiteral("V");
    for (const int size : {11, 12, 14, 16, 17, 20, 22, 25, 30, 36}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        QFont face(kSerif);
        face.setPixelSize(size);
        const QFontMetrics metrics(face);
        const int expected = metrics.horizontalAdvance(first + second) - metrics.horizontalAdvance(first);
        TextWidthCache cache;
        TextWidthCache::Font* const font = cache.font(size, kSerif);
        ASSERT_EQ(TextWidthCache::textWidthAfter(font, first, second), expected);
        std::atomic<bool> grown {false};
        const auto read = [&]() {
            std::size_t wrong = 0;
            std::size_t reads = 0;
            while (!grown.load(std::memory_order_relaxed) || reads == 0) {
                wrong += TextWidthCache::textWidthAfter(font, first, second) != expected ? 1 : 0;
                ++reads;
            }
            return wrong;
        };
        std::vector<std::future<std::size_t>> readers;
        for (int i = 0; i < 3; ++i) {
            readers.push_back(std::async(std::launch::async, read));
        }
        for (const auto& [before, after] : growing.pairs) {
            TextWidthCache::textWidthAfter(font, before, after);
        }
        grown.store(true);
        for (std::future<std::size_t>& reader : readers) {
            EXPECT_EQ(reader.get(), 0u);
        }
    }
}

// Each pair of a font is measured through Qt once, however many pairs the font has seen and in whatever order
// they come back: a pair whose slot another pair took used to be shaped again at every return (a sixth of a
// textbook's pair measuring), and shaping is most of what a pair costs.
TEST(TextWidthCacheTest, EachPairOfAFontIsShapedOnce)
{
    QString letters;
    for (char c = 'a'; c <= 'z'; ++c) {
        letters += QLatin1Char(c);
        letters += QLatin1Char(c - 'a' + 'A');
    }
    letters += QStringLiteral("0123456789");
    TextWidthCache cache;
    TextWidthCache::Font* const measured = cache.font(20, kSerif);
    std::vector<int> first;
    std::size_t shapedOnce = 0;
    for (const bool again : {false, true}) {
        std::vector<int> widths;
        for (const QChar before : letters) {
            for (const QChar after : letters) {
                widths.push_back(TextWidthCache::textWidthAfter(measured, QString(before), QString(after)));
            }
        }
        if (again) {
            EXPECT_EQ(widths, first);
            EXPECT_EQ(cache.shapedPairs(), shapedOnce) << "a pair shaped before is shaped again";
        }
        first = widths;
        shapedOnce = cache.shapedPairs();
    }
    // Pairs the face sets side by side are not shaped at all.
    EXPECT_GT(shapedOnce, 0u);
    EXPECT_LE(shapedOnce, std::size_t(letters.size() * letters.size()));
}

// A pair is as wide as the font sets it however far the second character moves against its width alone: a
// combining mark after its letter (no advance in the pair, a whole one alone) and kerned capitals at sizes where
// the kerning is dozens of pixels. Read twice: measured, then known.
TEST(TextWidthCacheTest, PairsKernedByManyPixelsKeepTheirWidths)
{
    const char* const pairs[] = {"AV", "To", "LT", "Yo", "ab", "e\u0301", "a\u0308", "\u0301a"};
    TextWidthCache cache;
    bool farKerned = false;
    for (const int size : {20, 90, 400, 1000}) {
        QFont font(kSerif);
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        TextWidthCache::Font* const measured = cache.font(size, kSerif);
        for (const char* pair : pairs) {
            SCOPED_TRACE(testing::Message() << pair << " at " << size);
            const QString both = QString::fromUtf8(pair);
            const QString first = both.left(1);
            const QString second = both.mid(1);
            const int expected = metrics.horizontalAdvance(both) - metrics.horizontalAdvance(first);
            const int kerning = expected - metrics.horizontalAdvance(second);
            farKerned = farKerned || kerning < -64 || kerning > 63;
            for (int round = 0; round < 2; ++round) {
                EXPECT_EQ(TextWidthCache::textWidthAfter(measured, first.toStdString(), second.toStdString()),
                          expected);
                EXPECT_EQ(TextWidthCache::textWidthAfter(measured, first, second), expected);
            }
        }
    }
    EXPECT_TRUE(farKerned) << "no pair moved by more than 64 pixels: the far cases went untested";
}

// Threads measuring random pairs of many fonts at once (letters, Latin-1 and past it, combining marks, CJK, the
// two halves of characters past the basic plane) read every pair as wide as a fresh measurement says, while the
// fonts make their pages, directories and pair tables under them; read again, from the tables, still so.
TEST(TextWidthCacheTest, PairsOfManyFontsStayRightUnderThreads)
{
    std::vector<char16_t> units;
    for (char16_t unit = 'A'; unit <= 'z'; ++unit) {
        units.push_back(unit);
    }
    for (const char16_t unit :
         {u'\u00E9', u'\u00FF', u'\u0100',        u'\u0153',        u'\u01FF',        u'\u0301',       u'\u0308',
          u'\u0327', u'\u03A9', u'\u0416',        u'\u1E9E',        u'\u2014',        u'\u201C',       u'\u3002',
          u'\u4E2D', u'\uFB01', char16_t(0xD83D), char16_t(0xDE00), char16_t(0xD835), char16_t(0xDC00)}) {
        units.push_back(unit);
    }
    struct Face
    {
        int size;
        bool bold;
        bool italic;
    };
    const std::vector<Face> faces = {{9, false, false}, {30, true, false}, {200, false, true}, {1000, false, false}};
    struct Pair
    {
        std::size_t face;
        QChar first;
        QChar second;
        int expected;
    };
    std::vector<Pair> pairs;
    uint32_t seed = 12345;
    const auto next = [&seed](std::size_t below) {
        seed = seed * 1103515245u + 12345u;
        return std::size_t(seed >> 8) % below;
    };
    for (std::size_t face = 0; face < faces.size(); ++face) {
        const QFontMetrics metrics(PainterService::textFont(
            faces[face].size, kSerif, faces[face].bold, faces[face].italic ? QFont::StyleItalic : QFont::StyleNormal));
        for (int i = 0; i < 400; ++i) {
            const QChar first(units[next(units.size())]);
            const QChar second(units[next(units.size())]);
            const QChar both[2] = {first, second};
            pairs.push_back({face, first, second,
                             metrics.horizontalAdvance(QString(both, 2)) - metrics.horizontalAdvance(QString(first))});
        }
    }

    TextWidthCache cache;
    std::vector<TextWidthCache::Font*> fonts;
    for (const Face& face : faces) {
        fonts.push_back(cache.font(face.size, kSerif, face.bold, face.italic));
    }
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    const auto measure = [&](std::size_t offset) {
        started.wait();
        std::vector<int> widths(pairs.size());
        for (std::size_t n = 0; n < pairs.size(); ++n) {
            const std::size_t i = (n * 7 + offset) % pairs.size(); // each thread in another order
            const Pair& pair = pairs[i];
            const QString first(pair.first);
            const QString second(pair.second);
            widths[i] = (n % 2 == 0 && !pair.first.isSurrogate() && !pair.second.isSurrogate())
                ? TextWidthCache::textWidthAfter(fonts[pair.face], first.toStdString(), second.toStdString())
                : TextWidthCache::textWidthAfter(fonts[pair.face], first, second);
        }
        return widths;
    };
    std::vector<int> expected;
    for (const Pair& pair : pairs) {
        expected.push_back(pair.expected);
    }
    std::vector<std::future<std::vector<int>>> threads;
    for (std::size_t t = 0; t < 4; ++t) {
        threads.push_back(std::async(std::launch::async, measure, t * 101));
    }
    go.set_value();
    for (auto& thread : threads) {
        EXPECT_EQ(thread.get(), expected);
    }
    EXPECT_EQ(measure(0), expected) << "again, from the tables";
}

// A pair kerned by exactly the most a slot holds, and by one pixel more: the first size at which a kerned
// capital pair moves its second letter by 15, 16 and 17 pixels. Read twice: measured, then known.
TEST(TextWidthCacheTest, PairsKernedAtTheBoundOfASlotKeepTheirWidths)
{
    const char* const pairs[] = {"AV", "To", "Yo", "LT", "Ty", "Vo", "T.", "Y,"};
    std::vector<int> found;
    TextWidthCache cache;
    for (int size = 20; size <= 1000 && found.size() < 3; size += 1) {
        QFont font(kSerif);
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        for (const char* pair : pairs) {
            const QString first = QString::fromLatin1(pair, 1);
            const QString second = QString::fromLatin1(pair + 1, 1);
            const int expected = metrics.horizontalAdvance(first + second) - metrics.horizontalAdvance(first);
            const int kerning = expected - metrics.horizontalAdvance(second);
            if ((kerning != -15 && kerning != -16 && kerning != -17)
                || std::find(found.begin(), found.end(), kerning) != found.end()) {
                continue;
            }
            found.push_back(kerning);
            SCOPED_TRACE(testing::Message() << pair << " kerned " << kerning << " at " << size);
            TextWidthCache::Font* const measured = cache.font(size, kSerif);
            for (int round = 0; round < 2; ++round) {
                EXPECT_EQ(TextWidthCache::textWidthAfter(measured, first, second), expected);
                EXPECT_EQ(TextWidthCache::textWidthAfter(measured, first.toStdString(), second.toStdString()),
                          expected);
            }
        }
    }
    EXPECT_EQ(found.size(), 3u) << "no pair kerned by each of -15, -16 and -17 pixels";
}

} // namespace
