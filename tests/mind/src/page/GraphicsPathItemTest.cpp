/*
 * Tests the curved branch line that runs from a start point to a node and then on along a straight
 * tail of fixed length. Each case sets both ends, calls updatePath and reads back a path of six
 * elements: a move, a cubic curve with two control points and the end, then a separate move and
 * line for the tail. The pen is also checked to follow the node's line style, but only when the
 * path is rebuilt.
 */
#include "mind/src/page/GraphicsPathItem.h"

#include <memory>

#include <QGraphicsScene>
#include <QPainterPath>
#include <gtest/gtest.h>

#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindNode.h"

namespace {

struct BranchCase
{
    const char* name;
    // A side, or 0 for a line whose node is gone.
    int orientation;
    QPoint start;
    QPoint end;
    QPoint firstControl;
    QPoint secondControl;
    QPoint tail;
};

TEST(GraphicsPathItemTest, BranchCurvesToTheNodeAndRunsOnAlongItsTail)
{
    // First case worked through: 300 / 3 = 100, times 1.5 gives 150, so both control points sit at
    // x 150. The tail runs 150 further, to x 450. The left case mirrors every x.
    const BranchCase cases[] = {
        {"right, downwards", MindNode::Right, {0, 0}, {300, 100}, {150, -5}, {150, 105}, {450, 100}},
        {"left, mirrored", MindNode::Left, {0, 0}, {-300, 100}, {-150, -5}, {-150, 105}, {-450, 100}},
        {"right, upwards", MindNode::Right, {5075, 5000}, {5165, 4900}, {5120, 5005}, {5120, 4905}, {5315, 4900}},
        // 100 / 3 is 33 in whole numbers, times 1.5 gives 49.5, truncated after adding.
        {"uneven run", MindNode::Right, {10, 10}, {110, 10}, {59, 5}, {59, 15}, {260, 10}},
        {"node gone: drawn as a left line", 0, {0, 0}, {-300, 100}, {-150, -5}, {-150, 105}, {-450, 100}},
    };
    for (const BranchCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* node = new MindNode(0);
        node->orientation = c.orientation;
        // The item keeps the node pointer. When the orientation is 0, the node is deleted after
        // construction, and the item is expected to report it as gone and to draw a left-hand
        // line.
        GraphicsPathItem item(node, 150);
        if (c.orientation == 0) {
            delete node;
            node = nullptr;
        }
        item.setStartPoint(c.start.x(), c.start.y());
        item.setEndPoint(c.end.x(), c.end.y());
        item.updatePath();

        EXPECT_EQ(item.tailEnd(), c.tail);
        const QPainterPath path = item.path();
        ASSERT_EQ(path.elementCount(), 6);
        EXPECT_TRUE(path.elementAt(0).isMoveTo());
        EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(c.start));
        EXPECT_TRUE(path.elementAt(1).isCurveTo());
        EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(c.firstControl));
        EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(c.secondControl));
        EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(c.end));
        // The tail is a separate straight piece.
        EXPECT_TRUE(path.elementAt(4).isMoveTo());
        EXPECT_EQ(QPointF(path.elementAt(4)), QPointF(c.end));
        EXPECT_TRUE(path.elementAt(5).isLineTo());
        EXPECT_EQ(QPointF(path.elementAt(5)), QPointF(c.tail));
        // For the deleted node, `node` is null here, so the item must have dropped its pointer.
        // Deleting null afterwards does nothing.
        EXPECT_EQ(item.mindNode(), node);
        delete node;
    }
}

TEST(GraphicsPathItemTest, PenComesFromTheLineStyleAndChangesOnRebuild)
{
    MindNode node(0);
    node.lineStyle->color = "#DD306C";
    node.lineStyle->width = 8;
    GraphicsPathItem item(&node, 150);
    item.setEndPoint(300, 100);
    item.updatePath();
    EXPECT_EQ(item.pen().color(), QColor("#DD306C"));
    EXPECT_EQ(item.pen().width(), 8);
    EXPECT_EQ(item.pen().capStyle(), Qt::RoundCap);
    EXPECT_EQ(item.type(), 2);

    item.setPenColor(QColor("#37C45A"));
    item.setPenWidth(4);
    // The setters only store the new pen values: the pen in use stays at width 8 until updatePath
    // applies them.
    EXPECT_EQ(item.pen().width(), 8);
    item.updatePath();
    EXPECT_EQ(item.pen().color(), QColor("#37C45A"));
    EXPECT_EQ(item.pen().width(), 4);
    EXPECT_EQ(item.pen().capStyle(), Qt::RoundCap);
}

TEST(GraphicsPathItemTest, MovingEndsShiftsThemAndTheTail)
{
    MindNode node(0);
    GraphicsPathItem item(&node, 150);
    item.setStartPoint(10, 20);
    item.setEndPoint(100, 200);
    item.moveStartPoint(5, -5);
    item.moveEndPoint(-10, 30);
    item.updatePath();
    EXPECT_EQ(item.startPoint(), QPoint(15, 15));
    EXPECT_EQ(item.endPoint(), QPoint(90, 230));
    // The end (90, 230) plus the tail length of 150 to the right gives (240, 230).
    EXPECT_EQ(item.tailEnd(), QPoint(240, 230));
    EXPECT_EQ(item.tailLength(), 150);
}

} // namespace
