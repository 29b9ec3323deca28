#include "qtreader/common/src/ui/PainterService.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// An adapter around a painter on a white 100 x 100 image.
class PainterServiceTest : public ::testing::Test
{
protected:
    PainterServiceTest()
        : image(100, 100, QImage::Format_ARGB32)
    {
        image.fill(Qt::white);
        painter.begin(&image);
    }

    ~PainterServiceTest() override
    {
        if (painter.isActive()) {
            painter.end();
        }
    }

    QRgb pixelAfterPainting(int x, int y)
    {
        painter.end();
        return image.pixel(x, y);
    }

    QImage image;
    QPainter painter;
};

TEST_F(PainterServiceTest, ConstructorTurnsOnTheThreeRenderHints)
{
    PainterService service(&painter);
    EXPECT_EQ(static_cast<int>(painter.renderHints()) & 0x26, 0x26);
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
}

TEST_F(PainterServiceTest, PenColorGivesAOnePixelLineAfterAWidePen)
{
    PainterService service(&painter);
    service.setPen(QPen(Qt::red, 7));
    service.setPenColor(QColor(Qt::blue));
    EXPECT_EQ(painter.pen().widthF(), 1.0);
    service.drawLine(10, 50, 90, 50);
    painter.end();
    EXPECT_EQ(image.pixel(50, 50), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(50, 48), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(50, 52), qRgb(255, 255, 255));
}

TEST_F(PainterServiceTest, SetPenAppliesTheGivenPen)
{
    PainterService service(&painter);
    service.setPen(QPen(Qt::red, 7));
    EXPECT_EQ(painter.pen().width(), 7);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
}

TEST_F(PainterServiceTest, InvalidBrushColourKeepsTheBrushAndBlackChangesIt)
{
    PainterService service(&painter);
    service.setBrushColor(QColor(Qt::green));
    service.setBrushColor(QColor(QString()));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::green));
    EXPECT_EQ(painter.brush().style(), Qt::SolidPattern);
    service.setBrushColor(QColor(Qt::black));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::black));
}

TEST_F(PainterServiceTest, RectanglesAreFilledWithTheBrush)
{
    PainterService service(&painter);
    service.setPenColor(QColor(Qt::black));
    service.setBrushColor(QColor(Qt::red));
    service.drawRect(10, 10, 30, 30);
    EXPECT_EQ(pixelAfterPainting(25, 25), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(10, 25), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(60, 60), qRgb(255, 255, 255));
}

TEST_F(PainterServiceTest, FontFieldsAndFamilyThatStays)
{
    PainterService service(&painter);
    const QString family = QStringLiteral("Serif");
    service.setFont(20, true, true, 1, true, &family);
    QFont font = painter.font();
    EXPECT_EQ(font.pixelSize(), 20);
    EXPECT_EQ(font.weight(), 75);
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_EQ(font.style(), QFont::StyleItalic);
    EXPECT_EQ(font.family(), family);

    const QString empty;
    service.setFont(12, false, false, 2, false, &empty);
    font = painter.font();
    EXPECT_EQ(font.family(), family);
    EXPECT_EQ(font.weight(), 50);
    EXPECT_EQ(font.style(), QFont::StyleOblique);
    EXPECT_FALSE(font.underline());

    service.setFont(12, false, false, 0, false, nullptr);
    EXPECT_EQ(painter.font().family(), family);
    EXPECT_EQ(painter.font().style(), QFont::StyleNormal);
}

TEST_F(PainterServiceTest, DrawTextTurnsOnAntialiasingAndPaints)
{
    PainterService service(&painter);
    service.setPenColor(QColor(Qt::black));
    service.setFont(40, true, false, 0, false, nullptr);
    service.drawText(QPointF(10, 60), QStringLiteral("HH"));
    EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
    painter.end();
    int dark = 0;
    for (int y = 20; y < 62; ++y) {
        for (int x = 10; x < 90; ++x) {
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 50);
}

TEST_F(PainterServiceTest, PixmapFormsScaleTheWholeOrCopyAPart)
{
    QPixmap source(20, 10);
    source.fill(Qt::blue);
    {
        QPainter sourcePainter(&source);
        sourcePainter.fillRect(10, 0, 10, 10, Qt::red);
    }
    PainterService service(&painter);
    // The whole pixmap into 40 x 20 at (0, 0): the red half covers x 20 to 39.
    service.drawPixmap(0, 0, 40, 20, source);
    // Only the red part, unscaled, at (50, 50).
    service.drawPixmap(50, 50, source, QRect(10, 0, 10, 10));
    painter.end();
    EXPECT_EQ(image.pixel(5, 10), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(35, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(55, 55), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(61, 55), qRgb(255, 255, 255));
}

TEST_F(PainterServiceTest, EllipseUsesPenAndBrush)
{
    PainterService service(&painter);
    service.setPenColor(QColor(Qt::black));
    service.setBrushColor(QColor(Qt::green));
    service.drawEllipse(20, 20, 60, 60);
    EXPECT_EQ(pixelAfterPainting(50, 50), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(21, 21), qRgb(255, 255, 255));
}

TEST_F(PainterServiceTest, PathsAreStrokedWithoutAFillAfterNoBrush)
{
    PainterService service(&painter);
    service.setBrushColor(QColor(Qt::green));
    service.setBrush(Qt::NoBrush);
    service.setRenderHints(QPainter::Antialiasing);
    EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
    service.setPenColor(QColor(Qt::black));
    QPainterPath square;
    square.addRect(20, 20, 60, 60);
    service.drawPath(square);
    painter.setRenderHint(QPainter::Antialiasing, false);
    EXPECT_EQ(pixelAfterPainting(50, 50), qRgb(255, 255, 255)) << "no fill";
    EXPECT_NE(image.pixel(50, 20), qRgb(255, 255, 255)) << "the outline";
}

TEST_F(PainterServiceTest, FontMetricsFollowTheFontSet)
{
    PainterService service(&painter);
    service.setFont(10, false, false, 0, false, nullptr);
    const int small = service.fontMetrics().horizontalAdvance(QStringLiteral("mmmm"));
    service.setFont(40, false, false, 0, false, nullptr);
    EXPECT_GT(service.fontMetrics().horizontalAdvance(QStringLiteral("mmmm")), 2 * small);
    EXPECT_EQ(service.fontMetrics().height(), painter.fontMetrics().height());
}

} // namespace
