/*
 * Keeps the registry of a map's nodes: nodeMap finds a node by id, m_owned holds what the
 * destructor deletes, the two side lists hold the root's children by side sorted by top, and
 * maxNodeId hands out new ids. Lookups of a parent go through nodeMap by parentId, so a parent
 * must be entered there (by addMindNode or registerMindNode) before orientation, colour or
 * position is worked out for its child. makeFirseMindNodePos lays out the root's children in two
 * columns, one per side, through makeLeftMindNodePos and placeMindNode, sizing nodes from their
 * measured titles.
 */
#include "mind/src/service/MindNodeService.h"

#include <algorithm>
#include <vector>

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QTextDocument>

#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindNode.h"

// Shared by every service in the process; each construction resets them, and
// setMindNodeOrientation counts them up.
int RightBranchCount = 0;
int LeftBranchCount = 0;

namespace {

void sortByTop(QList<MindNode*>& list)
{
    // A stable sort keeps nodes with equal tops in their present order, so a node appended at an
    // existing height stays after it.
    std::stable_sort(list.begin(), list.end(),
                     [](const MindNode* a, const MindNode* b) { return a->rect.top() < b->rect.top(); });
}

int thinnerWidth(int parentWidth)
{
    // Each level's line is 2 pixels thinner than its parent's but never below 2, e.g. 6, 4, 2, 2.
    return std::max(parentWidth - 2, 2);
}

} // namespace

MindNodeService::MindNodeService(MindNode* root, QObject* parent)
    : QObject(parent)
    , root(root)
    , colors({QStringLiteral("#DD306C"), QStringLiteral("#BF58F6"), QStringLiteral("#FFC702"),
              QStringLiteral("#1BD6E7"), QStringLiteral("#37C45A")})
{
    RightBranchCount = 0;
    LeftBranchCount = 0;
}

MindNodeService::~MindNodeService()
{
    // Nodes given up by removeMindNode are no longer here and are left to whoever removed them.
    qDeleteAll(m_owned);
}

MindNode* MindNodeService::createNewMindNode(MindNode* parent)
{
    // -1 as parentId when there is no parent; the id is one above every id counted so far. The
    // node is in no list or map until addMindNode.
    auto* node = new MindNode(parent ? parent->nodeId : -1);
    node->nodeId = ++maxNodeId;
    node->title = tr("NewMind") + QLatin1Char(' ') + QString::number(node->nodeId);
    node->type = 1;
    return node;
}

void MindNodeService::addMindNode(MindNode* node)
{
    // A node whose parent is not registered is entered and owned but linked nowhere, and keeps its
    // id as it is, even -10.
    MindNode* parent = findMindNode(node->parentId);
    if (!parent) {
        nodeMap.insert(node->nodeId, node);
        m_owned.insert(node);
        return;
    }
    if (!parent->children) {
        parent->children = new QList<MindNode*>;
    }
    // -10 is the unassigned marker, so only such nodes get a counter id here.
    if (node->nodeId == -10) {
        node->nodeId = ++maxNodeId;
    }
    parent->children->append(node);
    nodeMap.insert(node->nodeId, node);
    m_owned.insert(node);
    // A child of the root joins the right list when Right and the left list otherwise; deeper
    // nodes resort their parent's child list instead.
    if (parent->orientation == MindNode::Center) {
        QList<MindNode*>& side = node->orientation == MindNode::Right ? rightRootList : leftRootList;
        side.append(node);
        sortByTop(side);
    } else {
        sortByTop(*parent->children);
    }
}

void MindNodeService::registerMindNode(MindNode* node)
{
    if (!node) {
        return;
    }
    struct Visit
    {
        MindNode* node;
        MindNode* parent;
    };
    // Only a direct child of the root gets a parent on this first visit, which puts it in a side
    // list; any other top keeps its parentId.
    MindNode* topParent = (root && node != root && node->parentId == root->nodeId) ? root : nullptr;
    // Every id of the subtree first, so that an id handed out below (to a node whose id is taken) is free.
    std::vector<Visit> stack {{node, topParent}};
    // Guards against a node reached twice through shared child lists, so each node is counted and
    // entered once.
    QSet<MindNode*> seen;
    while (!stack.empty()) {
        MindNode* current = stack.back().node;
        stack.pop_back();
        if (seen.contains(current)) {
            continue;
        }
        seen.insert(current);
        // The first pass only raises maxNodeId to the subtree's largest id.
        maxNodeId = std::max(maxNodeId, current->nodeId);
        if (current->children) {
            for (MindNode* child : *current->children) {
                if (child) {
                    stack.push_back({child, current});
                }
            }
        }
    }
    stack.assign(1, {node, topParent});
    seen.clear();
    int renumbered = 0;
    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        MindNode* current = visit.node;
        if (seen.contains(current)) {
            continue;
        }
        seen.insert(current);
        // Nodes are found by id (their parent by parentId): two nodes under one id would let a removal or a drop
        // act on the wrong one.
        const MindNode* holder = nodeMap.value(current->nodeId, nullptr);
        // For example, with 5 already held by another node and maxNodeId 9, this node becomes 10;
        // its children, popped later, then take 10 as parentId.
        if (holder && holder != current) {
            current->nodeId = ++maxNodeId;
            ++renumbered;
        }
        if (visit.parent) {
            current->parentId = visit.parent->nodeId;
        }
        if (visit.parent && visit.parent == root) {
            // Here only Left goes to the left list; Right and Center go to the right one, and the
            // list is not resorted.
            QList<MindNode*>& side = current->orientation == MindNode::Left ? leftRootList : rightRootList;
            if (!side.contains(current)) {
                side.append(current);
            }
        }
        nodeMap.insert(current->nodeId, current);
        m_owned.insert(current);
        if (current->children) {
            // Pushed in reverse so that children are visited in their order.
            for (int i = current->children->size() - 1; i >= 0; --i) {
                if (MindNode* child = current->children->at(i)) {
                    stack.push_back({child, current});
                }
            }
        }
    }
    if (renumbered > 0) {
        qWarning().noquote() << "MindNodeService: " << renumbered << " repeated node ids renumbered";
    }
}

void MindNodeService::removeMindNode(MindNode* node)
{
    // Unlinks the node from its parent's list, its side list and the map, and gives up ownership
    // without deleting it; nodes below it stay registered.
    MindNode* parent = findMindNode(node->parentId);
    if (parent && parent->children) {
        parent->children->removeAll(node);
    }
    if (parent && parent == root) {
        if (node->orientation == MindNode::Left) {
            leftRootList.removeAll(node);
        } else {
            rightRootList.removeAll(node);
        }
    }
    // The map entry is dropped only if it is this node, so another node now holding the id keeps
    // its entry.
    if (nodeMap.value(node->nodeId) == node) {
        nodeMap.remove(node->nodeId);
    }
    m_owned.remove(node);
}

MindNode* MindNodeService::findMindNode(qint64 id) const
{
    return nodeMap.value(id, nullptr);
}

void MindNodeService::setMindNodeOrientation(MindNode* node)
{
    MindNode* parent = findMindNode(node->parentId);
    // A node with no registered parent keeps its orientation.
    if (!parent) {
        return;
    }
    if (parent->orientation != MindNode::Center) {
        node->orientation = parent->orientation;
        return;
    }
    // Trace from 0/0: Right (1/0), Right (2/0), Left (2/1), Right (3/1), Left (3/2), so right
    // leads by one or two.
    if (RightBranchCount == LeftBranchCount) {
        node->orientation = MindNode::Right;
        ++RightBranchCount;
    } else if (RightBranchCount - LeftBranchCount > 1) {
        node->orientation = MindNode::Left;
        ++LeftBranchCount;
    } else {
        node->orientation = MindNode::Right;
        ++RightBranchCount;
    }
}

void MindNodeService::setMindNodeColor(MindNode* node)
{
    MindNode* parent = findMindNode(node->parentId);
    if (!parent) {
        return;
    }
    // A root child takes the colour indexed by the parent's current child count, e.g. 7 children
    // gives index 2, and the root line width; deeper nodes take the parent's colour and a thinner
    // line.
    if (parent->orientation == MindNode::Center) {
        const int count = parent->children ? parent->children->size() : 0;
        node->lineStyle->color = colors.at(count % colors.size());
        node->lineStyle->width = rootLineWidth;
    } else {
        node->lineStyle->color = parent->lineStyle->color;
        node->lineStyle->width = thinnerWidth(parent->lineStyle->width);
    }
}

void MindNodeService::inheritLineStyle(MindNode* node, MindNode* parent)
{
    // Only an empty colour or a zero width is filled, so styles already set are kept.
    if (node->lineStyle->color.isEmpty()) {
        node->lineStyle->color = parent->lineStyle->color;
    }
    if (node->lineStyle->width == 0) {
        node->lineStyle->width = thinnerWidth(parent->lineStyle->width);
    }
}

int MindNodeService::measureTextHeight(MindNode* node) const
{
    // Height of the title as plain text wrapped at kTextWidth, used for spacing; the rectangle
    // itself is sized by font metrics in placeMindNode.
    QTextDocument document;
    document.setTextWidth(kTextWidth);
    document.setPlainText(node->title);
    return static_cast<int>(document.size().height());
}

void MindNodeService::placeRoot(MindNode* root, const QPointF& centre)
{
    root->orientation = MindNode::Center;
    root->s = 4;
    const qreal width = root->rect.width();
    const qreal height = root->rect.height();
    // Recentres the rectangle on `centre`, keeping its size; the corner is cut to whole pixels.
    root->rect = QRectF(static_cast<int>(centre.x() - width * 0.5), static_cast<int>(centre.y() - height * 0.5), width,
                        height);
}

void MindNodeService::makeFirseMindNodePos(MindNode* root)
{
    if (!root->children || root->children->isEmpty()) {
        return;
    }
    const QList<MindNode*>& children = *root->children;
    for (int i = 0; i < children.size(); ++i) {
        children[i]->lineStyle->color = colors.at(i % colors.size());
        children[i]->lineStyle->width = rootLineWidth;
    }
    // The column anchor is the root's middle less 4 pixels: top 100 and height 40 give 116.
    const int cy = static_cast<int>(root->rect.top() + (root->rect.height() - 8) * 0.5);
    // The first half (rounded down) goes left, the rest right: 5 children give 2 left and 3 right.
    const int leftCount = children.size() / 2;
    makeLeftMindNodePos(children.mid(0, leftCount), root, QPointF(root->rect.left(), cy), MindNode::Left);
    makeLeftMindNodePos(children.mid(leftCount), root, QPointF(root->rect.right(), cy), MindNode::Right);
}

void MindNodeService::makeLeftMindNodePos(const QList<MindNode*>& list, MindNode* parent, const QPointF& anchor,
                                          int orientation)
{
    if (list.isEmpty()) {
        return;
    }
    const int size = list.size();
    const int cy = static_cast<int>(anchor.y());
    // The upper of the two middle nodes for an even count: size 4 gives 1, size 5 gives 2.
    int mid = size / 2;
    if (size % 2 == 0) {
        mid = std::max(mid - 1, 0);
    }
    const auto prepare = [&](MindNode* node) {
        node->orientation = orientation;
        // Every placed node is collapsed; only the nodes of `list` are placed, not their children.
        node->expand = false;
        if (parent != root) {
            inheritLineStyle(node, parent);
        }
    };

    // From the middle node upwards...
    int y = cy - kVerticalGap - measureTextHeight(list.at(mid));
    // The middle node's bottom starts the gap plus its text height above cy; each step then goes
    // up by the gap plus the text height of the node just placed.
    for (int i = mid; i >= 0; --i) {
        MindNode* node = list.at(i);
        prepare(node);
        const int top = placeMindNode(node, anchor.x(), y, orientation, true);
        y = top - kVerticalGap - measureTextHeight(node);
    }
    // ...then from the one after it downwards.
    if (mid + 1 < size) {
        // The node after the middle starts the gap plus its own text height below cy; each next
        // top is the previous bottom plus that node's text height and the gap.
        y = cy + kVerticalGap + measureTextHeight(list.at(mid + 1));
    }
    for (int i = mid + 1; i < size; ++i) {
        MindNode* node = list.at(i);
        prepare(node);
        const int bottom = placeMindNode(node, anchor.x(), y, orientation, false);
        y = bottom + measureTextHeight(node) + kVerticalGap;
    }
}

int MindNodeService::placeMindNode(MindNode* node, qreal anchorX, int y, int orientation, bool upward)
{
    QFont font;
    font.setPixelSize(kFontPixelSize);
    const QRect measured = QFontMetrics(font).boundingRect(node->title);
    const int width = std::max(measured.width(), kMinWidth);
    const int height = std::max(measured.height(), kMinHeight);
    // A Left node ends kHorizontalGap left of the anchor, any other starts kHorizontalGap right of
    // it.
    const int left = orientation == MindNode::Left ? static_cast<int>((anchorX - kHorizontalGap) - width)
                                                   : static_cast<int>(anchorX + kHorizontalGap);
    if (orientation == MindNode::Left || orientation == MindNode::Right) {
        // Upward, `y` is the bottom and the top is returned; otherwise `y` is the top and the
        // bottom is returned, as for Center.
        if (upward) {
            node->rect = QRectF(left, y - height, width, height);
            return y - height;
        }
    }
    node->rect = QRectF(left, y, width, height);
    return y + height;
}

int MindNodeService::makeNewMindNodeY(MindNode* node)
{
    MindNode* parent = findMindNode(node->parentId);
    if (!parent) {
        // 0 when the parent is not registered.
        return 0;
    }
    const int aboveParent = static_cast<int>(parent->rect.top()) - kVerticalGap;
    if (!parent->children || parent->children->isEmpty()) {
        // A parent's first child goes kVerticalGap above the parent's top.
        return aboveParent;
    }
    const int needed = kHorizontalGap;
    if (parent != root) {
        return findYSpaceStart(needed, *parent->children);
    }
    // Children of the root search their side's list; any other orientation searches the root's
    // whole child list.
    if (node->orientation == MindNode::Right) {
        return rightRootList.isEmpty() ? aboveParent : findYSpaceStart(needed, rightRootList);
    }
    if (node->orientation == MindNode::Left) {
        return leftRootList.isEmpty() ? aboveParent : findYSpaceStart(needed, leftRootList);
    }
    return findYSpaceStart(needed, *parent->children);
}

int MindNodeService::findYSpaceStart(int needed, const QList<MindNode*>& list) const
{
    if (list.isEmpty()) {
        return 0;
    }
    // Neighbours are compared in list order: tops 100 to 140 and 300 to 340 with needed 50 give a
    // gap of 160, so 200 is returned.
    for (int i = 0; i + 1 < list.size(); ++i) {
        const int gap = static_cast<int>(list.at(i + 1)->rect.top() - list.at(i)->rect.bottom());
        if (gap > needed) {
            return static_cast<int>(list.at(i)->rect.bottom() + 60);
        }
    }
    // No wide gap: an odd count goes 60 below the lowest bottom, an even one 30 above the highest
    // top.
    if (list.size() % 2 == 1) {
        int maxY = static_cast<int>(list.at(0)->rect.bottom());
        for (const MindNode* node : list) {
            maxY = std::max(maxY, static_cast<int>(node->rect.bottom()));
        }
        return maxY + 60;
    }
    int minY = static_cast<int>(list.at(0)->rect.top());
    for (const MindNode* node : list) {
        minY = std::min(minY, static_cast<int>(node->rect.top()));
    }
    return minY - 30;
}
