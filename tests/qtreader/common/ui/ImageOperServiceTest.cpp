/*
 * Tests the picture viewer's state: a source pixmap is set with an optional box, then zoom steps,
 * quarter turns and a reset change the box and the scaled, rotated pixmap it returns. Most checks
 * use a 100 x 50 picture split red and blue, so that both size and orientation can be read from
 * its pixels.
 */
#include "qtreader/common/src/ui/ImageOperService.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A 100 x 50 picture whose left half is red and right half blue.
QPixmap twoColourPicture()
{
    QPixmap pixmap(100, 50);
    pixmap.fill(Qt::red);
    QPainter painter(&pixmap);
    painter.fillRect(50, 0, 50, 50, Qt::blue);
    return pixmap;
}

TEST(ImageOperServiceTest, NothingHappensBeforeAPicture)
{
    ImageOperService service;
    // With no picture the box is an invalid QSize, and the zoom, turn and reset calls leave the
    // pixmap null.
    EXPECT_EQ(service.size(), QSize(-1, -1));
    service.enlarge();
    service.toRight();
    service.toInitStatus();
    EXPECT_TRUE(service.pixmap().isNull());
}

TEST(ImageOperServiceTest, ZoomingChangesTheBoxByAFifthFromTheSource)
{
    QPixmap picture = twoColourPicture();
    ImageOperService service;
    service.setPixmap(&picture, 0, 0);
    EXPECT_EQ(service.size(), QSize(100, 50));
    EXPECT_EQ(service.pixmap().size(), QSize(100, 50));

    service.enlarge();
    // Each step scales the box by a fifth: 100 x 50 becomes 120 x 60, then 144 x 72.
    EXPECT_EQ(service.size(), QSize(120, 60));
    EXPECT_EQ(service.pixmap().size(), QSize(120, 60));
    service.enlarge();
    EXPECT_EQ(service.size(), QSize(144, 72));
    service.lessen();
    // Box 115 x 57 (truncated); the picture keeps its 2 : 1 ratio inside it.
    EXPECT_EQ(service.size(), QSize(114, 57));
    EXPECT_EQ(service.pixmap().size(), QSize(114, 57));
}

TEST(ImageOperServiceTest, GivenBoxKeepsTheAspectRatio)
{
    QPixmap picture = twoColourPicture();
    ImageOperService service;
    service.setPixmap(&picture, 50, 50);
    EXPECT_EQ(service.size(), QSize(50, 50));
    // A 50 x 50 box fits the 2 : 1 picture at 50 x 25, while size() reports the box itself.
    EXPECT_EQ(service.pixmap().size(), QSize(50, 25));
}

TEST(ImageOperServiceTest, QuarterTurns)
{
    QPixmap picture = twoColourPicture();
    ImageOperService service;
    service.setPixmap(&picture, 0, 0);
    service.toLeft();
    // Turning left from 0 wraps to 3 quarter turns; four turns right bring the count back to 0, so
    // it stays within 0 to 3.
    EXPECT_EQ(service.rotation(), 3);
    QImage turned = service.pixmap().toImage();
    ASSERT_EQ(turned.size(), QSize(50, 100));
    // 270 degrees clockwise: the left (red) half ends at the bottom.
    EXPECT_EQ(turned.pixel(25, 90), qRgb(255, 0, 0));
    EXPECT_EQ(turned.pixel(25, 10), qRgb(0, 0, 255));

    service.toRight();
    EXPECT_EQ(service.rotation(), 0);
    for (int i = 0; i < 4; ++i) {
        service.toRight();
    }
    EXPECT_EQ(service.rotation(), 0);
    EXPECT_EQ(service.pixmap().size(), QSize(100, 50));
    service.toRight();
    turned = service.pixmap().toImage();
    ASSERT_EQ(turned.size(), QSize(50, 100));
    // 90 degrees clockwise: the red half at the top.
    EXPECT_EQ(turned.pixel(25, 10), qRgb(255, 0, 0));
}

TEST(ImageOperServiceTest, InitialStatusIsTheUnscaledSourceAndKeepsTheRotation)
{
    QPixmap picture = twoColourPicture();
    ImageOperService service;
    service.setPixmap(&picture, 0, 0);
    service.toRight();
    service.enlarge();
    service.toInitStatus();
    EXPECT_EQ(service.pixmap().size(), QSize(100, 50));
    EXPECT_EQ(service.size(), QSize(100, 50));
    // The reset undoes the zoom, but the quarter turn made before it stays.
    EXPECT_EQ(service.rotation(), 1);
}

TEST(ImageOperServiceTest, EnlargingStopsAtTheLargestBox)
{
    // A thin picture keeps the test's memory small.
    QPixmap picture(800, 10);
    picture.fill(Qt::white);
    ImageOperService service;
    service.setPixmap(&picture, 0, 0);
    for (int i = 0; i < 40; ++i) {
        service.enlarge();
    }
    // Enlarging 800 by a fifth 40 times would pass the cap, so the width stops at 8192 and the
    // height follows the ratio: 10 x 8192 / 800 = 102.4, kept as 102.
    EXPECT_EQ(service.size().width(), 8192);
    EXPECT_EQ(service.pixmap().size(), QSize(8192, 102));
}

} // namespace
