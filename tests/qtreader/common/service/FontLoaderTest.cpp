/*
 * Loads the fonts packed in the application's resources and checks three things. Each font
 * registers under its family, and loading it a second time gives the same family. Empty, junk,
 * missing and truncated data give no family. The default font really draws Chinese glyphs. The
 * fixture sets up the resources before each test, because every packed font is read from a ":/"
 * path.
 */
#include "qtreader/common/src/service/FontLoader.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "tests/support/TestFiles.h"

namespace {

class FontLoaderTest : public ::testing::Test
{
protected:
    // An assertion in SetUp ends the test before its body runs, so no font lookup happens against
    // resources that are not there.
    void SetUp() override { ASSERT_TRUE(AppResourceService::initResources()); }
};

TEST_F(FontLoaderTest, PackedFontsRegisterUnderTheirFamilies)
{
    const struct
    {
        const char* file;
        const char* family;
    } kFonts[] = {
        {"wqy-microhei.ttc", "WenQuanYi Micro Hei"},
        {"gbsn00lp.ttf", "AR PL SungtiL GB"},
        {"gkai00mp.ttf", "AR PL KaitiM GB"},
        {"cwfs.ttf", "cwTeXFangSong"},
    };
    for (const auto& font : kFonts) {
        SCOPED_TRACE(font.file);
        const QString path = QStringLiteral(":/font/font/") + font.file;
        const QString first = loadFontFamilyFromFile(path);
        // Only the start of the returned name is checked, so a family reported with more text
        // after the expected name still passes.
        EXPECT_TRUE(first.startsWith(font.family)) << first.toStdString();
        // Registering again reports the same family.
        EXPECT_EQ(loadFontFamilyFromFile(path), first);
    }
    // The default font file is the first packed font checked above.
    EXPECT_EQ(AppConfigService::defaultFontFile(), ":/font/font/wqy-microhei.ttc");
}

TEST_F(FontLoaderTest, EmptyMissingAndBrokenFilesGiveNoFamily)
{
    TempFolder folder;
    EXPECT_EQ(loadFontFamilyFromFile(QString::fromStdString(folder.writeFile("empty.ttf", ""))), "");
    EXPECT_EQ(loadFontFamilyFromFile(QString::fromStdString(folder.writeFile("junk.ttf", "not a font at all"))), "");
    EXPECT_EQ(loadFontFamilyFromFile(QString::fromStdString(folder.filePath("missing.ttf"))), "");
    EXPECT_EQ(loadFontFamilyFromData(QByteArray()), "");

    // A font truncated in the middle of its tables is rejected, not read past its end.
    QFile source(":/font/font/gkai00mp.ttf");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Only the first 4096 bytes of a real font are passed in, which cuts it off inside its tables.
    EXPECT_EQ(loadFontFamilyFromData(source.read(4096)), "");
}

TEST_F(FontLoaderTest, DefaultFamilyDrawsChineseText)
{
    const QString family = loadFontFamilyFromFile(AppConfigService::defaultFontFile());
    ASSERT_FALSE(family.isEmpty());
    QFont font(family, 32);
    // QFontInfo gives the family actually resolved, so equality shows that Qt did not fall back to
    // another installed font.
    EXPECT_EQ(QFontInfo(font).family(), family); // the packed font itself, not a substitute
    EXPECT_TRUE(QFontDatabase().writingSystems(family).contains(QFontDatabase::SimplifiedChinese));
    // U+4E2D is "中", the first character drawn below.
    EXPECT_TRUE(QRawFont::fromFont(font).supportsCharacter(QChar(0x4E2D)));

    // Draws black text on a white 200x60 image and counts the dark pixels. A font with no glyphs
    // would leave few or none.
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block, so painting has ended before the pixels are read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("中文阅读"));
    }
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++dark;
            }
        }
    }
    // A pixel counts as dark when its grey level is below 128. More than 200 of the 12000 pixels
    // must be dark.
    EXPECT_GT(dark, 200);
}

} // namespace
