/*
 * Checks that installing the interface font makes the application draw Latin text in one face and
 * Chinese text in a second, and that fallback reaches no third face. The fixture runs
 * InterfaceFont::install before every test. Each test lays text out with QTextLayout and compares
 * the families of the resulting glyph runs with the installed pair, lower-cased on both sides. The
 * last test changes the point size and installs a second time, checking the installer's effect on
 * an existing application font and on the font database's substitutes.
 */
#include "qtreader/common/src/ui/InterfaceFont.h"

#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// Labels of the reading settings panel and the shelf, with Latin and kana beside them.
const QString kLabelText = QStringLiteral("页边距 行间距 文字菜单 多页 切换主题 Margins 12 かな");

// The families the toolkit actually draws `text` in with `font` (a fallback run names every face it chains).
QSet<QString> familiesDrawn(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QSet<QString> drawn;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // A raw font can report several families joined by commas, so each one is trimmed and
        // lowered to compare with chosenLowered, which lowers the installed names the same way.
        for (const QString& family : run.rawFont().familyName().split(QLatin1Char(','))) {
            drawn.insert(family.trimmed().toLower());
        }
    }
    return drawn;
}

QSet<QString> chosenLowered()
{
    QSet<QString> chosen;
    for (const QString& family : InterfaceFont::families()) {
        chosen.insert(family.toLower());
    }
    return chosen;
}

class InterfaceFontTest : public ::testing::Test
{
protected:
    // Runs before every test, so the last test installs at least twice.
    void SetUp() override { InterfaceFont::install(); }
};

TEST_F(InterfaceFontTest, ApplicationFontIsTheLatinFaceFollowedByTheCjkSansFace)
{
    // The set-up installs both (fonts-dejavu-core, fonts-wqy-microhei).
    EXPECT_EQ(InterfaceFont::latinFamily(), "DejaVu Sans");
    EXPECT_EQ(InterfaceFont::cjkFamily(), "WenQuanYi Micro Hei");
    EXPECT_EQ(QApplication::font().families(), InterfaceFont::families());
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "DejaVu Sans");
}

TEST_F(InterfaceFontTest, ChineseLabelsDrawOnlyInTheChosenFacesAtEverySizeInBothThemes)
{
    struct Theme
    {
        const char* name;
        const char* text;
        const char* background;
    };
    // Text and background colours of the two themes; the test expects the same faces in both, so
    // colour must not change the face choice.
    const Theme themes[] = {{"day", "#333333", "#ffffff"}, {"night", "#d2d2d2", "#2b2b2b"}};
    const QSet<QString> chosen = chosenLowered();
    for (const Theme& theme : themes) {
        for (int points : {9, 10, 12, 14}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(points) + " pt");
            QLabel label(kLabelText);
            label.setStyleSheet(QStringLiteral("QLabel { font-size: %1pt; color: %2; background: %3; }")
                                    .arg(points)
                                    .arg(QLatin1String(theme.text), QLatin1String(theme.background)));
            // Polishing applies the style sheet now, so label.font() already carries the point
            // size it sets.
            label.ensurePolished();
            EXPECT_EQ(label.font().pointSize(), points);
            EXPECT_EQ(QFontInfo(label.font()).family(), "DejaVu Sans");
            const QSet<QString> drawn = familiesDrawn(label.font(), kLabelText);
            // The Chinese labels must reach the CJK face; the loop after it rejects any face
            // outside the installed pair.
            EXPECT_TRUE(drawn.contains(QStringLiteral("wenquanyi micro hei")));
            for (const QString& family : drawn) {
                EXPECT_TRUE(chosen.contains(family)) << family.toStdString();
            }
        }
    }
}

TEST_F(InterfaceFontTest, GenericAndWindowsSansNamesDrawInTheChosenFaces)
{
    const QSet<QString> chosen = chosenLowered();
    for (const QString& name : InterfaceFont::mappedFamilies()) {
        SCOPED_TRACE(name.toStdString());
        QFont font(name);
        font.setPointSize(10);
        const QSet<QString> drawn = familiesDrawn(font, kLabelText);
        // An empty set would let the loop below pass without checking anything.
        EXPECT_FALSE(drawn.isEmpty());
        for (const QString& family : drawn) {
            EXPECT_TRUE(chosen.contains(family)) << family.toStdString();
        }
    }
}

TEST_F(InterfaceFontTest, InstallingAgainKeepsThePointSizeAndThePair)
{
    QFont bigger = QApplication::font();
    bigger.setPointSize(13);
    QApplication::setFont(bigger);
    InterfaceFont::install();
    // A second install keeps the 13 pt the application font already had and only resets its
    // families to the pair.
    EXPECT_EQ(QApplication::font().pointSize(), 13);
    EXPECT_EQ(QApplication::font().families(), InterfaceFont::families());
    // The font database keeps substitutes in lower case; installing again does not add a second one.
    EXPECT_EQ(QFont::substitutes(QStringLiteral("DejaVu Sans")), QStringList {"wenquanyi micro hei"});
}

} // namespace
