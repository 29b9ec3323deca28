/*
 * Checks the progress line drawn along the page bottom. drawnRect paints the line onto a blank
 * image two pages wide, using the test's configuration, and returns the bounding box of the
 * painted pixels; every painted pixel must be in the selected colour. The first test turns page
 * counts and read shares into expected boxes, and the second checks which points fall inside the
 * bottom band.
 */
#include "qtreader/src/service/text/ProgressLinePainter.h"

#include <memory>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/support/TestFiles.h"

namespace {

// A reader configuration over a settings file of its own: pages of 1000 x 800 pixels with a bottom margin of 60.
class ProgressLinePainterTest : public testing::Test
{
protected:
    ProgressLinePainterTest()
        : m_settings(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")), QSettings::IniFormat)
        , m_config(QStringLiteral("7"), &m_settings)
    {
        m_config.load();
        m_config.setReaderAreaSize(QSize(1000, 800));
        m_config.setUpDownSpace(60);
        m_style.selectedColor = QStringLiteral("#85C253");
    }

    // The rectangle drawProgress covers on a blank spread, drawn without an outline; empty when it draws nothing.
    QRect drawnRect(int current, int total)
    {
        // Two page widths, so a two-page spread fits, and the reader-area height, so the 60-pixel
        // bottom margin covers rows 740 to 799.
        QImage image(2000, 800, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PainterService adapter(&painter);
            adapter.setPen(QPen(Qt::NoPen));
            ProgressLinePainter line(&m_config);
            line.setPainter(&adapter);
            line.drawProgress(current, total, &m_style);
        }
        QRect drawn;
        // QRect's |= with an empty rectangle yields the other rectangle, so when nothing is drawn
        // the result stays QRect().
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour != QColor(Qt::white)) {
                    EXPECT_EQ(colour, QColor(m_style.selectedColor));
                    drawn |= QRect(x, y, 1, 1);
                }
            }
        }
        return drawn;
    }

    TempFolder m_folder;
    QSettings m_settings;
    ConfigCoreService m_config;
    PageStyle m_style;
};

TEST_F(ProgressLinePainterTest, LineIsTheReadShareOfTheSpreadWidth)
{
    struct Case
    {
        int pageNum;
        int current;
        int total;
        QRect rect;
    };
    // Width is the spread (pageNum times 1000) times current over total, cut to whole pixels. For
    // example, 2 of 3 on two pages gives 2000 * 2 / 3 = 1333.33, so 1333. The line always fills
    // the last 5 rows, 795 to 799.
    const Case cases[] = {
        {1, 50, 200, QRect(0, 795, 250, 5)},
        {2, 50, 200, QRect(0, 795, 500, 5)},
        {1, 1, 3, QRect(0, 795, 333, 5)}, // cut to whole pixels
        {2, 2, 3, QRect(0, 795, 1333, 5)},
        {1, 200, 200, QRect(0, 795, 1000, 5)},
        {1, 0, 200, QRect()},
        {1, 50, 0, QRect()}, // no page count yet
        {2, 50, -1, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageNum << " " << c.current << "/" << c.total);
        m_config.setPageNum(c.pageNum);
        EXPECT_EQ(drawnRect(c.current, c.total), c.rect);
    }
}

TEST_F(ProgressLinePainterTest, BandIsTheBottomMarginWithBothEdges)
{
    ProgressLinePainter line(&m_config);
    struct Case
    {
        int x;
        int y;
        bool inBand;
    };
    // The band runs from 800 - 60 = 740 to 800 inclusive and x is not checked, so 739 and 801 fall
    // outside while -20 and 3000 fall inside.
    const Case cases[] = {
        {0, 739, false}, {0, 740, true}, {500, 770, true}, {-20, 800, true}, {0, 801, false}, {3000, 740, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(line.isInProgressBand(c.x, c.y), c.inBand);
    }
}

} // namespace
