#ifndef READCORE_MIND_SRC_SERVICE_MINDNODESERVICE_H
#define READCORE_MIND_SRC_SERVICE_MINDNODESERVICE_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>

class MindNode;

// How many branches setMindNodeOrientation has put on each side of a root. Shared by every layout service of the
// process: reset to 0 whenever a service is constructed; the node editor lowers them when it deletes a root
// branch. Interface thread only.
extern int RightBranchCount;
extern int LeftBranchCount;

// The layout side of one open mind map: keeps every node by id, hands out ids for new nodes, keeps the root's
// children sorted per side, chooses the side of a new branch, gives branch lines their colours and widths, and
// computes node rectangles. All coordinates are scene pixels (the map's scene is 10000 x 10000); it works on
// MindNode rectangles only and draws nothing.
//
// Measuring uses the toolkit's fonts: a QGuiApplication must exist.
// Thread-safety: interface thread only.
// Ownership: `root` is borrowed. Every node registered through addMindNode or registerMindNode belongs to the
// service from then on and is deleted with it; removeMindNode hands the node back to the caller.
class MindNodeService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHorizontalGap = 90;
    static constexpr int kVerticalGap = 30;
    static constexpr int kMinWidth = 150;
    static constexpr int kMinHeight = 30;
    static constexpr int kTextWidth = 150;
    static constexpr int kFontPixelSize = 16;

    // `root` (the map's root, may be null) is not registered here. Resets RightBranchCount and LeftBranchCount.
    explicit MindNodeService(MindNode* root, QObject* parent = nullptr);
    ~MindNodeService() override;

    // A new, unregistered node below `parent` with the next id and the title "NewMind <id>" (translated).
    MindNode* createNewMindNode(MindNode* parent);
    // Registers `node` under its parent (found by parentId); a node without a registered parent is only entered
    // in nodeMap. Gives a node with id -10 the next id and keeps the parent's children (or the root's side list)
    // sorted by the tops of their rectangles.
    void addMindNode(MindNode* node);
    // Registers `node` and its whole subtree as read from a file, depth first in child order: raises maxNodeId,
    // fills the root's side lists and nodeMap. A node whose id another registered node holds gets the next id
    // (logged), and every node's parentId names the parent it hangs under. Walks without recursion; a node met
    // twice is skipped.
    void registerMindNode(MindNode* node);
    // Takes `node` out of its parent's children, the root's side lists and nodeMap, and hands it back to the
    // caller, who deletes it. Its children stay registered.
    void removeMindNode(MindNode* node);
    // The registered node with that id, or null.
    MindNode* findMindNode(qint64 id) const;

    // The node takes its parent's side; below a root the side keeps the right side ahead by one or two.
    void setMindNodeOrientation(MindNode* node);
    // Colour and width of a new node's branch line; call after the node was appended to its parent.
    void setMindNodeColor(MindNode* node);
    // Fills only the empty parts of the node's line style from `parent`.
    void inheritLineStyle(MindNode* node, MindNode* parent);
    // Height in pixels of the node's title laid out as plain text at width 150, truncated.
    int measureTextHeight(MindNode* node) const;

    // Makes `root` a root and centres its rectangle, keeping its size, on `centre`.
    void placeRoot(MindNode* root, const QPointF& centre);
    // Colours the root's children and lays them out, the first half on the left, the rest on the right.
    void makeFirseMindNodePos(MindNode* root);
    // Lays out a list of siblings on one side of `anchor`, from the middle outwards, up and then down. Their own
    // children are not placed.
    void makeLeftMindNodePos(const QList<MindNode*>& list, MindNode* parent, const QPointF& anchor, int orientation);
    // Sets the node's rectangle beside `anchorX` hanging from (upward) or standing on `y`; returns its top when
    // upward, else its bottom.
    int placeMindNode(MindNode* node, qreal anchorX, int y, int orientation, bool upward);
    // The y of the line under a new node whose side is already chosen.
    int makeNewMindNodeY(MindNode* node);
    // A free y among siblings: below the first gap of more than `needed` pixels, else alternately below the
    // lowest (odd count) or above the highest (even count). 0 for an empty list.
    int findYSpaceStart(int needed, const QList<MindNode*>& list) const;

    // The largest id known; only grows.
    qint64 maxNodeId = 0;
    // Not owned.
    MindNode* root;
    QMap<qint64, MindNode*> nodeMap;
    const QStringList colors;
    const int rootLineWidth = 8;
    // The root's children per side, sorted by the tops of their rectangles when added by hand.
    QList<MindNode*> leftRootList;
    QList<MindNode*> rightRootList;

private:
    // Every node this service deletes; nodeMap may lose a node to a later one with the same id.
    QSet<MindNode*> m_owned;
};

#endif // READCORE_MIND_SRC_SERVICE_MINDNODESERVICE_H
