/*
 * Checks where InvitePoster draws things by reading pixels back from the image it returns. SetUp
 * writes a flat-coloured 600 x 800 background and a 240 x 240 code image into a temporary folder,
 * and make() builds a poster from those files for the fixture's user and fonts. The tests expect
 * the background on top, a white strip below it making the poster 1060 px high, the code at x
 * 330..569 and y 760..999, and three text lines starting at x = 30 with baselines at 860, 935 and
 * 990.
 */
#include "VidivuVO/ui/InvitePoster.h"

#include <memory>

#include <QColor>
#include <QFont>
#include <QImage>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "qtreader/common/src/service/User.h"
#include "tests/support/TestFiles.h"

namespace {

// Flat colours let a probed pixel be matched exactly to the image it came from.
const QColor kBackground(40, 120, 200);
const QColor kCode(200, 30, 30);

// A 600 x 800 background and a 240 x 240 QR code in plain colours, and fonts of 45 and 35 px.
class InvitePosterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { AppResourceService::initResources(); }

    void SetUp() override
    {
        // Letters without descenders put each line's lowest ink right on its baseline.
        m_user.nickName = QStringLiteral("HHHH");
        QImage background(600, 800, QImage::Format_RGB32);
        background.fill(kBackground);
        // An ASSERT in SetUp stops the test at once if an input image cannot be written.
        ASSERT_TRUE(background.save(path("background.png")));
        QImage code(240, 240, QImage::Format_RGB32);
        code.fill(kCode);
        ASSERT_TRUE(code.save(path("qr2.png")));
        m_title.setPixelSize(45);
        m_text.setPixelSize(35);
    }

    // Every input lives in the fixture's own temporary folder.
    QString path(const char* name) const { return QString::fromStdString(m_folder.filePath(name)); }

    std::unique_ptr<QImage> make(const char* qrFile, const QString& second = QStringLiteral("HHH"),
                                 const QString& third = QStringLiteral("HH"))
    {
        InvitePoster poster(path("background.png"), path(qrFile), &m_user);
        // The fixture takes ownership of the returned image, and the unique_ptr deletes it.
        return std::unique_ptr<QImage>(poster.makeInvitePoster(m_title, m_text, second, third));
    }

    // The lowest row in y0..y1 (inclusive) with a dark pixel in columns x0..x1; -1 when there is none.
    static int lowestInk(const QImage& image, int x0, int x1, int y0, int y1)
    {
        for (int y = y1; y >= y0; --y) {
            for (int x = x0; x <= x1; ++x) {
                // The background counts as dark too: qGray(40, 120, 200) = (440 + 1920 + 1000) /
                // 32 = 105, and the code's red gives 88. Callers therefore search only the white
                // strip left of the code.
                if (qGray(image.pixel(x, y)) < 128) {
                    return y;
                }
            }
        }
        return -1;
    }

    TempFolder m_folder;
    User m_user;
    QFont m_title;
    QFont m_text;
};

TEST_F(InvitePosterTest, BackgroundCodeAndThreeLinesSitWhereThePosterPutsThem)
{
    const std::unique_ptr<QImage> poster = make("qr2.png");
    // 800 rows of background plus a 260-row strip.
    ASSERT_EQ(poster->size(), QSize(600, 1060));
    const struct
    {
        const char* name;
        QPoint at;
        QColor colour;
    } probes[] = {
        {"background", {0, 0}, kBackground},           {"background beside the code", {329, 760}, kBackground},
        {"code's top-left corner", {330, 760}, kCode}, {"code's bottom-right corner", {569, 999}, kCode},
        {"right of the code", {570, 999}, Qt::white},  {"below the code", {569, 1000}, Qt::white},
        {"above the code", {330, 759}, kBackground},   {"white below the background", {5, 801}, Qt::white},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(poster->pixelColor(p.at).rgb(), p.colour.rgb());
    }
    // "H" has no descender: each line's ink ends right above its baseline (860, 935 and 990).
    const struct
    {
        int top;
        int baseline;
    } lines[] = {{801, 860}, {861, 935}, {936, 990}};
    for (const auto& line : lines) {
        SCOPED_TRACE(line.baseline);
        // The band reaches 10 px past the baseline, so a line drawn too low is still found and
        // fails the ±1 check.
        EXPECT_NEAR(lowestInk(*poster, 30, 320, line.top, line.baseline + 10), line.baseline - 1, 1);
    }
    // Columns 0..28 stay free of ink over the whole strip.
    EXPECT_EQ(lowestInk(*poster, 0, 28, 801, 1059), -1) << "the lines start at x = 30";
}

TEST_F(InvitePosterTest, WithoutACodeItsAreaStaysWhite)
{
    // No such file exists in the folder, so the poster has no code image.
    const std::unique_ptr<QImage> poster = make("absent.png");
    ASSERT_EQ(poster->size(), QSize(600, 1060));
    // Every 7th pixel of the code's lower area must be white.
    for (int y = 800; y < 1000; y += 7) {
        for (int x = 330; x < 570; x += 7) {
            ASSERT_EQ(poster->pixelColor(x, y).rgb(), QColor(Qt::white).rgb()) << x << "," << y;
        }
    }
    // The background still covers the code's top rows.
    EXPECT_EQ(poster->pixelColor(330, 760).rgb(), kBackground.rgb());
}

TEST_F(InvitePosterTest, LongLinesShrinkRatherThanCoverTheCode)
{
    const QString longLine(40, QLatin1Char('W'));
    m_user.nickName = longLine;
    const std::unique_ptr<QImage> poster = make("qr2.png", longLine, longLine);
    // Every pixel of the code must survive, so text that is too wide must not spill over it.
    for (int y = 760; y < 1000; ++y) {
        for (int x = 330; x < 570; ++x) {
            ASSERT_EQ(poster->pixelColor(x, y).rgb(), kCode.rgb()) << x << "," << y;
        }
    }
    // Each line is still there, on its baseline.
    EXPECT_NEAR(lowestInk(*poster, 30, 320, 801, 870), 859, 1);
    EXPECT_NEAR(lowestInk(*poster, 30, 320, 900, 945), 934, 1);
    EXPECT_NEAR(lowestInk(*poster, 30, 320, 950, 1000), 989, 1);
}

} // namespace
