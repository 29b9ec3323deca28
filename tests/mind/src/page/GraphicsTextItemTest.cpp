/*
 * Tests the node text item in a scene: its selection frame as rendered pixels, how a double-click
 * switches on editing, the item pointer carried by its focus and hover signals, and its defaults.
 * A fixture puts one item for a node titled "Main" into a scene and can render just the item's
 * area to an image. It delivers events through the scene, so the item's handlers run as they do in
 * the editor.
 */
#include "mind/src/page/GraphicsTextItem.h"

#include <QFocusEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "mind/src/service/MindNode.h"

namespace {

class GraphicsTextItemTest : public ::testing::Test
{
protected:
    // The scene takes ownership of the item once it is added. m_node is declared before m_scene,
    // so the scene and its item are destroyed while the node still exists.
    GraphicsTextItemTest()
        : m_item(new GraphicsTextItem(&m_node))
    {
        m_node.title = "Main";
        m_item->setPlainText("Main");
        m_item->setTextWidth(150);
        m_scene.addItem(m_item);
    }

    // The item alone, drawn by the scene onto white.
    QImage render()
    {
        const QRectF area = m_item->sceneBoundingRect();
        // The image is the size of the item's scene rectangle, so pixel (0, y) is the item's left
        // edge.
        QImage image(area.size().toSize(), QImage::Format_ARGB32);
        // The white fill makes any part the item leaves unpainted read as white, which the cases
        // without a background expect.
        image.fill(Qt::white);
        QPainter painter(&image);
        m_scene.render(&painter, QRectF(QPointF(0, 0), area.size()), area);
        painter.end();
        return image;
    }

    void send(QEvent* event) { m_scene.sendEvent(m_item, event); }

    MindNode m_node {0};
    QGraphicsScene m_scene;
    GraphicsTextItem* m_item;
};

TEST_F(GraphicsTextItemTest, SelectedItemIsFramedThreePixelsWideInTheSelectionColour)
{
    struct FrameCase
    {
        const char* name;
        bool selected;
        QString background;
        QRgb edge;
    };
    // When selected, the frame colour wins over any background. When not selected, the edges show
    // the background, or the white fill if there is none.
    const FrameCase cases[] = {
        {"selected", true, "#85C253", qRgb(255, 0, 0)},
        {"selected without background", true, "", qRgb(255, 0, 0)},
        {"not selected", false, "#85C253", qRgb(0x85, 0xC2, 0x53)},
        {"not selected without background", false, "", qRgb(255, 255, 255)},
    };
    m_item->setSelectionColor("#FF0000");
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_item->setBackground(c.background);
        m_item->setSelected(c.selected);
        const QImage image = render();
        // Sampling the middle of each side keeps clear of the rounded corners, whose pixels blend
        // with the white.
        const int midY = image.height() / 2;
        const int midX = image.width() / 2;
        // All four sides, away from the rounded corners.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(image.pixel(i, midY), c.edge) << "left " << i;
            EXPECT_EQ(image.pixel(image.width() - 1 - i, midY), c.edge) << "right " << i;
            EXPECT_EQ(image.pixel(midX, i), c.edge) << "top " << i;
            EXPECT_EQ(image.pixel(midX, image.height() - 1 - i), c.edge) << "bottom " << i;
        }
        // Inside the frame: the background only, no frame of the toolkit's own.
        const QRgb inside = c.background.isEmpty() ? qRgb(255, 255, 255) : QColor(c.background).rgb();
        EXPECT_EQ(image.pixel(3, midY), inside);
        EXPECT_EQ(image.pixel(image.width() - 4, midY), inside);
    }
}

TEST_F(GraphicsTextItemTest, SelectedItemWithoutSelectionColourIsFramedInItsTextColour)
{
    m_item->setDefaultTextColor(QColor("#0000FF"));
    m_item->setSelected(true);
    const QImage image = render();
    // Pixel 1 lies inside the three-pixel frame, so it shows the frame colour, here the default
    // text colour.
    EXPECT_EQ(image.pixel(1, image.height() / 2), qRgb(0, 0, 255));
}

TEST_F(GraphicsTextItemTest, DoubleClickTurnsOnEditingOnlyWhenThereWasNoInteraction)
{
    struct ClickCase
    {
        Qt::TextInteractionFlags before;
        Qt::TextInteractionFlags after;
    };
    const ClickCase cases[] = {
        {Qt::NoTextInteraction, Qt::TextEditorInteraction},
        {Qt::TextSelectableByMouse, Qt::TextSelectableByMouse},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(int(c.before));
        // Each case sets the flags first, because the previous case's double-click may have
        // changed them.
        m_item->setTextInteractionFlags(c.before);
        QGraphicsSceneMouseEvent click(QEvent::GraphicsSceneMouseDoubleClick);
        click.setButton(Qt::LeftButton);
        click.setButtons(Qt::LeftButton);
        click.setPos(QPointF(5, 5));
        // Both positions are set: the scene routes the event by its scene position, and the item
        // reads the local one.
        click.setScenePos(m_item->mapToScene(QPointF(5, 5)));
        send(&click);
        EXPECT_EQ(m_item->textInteractionFlags(), c.after);
    }
}

TEST_F(GraphicsTextItemTest, ReportsFocusAndHoverWithItself)
{
    QSignalSpy focusOut(m_item, &GraphicsTextItem::focusOut);
    QSignalSpy hoverEnter(m_item, &GraphicsTextItem::hoverEnter);
    QSignalSpy hoverLeave(m_item, &GraphicsTextItem::hoverLeave);

    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    send(&enter);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    send(&leave);
    QFocusEvent lost(QEvent::FocusOut);
    send(&lost);

    ASSERT_EQ(hoverEnter.count(), 1);
    EXPECT_EQ(hoverEnter.at(0).at(0).value<GraphicsTextItem*>(), m_item);
    // Only the count is checked for hover leave, not the item it carries.
    EXPECT_EQ(hoverLeave.count(), 1);
    ASSERT_EQ(focusOut.count(), 1);
    EXPECT_EQ(focusOut.at(0).at(0).value<GraphicsTextItem*>(), m_item);
}

TEST_F(GraphicsTextItemTest, KnowsItsNodeUntilTheNodeIsGone)
{
    auto* node = new MindNode(0);
    // This item is in no scene, so the stack object is destroyed normally at the end of the test.
    GraphicsTextItem item(node);
    EXPECT_EQ(item.mindNode(), node);
    EXPECT_EQ(item.type(), 8);
    EXPECT_TRUE(item.flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_TRUE(item.acceptHoverEvents());
    EXPECT_EQ(item.radius(), 3);
    EXPECT_TRUE(item.background().isEmpty());
    delete node;
    // Once the node is deleted, the item must no longer return the dangling pointer.
    EXPECT_EQ(item.mindNode(), nullptr);
}

} // namespace
