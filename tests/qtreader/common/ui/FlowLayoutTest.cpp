/*
 * Tests a flow layout that places items left to right and starts a new row when the next item
 * would pass the right edge of the content area. The constructor's three arguments are the margin
 * and the horizontal and vertical spacing; a negative spacing is taken from the parent widget's
 * style. heightForWidth reports the height the same wrapping gives for a width, including margins.
 * Each item is a fixed-size widget on one host widget, so its geometry equals its placed position
 * and size.
 */
#include "qtreader/common/src/ui/FlowLayout.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/GridLayout.h"
#include "qtreader/common/src/ui/VBoxLayout.h"

namespace {

// A layout on a host widget whose items are fixed-size widgets.
class FlowLayoutTest : public ::testing::Test
{
protected:
    QWidget* addItem(FlowLayout* layout, int width, int height)
    {
        // Parented to the host, and fixed in size so the layout cannot stretch it.
        auto* widget = new QWidget(&host);
        widget->setFixedSize(width, height);
        layout->addWidget(widget);
        return widget;
    }

    QWidget host;
};

TEST_F(FlowLayoutTest, WrapsIntoANewRowAtTheRightEdge)
{
    auto* layout = new FlowLayout(0, 10, 10);
    host.setLayout(layout);
    QWidget* first = addItem(layout, 40, 20);
    QWidget* second = addItem(layout, 40, 20);
    QWidget* third = addItem(layout, 40, 20);
    // Trace: first at x 0; second at 40 + 10 = 50, ending at 90 within 100; the third would end at
    // 140, so it wraps to y 20 + 10 = 30.
    layout->setGeometry(QRect(0, 0, 100, 200));
    EXPECT_EQ(first->geometry(), QRect(0, 0, 40, 20));
    EXPECT_EQ(second->geometry(), QRect(50, 0, 40, 20));
    EXPECT_EQ(third->geometry(), QRect(0, 30, 40, 20));
    // At width 100 two rows give 20 + 10 + 20 = 50; at 140 all three fit, since 40 + 10 + 40 + 10
    // + 40 = 140, giving one 20 px row.
    EXPECT_EQ(layout->heightForWidth(100), 50);
    EXPECT_EQ(layout->heightForWidth(140), 20);
}

TEST_F(FlowLayoutTest, MarginsAndAWideItemAloneOnItsRow)
{
    auto* layout = new FlowLayout(3, 5, 5);
    host.setLayout(layout);
    // With no items the height is the top and bottom margins, 3 + 3.
    EXPECT_EQ(layout->heightForWidth(100), 6);
    QWidget* small = addItem(layout, 30, 10);
    QWidget* wide = addItem(layout, 150, 10);
    QWidget* after = addItem(layout, 30, 10);
    // The wide item does not fit after the small one, so it starts row two at y 3 + 10 + 5 = 18
    // and overflows alone; the next item wraps again to y 33.
    layout->setGeometry(QRect(0, 0, 100, 100));
    EXPECT_EQ(small->geometry(), QRect(3, 3, 30, 10));
    EXPECT_EQ(wide->geometry(), QRect(3, 18, 150, 10));
    EXPECT_EQ(after->geometry(), QRect(3, 33, 30, 10));
    EXPECT_EQ(layout->heightForWidth(100), 3 + 10 + 5 + 10 + 5 + 10 + 3);
}

TEST_F(FlowLayoutTest, ItemListOperations)
{
    auto* layout = new FlowLayout(2, 5, 5);
    host.setLayout(layout);
    EXPECT_EQ(layout->count(), 0);
    EXPECT_EQ(layout->itemAt(0), nullptr);
    EXPECT_EQ(layout->takeAt(-1), nullptr);
    addItem(layout, 30, 10);
    addItem(layout, 20, 40);
    EXPECT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(2), nullptr);
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->expandingDirections(), Qt::Orientations());
    // The minimum is the widest item (30) and the tallest (40), each plus the two 2 px margins.
    EXPECT_EQ(layout->minimumSize(), QSize(30 + 4, 40 + 4));
    EXPECT_EQ(layout->sizeHint(), layout->minimumSize());
    // takeAt gives the item to the caller, which must delete it.
    QLayoutItem* taken = layout->takeAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(layout->count(), 1);
    delete taken;
}

TEST_F(FlowLayoutTest, NegativeSpacingComesFromTheEnvironment)
{
    auto* layout = new FlowLayout(0, -1, -1);
    // Before the layout has a parent widget, a negative spacing stays -1.
    EXPECT_EQ(layout->horizontalSpacingInUse(), -1);
    host.setLayout(layout);
    EXPECT_EQ(layout->horizontalSpacingInUse(), host.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
    EXPECT_EQ(layout->verticalSpacingInUse(), host.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
}

TEST_F(FlowLayoutTest, BoxAndGridLayoutsPresetTheirMargins)
{
    VBoxLayout vertical(4, 9);
    EXPECT_EQ(vertical.spacing(), 4);
    EXPECT_EQ(vertical.contentsMargins(), QMargins(9, 9, 9, 9));
    // Both spacings are 0 whatever the first argument; only the second one appears, as the
    // margins.
    GridLayout grid(8, 6);
    EXPECT_EQ(grid.horizontalSpacing(), 0);
    EXPECT_EQ(grid.verticalSpacing(), 0);
    EXPECT_EQ(grid.contentsMargins(), QMargins(6, 6, 6, 6));
}

} // namespace
