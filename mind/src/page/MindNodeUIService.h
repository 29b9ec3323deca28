#ifndef READCORE_MIND_SRC_PAGE_MINDNODEUISERVICE_H
#define READCORE_MIND_SRC_PAGE_MINDNODEUISERVICE_H

#include <QColor>
#include <QFont>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPointF>
#include <QPointer>
#include <QVariant>

#include "mind/src/page/GraphicsTextItem.h"
#include "mind/src/page/MindNodeEditor.h"

class GraphicsPathItem;
class MindBridge;
class MindNode;
class MindNodeService;
class MindScence;
class MindUIInterface;
class QTextDocument;
class SubMindNodeUIService;
class SvgWidget;

// The node editor of a mind-map scene: turns the bridge's node tree into a text item and a branch line per node
// and carries out every change the user makes: adding and deleting nodes, editing a node's text, colouring
// branches, setting font flags, expanding and collapsing, dragging nodes and dropping them on a new parent.
// Read-only nodes are never edited, deleted or re-parented, and a drop never makes the tree cyclic: a node is
// never dropped on itself or below itself, and the root never gets a parent.
//
// Colours come from the host's reading theme: node texts mindTextColor, the selection frame selectedColor, the
// root's text color77 and the root's background accentColor.
// Coordinates are scene pixels.
// Thread-safety: interface thread only.
// Ownership: made by the scene, which deletes it before its items. The editor's layout owns every node of the
// shown tree from initALLMindNode() on and deletes them with the editor; items of collapsed nodes that are out of
// the scene are deleted by the editor too. `host` and `bridge` are borrowed and outlive the editor.
class MindNodeUIService : public MindNodeEditor
{
    Q_OBJECT
public:
    static constexpr int kTextWidth = 150;
    static constexpr int kTailLength = 150;
    static constexpr int kRootFontPixelSize = 16;

    MindNodeUIService(const QPointF& centre, MindUIInterface* host, MindBridge* bridge, MindScence* scene,
                      QObject* parent = nullptr);
    ~MindNodeUIService() override;
    Q_DISABLE_COPY(MindNodeUIService)

    void initALLMindNode() override;
    void addNewMindNode() override;
    void decMindNode() override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    bool mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mouseRelease(QGraphicsSceneMouseEvent* event) override;

    // Colours the branch of the current node and of its whole subtree.
    void changeColor(const QColor& color);
    // Sets the current node's bold, italic, underline and strike-out flags from `font` (bold above weight 57).
    void changeFont(const QFont& font);
    // Re-applies the reading theme's text, root and selection colours to every text item.
    void updateTextColors();

    // The layout of the shown map; null before initALLMindNode().
    MindNodeService* layout() const { return m_layout; }
    SubMindNodeUIService* icons() const { return m_icons; }
    // The items of a node, or null.
    GraphicsTextItem* textItem(qint64 nodeId) const;
    GraphicsPathItem* lineItem(qint64 nodeId) const;
    // The node the tool bar, colour and font commands act on (the one the pointer last moved over).
    GraphicsTextItem* currentItem() const { return m_currentItem.data(); }

public slots:
    void graphicsTextItemFocusOut(GraphicsTextItem* item);
    void mindNodeTextAreaChanged();
    // Collapses an expanded node and expands a collapsed one; `id` holds the node id.
    void expandRetractMindNode(QVariant id, SvgWidget* widget = nullptr);

private:
    QString rootTextColor() const;
    QString rootBackgroundColor() const;
    QString nodeTextColor() const;
    QString selectionColor() const;

    GraphicsTextItem* makeTextItem(MindNode* node);
    void createNodeItems(MindNode* node, const QPointF& start, qreal endX, qreal endY);
    void createSubtreeItems(MindNode* node);
    void createRootChildItems();
    QPointF rootAnchor(const MindNode* root, int orientation) const;
    void addIconFor(MindNode* node, int x, int y);
    // Where a node's icon goes, from its branch line.
    QPoint iconPlace(MindNode* node) const;
    // Puts the node's icon back at its place after its branch line moved.
    void syncIcon(MindNode* node);
    bool isShown(MindNode* node) const;

    // The vertical extent of a node with what hangs below it (its line and expand icon included).
    struct Band
    {
        qreal top;
        qreal bottom;
    };
    Band ownBand(const MindNode* node) const;
    // Moves shown branches down until the shown subtrees of every two siblings lie apart (each subtree in the
    // space its expanded descendants need), from the deepest level up; a branch keeps its shape.
    void makeRoom();
    // The band of the node's shown subtree once the moves planned below it (in `shifts`: node -> pixels down,
    // relative to its parent) are made.
    Band planRoom(MindNode* node, QHash<MindNode*, int>& shifts);
    // Plans the shown ones of `children` stacked in the order of their tops; returns `band` grown by their
    // subtrees.
    Band stackChildren(const QList<MindNode*>& children, Band band, QHash<MindNode*, int>& shifts);
    // Moves the node by its own planned shift plus its parent's, and its subtree along.
    void applyShifts(MindNode* node, int parentShift, const QHash<MindNode*, int>& shifts);

    void deleteMindNode(MindNode* node);
    void collapse(MindNode* node);
    void expand(MindNode* node);

    void dragMindNode(const QPointF& position);
    void moveWholeMap(int dx, int dy);
    void moveNode(MindNode* node, int dx, int dy);
    // Moves every node below `node` with both ends of its line.
    void moveSubtree(MindNode* node, int dx, int dy);
    void mirrorRootChild(MindNode* node, int orientation);
    // Puts the node's text item and rectangle on its branch line.
    void placeTextOnLine(MindNode* node);
    bool isInSubtree(const MindNode* node, const MindNode* ancestor) const;
    void dropMindNode(MindNode* node, MindNode* target);
    void inheritDroppedLine(MindNode* node, MindNode* parent);
    void updateParentIcon(MindNode* parent);

    MindNode* nodeOf(GraphicsTextItem* item) const;
    void markChanged();

    MindUIInterface* const m_host;
    MindBridge* const m_bridge;
    MindScence* const m_scene;
    const QPointF m_centre;
    MindNodeService* m_layout = nullptr;
    SubMindNodeUIService* m_icons = nullptr;
    MindNode* m_root = nullptr;

    bool m_isPress = false;
    QPointer<GraphicsTextItem> m_currentSelectedItem;
    QPointer<GraphicsTextItem> m_currentItem;
    QPointF m_lastPos;
    QMap<qint64, GraphicsTextItem*> m_textItems;
    QMap<qint64, GraphicsPathItem*> m_lineItems;
    QMap<QTextDocument*, GraphicsTextItem*> m_documents;
    // A drag step happened since the last press: only a dragged node is dropped on another.
    bool m_dragged = false;
    // Held while a node is expanded or collapsed.
    QMutex m_mutex;
};

#endif // READCORE_MIND_SRC_PAGE_MINDNODEUISERVICE_H
