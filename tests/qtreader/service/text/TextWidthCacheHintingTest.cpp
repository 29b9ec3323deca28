// TextWidthCache under a font configuration that hints one face fully and every other face lightly: a program of its
// own, because the configuration is read once, when the application starts.
#include <cstdio>
#include <cstring>
#include <ostream>

#include <QChar>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/src/service/text/TextWidthCache.h"

namespace {

const QString kFullyHinted = QStringLiteral("DejaVu Sans");
const QString kLightlyHinted = QStringLiteral("DejaVu Serif");

// The system's configuration, then light hinting for every face and full hinting for kFullyHinted.
constexpr const char* kFontConfiguration = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font">
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
  </match>
  <match target="font">
    <test name="family"><string>DejaVu Sans</string></test>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
  </match>
</fontconfig>
)";

QFont paintFont(int pixelSize, const QString& family, bool bold, bool italic)
{
    return PainterService::textFont(pixelSize, family, bold, italic ? QFont::StyleItalic : QFont::StyleNormal);
}

// Letters of the basic Latin alphabet whose advance in the painting font differs from the one without hinting.
int lettersHintedOtherwise(const QString& family)
{
    const QFont painted = paintFont(13, family, false, false);
    QFont unhinted = painted;
    unhinted.setHintingPreference(QFont::PreferNoHinting);
    int differing = 0;
    for (const QChar letter : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
        differing
            += QFontMetricsF(painted).horizontalAdvance(letter) != QFontMetricsF(unhinted).horizontalAdvance(letter);
    }
    return differing;
}

// Every width the cache gives in `family` is the painting font's: single characters, characters after another one
// (the pair less the first), and longer texts, at several sizes, bold and italic. `unhinted`: whether the cache is
// to measure in fonts without hinting.
void expectPaintedWidths(const QString& family, bool unhinted)
{
    // The printable ASCII characters; a middle dot, a typographic quotation mark and an ideograph.
    QString singles;
    for (char16_t unit = 0x21; unit < 0x7f; ++unit) {
        singles += QChar(unit);
    }
    singles += QString::fromUtf8("\u00B7\u201C\u4E2D");
    const char* const pairs[] = {"AV", "To", "Te", "ab", "r,", "y.", "fi", "W.", "1/"};
    const char* const texts[] = {"This", "AVATAR", "Hello, world.", "office"};
    TextWidthCache cache;
    for (const int size : {10, 13, 16, 21, 27}) {
        for (const bool bold : {false, true}) {
            for (const bool italic : {false, true}) {
                SCOPED_TRACE(testing::Message() << family.toStdString() << " " << size << (bold ? " bold" : "")
                                                << (italic ? " italic" : ""));
                TextWidthCache::Font* font = cache.font(size, family, bold, italic);
                EXPECT_EQ(TextWidthCache::measuresUnhinted(font), unhinted);
                const QFontMetrics painted(paintFont(size, family, bold, italic));
                for (const QChar single : singles) {
                    EXPECT_EQ(TextWidthCache::textWidth(font, QString(single)), painted.horizontalAdvance(single))
                        << QString(single).toStdString();
                }
                for (const char* pair : pairs) {
                    const QString first = QString::fromUtf8(pair, 1);
                    const QString second = QString::fromUtf8(pair + 1);
                    EXPECT_EQ(TextWidthCache::textWidthAfter(font, first, second),
                              painted.horizontalAdvance(QString::fromUtf8(pair)) - painted.horizontalAdvance(first))
                        << pair;
                }
                for (const char* text : texts) {
                    EXPECT_EQ(TextWidthCache::textWidth(font, QString::fromUtf8(text)),
                              painted.horizontalAdvance(QString::fromUtf8(text)))
                        << text;
                }
            }
        }
    }
}

// A face the configuration hints fully is painted at hinted advances, rounded to whole pixels, which its unhinted
// twin does not give: the cache measures in the painting font.
TEST(TextWidthCacheHintingTest, AFullyHintedFaceIsMeasuredInThePaintingFont)
{
    ASSERT_GT(lettersHintedOtherwise(kFullyHinted), 40) << "the configuration hints the face fully";
    expectPaintedWidths(kFullyHinted, false);
}

// A face hinted lightly is painted at its unhinted advances: the cache measures in the unhinted twin, which holds
// less per thread, and gives the painted widths.
TEST(TextWidthCacheHintingTest, ALightlyHintedFaceIsMeasuredUnhinted)
{
    ASSERT_EQ(lettersHintedOtherwise(kLightlyHinted), 0) << "the configuration hints the face lightly";
    expectPaintedWidths(kLightlyHinted, true);
}

// A character the lightly hinted face lacks is painted in a face of the painting font's fallbacks, here one hinted
// fully (the hyphenation point and the two-dot punctuation of kFullyHinted): the cache measures it, alone, after
// another character and in a text, as the painting font sets it.
TEST(TextWidthCacheHintingTest, ACharacterFromAFullyHintedFallbackIsMeasuredAsPainted)
{
    const QString lacking = QString::fromUtf8("\u2027\u205A");
    TextWidthCache cache;
    int hintedOtherwise = 0;
    for (const int size : {11, 13, 17, 24}) {
        TextWidthCache::Font* font = cache.font(size, kLightlyHinted);
        ASSERT_TRUE(TextWidthCache::measuresUnhinted(font));
        const QFont painted = paintFont(size, kLightlyHinted, false, false);
        QFont unhinted = painted;
        unhinted.setHintingPreference(QFont::PreferNoHinting);
        for (const QChar character : lacking) {
            SCOPED_TRACE(testing::Message() << std::hex << character.unicode() << std::dec << " at " << size);
            const QString alone(character);
            const QString after = QStringLiteral("a") + character;
            const QString text = QStringLiteral("word") + character + QStringLiteral("word");
            const QFontMetrics metrics(painted);
            hintedOtherwise += QFontMetrics(unhinted).horizontalAdvance(alone) != metrics.horizontalAdvance(alone);
            hintedOtherwise += QFontMetrics(unhinted).horizontalAdvance(after) != metrics.horizontalAdvance(after);
            EXPECT_EQ(TextWidthCache::textWidth(font, alone), metrics.horizontalAdvance(alone));
            EXPECT_EQ(TextWidthCache::textWidthAfter(font, QStringLiteral("a"), alone),
                      metrics.horizontalAdvance(after) - metrics.horizontalAdvance(QStringLiteral("a")));
            EXPECT_EQ(TextWidthCache::textWidth(font, text), metrics.horizontalAdvance(text));
        }
    }
    EXPECT_GT(hintedOtherwise, 0) << "some of these widths tell the fallback's hinting from none";
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    QTemporaryDir folder;
    QFile configuration(folder.filePath(QStringLiteral("fonts.conf")));
    if (!folder.isValid() || !configuration.open(QIODevice::WriteOnly)
        || configuration.write(kFontConfiguration) != qint64(std::strlen(kFontConfiguration))) {
        std::fprintf(stderr, "cannot write the font configuration in %s\n", qPrintable(folder.path()));
        return 1;
    }
    configuration.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(configuration.fileName()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
