/*
 * Checks the static image helpers of PixmapService and the free functions scaleSizeToMinimum and
 * fileMd5. Grey conversion is traced through a table of colours and their expected greys, computed
 * as (11 r + 16 g + 5 b) >> 5 with alpha ignored, into an indexed image whose colour table is a
 * 256-step grey ramp. The file tests write into a temporary folder and check that missing files,
 * non-image files and a folder give null pixmaps or empty results rather than errors.
 */
#include "qtreader/common/src/ui/PixmapService.h"

#include <memory>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace {

struct GreyCase
{
    QRgb colour;
    int grey;
};

// The weights sum to 32, so white gives 8160 >> 5 = 255, red 2805 >> 5 = 87, green 4080 >> 5 =
// 127, blue 1275 >> 5 = 39, and (100, 150, 200) gives 4500 >> 5 = 140, each truncated by the
// shift.
const GreyCase kGreyCases[] = {
    {qRgb(255, 255, 255), 255}, {qRgb(255, 0, 0), 87}, {qRgb(0, 255, 0), 127},
    {qRgb(0, 0, 255), 39},      {qRgb(0, 0, 0), 0},    {qRgb(100, 150, 200), (11 * 100 + 16 * 150 + 5 * 200) >> 5},
};

TEST(PixmapServiceTest, ThirtyTwoBitPixelsBecomeWeightedGreys)
{
    for (QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
        SCOPED_TRACE(static_cast<int>(format));
        // One column per case and two rows; the second row is read, so rows after the first
        // scanline are converted too.
        QImage source(static_cast<int>(std::size(kGreyCases)), 2, format);
        for (int x = 0; x < source.width(); ++x) {
            source.setPixel(x, 0, kGreyCases[x].colour);
            source.setPixel(x, 1, kGreyCases[x].colour);
        }
        const QImage grey = PixmapService::toGrayImage(source);
        ASSERT_EQ(grey.format(), QImage::Format_Indexed8);
        ASSERT_EQ(grey.size(), source.size());
        ASSERT_EQ(grey.colorCount(), 256);
        for (int x = 0; x < source.width(); ++x) {
            EXPECT_EQ(grey.pixelIndex(x, 1), kGreyCases[x].grey) << "column " << x;
            // Index and colour agree because entry i of the table is grey i.
            EXPECT_EQ(grey.pixel(x, 1), qRgb(kGreyCases[x].grey, kGreyCases[x].grey, kGreyCases[x].grey));
        }
    }
}

TEST(PixmapServiceTest, AlphaIsIgnored)
{
    QImage source(1, 1, QImage::Format_ARGB32);
    // Fully transparent red still maps to red's grey, 87.
    source.setPixel(0, 0, qRgba(255, 0, 0, 0));
    EXPECT_EQ(PixmapService::toGrayImage(source).pixelIndex(0, 0), 87);
}

TEST(PixmapServiceTest, IndexedSourceKeepsItsIndicesWithTheGreyRamp)
{
    QImage source(3, 1, QImage::Format_Indexed8);
    source.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
    source.setPixel(0, 0, 2);
    source.setPixel(1, 0, 0);
    source.setPixel(2, 0, 1);
    const QImage grey = PixmapService::toGrayImage(source);
    // An indexed source keeps its indices unchanged, with no remapping by luminance, while its
    // table becomes the grey ramp, so index 2 now shows as grey 2.
    EXPECT_EQ(grey.pixelIndex(0, 0), 2);
    EXPECT_EQ(grey.pixelIndex(1, 0), 0);
    EXPECT_EQ(grey.pixelIndex(2, 0), 1);
    EXPECT_EQ(grey.color(2), qRgb(2, 2, 2));
    EXPECT_EQ(grey.color(255), qRgb(255, 255, 255));
}

TEST(PixmapServiceTest, NullImagesStayNull)
{
    EXPECT_TRUE(PixmapService::toGrayImage(QImage()).isNull());
    // A null pixmap scaled to any size stays null.
    EXPECT_TRUE(PixmapService::scaledPixmap(QPixmap(), QSize(10, 10)).isNull());
}

TEST(PixmapServiceTest, GreyPixmapGoesThroughTheGreyImage)
{
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::red);
    const QImage result = PixmapService::toGrayPixmap(pixmap).toImage();
    // A red pixmap goes through the grey image, so red and green both read red's grey, 87.
    EXPECT_EQ(qRed(result.pixel(1, 1)), 87);
    EXPECT_EQ(qGreen(result.pixel(1, 1)), 87);
}

TEST(PixmapServiceTest, ScaledPixmapCoversTheSize)
{
    QPixmap pixmap(100, 50);
    pixmap.fill(Qt::blue);
    // Scaled to cover the size while keeping the aspect: 100 x 50 at factor 0.8, the larger of
    // 40/100 and 40/50, gives 80 x 40.
    EXPECT_EQ(PixmapService::scaledPixmap(pixmap, QSize(40, 40)).size(), QSize(80, 40));
}

TEST(PixmapServiceTest, LoadingFilesAndBase64)
{
    TempFolder folder;
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(qRgb(10, 20, 30));
    const QString png = QString::fromStdString(folder.filePath("picture.png"));
    ASSERT_TRUE(image.save(png));
    // The file has a .png name but holds text, so only its content decides.
    const QString text = QString::fromStdString(folder.writeFile("text.png", "not an image"));
    const QString missing = QString::fromStdString(folder.filePath("missing.png"));

    EXPECT_EQ(PixmapService::loadPixmap(png).size(), QSize(30, 20));
    EXPECT_TRUE(PixmapService::loadPixmap(text).isNull());
    EXPECT_TRUE(PixmapService::loadPixmap(missing).isNull());
    // With a target size the loaded pixmap comes out exactly 7 x 9, with no aspect kept.
    EXPECT_EQ(PixmapService::loadScaledPixmap(png, QSize(7, 9)).size(), QSize(7, 9));
    EXPECT_TRUE(PixmapService::loadScaledPixmap(missing, QSize(7, 9)).isNull());

    const QByteArray base64 = PixmapService::imageFileToBase64(png);
    QImage decoded;
    // The result decodes from base64 to PNG data of the same 30 x 20 image.
    ASSERT_TRUE(decoded.loadFromData(QByteArray::fromBase64(base64), "png"));
    EXPECT_EQ(decoded.size(), QSize(30, 20));
    EXPECT_EQ(decoded.pixel(5, 5), qRgb(10, 20, 30));
    EXPECT_TRUE(PixmapService::imageFileToBase64(text).isEmpty());
    EXPECT_TRUE(PixmapService::imageFileToBase64(missing).isEmpty());
}

struct MinimumCase
{
    float width, height, minimumWidth, minimumHeight;
    QSize expected;
};

TEST(PixmapServiceTest, ScaleSizeToMinimum)
{
    const MinimumCase cases[] = {
        {50, 20, 100, 100, QSize(250, 100)}, // width rule to 100 x 40, then the height rule
        {200, 300, 100, 100, QSize(200, 300)}, // already large enough
        {50, 200, 100, 100, QSize(100, 400)}, // width rule only
        {300, 30, 100, 100, QSize(1000, 100)}, // height rule only
        {33, 10, 100, 10, QSize(100, 30)}, // truncation: 100 / 33 * 10 = 30.3
        {0, 10, 100, 100, QSize(0, 10)}, // nothing to enlarge
        {10, 0, 100, 100, QSize(10, 0)},
    };
    for (const MinimumCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // scaleSizeToMinimum returns a heap QSize the caller owns; the unique_ptr frees it.
        std::unique_ptr<QSize> size(scaleSizeToMinimum(c.width, c.height, c.minimumWidth, c.minimumHeight));
        EXPECT_EQ(*size, c.expected);
    }
}

TEST(PixmapServiceTest, FileMd5)
{
    TempFolder folder;
    // A missing file and a folder give an empty string instead of a digest.
    EXPECT_EQ(fileMd5(QString::fromStdString(folder.filePath("missing"))), QString());
    EXPECT_EQ(fileMd5(QString::fromStdString(folder.writeFile("empty", ""))),
              QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    // Digests come as 32 lower-case hex characters.
    EXPECT_EQ(fileMd5(QString::fromStdString(folder.writeFile("abc", "abc"))),
              QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(fileMd5(QString::fromStdString(folder.path())), QString());
}

} // namespace
