/*
 * Builds and maintains the scene items of a mind map: one text item per node and a line item for
 * each non-root node it builds, kept in hashes keyed by node id, plus expand icons handled through
 * SubMindNodeUIService. initALLMindNode() must run first: it takes the root from the bridge,
 * creates the layout service and builds items top-down; adding, deleting and expanding return
 * early while there is no layout. User actions change node rects and line points, then makeRoom()
 * pushes overlapping sibling branches down and markChanged() flags bridge and host for saving.
 * Collapsed branches keep their items, out of the scene.
 */
#include "mind/src/page/MindNodeUIService.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QDebug>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QMutexLocker>
#include <QTextDocument>
#include <QTextOption>

#include "mind/src/page/GraphicsPathItem.h"
#include "mind/src/page/GraphicsTextItem.h"
#include "mind/src/page/MindScence.h"
#include "mind/src/page/MindUIInterface.h"
#include "mind/src/page/SubMindNodeUIService.h"
#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindBridge.h"
#include "mind/src/service/MindNode.h"
#include "mind/src/service/MindNodeService.h"
#include "mind/src/service/NodeStyle.h"
#include "qtreader/common/src/service/PageStyle.h"

namespace {

const QString kTag = QStringLiteral("MindNodeUIService ");
// The root's text stands above the branch lines that leave it.
constexpr qreal kRootZ = 1;
constexpr int kRootRadius = 4;
// Where a new branch starts: this far beside its parent.
constexpr int kNewNodeGap = 90;
// Weights above this count as bold.
constexpr int kBoldWeight = 57;
// The least room between the shown subtrees of two siblings, and below a node's line for its expand icon.
constexpr int kSubtreeGap = 10;
constexpr int kIconRoom = 30;

// `node` and every node below it, parents before children, in child order. Walks without recursion.
std::vector<MindNode*> subtreeOf(MindNode* node)
{
    std::vector<MindNode*> order;
    std::vector<MindNode*> stack {node};
    while (!stack.empty()) {
        MindNode* current = stack.back();
        stack.pop_back();
        // Null entries are skipped, so subtreeOf(nullptr) is empty.
        if (!current) {
            continue;
        }
        order.push_back(current);
        if (current->children) {
            // Children go on the stack in reverse, so the first child pops first. Example: A with
            // children B and C, where B has child D, gives A, B, D, C.
            for (int i = current->children->size() - 1; i >= 0; --i) {
                stack.push_back(current->children->at(i));
            }
        }
    }
    return order;
}

bool hasChildren(const MindNode* node)
{
    // A null child list and an empty one both count as a leaf.
    return node->children && !node->children->isEmpty();
}

void setTitle(GraphicsTextItem* item, const MindNode* node)
{
    // A user's map keeps rich text; a book's entries and notes are plain text.
    if (node->type == 1) {
        item->setHtml(node->title);
    } else {
        item->setPlainText(node->title);
    }
}

// Truncates: a document 120.7 pixels wide gives 120.
QSize documentSize(const QTextDocument* document)
{
    // Whole pixels: files keep whole-numbered rectangles only.
    return QSize(static_cast<int>(document->size().width()), static_cast<int>(document->size().height()));
}

} // namespace

MindNodeUIService::MindNodeUIService(const QPointF& centre, MindUIInterface* host, MindBridge* bridge,
                                     MindScence* scene, QObject* parent)
    : MindNodeEditor(parent)
    , m_host(host)
    , m_bridge(bridge)
    , m_scene(scene)
    , m_centre(centre)
    , m_icons(new SubMindNodeUIService(scene, this))
{ }

MindNodeUIService::~MindNodeUIService()
{
    // Items of collapsed branches are out of the scene, so the scene will not delete them.
    for (GraphicsTextItem* item : qAsConst(m_textItems)) {
        // Items still in a scene are left to it; deleting them here as well would delete them
        // twice.
        if (!item->scene()) {
            delete item;
        }
    }
    for (GraphicsPathItem* line : qAsConst(m_lineItems)) {
        if (!line->scene()) {
            delete line;
        }
    }
}

QString MindNodeUIService::rootTextColor() const
{
    // Each colour falls back to a fixed value when there is no host or the host has no page style.
    const PageStyle* style = m_host ? m_host->pageStyle() : nullptr;
    return style ? style->color77 : QStringLiteral("#FFFFFF");
}

QString MindNodeUIService::rootBackgroundColor() const
{
    const PageStyle* style = m_host ? m_host->pageStyle() : nullptr;
    return style ? style->accentColor : QStringLiteral("#85C253");
}

QString MindNodeUIService::nodeTextColor() const
{
    const PageStyle* style = m_host ? m_host->pageStyle() : nullptr;
    return style ? style->mindTextColor : QStringLiteral("#86C254");
}

QString MindNodeUIService::selectionColor() const
{
    const PageStyle* style = m_host ? m_host->pageStyle() : nullptr;
    return style ? style->selectedColor : QStringLiteral("#85C253");
}

GraphicsTextItem* MindNodeUIService::textItem(qint64 nodeId) const
{
    // An unknown id gives null without inserting an entry.
    return m_textItems.value(nodeId, nullptr);
}

GraphicsPathItem* MindNodeUIService::lineItem(qint64 nodeId) const
{
    return m_lineItems.value(nodeId, nullptr);
}

MindNode* MindNodeUIService::nodeOf(GraphicsTextItem* item) const
{
    // Handles a null item, and a node that is gone yields null through the item's QPointer.
    return item ? item->mindNode() : nullptr;
}

void MindNodeUIService::markChanged()
{
    // Both are told; either may be absent.
    if (m_bridge) {
        m_bridge->setNeedSave();
    }
    if (m_host) {
        m_host->setNeedSave();
    }
}

GraphicsTextItem* MindNodeUIService::makeTextItem(MindNode* node)
{
    // The item has no parent and reaches the scene only when a caller adds it. m_documents maps
    // the document back to its item, since contentsChanged comes from the document.
    auto* item = new GraphicsTextItem(node);
    setTitle(item, node);
    item->setTextWidth(kTextWidth);
    item->setSelectionColor(selectionColor());
    m_documents.insert(item->document(), item);
    m_textItems.insert(node->nodeId, item);
    // Hover signals go straight to the scene, not through this editor.
    connect(item->document(), &QTextDocument::contentsChanged, this, &MindNodeUIService::mindNodeTextAreaChanged);
    connect(item, &GraphicsTextItem::focusOut, this, &MindNodeUIService::graphicsTextItemFocusOut);
    connect(item, &GraphicsTextItem::hoverEnter, m_scene, &MindScence::hoverEnter);
    connect(item, &GraphicsTextItem::hoverLeave, m_scene, &MindScence::hoverLeave);
    return item;
}

QPointF MindNodeUIService::rootAnchor(const MindNode* root, int orientation) const
{
    // Left branches leave the root's left edge, others its right, at the vertical middle. Example:
    // rect (100,50,80,30) gives right anchor (180,65).
    const qreal x = orientation == MindNode::Left ? root->rect.left() : root->rect.right();
    return QPointF(static_cast<int>(x), static_cast<int>(root->rect.bottom() - root->rect.height() / 2));
}

QPoint MindNodeUIService::iconPlace(MindNode* node) const
{
    // The root's icon sits by its rect; any other node's by its line's tail, and a node without a
    // line gets (0,0).
    if (node == m_root) {
        return QPoint(static_cast<int>(node->rect.right() - 20), static_cast<int>(node->rect.bottom() + 10));
    }
    const GraphicsPathItem* line = lineItem(node->nodeId);
    if (!line) {
        return QPoint();
    }
    const QPoint tail = line->tailEnd();
    // Example: tail (300,100) gives (280,110) on the right and (310,110) on the left.
    return node->orientation == MindNode::Right ? QPoint(tail.x() - 20, tail.y() + 10)
                                                : QPoint(tail.x() + 10, tail.y() + 10);
}

void MindNodeUIService::addIconFor(MindNode* node, int x, int y)
{
    // The icon hands the node id back to expandRetractMindNode when pressed.
    m_icons->addIcon(
        x, y, node, [this](QVariant id, SvgWidget* widget) { expandRetractMindNode(id, widget); }, this);
}

void MindNodeUIService::syncIcon(MindNode* node)
{
    if (QGraphicsProxyWidget* icon = m_icons->iconItem(node)) {
        icon->setPos(iconPlace(node));
    }
}

bool MindNodeUIService::isShown(MindNode* node) const
{
    const GraphicsTextItem* item = textItem(node->nodeId);
    // A collapsed branch's items still exist but are out of the scene, so existence alone does not
    // mean shown.
    return item && item->scene() == m_scene;
}

void MindNodeUIService::createNodeItems(MindNode* node, const QPointF& start, qreal endX, qreal endY)
{
    // A node whose parent the layout cannot find gets no items at all.
    MindNode* parent = m_layout->findMindNode(node->parentId);
    if (!parent) {
        return;
    }
    GraphicsTextItem* item = makeTextItem(node);
    item->setDefaultTextColor(QColor(nodeTextColor()));
    QTextOption option = item->document()->defaultTextOption();
    option.setAlignment(Qt::AlignLeft);
    item->document()->setDefaultTextOption(option);

    auto* line = new GraphicsPathItem(node, kTailLength);
    line->setPenColor(QColor(node->lineStyle->color));
    line->setPenWidth(node->lineStyle->width);
    line->setStartPoint(static_cast<int>(start.x()), static_cast<int>(start.y()));
    line->setEndPoint(static_cast<int>(endX), static_cast<int>(endY));
    // updatePath() computes the tail end, which iconPlace() and the text anchor below read, so it
    // must come first.
    line->updatePath();
    m_lineItems.insert(node->nodeId, line);

    if (hasChildren(node) && !m_icons->hasIcon(node)) {
        const QPoint place = iconPlace(node);
        addIconFor(node, place.x(), place.y());
    }

    // The text stands on the tail of its line: from the line's end on the right, from the tail's end on the left.
    const QPoint anchor = node->orientation == MindNode::Right ? line->endPoint() : line->tailEnd();
    const QSize size = documentSize(item->document());
    // The text's bottom sits one line width above the anchor. Example: anchor (200,150), document
    // 120 by 40, line width 3 gives rect (200,107,120,40).
    node->rect = QRectF(anchor.x(), anchor.y() - size.height() - node->lineStyle->width, size.width(), size.height());
    item->setPos(static_cast<int>(node->rect.left()), static_cast<int>(node->rect.top()));

    // A branch shows only below a shown, expanded parent.
    if (parent->expand && isShown(parent)) {
        // At equal z the later item stacks above, so the text is painted over its line.
        m_scene->addItem(line);
        m_scene->addItem(item);
    } else {
        // Items of a hidden branch stay out of the scene, and the node's own icon is hidden with
        // them.
        m_icons->hideIcon(node);
    }
}

void MindNodeUIService::createSubtreeItems(MindNode* node)
{
    if (!node->children) {
        return;
    }
    const QList<MindNode*> children = *node->children;
    for (MindNode* child : children) {
        // The first child without a rect ends the loop, so its later siblings get no items here
        // either.
        if (child->rect.isNull()) {
            break;
        }
        const bool left = child->orientation == MindNode::Left;
        // The line starts as if the parent's text were at least kTextWidth wide: at its left edge
        // for a left child, that far right of it otherwise.
        const qreal nodeWidth = std::max<qreal>(node->rect.width(), kTextWidth);
        const QPointF start(left ? node->rect.left() : node->rect.left() + nodeWidth,
                            node->rect.bottom() + node->lineStyle->width);
        const qreal childWidth = std::max<qreal>(child->rect.width(), kTextWidth);
        // The line runs one line width below the text, as createNodeItems put it: a map opens where it was saved.
        createNodeItems(child, start, left ? child->rect.left() + childWidth : child->rect.left(),
                        child->rect.bottom() + child->lineStyle->width);
        // Depth-first: a child's items exist, and may be in the scene, before its own children ask
        // isShown() of it.
        createSubtreeItems(child);
    }
}

void MindNodeUIService::createRootChildItems()
{
    if (!m_root->children) {
        return;
    }
    const QList<MindNode*> children = *m_root->children;
    for (MindNode* child : children) {
        if (child->rect.isNull()) {
            continue;
        }
        const bool left = child->orientation == MindNode::Left;
        // A child wider than 100 keeps its own width; any other counts as kTextWidth.
        const qreal width = child->rect.width() > 100 ? child->rect.width() : kTextWidth;
        createNodeItems(child, rootAnchor(m_root, child->orientation),
                        left ? child->rect.left() + width : child->rect.left(),
                        child->rect.bottom() + child->lineStyle->width);
        createSubtreeItems(child);
    }
}

void MindNodeUIService::initALLMindNode()
{
    // Without a bridge or root the finish signal is still emitted, so the scene is not left
    // waiting.
    m_root = m_bridge ? m_bridge->rootMindNode() : nullptr;
    if (!m_root) {
        qDebug().noquote() << kTag << "initALLMindNode without a root";
        emit initMindNodeFinish();
        return;
    }
    m_layout = new MindNodeService(m_root, this);
    // Read before setSize(), which makes the rect non-null.
    const bool neverPlaced = m_root->rect.isNull();
    // Center marks the root; deleteMindNode and mindNodeTextAreaChanged rely on it.
    m_root->orientation = MindNode::Center;
    m_layout->addMindNode(m_root);

    GraphicsTextItem* rootItem = makeTextItem(m_root);
    rootItem->setRadius(kRootRadius);
    rootItem->setBackground(rootBackgroundColor());
    rootItem->setDefaultTextColor(QColor(rootTextColor()));
    QFont font = rootItem->font();
    font.setPixelSize(kRootFontPixelSize);
    rootItem->setFont(font);
    QTextOption option = rootItem->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    rootItem->document()->setDefaultTextOption(option);
    rootItem->setTextWidth(kTextWidth);
    rootItem->setZValue(kRootZ);
    const QSize size = documentSize(rootItem->document());
    // The root keeps its saved top-left and takes the size of its laid-out text.
    m_root->rect.setSize(size);
    rootItem->setPos(static_cast<int>(m_root->rect.left()), static_cast<int>(m_root->rect.top()));
    m_scene->addItem(rootItem);

    if (neverPlaced) {
        // The item is moved again because placeRoot changes the root's rect; the first-level
        // children are laid out after that.
        m_layout->placeRoot(m_root, m_centre);
        rootItem->setPos(static_cast<int>(m_root->rect.left()), static_cast<int>(m_root->rect.top()));
        m_layout->makeFirseMindNodePos(m_root);
    }
    // After placing: the icon sits below the root's right end.
    if (hasChildren(m_root)) {
        const QPoint place = iconPlace(m_root);
        addIconFor(m_root, place.x(), place.y());
    }

    qDebug().noquote() << kTag << "initALLMindNode start";
    m_layout->registerMindNode(m_root);
    qDebug().noquote() << kTag << "initALLMindNode finish";

    // The root is already in the scene here, so its expanded children pass isShown(parent) and are
    // added.
    createRootChildItems();
    // A map saved with branches over each other opens with them apart.
    makeRoom();
    emit initMindNodeFinish();
}

void MindNodeUIService::addNewMindNode()
{
    // The node under the pointer is the text last hovered without a button, not the pressed one.
    MindNode* parent = nodeOf(m_currentItem);
    if (!parent || !m_layout) {
        return;
    }
    if (!parent->expand) {
        // The new child joins its shown siblings.
        expand(parent);
    }
    // expand() sets the flag only when the node has children, so a parent's first child needs it
    // set here.
    parent->expand = true;
    MindNode* node = m_layout->createNewMindNode(parent);
    m_layout->setMindNodeOrientation(node);

    QPointF start;
    // The line starts at the root's side, at a parent's tail end, or at (0,0) when the parent has
    // no line.
    if (parent == m_root) {
        start = rootAnchor(parent, node->orientation);
    } else if (const GraphicsPathItem* parentLine = lineItem(parent->nodeId)) {
        start = parentLine->tailEnd();
    } else {
        qDebug().noquote() << "makeMindNodeStartPoint "
                           << "parentMindNode == nullptr";
    }
    const int y = m_layout->makeNewMindNodeY(node);
    // Example: start (300,100) on the right side gives x 390.
    const qreal x = node->orientation == MindNode::Left ? start.x() - kNewNodeGap : start.x() + kNewNodeGap;

    m_layout->addMindNode(node);
    m_layout->setMindNodeColor(node);
    createNodeItems(node, start, x, y);
    // A parent that just gained its first child gets its icon now.
    updateParentIcon(parent);
    makeRoom();
    markChanged();
}

MindNodeUIService::Band MindNodeUIService::ownBand(const MindNode* node) const
{
    // Example: rect top 100, bottom 140, line width 3, with children: band 100 to 173.
    const qreal lineBottom = node->rect.bottom() + node->lineStyle->width;
    return {node->rect.top(), hasChildren(node) ? lineBottom + kIconRoom : lineBottom};
}

MindNodeUIService::Band MindNodeUIService::stackChildren(const QList<MindNode*>& children, Band band,
                                                         QHash<MindNode*, int>& shifts)
{
    // Only shown children take room; collapsed branches are skipped.
    QList<MindNode*> shown;
    for (MindNode* child : children) {
        if (child && isShown(child)) {
            shown.append(child);
        }
    }
    // Stable, so siblings with equal tops keep their child order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const MindNode* a, const MindNode* b) { return a->rect.top() < b->rect.top(); });
    bool first = true;
    qreal floor = 0;
    for (MindNode* child : qAsConst(shown)) {
        // planRoom() first spaces the child's own shown subtree, so the band already covers
        // everything under it.
        Band below = planRoom(child, shifts);
        // Example: floor 173 and next top 175: 175 is below 183, so dy is 8 and the band moves to
        // start at 183.
        if (!first && below.top < floor + kSubtreeGap) {
            // The branch and everything under it goes down, clear of the sibling branch above.
            const int dy = static_cast<int>(std::ceil(floor + kSubtreeGap - below.top));
            // Shifts are relative to the parent's; applyShifts() adds the inherited shift, and
            // several levels can add to one entry.
            shifts[child] += dy;
            below.top += dy;
            below.bottom += dy;
        }
        first = false;
        floor = below.bottom;
        band.top = std::min(band.top, below.top);
        band.bottom = std::max(band.bottom, below.bottom);
    }
    return band;
}

MindNodeUIService::Band MindNodeUIService::planRoom(MindNode* node, QHash<MindNode*, int>& shifts)
{
    const Band own = ownBand(node);
    // A collapsed node or a leaf takes only its own band.
    if (!node->expand || !hasChildren(node)) {
        return own;
    }
    return stackChildren(*node->children, own, shifts);
}

void MindNodeUIService::applyShifts(MindNode* node, int parentShift, const QHash<MindNode*, int>& shifts)
{
    // Example: parent moved 8 and own shift 5: the line start moves 8, its end 13, and children
    // inherit 13.
    const int shift = parentShift + shifts.value(node, 0);
    if (shift != 0 || parentShift != 0) {
        if (GraphicsPathItem* line = lineItem(node->nodeId)) {
            // The line leaves the parent where the parent went and reaches the node where the node goes.
            line->moveStartPoint(0, parentShift);
            line->moveEndPoint(0, shift);
            line->updatePath();
            placeTextOnLine(node);
            syncIcon(node);
        } else if (!node->rect.isNull()) {
            node->rect.translate(0, shift);
        }
    }
    if (node->children) {
        for (MindNode* child : qAsConst(*node->children)) {
            if (child) {
                applyShifts(child, shift, shifts);
            }
        }
    }
}

void MindNodeUIService::makeRoom()
{
    if (!m_root || !m_layout || !hasChildren(m_root) || !m_root->expand) {
        return;
    }
    // Each side of the root stacks its branches; the two sides never meet. The moves are planned first and
    // applied once per node, however many levels push a branch down.
    QList<MindNode*> left;
    QList<MindNode*> right;
    // Sides are split so a left branch never pushes a right one down.
    for (MindNode* child : qAsConst(*m_root->children)) {
        (child->orientation == MindNode::Left ? left : right).append(child);
    }
    QHash<MindNode*, int> shifts;
    // The root's top with zero height seeds the bands; only the collected shifts are used.
    const Band none {m_root->rect.top(), m_root->rect.top()};
    stackChildren(left, none, shifts);
    stackChildren(right, none, shifts);
    if (shifts.isEmpty()) {
        return;
    }
    for (MindNode* child : qAsConst(*m_root->children)) {
        applyShifts(child, 0, shifts);
    }
}

void MindNodeUIService::updateParentIcon(MindNode* parent)
{
    if (!parent) {
        return;
    }
    // The icon is added once, when a first child appears, and removed with the last child.
    if (hasChildren(parent)) {
        if (!m_icons->hasIcon(parent)) {
            const QPoint place = iconPlace(parent);
            addIconFor(parent, place.x(), place.y());
        }
    } else {
        m_icons->removeIcon(parent);
    }
}

void MindNodeUIService::decMindNode()
{
    // The hovered text wins over the pressed one.
    GraphicsTextItem* item = m_currentItem ? m_currentItem.data() : m_currentSelectedItem.data();
    MindNode* node = nodeOf(item);
    if (!node || !m_layout) {
        return;
    }
    // The root and read-only nodes are never deleted, and a node with children is refused with a
    // message.
    if (node->onlyRead || node == m_root) {
        return;
    }
    if (hasChildren(node)) {
        if (m_host) {
            m_host->showMessage(tr("exist sub mindNode can't delete"));
        }
        return;
    }
    QString error;
    if (m_bridge) {
        m_bridge->modifyMindNode(node, &error);
    }
    // Looked up before deleteMindNode() frees the node.
    MindNode* parent = m_layout->findMindNode(node->parentId);
    deleteMindNode(node);
    updateParentIcon(parent);
    markChanged();
    emit hideMindNodeToolsUI();
}

void MindNodeUIService::deleteMindNode(MindNode* node)
{
    if (!node || node == m_root) {
        return;
    }
    // The whole subtree is collected before anything is freed.
    const std::vector<MindNode*> doomed = subtreeOf(node);
    std::vector<QGraphicsItem*> items;
    for (MindNode* current : doomed) {
        MindNode* parent = m_layout->findMindNode(current->parentId);
        if (parent && parent->orientation == MindNode::Center) {
            // Example: right 3, left 2 differ by 1, so right drops to 2; right 2, left 5 differ by
            // 3, so left drops to 4.
            if (std::abs(RightBranchCount - LeftBranchCount) < 2) {
                --RightBranchCount;
            } else {
                --LeftBranchCount;
            }
        }
        // take() removes each entry; the items are deleted after the loop.
        if (GraphicsPathItem* line = m_lineItems.take(current->nodeId)) {
            items.push_back(line);
        }
        if (GraphicsTextItem* text = m_textItems.take(current->nodeId)) {
            // A later contentsChanged from this document then finds no item.
            m_documents.remove(text->document());
            items.push_back(text);
        }
        m_icons->removeIcon(current);
        m_layout->removeMindNode(current);
    }
    for (QGraphicsItem* item : items) {
        if (item->scene()) {
            item->scene()->removeItem(item);
        }
        delete item;
    }
    // Nodes are freed only after every item and layout entry for them has gone.
    for (MindNode* current : doomed) {
        delete current;
    }
}

void MindNodeUIService::mindNodeTextAreaChanged()
{
    // An unknown document yields a null item and ends here.
    auto* document = qobject_cast<QTextDocument*>(sender());
    GraphicsTextItem* item = m_documents.value(document, nullptr);
    MindNode* node = nodeOf(item);
    if (!node) {
        return;
    }
    const QSize size = documentSize(document);
    const int height = size.height();
    // Example: rect height 40 and new document height 60 give diff 20.
    const int diff = height - static_cast<int>(node->rect.height());
    const int lineWidth = node->lineStyle->width;
    QRectF rect = node->rect;
    if (node->orientation == MindNode::Center) {
        // The root grows about its middle, and its icon with its bottom.
        if (height > 30) {
            // Example: diff 20, line width 3: the top moves by -10 + 1 = -9 and the icon moves
            // down 11; a root 30 high or less keeps its top.
            rect.moveTop(rect.top() - diff / 2 + lineWidth / 2);
            m_icons->moveIcon(0, diff / 2 + lineWidth / 2, node);
        }
    } else {
        // Other texts grow upwards from their line.
        rect.moveTop(rect.top() - diff);
    }
    rect.setWidth(size.width());
    rect.setHeight(height);
    node->rect = rect;
    item->setPos(static_cast<int>(rect.left()), static_cast<int>(rect.top()));
    if (diff != 0) {
        // A text that gained or lost lines takes the room it needs among its neighbours.
        makeRoom();
    }
    // Sent on every contents change, even when the size stayed the same.
    emit hideMindNodeToolsUI();
}

void MindNodeUIService::graphicsTextItemFocusOut(GraphicsTextItem* item)
{
    MindNode* node = nodeOf(item);
    if (!node) {
        return;
    }
    // Editing ends with the focus; a press on the text moves the node again.
    item->setTextInteractionFlags(Qt::NoTextInteraction);
    if (node->onlyRead) {
        if (m_host) {
            m_host->showMessage(tr("Only read mind node, can't modify"));
        }
        // A read-only node's edits are dropped by restoring its title.
        setTitle(item, node);
        return;
    }
    // The node keeps the HTML; the bridge gets the plain text.
    node->title = item->toHtml();
    QString error;
    if (m_bridge) {
        m_bridge->updateMindNode(node, item->toPlainText(), &error);
    }
}

void MindNodeUIService::changeColor(const QColor& color)
{
    markChanged();
    MindNode* node = nodeOf(m_currentItem);
    if (!node) {
        return;
    }
    // The whole subtree takes the colour; a node without a line only stores it.
    for (MindNode* current : subtreeOf(node)) {
        current->lineStyle->color = color.name();
        if (GraphicsPathItem* line = lineItem(current->nodeId)) {
            line->setPenColor(color);
            line->updatePath();
        }
    }
    markChanged();
}

void MindNodeUIService::changeFont(const QFont& font)
{
    GraphicsTextItem* item = m_currentItem.data();
    MindNode* node = nodeOf(item);
    if (!node) {
        return;
    }
    qDebug().noquote() << "changeFont  family :   " << font.family();
    const bool bold = font.weight() > kBoldWeight;
    // Family and size are not stored; the shown font keeps its own and takes only weight, italic,
    // underline and strike-out.
    node->nodeStyle->bold = bold;
    node->nodeStyle->italic = font.style() != QFont::StyleNormal;
    node->nodeStyle->underline = font.underline();
    node->nodeStyle->strikeOut = font.strikeOut();
    QFont shown = item->font();
    shown.setWeight(bold ? QFont::Bold : QFont::Normal);
    shown.setItalic(node->nodeStyle->italic);
    shown.setUnderline(node->nodeStyle->underline);
    shown.setStrikeOut(node->nodeStyle->strikeOut);
    item->setFont(shown);
}

void MindNodeUIService::updateTextColors()
{
    const QString selection = selectionColor();
    const QColor nodeText(nodeTextColor());
    // Run after a theme change: every text takes the new selection colour; the root also takes its
    // background.
    for (GraphicsTextItem* item : qAsConst(m_textItems)) {
        item->setSelectionColor(selection);
        if (item->mindNode() == m_root) {
            item->setDefaultTextColor(QColor(rootTextColor()));
            item->setBackground(rootBackgroundColor());
        } else {
            item->setDefaultTextColor(nodeText);
        }
    }
}

void MindNodeUIService::expandRetractMindNode(QVariant id, SvgWidget* widget)
{
    Q_UNUSED(widget)
    if (!m_layout) {
        return;
    }
    {
        // The lock covers the tree change; the signal and the flags come after it is released.
        QMutexLocker lock(&m_mutex);
        MindNode* node = m_layout->findMindNode(id.toLongLong());
        if (!node) {
            return;
        }
        if (node->expand) {
            collapse(node);
        } else {
            expand(node);
            // Only expanding makes room; a collapse leaves the siblings where they are.
            makeRoom();
        }
    }
    emit hideMindNodeToolsUI();
    m_currentSelectedItem = nullptr;
    markChanged();
}

void MindNodeUIService::collapse(MindNode* node)
{
    // Items leave the scene but stay in the hashes, and every descendant has its flag cleared too.
    node->expand = false;
    if (!node->children) {
        return;
    }
    for (MindNode* child : *node->children) {
        if (GraphicsPathItem* line = lineItem(child->nodeId); line && line->scene()) {
            m_scene->removeItem(line);
        }
        if (GraphicsTextItem* text = textItem(child->nodeId); text && text->scene()) {
            m_scene->removeItem(text);
        }
        m_icons->hideIcon(child);
        collapse(child);
    }
}

void MindNodeUIService::expand(MindNode* node)
{
    node->expand = true;
    if (!hasChildren(node)) {
        return;
    }
    const QList<MindNode*> children = *node->children;
    // The first child's rect decides for the whole list.
    if (children.first()->rect.isNull()) {
        // Never laid out (a book's entry below the first level): placed beside the node now.
        if (node == m_root) {
            m_layout->makeFirseMindNodePos(m_root);
            createRootChildItems();
        } else if (const GraphicsPathItem* line = lineItem(node->nodeId)) {
            // A node without a line gets no children built.
            m_layout->makeLeftMindNodePos(children, node, line->tailEnd(), node->orientation);
            createSubtreeItems(node);
        }
        return;
    }
    for (MindNode* child : children) {
        GraphicsPathItem* line = lineItem(child->nodeId);
        GraphicsTextItem* text = textItem(child->nodeId);
        if (line && !line->scene()) {
            m_scene->addItem(line);
        }
        if (text && !text->scene()) {
            m_scene->addItem(text);
        }
        m_icons->showIcon(child);
        if (child->expand) {
            // A branch that was open before shows as it was.
            child->expand = false;
            expand(child);
        }
    }
}

void MindNodeUIService::mousePress(QGraphicsSceneMouseEvent* event)
{
    const QPointF position = event->scenePos();
    // items() lists the topmost item first.
    const QList<QGraphicsItem*> items = m_scene->items(position);
    m_dragged = false;
    if (items.isEmpty()) {
        qDebug() << "items.size() == 0";
        return;
    }
    m_isPress = true;
    m_lastPos = position;
    qDebug() << "items.size() > 0";
    QGraphicsItem* top = items.first();
    // A text under the pointer becomes the pressed item; pressing a line gives its node's text the
    // focus and makes it the pressed item.
    if (auto* text = dynamic_cast<GraphicsTextItem*>(top)) {
        qDebug() << "Press GraphicsItem::GraphicsItemType::Text";
        m_currentSelectedItem = text;
        if (m_bridge && text->mindNode()) {
            m_bridge->clickMindNode(text->mindNode());
        }
    } else if (auto* line = dynamic_cast<GraphicsPathItem*>(top)) {
        qDebug() << "Press GraphicsItem::GraphicsItemType::Text";
        MindNode* node = line->mindNode();
        GraphicsTextItem* text = node ? textItem(node->nodeId) : nullptr;
        if (text) {
            text->setFocus();
            text->update();
            m_currentSelectedItem = text;
            if (m_bridge) {
                m_bridge->clickMindNode(node);
            }
        }
    }
}

bool MindNodeUIService::mouseMove(QGraphicsSceneMouseEvent* event)
{
    const QPointF position = event->scenePos();
    if (event->buttons() == Qt::NoButton) {
        const QList<QGraphicsItem*> items = m_scene->items(position);
        if (!items.isEmpty()) {
            // m_currentItem changes only when a text is topmost, so it keeps the last hovered
            // text.
            if (auto* text = dynamic_cast<GraphicsTextItem*>(items.first())) {
                m_currentItem = text;
            }
        }
        return false;
    }
    // While its text is edited, the pointer selects text instead of moving the node.
    if (!m_isPress || !m_currentSelectedItem
        || m_currentSelectedItem->textInteractionFlags() != Qt::NoTextInteraction) {
        return false;
    }
    qDebug() << "this->isPress == true && this->currentSelectedGraphicsTextItem != nullptr";
    dragMindNode(position);
    m_dragged = true;
    markChanged();
    return true;
}

void MindNodeUIService::mouseRelease(QGraphicsSceneMouseEvent* event)
{
    Q_UNUSED(event)
    m_isPress = false;
    GraphicsTextItem* item = m_currentSelectedItem.data();
    MindNode* node = nodeOf(item);
    if (node && !node->onlyRead && m_dragged) {
        const QList<QGraphicsItem*> colliding = m_scene->collidingItems(item);
        if (!colliding.isEmpty()) {
            qDebug() << "collidingItems items.size() > 0";
            qDebug() << "changeMindNodeParent start";
            for (QGraphicsItem* other : colliding) {
                // Only the first colliding text counts; lines and icons are skipped.
                if (auto* target = dynamic_cast<GraphicsTextItem*>(other)) {
                    if (MindNode* targetNode = target->mindNode()) {
                        dropMindNode(node, targetNode);
                    }
                    break;
                }
            }
        }
    }
    m_dragged = false;
    m_currentSelectedItem = nullptr;
}

void MindNodeUIService::dragMindNode(const QPointF& position)
{
    const int dx = static_cast<int>(position.x() - m_lastPos.x());
    // Example: last (10.0,10.0), pointer (13.7,9.2): dx 3, dy 0, last becomes (13.0,10.0) and the
    // 0.7 is carried.
    const int dy = static_cast<int>(position.y() - m_lastPos.y());
    // The fraction left over stays for the next step, so the node keeps up with the pointer.
    m_lastPos += QPointF(dx, dy);
    MindNode* node = nodeOf(m_currentSelectedItem);
    if (!node || (dx == 0 && dy == 0)) {
        return;
    }
    if (node == m_root) {
        qDebug() << "moveMindNode onlyMoveMindNode";
        moveWholeMap(dx, dy);
        return;
    }
    // Only a first-level node changes side; a deeper node crossing the root's middle is not moved
    // at all.
    const int side = m_root->rect.center().x() < node->rect.left() + dx ? MindNode::Right : MindNode::Left;
    if (side != node->orientation) {
        if (node->parentId != m_root->nodeId) {
            qDebug() << "moveMindNode mindNode->parentId != mindNodeRoot->nodeId";
            return;
        }
        qDebug() << "moveMindNode changeMindNodePositionByParent";
        mirrorRootChild(node, side);
    }
    qDebug() << "moveMindNode start";
    moveNode(node, dx, dy);
}

void MindNodeUIService::moveWholeMap(int dx, int dy)
{
    // Rects are rounded to whole pixels after each move.
    for (MindNode* node : qAsConst(m_layout->nodeMap)) {
        node->rect.translate(dx, dy);
        node->rect = QRectF(node->rect.toRect());
        if (m_icons->hasIcon(node)) {
            m_icons->moveIcon(dx, dy, node);
        }
        if (GraphicsTextItem* text = textItem(node->nodeId)) {
            text->moveBy(dx, dy);
        }
        if (GraphicsPathItem* line = lineItem(node->nodeId)) {
            line->moveStartPoint(dx, dy);
            line->moveEndPoint(dx, dy);
            line->updatePath();
        }
    }
}

void MindNodeUIService::placeTextOnLine(MindNode* node)
{
    const GraphicsPathItem* line = lineItem(node->nodeId);
    if (!line) {
        return;
    }
    // The same rule as createNodeItems: the text's bottom sits one line width above the anchor.
    const QPoint anchor = node->orientation == MindNode::Left ? line->tailEnd() : line->endPoint();
    const int height = static_cast<int>(node->rect.height());
    node->rect.moveTopLeft(QPointF(anchor.x(), anchor.y() - height - node->lineStyle->width));
    if (GraphicsTextItem* text = textItem(node->nodeId)) {
        text->setPos(node->rect.topLeft());
    }
}

void MindNodeUIService::moveNode(MindNode* node, int dx, int dy)
{
    // Only the end moves; the start stays on the parent.
    if (GraphicsPathItem* line = lineItem(node->nodeId)) {
        line->moveEndPoint(dx, dy);
        line->updatePath();
    }
    placeTextOnLine(node);
    syncIcon(node);
    qDebug() << "moveMindNode subMindNode start";
    moveSubtree(node, dx, dy);
}

void MindNodeUIService::moveSubtree(MindNode* node, int dx, int dy)
{
    const std::vector<MindNode*> nodes = subtreeOf(node);
    // Skips the node itself; every descendant moves both ends.
    for (auto it = nodes.begin() + 1; it != nodes.end(); ++it) {
        MindNode* current = *it;
        if (GraphicsPathItem* line = lineItem(current->nodeId)) {
            line->moveStartPoint(dx, dy);
            line->moveEndPoint(dx, dy);
            line->updatePath();
        }
        // Null rects stay null, so expand() still treats those children as never laid out.
        if (!current->rect.isNull()) {
            current->rect.translate(dx, dy);
        }
        if (GraphicsTextItem* text = textItem(current->nodeId)) {
            text->setPos(current->rect.topLeft());
        }
        syncIcon(current);
    }
}

void MindNodeUIService::mirrorRootChild(MindNode* node, int orientation)
{
    // The node moves between the layout's side lists, kept in order of tops.
    QList<MindNode*>& from = node->orientation == MindNode::Left ? m_layout->leftRootList : m_layout->rightRootList;
    QList<MindNode*>& to = orientation == MindNode::Left ? m_layout->leftRootList : m_layout->rightRootList;
    from.removeAll(node);
    if (!to.contains(node)) {
        to.append(node);
        std::stable_sort(to.begin(), to.end(),
                         [](const MindNode* a, const MindNode* b) { return a->rect.top() < b->rect.top(); });
    }
    node->orientation = orientation;

    const int width = static_cast<int>(m_root->rect.width());
    // Example: a root 80 wide moves a branch 80 pixels left when it goes to the left side.
    const int shift = orientation == MindNode::Left ? -width : width;
    if (GraphicsPathItem* line = lineItem(node->nodeId)) {
        line->moveStartPoint(shift, 0);
        line->moveEndPoint(shift, 0);
        line->updatePath();
    }
    placeTextOnLine(node);
    syncIcon(node);

    const std::vector<MindNode*> nodes = subtreeOf(node);
    for (auto it = nodes.begin() + 1; it != nodes.end(); ++it) {
        MindNode* current = *it;
        MindNode* parent = m_layout->findMindNode(current->parentId);
        if (!parent) {
            continue;
        }
        // Parents come first in subtreeOf(), so each parent's tail is already redone when read.
        // Example: start 300, end 390, new parent tail x 200: the line runs from 200 to 110.
        current->orientation = parent->orientation;
        GraphicsPathItem* line = lineItem(current->nodeId);
        const GraphicsPathItem* parentLine = lineItem(parent->nodeId);
        if (!line || !parentLine) {
            continue;
        }
        const QPoint oldStart = line->startPoint();
        const QPoint oldEnd = line->endPoint();
        const QPoint tail = parentLine->tailEnd();
        line->setStartPoint(tail.x(), tail.y());
        line->setEndPoint(tail.x() - (oldEnd.x() - oldStart.x()), oldEnd.y());
        line->updatePath();
        placeTextOnLine(current);
        syncIcon(current);
    }
}

bool MindNodeUIService::isInSubtree(const MindNode* node, const MindNode* ancestor) const
{
    // Bounded by the number of nodes, so a damaged parent chain cannot loop.
    const MindNode* current = node;
    for (int steps = 0; current && steps <= m_layout->nodeMap.size(); ++steps) {
        if (current == ancestor) {
            return true;
        }
        // Reaching the root without meeting the ancestor means not inside it.
        if (current == m_root) {
            return false;
        }
        current = m_layout->findMindNode(current->parentId);
    }
    return false;
}

void MindNodeUIService::inheritDroppedLine(MindNode* node, MindNode* parent)
{
    if (parent == m_root) {
        // A root child takes the layout's colour; a deeper node takes its parent's colour and a
        // width 2 thinner, never under 2: 6 gives 4, 3 gives 2.
        m_layout->setMindNodeColor(node);
    } else {
        node->lineStyle->color = parent->lineStyle->color;
        node->lineStyle->width = std::max(parent->lineStyle->width - 2, 2);
    }
    if (GraphicsPathItem* line = lineItem(node->nodeId)) {
        line->setPenColor(QColor(node->lineStyle->color));
        line->setPenWidth(node->lineStyle->width);
        line->updatePath();
    }
}

void MindNodeUIService::dropMindNode(MindNode* node, MindNode* target)
{
    // A drop never makes the tree cyclic: the root keeps no parent, and a node never goes below itself.
    if (node == m_root || isInSubtree(target, node)) {
        qDebug().noquote() << kTag << "drop refused: the target lies in the dragged branch";
        return;
    }
    if (node->onlyRead) {
        return;
    }
    MindNode* oldParent = m_layout->findMindNode(node->parentId);
    GraphicsPathItem* line = lineItem(node->nodeId);
    // Recorded before reparenting, to work out how far the branch moves.
    const QPoint oldStart = line ? line->startPoint() : QPoint();
    if (!target->expand) {
        expand(target);
    }

    m_layout->removeMindNode(node);
    node->parentId = target->nodeId;
    m_layout->addMindNode(node);

    // Parents precede children, so each descendant inherits from an already updated parent.
    const std::vector<MindNode*> nodes = subtreeOf(node);
    inheritDroppedLine(node, target);
    for (auto it = nodes.begin() + 1; it != nodes.end(); ++it) {
        if (MindNode* parent = m_layout->findMindNode((*it)->parentId)) {
            inheritDroppedLine(*it, parent);
        }
    }

    if (target != m_root) {
        const GraphicsPathItem* targetLine = lineItem(target->nodeId);
        if (line && targetLine) {
            const QPoint tail = targetLine->tailEnd();
            line->setStartPoint(tail.x(), tail.y());
            // Example: old start (300,100), target tail (500,160): the start is set first, then
            // the node and its subtree move by (200,60).
            moveNode(node, tail.x() - oldStart.x(), tail.y() - oldStart.y());
        }
    } else if (line) {
        // A new branch of the root leaves the root's side, wherever the node stands.
        const QPointF anchor = rootAnchor(m_root, node->orientation);
        line->setStartPoint(static_cast<int>(anchor.x()), static_cast<int>(anchor.y()));
        line->updatePath();
    }
    // Siblings stay in order of their tops, now that the node stands where it goes.
    QList<MindNode*>& siblings = target == m_root
        ? (node->orientation == MindNode::Left ? m_layout->leftRootList : m_layout->rightRootList)
        : *target->children;
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const MindNode* a, const MindNode* b) { return a->rect.top() < b->rect.top(); });
    if (oldParent != target) {
        // The old parent may have lost its last child, so its icon may go.
        updateParentIcon(oldParent);
    }
    updateParentIcon(target);
    makeRoom();
    markChanged();
}
