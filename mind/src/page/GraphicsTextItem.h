#ifndef READCORE_MIND_SRC_PAGE_GRAPHICSTEXTITEM_H
#define READCORE_MIND_SRC_PAGE_GRAPHICSTEXTITEM_H

#include <QGraphicsTextItem>
#include <QPointer>
#include <QString>

class MindNode;

// The text of one mind-map node: a selectable text item on a rounded background that becomes editable on a
// double click. A selected item is framed in the selection colour, 3 pixels wide, inside its bounding
// rectangle; the toolkit's own selection and focus frames are not drawn. It reports losing the focus and the
// pointer entering and leaving it.
//
// The toolkit reports the item as type 8.
// Thread-safety: interface thread only.
// Ownership: the node is watched, not owned; mindNode() is null once it is gone.
class GraphicsTextItem : public QGraphicsTextItem
{
    Q_OBJECT
public:
    explicit GraphicsTextItem(MindNode* node, QGraphicsItem* parent = nullptr);

    // Colour text of the rounded background; empty for none.
    void setBackground(const QString& background);
    QString background() const { return m_background; }
    // Corner radius of the background in pixels.
    void setRadius(int radius);
    int radius() const { return m_radius; }
    // Colour text of the frame of a selected item (the reading theme's); empty frames in the text colour.
    void setSelectionColor(const QString& color);
    QString selectionColor() const { return m_selectionColor; }
    MindNode* mindNode() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void focusOut(GraphicsTextItem* item);
    void hoverEnter(GraphicsTextItem* item);
    void hoverLeave();

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QPointer<MindNode> m_node;
    QString m_background;
    int m_radius = 3;
    QString m_selectionColor;
};

#endif // READCORE_MIND_SRC_PAGE_GRAPHICSTEXTITEM_H
