/*
 * Paints a node's text on a rounded background, framed in the selection colour while selected, and
 * lets a double click turn on text editing. Each setter stores its value and calls update(), so
 * the next paint uses it. The focus and hover overrides let the base class handle the event first,
 * then emit the matching signal.
 */
#include "mind/src/page/GraphicsTextItem.h"

#include <QColor>
#include <QDebug>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

#include "mind/src/service/MindNode.h"

GraphicsTextItem::GraphicsTextItem(MindNode* node, QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
    , m_node(node)
{
    // Without this flag isSelected() stays false and paint() never draws the frame.
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    // Needed for the hover overrides below to be called at all.
    setAcceptHoverEvents(true);
}

void GraphicsTextItem::setBackground(const QString& background)
{
    m_background = background;
    update();
}

void GraphicsTextItem::setRadius(int radius)
{
    m_radius = radius;
    update();
}

void GraphicsTextItem::setSelectionColor(const QString& color)
{
    m_selectionColor = color;
    update();
}

MindNode* GraphicsTextItem::mindNode() const
{
    return m_node.data();
}

void GraphicsTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // An empty colour text gives a transparent fill; the unselected pen uses the fill colour, so
    // no frame shows.
    const QColor fill = m_background.isEmpty() ? QColor(Qt::transparent) : QColor(m_background);
    QPen pen(fill);
    if (isSelected()) {
        pen = QPen(m_selectionColor.isEmpty() ? defaultTextColor() : QColor(m_selectionColor), 3);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(fill);
    painter->setPen(pen);
    // Inset by half the pen, so the whole frame lies inside the area the scene repaints for this item.
    const qreal inset = pen.widthF() / 2;
    // Example: a 3-pixel pen insets by 1.5 on each side, so a 100 by 40 box is drawn as 97 by 37.
    painter->drawRoundedRect(boundingRect().adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    painter->restore();

    QStyleOptionGraphicsItem plain(*option);
    // Clearing the state drops the selected and focus flags that the base paint reads to draw its
    // own frames.
    plain.state = QStyle::State_None;
    QGraphicsTextItem::paint(painter, &plain, widget);
}

void GraphicsTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // Interaction flags already set are kept as they are; the base class then receives the click.
    if (textInteractionFlags() == Qt::NoTextInteraction) {
        setTextInteractionFlags(Qt::TextEditorInteraction);
    }
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void GraphicsTextItem::focusOutEvent(QFocusEvent* event)
{
    QGraphicsTextItem::focusOutEvent(event);
    // A destroyed node logs an empty title.
    qDebug().noquote() << "GraphicsTextItem::focusOutEvent title : " << (m_node ? m_node->title : QString());
    emit focusOut(this);
}

void GraphicsTextItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsTextItem::hoverEnterEvent(event);
    qDebug() << "hoverEnterEvent";
    emit hoverEnter(this);
}

void GraphicsTextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsTextItem::hoverLeaveEvent(event);
    qDebug() << "hoverLeaveEvent";
    emit hoverLeave();
}
