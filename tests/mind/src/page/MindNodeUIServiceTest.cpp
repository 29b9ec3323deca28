/*
 * Drives a whole mind map editor. Each test builds a MindView in editor mode over a MindTestBridge
 * and a host that collects messages, then acts through the node editor and through mouse events
 * sent to the scene. The checks cover the first layout, removing, renaming, dragging and dropping
 * nodes, collapsing and expanding, styling, adding, saving and reopening, and maps with repeated
 * ids or extreme coordinates. Most tests start from the fixed map built by testMap, where only the
 * root's children are shown until toggle opens a branch. open replaces the whole view when a test
 * needs a fresh or different map.
 */
#include "mind/src/page/MindNodeUIService.h"

#include <cmath>
#include <functional>
#include <memory>

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "mind/src/page/GraphicsPathItem.h"
#include "mind/src/page/GraphicsTextItem.h"
#include "mind/src/page/MindScence.h"
#include "mind/src/page/MindView.h"
#include "mind/src/page/SubMindNodeUIService.h"
#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindFile.h"
#include "mind/src/service/MindNode.h"
#include "mind/src/service/MindNodeService.h"
#include "mind/src/service/NodeStyle.h"
#include "tests/mind/src/page/MindTestBridge.h"

namespace {

// Node ids of the test map: the root "Main" with B on the left and A, C on the right; A holds A1 (with A1a and
// its child A1a1) and A2; C holds the read-only R.
enum : qint64 { kRoot = 0, kB = 1, kA = 2, kC = 3, kA1 = 4, kA2 = 5, kA1a = 6, kR = 7, kA1a1 = 8 };

MindNode* testMap()
{
    // The root is constructed with -1 and then given the id kRoot. The cycle test later expects
    // the root's parentId to stay -1.
    auto* root = new MindNode(-1);
    root->nodeId = kRoot;
    root->title = QStringLiteral("Main");
    MindTestBridge::addChild(root, kB, QStringLiteral("B"));
    MindNode* a = MindTestBridge::addChild(root, kA, QStringLiteral("A"));
    MindNode* c = MindTestBridge::addChild(root, kC, QStringLiteral("C"));
    MindNode* a1 = MindTestBridge::addChild(a, kA1, QStringLiteral("A1"));
    MindTestBridge::addChild(a, kA2, QStringLiteral("A2"));
    MindNode* a1a = MindTestBridge::addChild(a1, kA1a, QStringLiteral("A1a"));
    MindTestBridge::addChild(a1a, kA1a1, QStringLiteral("A1a1"));
    // The extra true makes R the read-only node that the remove and edit tests rely on.
    MindTestBridge::addChild(c, kR, QStringLiteral("R"), true);
    return root;
}

class MindNodeUIServiceTest : public ::testing::Test
{
protected:
    MindNodeUIServiceTest() { open(testMap()); }

    // Shows the map under `root` in a new editor view (the old one goes first).
    void open(MindNode* root)
    {
        // The old view goes before the bridge is replaced, because the view was given the bridge's
        // raw pointer and must not outlive it.
        m_view.reset();
        m_bridge = std::make_unique<MindTestBridge>(root);
        m_messages.clear();
        // The host gets the address of m_messages, so the messages the editor shows land in the
        // list that the tests compare.
        m_view = std::make_unique<MindView>(m_bridge.get(), std::make_unique<MindTestHost>(&m_messages),
                                            MindView::EditorMode);
        m_view->resize(1000, 700);
        m_editor = m_view->nodeEditor();
        // An ASSERT in a helper only returns from the helper, so a failure here does not stop the
        // calling test.
        ASSERT_NE(m_editor, nullptr);
    }

    MindNode* node(qint64 id) const { return m_editor->layout()->findMindNode(id); }
    GraphicsTextItem* text(qint64 id) const { return m_editor->textItem(id); }
    GraphicsPathItem* line(qint64 id) const { return m_editor->lineItem(id); }
    MindScence* scene() const { return m_view->mindScene(); }
    // A node counts as shown only if it has a text item and that item is in this view's scene.
    // Collapsing a branch leaves its line items with no scene, so having an item alone proves
    // nothing.
    bool shown(qint64 id) const { return text(id) && text(id)->scene() == scene(); }
    QPointF centreOf(qint64 id) const { return text(id)->sceneBoundingRect().center(); }

    // toggle flips one node between collapsed and expanded, passing the id wrapped in a QVariant.
    void toggle(qint64 id) { m_editor->expandRetractMindNode(QVariant::fromValue<qint64>(id)); }

    void send(QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(at);
        // Moves carry no changed button, while presses and releases carry the left one. `buttons`
        // is the set still held, so a release passes NoButton.
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        event.setButtons(buttons);
        // The event goes to the scene, not to an item, so the scene's own hit testing picks the
        // target, as it would for a real pointer.
        QApplication::sendEvent(scene(), &event);
    }
    // The pointer rests on the node: the tool bar and the colour and font commands act on it.
    void hover(qint64 id) { send(QEvent::GraphicsSceneMouseMove, centreOf(id), Qt::NoButton); }
    // Presses on the node's text, drags by `by` in one step and lets go.
    void drag(qint64 id, const QPointF& by)
    {
        const QPointF from = centreOf(id);
        send(QEvent::GraphicsSceneMousePress, from, Qt::LeftButton);
        send(QEvent::GraphicsSceneMouseMove, from + by, Qt::LeftButton);
        send(QEvent::GraphicsSceneMouseRelease, from + by, Qt::NoButton);
    }
    // Puts the node's text (and rectangle) right over another's, as if it had been left there.
    void overlay(qint64 id, qint64 onto)
    {
        // Both the node's rectangle and its text item move; moving only one would leave the two
        // apart.
        node(id)->rect.moveTopLeft(node(onto)->rect.topLeft());
        text(id)->setPos(text(onto)->pos());
    }

    // These members are declared before the view, so they are destroyed after it. The view holds
    // pointers to both the messages and the bridge.
    QStringList m_messages;
    std::unique_ptr<MindTestBridge> m_bridge;
    std::unique_ptr<MindView> m_view;
    MindNodeUIService* m_editor = nullptr;
};

TEST_F(MindNodeUIServiceTest, ANewMapIsLaidOutAroundTheCentreWithItsFirstLevelCollapsed)
{
    MindNode* root = node(kRoot);
    EXPECT_EQ(root->rect.center().toPoint(), QPoint(5000, 5000));
    EXPECT_EQ(node(kB)->orientation, MindNode::Left);
    EXPECT_EQ(node(kA)->orientation, MindNode::Right);
    EXPECT_EQ(node(kC)->orientation, MindNode::Right);
    for (qint64 id : {kB, kA, kC}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(shown(id));
        EXPECT_FALSE(node(id)->expand);
        EXPECT_EQ(node(id)->lineStyle->width, 8);
        // The text stands on its line, one line width above it.
        const GraphicsPathItem* branch = line(id);
        // A right branch's text starts where the curve ends, while a left branch's text starts at
        // the far left end of its tail.
        const QPoint anchor = node(id)->orientation == MindNode::Right ? branch->endPoint() : branch->tailEnd();
        // Example: with line width 8, a text whose bottom-left is (x, y) stands on the line point
        // (x, y + 8).
        EXPECT_EQ(node(id)->rect.bottomLeft().toPoint() + QPoint(0, 8), anchor);
        EXPECT_EQ(text(id)->pos(), node(id)->rect.topLeft());
    }
    EXPECT_EQ(text(kA1), nullptr) << "entries below a collapsed node are laid out when it opens";
    // A, which has children, carries an expand icon; the leaf B has none.
    EXPECT_TRUE(m_editor->icons()->hasIcon(node(kA)));
    EXPECT_FALSE(m_editor->icons()->hasIcon(node(kB)));
}

TEST_F(MindNodeUIServiceTest, RemoveDeletesLeavesOnlyAndTellsWhyNodesWithChildrenStay)
{
    // A and C are opened so that A's children and the read-only R exist as items to hover.
    toggle(kA);
    toggle(kC);
    const struct
    {
        const char* name;
        qint64 id;
        bool removed;
        QStringList messages;
    } cases[] = {
        {"a node with children", kA, false, {"exist sub mindNode can't delete"}},
        {"a read-only node", kR, false, {}},
        {"the root", kRoot, false, {}},
        {"a leaf", kB, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        const int nodes = m_editor->layout()->nodeMap.size();
        const int items = scene()->items().size();
        const int changes = m_bridge->changes;
        hover(c.id);
        ASSERT_EQ(m_editor->currentItem(), text(c.id));
        // decMindNode acts on the current item, which the hover above chose.
        scene()->decMindNode();
        EXPECT_EQ(m_messages, c.messages);
        if (c.removed) {
            EXPECT_EQ(node(c.id), nullptr);
            EXPECT_EQ(text(c.id), nullptr);
            EXPECT_EQ(m_editor->layout()->nodeMap.size(), nodes - 1);
            // A removed leaf takes two scene items with it: its text and its line.
            EXPECT_EQ(scene()->items().size(), items - 2);
            EXPECT_GT(m_bridge->changes, changes);
            // After a removal the tool bar is hidden and no item stays current.
            EXPECT_FALSE(scene()->toolsItem()->isVisible());
            EXPECT_EQ(m_editor->currentItem(), nullptr);
        } else {
            EXPECT_NE(node(c.id), nullptr);
            EXPECT_EQ(m_editor->layout()->nodeMap.size(), nodes);
            EXPECT_EQ(scene()->items().size(), items);
            EXPECT_EQ(m_bridge->changes, changes);
        }
    }
}

TEST_F(MindNodeUIServiceTest, EditedTextGoesToTheBridgeButAReadOnlyNodeGetsItsTitleBack)
{
    toggle(kC);
    // The view is shown and made active so that the scene can give the item real keyboard focus.
    m_view->show();
    QApplication::setActiveWindow(m_view.get());
    const struct
    {
        const char* name;
        qint64 id;
        QString shownAfter;
        QStringList messages;
        QStringList edited;
    } cases[] = {
        {"a read-only node", kR, "R", {"Only read mind node, can't modify"}, {}},
        {"an editable node", kC, "renamed", {}, {"renamed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        m_bridge->editedTexts.clear();
        GraphicsTextItem* item = text(c.id);
        item->setTextInteractionFlags(Qt::TextEditorInteraction);
        scene()->setFocusItem(item);
        ASSERT_TRUE(item->hasFocus());
        item->setPlainText(QStringLiteral("renamed"));
        // Clearing the focus ends editing. That is when the new text reaches the bridge or, for R,
        // is replaced by the old title.
        scene()->setFocusItem(nullptr);
        EXPECT_EQ(item->toPlainText(), c.shownAfter);
        EXPECT_EQ(m_messages, c.messages);
        EXPECT_EQ(m_bridge->editedTexts, c.edited);
        EXPECT_EQ(item->textInteractionFlags(), Qt::NoTextInteraction) << "editing ends with the focus";
    }
    EXPECT_TRUE(node(kC)->title.contains(QStringLiteral("renamed")));
    EXPECT_EQ(node(kR)->title, QStringLiteral("R"));
}

TEST_F(MindNodeUIServiceTest, ASecondLevelNodeDraggedAcrossTheRootStaysPut)
{
    toggle(kA);
    const QRectF before = node(kA1)->rect;
    const QPoint end = line(kA1)->endPoint();
    // The drag carries A1's centre to 400 pixels left of the root's centre, across to the other
    // side.
    drag(kA1, QPointF(node(kRoot)->rect.center().x() - centreOf(kA1).x() - 400, 0));
    // A second-level node is not moved by such a drag: its rectangle, line, side and parent all
    // stay the same.
    EXPECT_EQ(node(kA1)->rect, before);
    EXPECT_EQ(line(kA1)->endPoint(), end);
    EXPECT_EQ(node(kA1)->orientation, MindNode::Right);
    EXPECT_EQ(node(kA1)->parentId, kA);
}

TEST_F(MindNodeUIServiceTest, ARootChildDraggedAcrossTheRootTakesItsBranchAlongMirrored)
{
    toggle(kA);
    toggle(kA1);
    const QPoint childStart = line(kA1)->startPoint();
    const QPoint childEnd = line(kA1)->endPoint();
    // span is A1's horizontal run from start to end. It is kept to check that the mirrored branch
    // runs the same distance leftwards.
    const int span = childEnd.x() - childStart.x();
    // A is carried to 300 pixels left of the root's centre and 20 pixels down.
    const QPointF by(node(kRoot)->rect.center().x() - centreOf(kA).x() - 300, 20);
    drag(kA, by);

    EXPECT_EQ(node(kA)->orientation, MindNode::Left);
    EXPECT_TRUE(m_editor->layout()->leftRootList.contains(node(kA)));
    EXPECT_FALSE(m_editor->layout()->rightRootList.contains(node(kA)));
    for (qint64 id : {kA1, kA2, kA1a}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(node(id)->orientation, MindNode::Left);
        // Each text stands on the left end of its line.
        EXPECT_EQ(node(id)->rect.topLeft().toPoint(),
                  line(id)->tailEnd()
                      - QPoint(0, static_cast<int>(node(id)->rect.height()) + node(id)->lineStyle->width));
    }
    EXPECT_EQ(line(kA1)->startPoint(), line(kA)->tailEnd());
    // Example: if A's tail now ends at x 4400 and span was 90, A1 ends at x 4310, and 20 lower
    // than before, because the whole branch moved with the drop.
    EXPECT_EQ(line(kA1)->endPoint(), QPoint(line(kA)->tailEnd().x() - span, childEnd.y() + 20));
    EXPECT_EQ(line(kA1a)->startPoint(), line(kA1)->tailEnd());
    // A's whole rectangle lies left of the root, so its text does not overlap the root.
    EXPECT_LT(node(kA)->rect.right(), node(kRoot)->rect.left());
}

TEST_F(MindNodeUIServiceTest, ADropMakesAChildWithAThinnerLineAmongSiblingsSortedByTop)
{
    const struct
    {
        const char* name;
        qint64 target;
        QList<qint64> open;
        int width;
    } cases[] = {
        {"on a root branch", kA, {}, 6},
        {"on the second level", kA1, {kA}, 4},
        {"on the third level", kA1a, {kA, kA1}, 2},
        {"never thinner than 2", kA1a1, {kA, kA1, kA1a}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs the untouched map, because the previous case moved C.
        open(testMap());
        for (qint64 id : c.open) {
            toggle(id);
        }
        const QString colour = node(c.target)->lineStyle->color;
        // Dragging C by the difference between the two centres drops it right on the target's
        // text.
        drag(kC, centreOf(c.target) - centreOf(kC));
        MindNode* dropped = node(kC);
        EXPECT_EQ(dropped->parentId, c.target);
        ASSERT_NE(node(c.target)->children, nullptr);
        EXPECT_TRUE(node(c.target)->children->contains(dropped));
        EXPECT_FALSE(node(kRoot)->children->contains(dropped));
        // C leaves the root's right-hand list once it has a new parent.
        EXPECT_FALSE(m_editor->layout()->rightRootList.contains(dropped));
        EXPECT_EQ(dropped->lineStyle->width, c.width);
        EXPECT_EQ(dropped->lineStyle->color, colour);
        // R, C's child, is restyled one level thinner. For a drop on A that is 6 - 2 = 4; below 2
        // it stays at 2.
        EXPECT_EQ(node(kR)->lineStyle->width, std::max(c.width - 2, 2)) << "the branch below follows";
        EXPECT_EQ(line(kC)->startPoint(), line(c.target)->tailEnd());
        const QList<MindNode*> siblings = *node(c.target)->children;
        for (int i = 1; i < siblings.size(); ++i) {
            // Siblings end up ordered by the top of their rectangles.
            EXPECT_LE(siblings[i - 1]->rect.top(), siblings[i]->rect.top());
        }
        EXPECT_TRUE(m_editor->icons()->hasIcon(node(c.target)));
        EXPECT_GT(m_bridge->changes, 0);
    }
}

TEST_F(MindNodeUIServiceTest, DropsThatWouldMakeTheTreeCyclicAreRefused)
{
    const struct
    {
        const char* name;
        qint64 dragged;
        qint64 under;
        QList<qint64> open;
    } cases[] = {
        {"a node on its own child", kA, kA1, {kA}},
        {"a node on a node further below it", kA, kA1a, {kA, kA1}},
        {"the root on one of its branches", kRoot, kC, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(testMap());
        for (qint64 id : c.open) {
            toggle(id);
        }
        const qint64 parentOfDragged = node(c.dragged)->parentId;
        const qint64 parentOfUnder = node(c.under)->parentId;
        // The target is first laid over the dragged node, so a 3-pixel drag ends with the pointer
        // over it.
        overlay(c.under, c.dragged);
        drag(c.dragged, QPointF(3, 0));
        EXPECT_EQ(node(c.dragged)->parentId, parentOfDragged);
        EXPECT_EQ(node(c.under)->parentId, parentOfUnder);
        EXPECT_EQ(node(kRoot)->parentId, -1);
        // The tree still ends: a save walks it.
        QTemporaryDir folder;
        MindFile file(folder.filePath(QStringLiteral("map.mind")), node(kRoot));
        EXPECT_TRUE(file.saveMindJsonFile());
    }
}

TEST_F(MindNodeUIServiceTest, CollapsingHidesTheBranchAndExpandingShowsTheChildrenOnly)
{
    toggle(kA);
    toggle(kA1);
    ASSERT_TRUE(shown(kA1a));
    // Collapsing A hides its whole branch, including A1a below the expanded A1, and marks each of
    // those nodes as collapsed too.
    toggle(kA);
    for (qint64 id : {kA1, kA2, kA1a}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(shown(id));
        EXPECT_EQ(line(id)->scene(), nullptr);
        EXPECT_FALSE(node(id)->expand);
    }
    // A1's expand icon is hidden along with its text.
    EXPECT_FALSE(m_editor->icons()->iconItem(node(kA1))->isVisible());
    toggle(kA);
    EXPECT_TRUE(shown(kA1));
    EXPECT_TRUE(shown(kA2));
    // A1 was collapsed by the step above, so expanding A again shows only A1 and A2.
    EXPECT_FALSE(shown(kA1a));
    EXPECT_TRUE(m_editor->icons()->iconItem(node(kA1))->isVisible());
}

TEST_F(MindNodeUIServiceTest, FontWeightsAbove57AreBold)
{
    const struct
    {
        int weight;
        bool bold;
    } cases[] = {{50, false}, {57, false}, {58, true}, {75, true}};
    hover(kA);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        QFont font;
        font.setWeight(c.weight);
        font.setItalic(true);
        // Underline is set to the expected bold value, so across the cases both a true and a false
        // underline are checked as copied to the node style.
        font.setUnderline(c.bold);
        // The font command goes to the hovered node, A.
        m_view->currentFontChanged(font);
        EXPECT_EQ(node(kA)->nodeStyle->bold, c.bold);
        EXPECT_TRUE(node(kA)->nodeStyle->italic);
        EXPECT_EQ(node(kA)->nodeStyle->underline, c.bold);
        EXPECT_EQ(text(kA)->font().bold(), c.bold);
        EXPECT_TRUE(text(kA)->font().italic());
    }
}

TEST_F(MindNodeUIServiceTest, AnAddedChildTakesTheNextIdItsColourAndItsPlace)
{
    const struct
    {
        const char* name;
        qint64 parent;
        qint64 id;
        const char* colour; // empty: the parent's
        int width;
    } cases[] = {
        {"below the root", kRoot, kA1a1 + 1, "#37C45A", 8},
        {"below a collapsed branch", kA, kA1a1 + 2, "", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hover(c.parent);
        // The new line starts at the middle of the root's right edge, or else at the end of the
        // parent's tail.
        const QPoint start = c.parent == kRoot
            ? QPoint(static_cast<int>(node(kRoot)->rect.right()),
                     static_cast<int>(node(kRoot)->rect.bottom() - node(kRoot)->rect.height() / 2))
            : line(c.parent)->tailEnd();
        // addNewMindNode adds under the hovered node and opens the parent if it was collapsed.
        m_editor->addNewMindNode();
        MindNode* added = node(c.id);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->parentId, c.parent);
        EXPECT_EQ(added->children, nullptr);
        EXPECT_TRUE(node(c.parent)->expand);
        EXPECT_TRUE(node(c.parent)->children->contains(added));
        EXPECT_EQ(added->lineStyle->color,
                  *c.colour ? QString::fromLatin1(c.colour) : node(c.parent)->lineStyle->color);
        EXPECT_EQ(added->lineStyle->width, c.width);
        EXPECT_EQ(added->orientation, MindNode::Right);
        EXPECT_EQ(line(c.id)->startPoint(), start);
        // Example: for a start at x 5100, the line's end and the text's left edge are both at x
        // 5190, 90 to the right.
        EXPECT_EQ(line(c.id)->endPoint().x(), start.x() + 90);
        EXPECT_EQ(added->rect.left(), start.x() + 90);
        EXPECT_EQ(added->rect.bottom() + c.width, line(c.id)->endPoint().y());
        EXPECT_TRUE(shown(c.id));
        // The default title of a new node ends with its id.
        EXPECT_TRUE(text(c.id)->toPlainText().endsWith(QString::number(c.id)));
    }
    // Opening the collapsed branch showed the children it already had.
    EXPECT_TRUE(shown(kA1));
    EXPECT_TRUE(shown(kA2));
    EXPECT_TRUE(m_bridge->needSave);
}

TEST_F(MindNodeUIServiceTest, ASavedMapReopensExactlyWhereItWas)
{
    toggle(kA);
    toggle(kA1);
    toggle(kC);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("map.mind"));
    // The snapshot records each node's rectangle and its line's two ends, keyed by id. A node with
    // no line records two null points.
    const auto snapshot = [this] {
        QMap<qint64, QPair<QRectF, QPair<QPoint, QPoint>>> places;
        for (MindNode* n : m_editor->layout()->nodeMap) {
            const GraphicsPathItem* branch = line(n->nodeId);
            places.insert(
                n->nodeId,
                {n->rect, {branch ? branch->startPoint() : QPoint(), branch ? branch->endPoint() : QPoint()}});
        }
        return places;
    };
    // Each round saves what the previous reopen laid out, so any drift would build up over three
    // rounds and show.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto before = snapshot();
        ASSERT_TRUE(MindFile(path, node(kRoot)).saveMindJsonFile());
        // A fresh root is filled from the file and handed to open, which replaces the view.
        auto* root = new MindNode(-1);
        MindFile reader(path, root);
        ASSERT_TRUE(reader.readMindJsonFile());
        open(root);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(MindNodeUIServiceTest, PressingANodeOrItsLineTellsTheBridge)
{
    const QPointF onText = centreOf(kA);
    send(QEvent::GraphicsSceneMousePress, onText, Qt::LeftButton);
    send(QEvent::GraphicsSceneMouseRelease, onText, Qt::NoButton);
    // On the tail of B's line, below its text.
    const QPointF onLine = QPointF(line(kB)->endPoint() + line(kB)->tailEnd()) / 2 + QPointF(0, 2);
    send(QEvent::GraphicsSceneMousePress, onLine, Qt::LeftButton);
    send(QEvent::GraphicsSceneMouseRelease, onLine, Qt::NoButton);
    // A press on empty scene space must not reach the bridge.
    send(QEvent::GraphicsSceneMousePress, QPointF(10, 10), Qt::LeftButton);
    send(QEvent::GraphicsSceneMouseRelease, QPointF(10, 10), Qt::NoButton);
    EXPECT_EQ(m_bridge->pressed, QList<MindNode*>({node(kA), node(kB)}));
}

TEST_F(MindNodeUIServiceTest, ColourGoesToTheHoveredBranchAndEverythingBelowIt)
{
    toggle(kA);
    toggle(kA1);
    hover(kA1);
    // The colour command goes to the hovered A1 and is expected to reach every node below it.
    m_view->currentColorChanged(QColor(0x12, 0x34, 0x56));
    for (qint64 id : {kA1, kA1a}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(node(id)->lineStyle->color, QStringLiteral("#123456"));
        EXPECT_EQ(line(id)->pen().color(), QColor(0x12, 0x34, 0x56));
    }
    // A1's parent and its sibling keep their colours.
    EXPECT_NE(node(kA)->lineStyle->color, QStringLiteral("#123456"));
    EXPECT_NE(node(kA2)->lineStyle->color, QStringLiteral("#123456"));
    EXPECT_TRUE(m_bridge->needSave);
}

TEST_F(MindNodeUIServiceTest, AMapRepeatingIdsIsEditedNodeByNodeAndStillSaves)
{
    // Two branches with the same id, each with a child under one more shared id, and a branch with the root's id.
    auto* root = new MindNode(-1);
    root->nodeId = kRoot;
    root->title = QStringLiteral("Main");
    // Ids 1 and 2 each appear twice, and Z reuses the root's id 0.
    MindNode* a = MindTestBridge::addChild(root, 1, QStringLiteral("A"));
    MindNode* x = MindTestBridge::addChild(a, 2, QStringLiteral("X"));
    MindNode* b = MindTestBridge::addChild(root, 1, QStringLiteral("B"));
    MindNode* y = MindTestBridge::addChild(b, 2, QStringLiteral("Y"));
    MindNode* z = MindTestBridge::addChild(root, kRoot, QStringLiteral("Z"));
    open(root);

    // The root keeps id 0. The checks below expect the five other nodes to end up with five
    // distinct ids after the map opens.
    ASSERT_EQ(node(kRoot), root);
    QSet<qint64> ids;
    for (MindNode* branch : {a, b, z}) {
        EXPECT_EQ(branch->parentId, kRoot);
        // Branches are toggled by their current ids, read after open.
        toggle(branch->nodeId);
    }
    for (MindNode* each : {a, x, b, y, z}) {
        SCOPED_TRACE(each->title.toStdString());
        // Each id must be new to the set, which proves that all five differ.
        EXPECT_FALSE(ids.contains(each->nodeId));
        ids.insert(each->nodeId);
        EXPECT_EQ(node(each->nodeId), each);
        ASSERT_NE(text(each->nodeId), nullptr);
        EXPECT_EQ(text(each->nodeId)->mindNode(), each);
    }
    EXPECT_EQ(x->parentId, a->nodeId);
    EXPECT_EQ(y->parentId, b->nodeId);

    // Removing X and dropping Y on Z (on Y's side of the root) act on those nodes only; the tree still saves whole.
    hover(x->nodeId);
    m_editor->decMindNode();
    EXPECT_EQ(a->children->size(), 0);
    ASSERT_EQ(y->orientation, z->orientation);
    const qint64 yId = y->nodeId;
    // Dropping Y on Z moves only Y: B is left empty and Z gains one child.
    drag(yId, centreOf(z->nodeId) - centreOf(yId));
    EXPECT_EQ(y->parentId, z->nodeId);
    ASSERT_NE(z->children, nullptr);
    EXPECT_EQ(z->children->size(), 1);
    EXPECT_EQ(b->children->size(), 0);
    QTemporaryDir folder;
    QString error;
    // The error text is printed if the save fails.
    EXPECT_TRUE(MindFile(folder.filePath(QStringLiteral("map.mind")), root).saveMindJsonFile(&error))
        << error.toStdString();
}

// How many pairs of shown node texts overlap.
int overlappingTexts(MindScence* scene)
{
    QList<QRectF> texts;
    for (QGraphicsItem* item : scene->items()) {
        if (dynamic_cast<GraphicsTextItem*>(item) && item->isVisible()) {
            texts.append(item->sceneBoundingRect());
        }
    }
    int pairs = 0;
    // Pairing i only with later j counts each pair once. Hidden items were left out above.
    for (int i = 0; i < texts.size(); ++i) {
        for (int j = i + 1; j < texts.size(); ++j) {
            pairs += texts[i].intersects(texts[j]) ? 1 : 0;
        }
    }
    return pairs;
}

// A root with `fanOut` children per node, `count` nodes in all, breadth first; titles from `title(id)`.
MindNode* bushyMap(int count, int fanOut, const std::function<QString(qint64)>& title)
{
    auto* root = new MindNode(-1);
    root->nodeId = 0;
    root->title = title(0);
    QList<MindNode*> nodes {root};
    for (qint64 id = 1; id < count; ++id) {
        // Nodes are created breadth first, so the parent of id is entry (id - 1) / fanOut. With
        // fanOut 4, ids 1 to 4 go under the root and 5 to 8 under node 1.
        nodes.append(MindTestBridge::addChild(nodes.at(static_cast<int>((id - 1) / fanOut)), id, title(id)));
    }
    return root;
}

TEST_F(MindNodeUIServiceTest, ExpandedBranchesTakeTheRoomTheirSubtreesNeedSoNoTextsOverlap)
{
    const auto shortTitle = [](qint64 id) { return QStringLiteral("Idea %1").arg(id); };
    const auto longTitle = [](qint64 id) {
        return QStringLiteral("Idea %1 with a title long enough to wrap over three lines of the node").arg(id);
    };
    const struct
    {
        const char* name;
        std::function<void()> build;
    } cases[] = {
        {"a 100-node map opened and expanded branch by branch",
         [&] {
             open(bushyMap(100, 4, shortTitle));
             for (qint64 id = 1; id < 100; ++id) {
                 // Only collapsed nodes with children are toggled, because toggling an open node
                 // would close it again.
                 if (node(id)->children && !node(id)->expand) {
                     toggle(id);
                 }
             }
         }},
        {"a 16-node map built with the add button",
         [&] {
             // Starting from the root alone, each add takes the next id, which equals the loop's
             // id. Hovering (id - 1) / 3 therefore grows the same breadth-first shape with three
             // children per node.
             open(bushyMap(1, 3, shortTitle));
             for (qint64 id = 1; id < 16; ++id) {
                 hover((id - 1) / 3);
                 m_editor->addNewMindNode();
             }
         }},
        {"multi-line titles", [&] {
             // Long titles wrap onto several lines, so each text is taller and the layout must
             // leave more room.
             open(bushyMap(40, 3, longTitle));
             for (qint64 id = 1; id < 40; ++id) {
                 if (node(id)->children && !node(id)->expand) {
                     toggle(id);
                 }
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.build();
        int shownCount = 0;
        for (MindNode* each : m_editor->layout()->nodeMap) {
            shownCount += shown(each->nodeId) ? 1 : 0;
        }
        // Every node must be shown, so no branch may stay collapsed.
        EXPECT_EQ(shownCount, m_editor->layout()->nodeMap.size()) << "every node is shown";
        EXPECT_EQ(overlappingTexts(scene()), 0);
        // Every text still stands on its line.
        for (MindNode* each : m_editor->layout()->nodeMap) {
            if (const GraphicsPathItem* branch = line(each->nodeId)) {
                const QPoint anchor = each->orientation == MindNode::Right ? branch->endPoint() : branch->tailEnd();
                EXPECT_EQ(each->rect.bottomLeft().toPoint() + QPoint(0, each->lineStyle->width), anchor);
                EXPECT_EQ(text(each->nodeId)->pos(), each->rect.topLeft());
            }
        }
    }
}

TEST_F(MindNodeUIServiceTest, AbsurdCoordinatesInAFileOpenAndEditWithoutOverflow)
{
    // Extreme 32-bit values for the place fields, including negative sizes.
    const char* const places[] = {
        R"("x":2147483647,"y":2147483647,"w":2147483647,"h":2147483647)",
        R"("x":-2147483648,"y":-2147483648,"w":2147483647,"h":2147483647)",
        R"("x":2147483647,"y":-2147483648,"w":-2147483648,"h":-2147483648)",
    };
    for (const char* place : places) {
        SCOPED_TRACE(place);
        // The same place fields go on all four nodes: root 0, with children 1 (which holds 2) and
        // 3.
        const QByteArray json = QByteArray(R"({"nd":0,"t":"root",)") + place + R"(,"c":[{"nd":1,"t":"a",)" + place
            + R"(,"c":[{"nd":2,"t":"b",)" + place + R"(}]},{"nd":3,"t":"c",)" + place + "}]}";
        auto* root = new MindNode(-1);
        // No file path is given; only jsonToMindNode is used, to fill root from the parsed object.
        MindFile reader(QString(), root);
        ASSERT_TRUE(reader.jsonToMindNode(QJsonDocument::fromJson(json).object(), root));
        open(root);
        // Opening node 1, adding under it, and dragging node 3 and the root all run the layout on
        // the extreme values.
        toggle(1);
        hover(1);
        m_editor->addNewMindNode();
        drag(3, QPointF(40, 40));
        drag(kRoot, QPointF(-40, 25));
        for (MindNode* each : m_editor->layout()->nodeMap) {
            // Every rectangle must stay within 1e8 of the origin, so the layout neither kept the
            // raw extremes nor overflowed.
            EXPECT_LT(std::abs(each->rect.left()), 1e8);
            EXPECT_LT(std::abs(each->rect.top()), 1e8);
        }
    }
}

} // namespace
