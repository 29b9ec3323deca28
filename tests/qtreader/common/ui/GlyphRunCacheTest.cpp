#include "qtreader/common/src/ui/GlyphRunCache.h"

#include <iterator>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/PainterService.h"

namespace {

// Every character of `text` (a surrogate pair or a letter with its combining mark as one) in each of `fonts`,
// one per cell, drawn through the adapter with or without a glyph cache.
QImage paintCharacters(const QString& text, const std::vector<QFont>& fonts, GlyphRunCache* cache)
{
    QImage image(1200, 30 * static_cast<int>(fonts.size()) + 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterService adapter(&painter);
    adapter.setGlyphCache(cache);
    adapter.setPenColor(QColor(20, 30, 40));
    int y = 25;
    for (const QFont& font : fonts) {
        painter.setFont(font);
        int x = 2;
        for (int i = 0; i < text.size(); ++i) {
            int units = 1;
            if (text.at(i).isHighSurrogate()
                || (i + 1 < text.size() && text.at(i + 1).category() == QChar::Mark_NonSpacing)) {
                units = 2;
            }
            // Half pixels too: glyphs stand where the layout puts them, not only on whole pixels.
            adapter.drawText(QPointF(x + (i % 2) * 0.5, y), text.mid(i, units));
            i += units - 1;
            x += 19;
        }
        y += 30;
    }
    return image;
}

// A character drawn from its kept glyphs gives the very pixels the toolkit's own drawing of it gives: kerned
// Latin letters, CJK characters and marks (in a Latin face: from a fallback face), right-to-left letters, a
// letter with a combining mark, a character beyond the basic plane, in regular, bold and bold italic faces and in
// a family this machine lacks; the second painting, from glyphs kept by the first, too.
TEST(GlyphRunCacheTest, CharactersFromKeptGlyphsArePaintedAsTheToolkitPaintsThem)
{
    const QString text = QString::fromUtf8("AVTo fi\u201cAhab\u2019s\u201d \u2014 na\u00efve caf\u00e9 "
                                           "\u03b1\u03b2 \u6f22\u5b57\u304b\u306a\u3002 \u0639\u0631\u0628 "
                                           "e\u0301 \U0001D400\t");
    const std::vector<QFont> fonts = {
        PainterService::textFont(16, QStringLiteral("DejaVu Serif"), false, QFont::StyleNormal),
        PainterService::textFont(22, QStringLiteral("DejaVu Serif"), true, QFont::StyleItalic),
        PainterService::textFont(18, QStringLiteral("WenQuanYi Micro Hei"), false, QFont::StyleNormal),
        PainterService::textFont(20, QStringLiteral("Times New Roman"), true, QFont::StyleNormal),
    };
    const QImage drawn = paintCharacters(text, fonts, nullptr);
    GlyphRunCache cache;
    EXPECT_EQ(paintCharacters(text, fonts, &cache), drawn);
    EXPECT_GT(cache.size(), 100);
    EXPECT_EQ(paintCharacters(text, fonts, &cache), drawn) << "from the glyphs kept";
}

// The characters of a mixed Chinese and Latin line: ideographs, full-width punctuation and letters, Latin, Greek
// and Cyrillic letters, typographic quotes and dashes, spaces, and characters the CJK faces lack (a snowman and a
// mathematical letter beyond the basic plane, drawn from fallback faces).
const QString kMixedLine = QString::fromUtf8("\u7b2c\u4e00\u56de\u3000\u5bb4\u6843\u56ed\u8c6a\u6770\u4e09\u7ed3"
                                             "\u4e49\uff0c\u65a9\u9ec4\u5dfe\u3002Liu Bei (\u5218\u5907) said: "
                                             "\u201cOK!\u201d \u2014 \u300a\u4e09\u56fd\u300b\u3001\uff1b\uff1a\uff1f"
                                             "\uff01\uff08\u4e0a\uff09\uff21\uff22\uff11\uff12 \u00bd\u20ac\u03b1"
                                             "\u0416 \u2603\U0001D400");

// The code points of `text`, one text each.
QStringList charactersOf(const QString& text)
{
    QStringList characters;
    for (int i = 0; i < text.size(); ++i) {
        const int units = text.at(i).isHighSurrogate() ? 2 : 1;
        characters << text.mid(i, units);
        i += units - 1;
    }
    return characters;
}

// Whatever way the cache comes by a character's glyphs, they are the glyphs, positions and face the toolkit's text
// layout gives it: in faces whose shaping of a lone character is their character map's glyph (the CJK faces) and
// in faces with substitutions that apply by default (the Latin one), for characters the face lacks too.
TEST(GlyphRunCacheTest, GlyphsAreTheOnesTheTextLayoutMakes)
{
    const std::vector<QFont> fonts = {
        PainterService::textFont(18, QStringLiteral("WenQuanYi Micro Hei"), false, QFont::StyleNormal),
        PainterService::textFont(24, QStringLiteral("WenQuanYi Micro Hei"), true, QFont::StyleNormal),
        PainterService::textFont(20, QStringLiteral("AR PL SungtiL GB"), false, QFont::StyleNormal),
        PainterService::textFont(16, QStringLiteral("DejaVu Serif"), false, QFont::StyleItalic),
    };
    const QStringList characters = charactersOf(kMixedLine);
    for (const QFont& font : fonts) {
        SCOPED_TRACE(font.family().toStdString() + (font.bold() ? " bold" : ""));
        ASSERT_FALSE(QRawFont::fromFont(font).supportsCharacter(0x2603u)) << "a character the face lacks";
        GlyphRunCache cache;
        for (int round = 0; round < 2; ++round) { // shaped, then kept
            for (const QString& character : characters) {
                SCOPED_TRACE("U+" + QString::number(character.toUcs4().front(), 16).toStdString());
                const QVector<QGlyphRun>* runs = cache.runsOf(font, character);
                ASSERT_NE(runs, nullptr);
                const QVector<QGlyphRun> expected = GlyphRunCache::shapeThroughLayout(font, character);
                ASSERT_EQ(runs->size(), expected.size());
                for (int i = 0; i < runs->size(); ++i) {
                    const QGlyphRun& run = runs->at(i);
                    EXPECT_EQ(run.glyphIndexes(), expected.at(i).glyphIndexes());
                    EXPECT_EQ(run.positions(), expected.at(i).positions());
                    EXPECT_TRUE(run.rawFont() == expected.at(i).rawFont())
                        << run.rawFont().familyName().toStdString() << " instead of "
                        << expected.at(i).rawFont().familyName().toStdString();
                    EXPECT_EQ(run.flags(), expected.at(i).flags());
                }
            }
        }
    }
    GlyphRunCache cache;
    EXPECT_EQ(paintCharacters(kMixedLine, fonts, &cache), paintCharacters(kMixedLine, fonts, nullptr));
}

// Only a face whose shaping of a lone character is its character map's glyph gives glyphs without the text
// layout: after one character of a script shaped as a probe, a CJK face with pair kerning alone gives every
// character it holds from its map; the Latin faces (substitutions that apply by default) and a CJK face with
// substitutions of the other shaping model shape every character.
TEST(GlyphRunCacheTest, FacesWithoutDefaultSubstitutionsGiveGlyphsFromTheirMap)
{
    const struct
    {
        const char* family;
        bool byMap;
    } faces[] = {
        {"WenQuanYi Micro Hei", true}, // pair kerning only
        {"WenQuanYi Micro Hei Mono", true},
        {"AR PL SungtiL GB", false}, // substitutions in a table of the other shaping model ('mort')
        {"DejaVu Serif", false}, // ccmp, locl, liga
        {"DejaVu Sans", false},
    };
    const QStringList characters = charactersOf(kMixedLine);
    for (const auto& face : faces) {
        SCOPED_TRACE(face.family);
        const QFont font = PainterService::textFont(20, QString::fromLatin1(face.family), false, QFont::StyleNormal);
        EXPECT_EQ(GlyphRunCache::shapesLoneCharactersByMap(QRawFont::fromFont(font)), face.byMap);
        GlyphRunCache cache;
        for (const QString& character : characters) {
            cache.runsOf(font, character);
        }
        if (face.byMap) {
            // A probe per script, the spaces, and the two characters the face lacks.
            EXPECT_LE(cache.layoutsMade(), 16) << "of " << characters.size();
        } else {
            EXPECT_EQ(cache.layoutsMade(), cache.size());
        }
    }
}

// Texts are kept per font; the empty text, texts longer than a label and texts with a control or a separator of
// lines are not (the adapter draws them as they are).
TEST(GlyphRunCacheTest, KeepsSingleCharactersPerFont)
{
    GlyphRunCache cache;
    const QFont serif = PainterService::textFont(20, QStringLiteral("DejaVu Serif"), false, QFont::StyleNormal);
    const QFont bold = PainterService::textFont(20, QStringLiteral("DejaVu Serif"), true, QFont::StyleNormal);
    EXPECT_EQ(cache.runsOf(serif, QString()), nullptr);
    EXPECT_EQ(cache.runsOf(serif, QString(GlyphRunCache::kMaxLabelUnits + 1, QLatin1Char('a'))), nullptr);
    for (const char* text : {"a\tb", "a\nb", "a\u2028b", "a\u2029b", "a\u200eb"}) {
        EXPECT_EQ(cache.runsOf(serif, QString::fromUtf8(text)), nullptr) << text;
    }
    EXPECT_EQ(cache.size(), 0);
    const QVector<QGlyphRun>* a = cache.runsOf(serif, QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size(), 1);
    EXPECT_EQ(a->front().glyphIndexes().size(), 1);
    EXPECT_EQ(a->front().positions().front(), QPointF(0, 0)) << "the baseline starts at the point drawn at";
    EXPECT_EQ(cache.runsOf(serif, QStringLiteral("a")), a) << "kept";
    EXPECT_NE(cache.runsOf(bold, QStringLiteral("a")), a) << "another font, its own glyphs";
    EXPECT_EQ(cache.size(), 2);
}

// A text is found by the font and the text asked for, whatever was asked before: a font made again (equal, not a
// copy) finds what was kept for it, another font or text its own; a lone soft hyphen is never kept.
TEST(GlyphRunCacheTest, KeptTextsAreFoundByFontAndText)
{
    GlyphRunCache cache;
    const auto serif
        = [] { return PainterService::textFont(20, QStringLiteral("DejaVu Serif"), false, QFont::StyleNormal); };
    const QFont bold = PainterService::textFont(20, QStringLiteral("DejaVu Serif"), true, QFont::StyleNormal);
    const QVector<QGlyphRun>* a = cache.runsOf(serif(), QStringLiteral("a"));
    const QVector<QGlyphRun>* ab = cache.runsOf(serif(), QStringLiteral("ab"));
    const QVector<QGlyphRun>* boldA = cache.runsOf(bold, QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(boldA, nullptr);
    EXPECT_EQ(cache.size(), 3);
    const struct
    {
        QFont font;
        QString text;
        const QVector<QGlyphRun>* kept;
    } cases[] = {
        {serif(), QStringLiteral("a"), a},
        {bold, QStringLiteral("a"), boldA},
        {serif(), QStringLiteral("ab"), ab},
        {serif(), QStringLiteral("a"), a},
        {serif(), QStringLiteral("a"), a},
        {bold, QStringLiteral("a"), boldA},
        {serif(), QString(QChar::SoftHyphen), nullptr},
        {bold, QStringLiteral("a\u00adb"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.font.bold() ? " bold" : ""));
        EXPECT_EQ(cache.runsOf(c.font, c.text), c.kept);
    }
    EXPECT_EQ(cache.size(), 3);
    EXPECT_EQ(ab->front().glyphIndexes().size(), 2);
}

// Short texts drawn at every painting (the bookmark hint, page numbers, list markers) are kept whole, shaped
// through the text layout, and give the toolkit's pixels: kerned and ligated Latin text, Chinese with Latin letters
// and digits, right-to-left letters, a letter with a combining mark, characters from fallback faces, at whole and
// half pixels, in regular and bold faces and in a family this machine lacks; the second painting too.
TEST(GlyphRunCacheTest, ShortTextsFromKeptGlyphsArePaintedAsTheToolkitPaintsThem)
{
    const char* const texts[] = {
        "Right click to add a bookmark",
        "\u53f3\u952e\u5355\u51fb\u6dfb\u52a0\u4e66\u7b7e",
        "12 / 1835",
        "iv.",
        "office AVTo \u201cfly\u201d",
        "\u7b2c3\u7ae0 Ahab\u2019s \u2014 \u00bd",
        "\u0645\u0631\u062d\u0628\u0627 123",
        "cafe\u0301 \u2603\U0001D400",
        // Words read right to left, between right-to-left marks as they are drawn: Hebrew, joined Arabic with the
        // quotation marks turned, and brackets and a full stop around letters.
        "\u200F\u05D4\u05D5\u05E6\u05D0\u05EA\u200F",
        "\u200F\u00AB\u064A\u0639\u0645\u0644\u00BB\u200F",
        "\u200F(\u05E9\u05DC\u05D5\u05DD).\u200F",
    };
    const std::vector<QFont> fonts = {
        PainterService::textFont(20, QStringLiteral("DejaVu Serif"), false, QFont::StyleNormal),
        PainterService::textFont(17, QStringLiteral("WenQuanYi Micro Hei"), true, QFont::StyleNormal),
        PainterService::textFont(15, QStringLiteral("Times New Roman"), false, QFont::StyleItalic),
    };
    const auto paint = [&texts, &fonts](GlyphRunCache* cache) {
        QImage image(900, 40 * static_cast<int>(std::size(texts)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterService adapter(&painter);
        adapter.setGlyphCache(cache);
        adapter.setPenColor(QColor(20, 30, 40));
        int y = 28;
        for (const char* text : texts) {
            double x = 4;
            for (const QFont& font : fonts) {
                painter.setFont(font);
                adapter.drawText(QPointF(x, y), QString::fromUtf8(text));
                x += 300.5;
            }
            y += 40;
        }
        return image;
    };
    const QImage drawn = paint(nullptr);
    GlyphRunCache cache;
    EXPECT_EQ(paint(&cache), drawn);
    EXPECT_EQ(cache.size(), static_cast<int>(std::size(texts) * fonts.size())) << "every text was kept";
    EXPECT_EQ(paint(&cache), drawn) << "from the glyphs kept";
}

// Characters that show nothing or stand apart give the toolkit's pixels too: a soft hyphen (the toolkit's text
// layout shows it as a hyphen at a line's end; drawn as a text it shows nothing), joiners, spaces, a line separator,
// a byte order mark, an emoji and a heart with its variation selector.
TEST(GlyphRunCacheTest, InvisibleAndSpecialCharactersArePaintedAsTheToolkitPaintsThem)
{
    const QString texts[] = {
        QString::fromUtf8("\u00ad"), QString::fromUtf8("\u200d"),     QString::fromUtf8("\u200b"),
        QString::fromUtf8("\u00a0"), QString::fromUtf8("\u3000"),     QString::fromUtf8("\u2028"),
        QString::fromUtf8("\ufeff"), QString::fromUtf8("\U0001F600"), QString::fromUtf8("\u2764\ufe0f"),
    };
    const std::vector<QFont> fonts = {
        PainterService::textFont(20, QStringLiteral("DejaVu Serif"), false, QFont::StyleNormal),
        PainterService::textFont(20, QStringLiteral("WenQuanYi Micro Hei"), true, QFont::StyleNormal),
    };
    GlyphRunCache cache;
    for (const QString& text : texts) {
        EXPECT_EQ(paintCharacters(text, fonts, &cache), paintCharacters(text, fonts, nullptr))
            << "U+" << QString::number(text.at(0).unicode(), 16).toStdString();
    }
}

} // namespace
