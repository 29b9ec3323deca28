/*
 * Stores a branch line's end points, tail end and pen, and builds the shown path only in
 * updatePath(); the setters and move methods change stored state alone. updatePath() applies the
 * pen, draws a cubic curve from start to end, then a straight tail whose direction follows the
 * watched node's side.
 */
#include "mind/src/page/GraphicsPathItem.h"

#include <cstdlib>
#include <limits>

#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindNode.h"

GraphicsPathItem::GraphicsPathItem(MindNode* node, int tailLength, QGraphicsItem* parent)
    : QGraphicsPathItem(parent)
    , m_node(node)
    , m_tailLength(tailLength)
{
    m_pen.setCapStyle(Qt::RoundCap);
    // Without a node or a line style, the pen keeps its default colour and width.
    if (node && node->lineStyle) {
        m_pen.setColor(QColor(node->lineStyle->color));
        m_pen.setWidth(node->lineStyle->width);
    }
}

void GraphicsPathItem::setStartPoint(int x, int y)
{
    m_startPoint = QPoint(x, y);
}

void GraphicsPathItem::setEndPoint(int x, int y)
{
    m_endPoint = QPoint(x, y);
}

void GraphicsPathItem::moveStartPoint(int dx, int dy)
{
    m_startPoint += QPoint(dx, dy);
}

void GraphicsPathItem::moveEndPoint(int dx, int dy)
{
    m_endPoint += QPoint(dx, dy);
}

void GraphicsPathItem::setPenColor(const QColor& color)
{
    m_pen.setColor(color);
}

void GraphicsPathItem::setPenWidth(int width)
{
    m_pen.setWidth(width);
}

MindNode* GraphicsPathItem::mindNode() const
{
    return m_node.data();
}

void GraphicsPathItem::updatePath()
{
    setPen(m_pen);
    // A destroyed node, or any side other than Right, draws toward the left.
    const bool right = m_node && m_node->orientation == MindNode::Right;
    const QPoint s = m_startPoint;
    const QPoint e = m_endPoint;
    // The control points sit half way along the horizontal run (a third, times 1.5), so the curve leaves the
    // parent flat and arrives flat at the node.
    // In 64 bits: the distance between two far points does not fit an int.
    const double f = (std::llabs(qint64(e.x()) - s.x()) / 3) * 1.5;
    // Clamping first keeps the cast defined for values beyond the range of int.
    const auto toInt = [](double value) {
        constexpr double kLow = std::numeric_limits<int>::min();
        constexpr double kHigh = std::numeric_limits<int>::max();
        return static_cast<int>(qBound(kLow, value, kHigh));
    };
    // Example: start (0,0), end (90,20), right side: 90/3 is 30, times 1.5 is 45, so both control
    // points get x 45; their y values are -5 and 25.
    const int cx = toInt(right ? s.x() + f : s.x() - f);
    const QPoint first(cx, toInt(e.y() < s.y() ? s.y() + 5.0 : s.y() - 5.0));
    const QPoint second(cx, toInt(e.y() + 5.0));
    m_tailEnd = QPoint(toInt(right ? double(e.x()) + m_tailLength : double(e.x()) - m_tailLength), e.y());

    QPainterPath path(s);
    path.cubicTo(first, second, e);
    // moveTo begins a separate subpath, so the tail is not joined into the curve.
    path.moveTo(e);
    path.lineTo(m_tailEnd);
    m_path = path;
    setPath(m_path);
}
