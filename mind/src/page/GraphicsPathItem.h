#ifndef READCORE_MIND_SRC_PAGE_GRAPHICSPATHITEM_H
#define READCORE_MIND_SRC_PAGE_GRAPHICSPATHITEM_H

#include <QColor>
#include <QGraphicsPathItem>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QPointer>

class MindNode;

// The branch line from a parent to a mind-map node: a cubic curve from the start point to the end point, then a
// straight tail of `tailLength` pixels away from the parent, on which the node's text stands. The tail runs to
// the right for a node on the right side and to the left otherwise.
//
// Points and pen changes take effect on the next updatePath(). The toolkit reports the item as type 2.
// Thread-safety: interface thread only.
// Ownership: the node is watched, not owned; the item keeps working (as a left-side line) once it is gone.
class GraphicsPathItem : public QGraphicsPathItem
{
public:
    // The pen starts with round caps and the colour and width of the node's line style.
    GraphicsPathItem(MindNode* node, int tailLength, QGraphicsItem* parent = nullptr);

    void setStartPoint(int x, int y);
    void setEndPoint(int x, int y);
    void moveStartPoint(int dx, int dy);
    void moveEndPoint(int dx, int dy);
    QPoint startPoint() const { return m_startPoint; }
    QPoint endPoint() const { return m_endPoint; }
    // The far end of the tail, as of the last updatePath().
    QPoint tailEnd() const { return m_tailEnd; }
    void setPenColor(const QColor& color);
    void setPenWidth(int width);
    int tailLength() const { return m_tailLength; }
    MindNode* mindNode() const;

    // Rebuilds the path from the points, the node's side and the pen.
    void updatePath();

private:
    QPointer<MindNode> m_node;
    QPainterPath m_path;
    QPoint m_startPoint;
    QPoint m_endPoint;
    QPoint m_tailEnd;
    QPen m_pen;
    int m_tailLength;
};

#endif // READCORE_MIND_SRC_PAGE_GRAPHICSPATHITEM_H
