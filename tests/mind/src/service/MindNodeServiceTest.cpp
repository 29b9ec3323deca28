/*
 * Checks MindNodeService's side choice, layout, line colours and widths, node ids and registration
 * against exact numbers. Most tests share a fixture whose 150 by 30 root is centred on (5000,
 * 5000), which puts its rect at (4925, 4985). Hand-added nodes go through the fixture's helper,
 * which runs create, orient, register and colour in that order. Some tests build their own root
 * and service, because constructing a service sets the global RightBranchCount and LeftBranchCount
 * back to zero. Sides, colours and coordinates are compared exactly, so a change to any spacing
 * constant fails here.
 */
#include "mind/src/service/MindNodeService.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRectF>
#include <QStringList>
#include <QTranslator>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindFile.h"
#include "mind/src/service/MindNode.h"

namespace {

// A service over a fresh root of 150 x 30 centred on the scene's middle; the service owns every node it
// registers, the root included.
class MindNodeServiceTest : public ::testing::Test
{
protected:
    MindNodeServiceTest()
        : m_root(new MindNode(-1))
        , m_service(m_root)
    {
        // Id 0 makes the first hand-added node get id 1, which
        // BranchesAddedByHandTakeTheNextColour checks.
        m_root->nodeId = 0;
        m_root->rect = QRectF(0, 0, 150, 30);
        // Centring puts the root's top-left at (5000 - 75, 5000 - 15) = (4925, 4985), the origin
        // of every expected y in NewNodeYFollowsItsParentAndSide.
        m_service.placeRoot(m_root, QPointF(5000, 5000));
        // The root is registered before any child, so later children can find their parent through
        // the service.
        m_service.addMindNode(m_root);
    }

    // Adds a node by hand the way the node editor does: new id, side, registration, colour.
    MindNode* addByHand(MindNode* parent)
    {
        MindNode* node = m_service.createNewMindNode(parent);
        // For a child of the root the side comes from the shared branch counters; deeper down it
        // is copied from the parent, as the first test shows.
        m_service.setMindNodeOrientation(node);
        m_service.addMindNode(node);
        m_service.setMindNodeColor(node);
        return node;
    }

    // Children of the root as a file would hold them, not yet laid out.
    void giveRootChildren(int count)
    {
        // Children built straight into the list get no side, colour or position; the service fills
        // those in later.
        m_root->children = new QList<MindNode*>;
        for (int i = 0; i < count; ++i) {
            auto* child = new MindNode(m_root->nodeId);
            child->nodeId = i + 1;
            child->title = QString("branch %1").arg(i + 1);
            m_root->children->append(child);
        }
        // Registration walks the whole tree from the root, so the loop's children need no separate
        // call.
        m_service.registerMindNode(m_root);
    }

    // Declared before m_service because members are initialised in declaration order, and
    // m_service's constructor takes m_root.
    MindNode* const m_root;
    MindNodeService m_service;
};

TEST_F(MindNodeServiceTest, SidesRunRightRightLeftFromZeroCounters)
{
    // Non-zero starting values prove that the constructor below resets both counters.
    RightBranchCount = 7;
    LeftBranchCount = 2;
    MindNode* root = new MindNode(-1);
    root->orientation = MindNode::Center;
    root->nodeId = 0;
    MindNodeService service(root);
    EXPECT_EQ(RightBranchCount, 0);
    EXPECT_EQ(LeftBranchCount, 0);
    service.addMindNode(root);

    // With both counters at zero, a branch goes right unless right already leads left by two. From
    // (0,0): right, right, then left at 2:0, right at 2:1, left at 3:1, right at 3:2, ending at 4
    // right and 2 left.
    const int expected[]
        = {MindNode::Right, MindNode::Right, MindNode::Left, MindNode::Right, MindNode::Left, MindNode::Right};
    std::vector<MindNode*> branches;
    for (int side : expected) {
        SCOPED_TRACE(branches.size());
        MindNode* node = service.createNewMindNode(root);
        service.setMindNodeOrientation(node);
        service.addMindNode(node);
        EXPECT_EQ(node->orientation, side);
        branches.push_back(node);
    }
    EXPECT_EQ(RightBranchCount, 4);
    EXPECT_EQ(LeftBranchCount, 2);
    // Below a branch the side is inherited and the counters stay.
    MindNode* grandChild = service.createNewMindNode(branches[2]);
    service.setMindNodeOrientation(grandChild);
    EXPECT_EQ(grandChild->orientation, MindNode::Left);
    EXPECT_EQ(RightBranchCount, 4);
    // The grandchild was never registered, so the test deletes it; registered nodes belong to the
    // service.
    delete grandChild;
}

TEST_F(MindNodeServiceTest, FreshLayoutSplitsTheRootsChildrenAndColoursThemInOrder)
{
    // The sixth child takes the first colour again, so the cycle is five long.
    const QStringList colours = {"#DD306C", "#BF58F6", "#FFC702", "#1BD6E7", "#37C45A", "#DD306C"};
    struct LayoutCase
    {
        int children;
        int left;
    };
    // Each pair is {children, left}. The left count is half the children, rounded down, and it is
    // taken from the front of the list: 5 children give 2 left, 3 right.
    const LayoutCase cases[] = {{1, 0}, {2, 1}, {5, 2}, {6, 3}};
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.children);
        auto* root = new MindNode(-1);
        root->rect = QRectF(0, 0, 150, 30);
        MindNodeService service(root);
        service.placeRoot(root, QPointF(5000, 5000));
        root->children = new QList<MindNode*>;
        for (int i = 0; i < c.children; ++i) {
            auto* child = new MindNode(root->nodeId);
            child->nodeId = i + 1;
            child->title = "t";
            root->children->append(child);
        }
        service.registerMindNode(root);
        // The method name is used as it stands in the service.
        service.makeFirseMindNodePos(root);

        EXPECT_EQ(root->orientation, MindNode::Center);
        EXPECT_EQ(root->s, 4);
        EXPECT_EQ(root->rect, QRectF(4925, 4985, 150, 30));
        for (int i = 0; i < c.children; ++i) {
            const MindNode* child = root->children->at(i);
            SCOPED_TRACE(i);
            const bool left = i < c.left;
            EXPECT_EQ(child->orientation, left ? MindNode::Left : MindNode::Right);
            EXPECT_EQ(child->lineStyle->color, colours.at(i));
            EXPECT_EQ(child->lineStyle->width, 8);
            EXPECT_FALSE(child->expand);
            // 90 pixels out from the root's edge, 150 wide.
            EXPECT_EQ(child->rect.left(), left ? 4925 - 90 - 150 : 5075 + 90);
            EXPECT_EQ(child->rect.width(), 150);
        }
    }
}

TEST_F(MindNodeServiceTest, SiblingsAreStackedInListOrderFromTheMiddleOut)
{
    for (int size = 1; size <= 6; ++size) {
        SCOPED_TRACE(size);
        auto* parent = new MindNode(-1);
        parent->nodeId = 100;
        // Children are expected to take the parent's colour and a width 2 less than the parent's,
        // here 6 to 4.
        parent->lineStyle->color = "#FFC702";
        parent->lineStyle->width = 6;
        QList<MindNode*> list;
        for (int i = 0; i < size; ++i) {
            auto* node = new MindNode(parent->nodeId);
            // Alternating one- and two-line titles give siblings different heights. This is why
            // the gap check below is a lower bound and not an exact step.
            node->title = QString(i % 2 ? "two\nlines" : "one");
            list.append(node);
        }
        // The fractional anchor shows truncation: the expected right edge is 1000 - 90 and the
        // expected y uses 2000.
        m_service.makeLeftMindNodePos(list, parent, QPointF(1000.7, 2000.9), MindNode::Left);
        for (int i = 0; i < size; ++i) {
            EXPECT_EQ(list[i]->orientation, MindNode::Left);
            EXPECT_EQ(list[i]->lineStyle->color, "#FFC702");
            EXPECT_EQ(list[i]->lineStyle->width, 4);
            EXPECT_EQ(list[i]->rect.right(), 1000 - 90) << i;
            if (i > 0) {
                EXPECT_GE(list[i]->rect.top() - list[i - 1]->rect.bottom(), 30) << i;
            }
        }
        // The middle node (the upper of the two middles for an even count) ends 30 above the anchor plus the
        // height of its text.
        const int mid = size % 2 ? size / 2 : std::max(size / 2 - 1, 0);
        EXPECT_EQ(list[mid]->rect.bottom(), 2000 - 30 - m_service.measureTextHeight(list[mid]));
        qDeleteAll(list);
        delete parent;
    }
}

TEST_F(MindNodeServiceTest, LineWidthsNarrowByDepthToTwo)
{
    MindNode* node = m_root;
    // Each level is 2 narrower than its parent, from 8 under the root down to a floor of 2.
    const int widths[] = {8, 6, 4, 2, 2};
    for (int width : widths) {
        SCOPED_TRACE(width);
        node = addByHand(node);
        EXPECT_EQ(node->lineStyle->width, width);
        // The first hand-added branch of the root gets this colour, and every level below inherits
        // it.
        EXPECT_EQ(node->lineStyle->color, "#BF58F6");
    }
    // Laying out children that have no line style of their own fills it the same way.
    auto* child = new MindNode(node->nodeId);
    // The call takes MindNode::Right despite its name; only the line style is checked here.
    m_service.makeLeftMindNodePos({child}, node, QPointF(0, 0), MindNode::Right);
    EXPECT_EQ(child->lineStyle->width, 2);
    EXPECT_EQ(child->lineStyle->color, "#BF58F6");
    // What a node already has stays.
    child->lineStyle->color = "#000000";
    child->lineStyle->width = 5;
    m_service.inheritLineStyle(child, node);
    EXPECT_EQ(child->lineStyle->color, "#000000");
    EXPECT_EQ(child->lineStyle->width, 5);
    // The child was never registered, so the test owns it.
    delete child;
}

TEST_F(MindNodeServiceTest, BranchesAddedByHandTakeTheNextColour)
{
    // This is the fresh-layout colour list shifted by one. The sixth entry wraps back to the
    // first.
    const QStringList colours = {"#BF58F6", "#FFC702", "#1BD6E7", "#37C45A", "#DD306C", "#BF58F6"};
    for (int i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE(i);
        const MindNode* node = addByHand(m_root);
        EXPECT_EQ(node->nodeId, i + 1);
        // The default title carries the new node's id.
        EXPECT_EQ(node->title, QString("NewMind %1").arg(i + 1));
        EXPECT_EQ(node->parentId, 0);
        EXPECT_EQ(node->lineStyle->color, colours.at(i));
        EXPECT_EQ(m_service.findMindNode(node->nodeId), node);
    }
    // Six branches split 4 right and 2 left, as in the first test.
    EXPECT_EQ(m_service.rightRootList.size(), 4);
    EXPECT_EQ(m_service.leftRootList.size(), 2);
}

TEST_F(MindNodeServiceTest, NewTitleIsTranslated)
{
    // Registers the application's resources so that the ":/" path of the translation file
    // resolves.
    AppResourceService::initResources();
    QTranslator translator;
    ASSERT_TRUE(translator.load(":/language/language/lang_Chinses.qm"));
    QCoreApplication::installTranslator(&translator);
    MindNode* node = m_service.createNewMindNode(m_root);
    // The expected title is the translated default followed by the id 1.
    EXPECT_EQ(node->title, QString::fromUtf8("新建导图 1"));
    // QCoreApplication keeps a pointer to an installed translator. Removing it here keeps later
    // tests from seeing translated titles or a translator that has been destroyed.
    QCoreApplication::removeTranslator(&translator);
    delete node;
}

TEST_F(MindNodeServiceTest, NodeSizeHasAFloor)
{
    struct SizeCase
    {
        QString title;
        bool wide;
    };
    const SizeCase cases[] = {{"", false}, {"ab", false}, {QString(60, 'W'), true}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        MindNode node(0);
        node.title = c.title;
        // The arguments are an x of 100.9, a line y of 500, the right side and upward. The
        // expected top is 500 - 30 = 470, and the left edge is 100 + 90 = 190.
        const int top = m_service.placeMindNode(&node, 100.9, 500, MindNode::Right, true);
        EXPECT_EQ(node.rect.height(), 30);
        EXPECT_EQ(top, 470);
        EXPECT_EQ(node.rect.left(), 190);
        if (c.wide) {
            // A long title may grow the width past 150, but the height stays at the 30 floor.
            EXPECT_GT(node.rect.width(), 150);
        } else {
            EXPECT_EQ(node.rect.width(), 150);
        }
    }
}

TEST_F(MindNodeServiceTest, PlacingANodeHangsFromOrStandsOnTheLine)
{
    struct PlaceCase
    {
        int orientation;
        bool upward;
        QRectF rect;
        int result;
    };
    // Upward, the node's bottom sits on the line and the call returns its top, 470. Downward, the
    // node hangs from the line and the call returns its bottom, 530. Left places the right edge at
    // 1000 - 90 = 910. Right and Center place the left edge at 1090. Center is expected to hang
    // downward even when upward is asked for.
    const PlaceCase cases[] = {
        {MindNode::Left, true, QRectF(760, 470, 150, 30), 470},
        {MindNode::Left, false, QRectF(760, 500, 150, 30), 530},
        {MindNode::Right, true, QRectF(1090, 470, 150, 30), 470},
        {MindNode::Right, false, QRectF(1090, 500, 150, 30), 530},
        {MindNode::Center, true, QRectF(1090, 500, 150, 30), 530},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.upward);
        MindNode node(0);
        node.title = "x";
        EXPECT_EQ(m_service.placeMindNode(&node, 1000.5, 500, c.orientation, c.upward), c.result);
        EXPECT_EQ(node.rect, c.rect);
    }
}

TEST_F(MindNodeServiceTest, FreeRoomAmongSiblings)
{
    struct RoomCase
    {
        const char* name;
        std::vector<QRectF> siblings;
        int expected;
    };
    // The siblings are expected in top order. A gap counts only when it is larger than 90, and the
    // result is then 60 below the upper sibling's bottom: 130 + 60 = 190. Without such a gap, two
    // siblings give 30 above the first top (100 - 30 = 70). One sibling gives 60 below its bottom.
    // Three give 60 below the lowest bottom (190 + 60 = 250). An empty list gives 0.
    const RoomCase cases[] = {
        {"a gap of 100", {QRectF(0, 100, 150, 30), QRectF(0, 230, 150, 30)}, 190},
        {"a gap of exactly 90 is not enough", {QRectF(0, 100, 150, 30), QRectF(0, 220, 150, 30)}, 70},
        {"one sibling", {QRectF(0, 100, 150, 30)}, 190},
        {"two without a gap", {QRectF(0, 100, 150, 30), QRectF(0, 160, 150, 30)}, 70},
        {"three without a gap: below the lowest",
         {QRectF(0, 40, 150, 30), QRectF(0, 100, 150, 30), QRectF(0, 160, 150, 30)},
         250},
        {"the first gap wins", {QRectF(0, 0, 150, 30), QRectF(0, 200, 150, 30), QRectF(0, 400, 150, 30)}, 90},
        {"none", {}, 0},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        QList<MindNode*> list;
        for (const QRectF& rect : c.siblings) {
            auto* node = new MindNode(0);
            node->rect = rect;
            list.append(node);
        }
        EXPECT_EQ(m_service.findYSpaceStart(90, list), c.expected);
        qDeleteAll(list);
    }
}

TEST_F(MindNodeServiceTest, NewNodeYFollowsItsParentAndSide)
{
    // A root without children: above the root.
    MindNode* first = m_service.createNewMindNode(m_root);
    m_service.setMindNodeOrientation(first);
    // The root has no children yet, so the new node goes 30 above the root's top of 4985.
    EXPECT_EQ(m_service.makeNewMindNodeY(first), 4985 - 30);
    m_service.addMindNode(first);
    // No layout runs in this test, so each registered sibling gets its rect set by hand.
    first->rect = QRectF(5165, 4955, 150, 30);

    // The second goes right as well: 60 below the only right sibling.
    MindNode* second = m_service.createNewMindNode(m_root);
    m_service.setMindNodeOrientation(second);
    EXPECT_EQ(second->orientation, MindNode::Right);
    // 60 below the bottom of the only right sibling, which is 4955 + 30 = 4985.
    EXPECT_EQ(m_service.makeNewMindNodeY(second), 4985 + 60);
    m_service.addMindNode(second);
    second->rect = QRectF(5165, 5015, 150, 30);

    // The third goes left, where there is nothing yet: above the root.
    MindNode* third = m_service.createNewMindNode(m_root);
    m_service.setMindNodeOrientation(third);
    EXPECT_EQ(third->orientation, MindNode::Left);
    EXPECT_EQ(m_service.makeNewMindNodeY(third), 4985 - 30);
    delete third;

    // Below a branch: above the branch while it has no children, then among them.
    MindNode* firstChild = m_service.createNewMindNode(first);
    // The branch has no children, so the node goes 30 above the branch's top of 4955.
    EXPECT_EQ(m_service.makeNewMindNodeY(firstChild), 4955 - 30);
    delete firstChild;
    MindNode* grandChild = addByHand(first);
    grandChild->rect = QRectF(5405, 4900, 150, 30);
    MindNode* next = m_service.createNewMindNode(first);
    // The grandchild's bottom is 4900 + 30 = 4930, and the next node goes 60 below it.
    EXPECT_EQ(m_service.makeNewMindNodeY(next), 4930 + 60);
    delete next;

    MindNode orphan(12345);
    // A parent id that is not registered gives 0.
    EXPECT_EQ(m_service.makeNewMindNodeY(&orphan), 0);
}

TEST_F(MindNodeServiceTest, ReadTreeRaisesTheNextIdAndFillsTheSides)
{
    auto* root = new MindNode(-1);
    // The empty path is never read; the file object only parses the JSON below.
    MindFile file(QString(), root);
    const QByteArray json = R"({"nd":0,"t":"root","o":3,"c":[
        {"nd":500,"t":"a","o":1,"c":[{"nd":20,"t":"deep","o":1}]},
        {"nd":3,"t":"b"},
        {"nd":4,"t":"c","o":1}]})";
    // Branches 500 and 4 carry the same "o" value and end in leftRootList in file order. Branch 3
    // has none and lands in rightRootList. Node 20 sits below branch 500 and is not a root branch.
    ASSERT_TRUE(file.jsonToMindNode(QJsonDocument::fromJson(json).object(), root));
    MindNodeService service(root);
    service.registerMindNode(root);

    // The highest id anywhere in the tree counts, even one out of order such as 500 before 3, so
    // the next new id is 501.
    EXPECT_EQ(service.maxNodeId, 500);
    // nodeMap returns its keys in ascending order, whatever the file order.
    EXPECT_EQ(service.nodeMap.keys(), QList<qint64>({0, 3, 4, 20, 500}));
    ASSERT_EQ(service.leftRootList.size(), 2);
    EXPECT_EQ(service.leftRootList[0]->nodeId, 500);
    EXPECT_EQ(service.leftRootList[1]->nodeId, 4);
    ASSERT_EQ(service.rightRootList.size(), 1);
    EXPECT_EQ(service.rightRootList[0]->nodeId, 3);

    MindNode* added = service.createNewMindNode(root);
    EXPECT_EQ(added->nodeId, 501);
    delete added;
}

TEST_F(MindNodeServiceTest, RemovedNodeLeavesEveryListAndBelongsToTheCaller)
{
    MindNode* right = addByHand(m_root);
    MindNode* alsoRight = addByHand(m_root);
    MindNode* left = addByHand(m_root);
    MindNode* leaf = addByHand(right);
    for (MindNode* node : {leaf, left, right}) {
        SCOPED_TRACE(node->nodeId);
        // Removal should take the node out of the id map, both side lists and its parent's
        // children, without deleting it.
        m_service.removeMindNode(node);
        EXPECT_EQ(m_service.findMindNode(node->nodeId), nullptr);
        EXPECT_FALSE(m_service.leftRootList.contains(node));
        EXPECT_FALSE(m_service.rightRootList.contains(node));
        EXPECT_FALSE(m_root->children->contains(node));
        // right is deleted only in the last pass, so its children list is still readable at each
        // check.
        EXPECT_FALSE(right->children->contains(node));
        delete node;
    }
    EXPECT_EQ(m_service.rightRootList, QList<MindNode*>({alsoRight}));
    EXPECT_EQ(*m_root->children, QList<MindNode*>({alsoRight}));
}

TEST_F(MindNodeServiceTest, HandAddedChildrenStaySortedByTop)
{
    MindNode* branch = addByHand(m_root);
    const qreal tops[] = {300, 100, 200};
    for (qreal top : tops) {
        auto* node = new MindNode(branch->nodeId);
        // Nodes added out of order (tops 300, 100, 200) are expected to be inserted into the
        // branch's children by top.
        node->rect = QRectF(0, top, 150, 30);
        m_service.addMindNode(node);
    }
    QList<qreal> order;
    for (const MindNode* node : *branch->children) {
        order << node->rect.top();
    }
    EXPECT_EQ(order, QList<qreal>({100, 200, 300}));
    // New nodes get the next ids in the order they came.
    EXPECT_EQ(m_service.maxNodeId, 4);
}

TEST_F(MindNodeServiceTest, TextHeightGrowsWithLines)
{
    MindNode node(0);
    node.title = "one";
    const int one = m_service.measureTextHeight(&node);
    node.title = "one\ntwo\nthree";
    const int three = m_service.measureTextHeight(&node);
    EXPECT_GT(one, 0);
    // Three lines must be more than twice one line, so the check holds with line spacing in the
    // measure.
    EXPECT_GT(three, 2 * one);
    // Wrapped at 150 pixels.
    node.title = QString(40, 'm');
    EXPECT_GT(m_service.measureTextHeight(&node), one);
}

} // namespace
