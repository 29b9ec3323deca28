/*
 * Checks MindScence against a scripted node editor and a minimal host. The fixture builds the
 * scene through its editor factory, which returns a StandInEditor that logs each call it receives
 * into m_calls. Each test then drives hovering, tool-bar clicks or scene mouse events, and
 * compares that log with the tool bar's visibility and position. Tests that need another theme, a
 * translator or no editor build their own scene, passing a null factory where no editor is wanted.
 * The declaration order of the fixture's members matters, because the scene has to be destroyed
 * first.
 */
#include "mind/src/page/MindScence.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "mind/src/page/GraphicsTextItem.h"
#include "mind/src/page/MindUIInterface.h"
#include "mind/src/service/MindNode.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/ui/SvgWidget.h"

namespace {

// Answers the scene's calls the way the node editor does and records them: it builds one text item, reports
// the end of building, hides the tool bar after a deletion, and reports a drag when told to.
class StandInEditor : public MindNodeEditor
{
public:
    StandInEditor(MindScence* scene, QStringList* calls, bool* itemsAliveAtDestruction)
        : m_scene(scene)
        , m_calls(calls)
        , m_itemsAlive(itemsAliveAtDestruction)
    { }
    // Records whether the text item this editor built is still in the scene at the moment the
    // editor is destroyed; EditorGoesBeforeTheItems reads that flag.
    ~StandInEditor() override { *m_itemsAlive = m_scene->items().contains(m_item); }

    void initALLMindNode() override
    {
        *m_calls << "initALLMindNode";
        m_item = new GraphicsTextItem(nullptr);
        m_scene->addItem(m_item);
        // Emitted while the scene's constructor is still running; the first test shows that the
        // host's center() runs only once events are processed, after construction has returned.
        emit initMindNodeFinish();
    }
    void addNewMindNode() override { *m_calls << "addNewMindNode"; }
    void decMindNode() override
    {
        *m_calls << "decMindNode";
        // Hiding the bar after a deletion is what lets
        // LeavingANodeKeepsTheToolBarRemovingTheNodeHidesIt see the bar disappear.
        emit hideMindNodeToolsUI();
    }
    void mousePress(QGraphicsSceneMouseEvent*) override { *m_calls << "mousePress"; }
    bool mouseMove(QGraphicsSceneMouseEvent*) override
    {
        *m_calls << "mouseMove";
        // The scene's answer to a move depends on this value: true makes it hide the tool bar, as
        // MouseEventsGoToTheEditorAndADragHidesTheToolBar shows.
        return dragging;
    }
    void mouseRelease(QGraphicsSceneMouseEvent*) override { *m_calls << "mouseRelease"; }

    // Public so that a test can switch a drag on between two moves.
    bool dragging = false;

private:
    MindScence* m_scene;
    QStringList* m_calls;
    bool* m_itemsAlive;
    GraphicsTextItem* m_item = nullptr;
};

// Its center() only counts calls, and its style starts null, which the no-editor test uses to get
// the default theme's picture.
class StandInHost : public MindUIInterface
{
public:
    PageStyle* pageStyle() override { return style; }
    void setNeedSave() override { }
    void center() override { ++centred; }
    void showMessage(const QString&) override { }

    PageStyle* style = nullptr;
    int centred = 0;
};

class MindScenceTest : public ::testing::Test
{
protected:
    MindScenceTest()
    {
        ThemeService themes;
        themes.initPageStyles();
        // Theme "3" gives the fixture's scene a concrete style, so its tool bar has a picture and
        // a size to check.
        m_host.style = themes.pageStyle("3");
        m_scene = std::make_unique<MindScence>(
            QPointF(5000, 5000), &m_host, nullptr,
            [this](const QPointF& centre, MindUIInterface* host, MindBridge*, MindScence* scene) {
                EXPECT_EQ(centre, QPointF(5000, 5000));
                EXPECT_EQ(host, &m_host);
                m_editor = new StandInEditor(scene, &m_calls, &m_itemsAliveAtEditorEnd);
                return m_editor;
            });
        // Drops the "initALLMindNode" entry logged during construction, so each test's expected
        // list starts empty.
        m_calls.clear();
    }

    QGraphicsProxyWidget* tools() const { return m_scene->toolsItem(); }
    // Finds a tool-bar button by its object name; the result is null if no child has that name.
    SvgWidget* button(const char* name) const { return tools()->widget()->findChild<SvgWidget*>(name); }

    // A text item at `pos` for a node on `side`, 150 wide.
    std::unique_ptr<GraphicsTextItem> itemFor(MindNode* node, int side, bool readOnly, QPointF pos)
    {
        // Sets the node's rect to a 150 x 30 box at pos, matching the item; the bar positions in
        // ToolBarShowsOverEditableNodesOnly are worked out from this box.
        node->orientation = side;
        node->onlyRead = readOnly;
        node->rect = QRectF(pos, QSizeF(150, 30));
        auto item = std::make_unique<GraphicsTextItem>(node);
        item->setPos(pos);
        return item;
    }

    void sendMouse(QEvent::Type type)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setButton(Qt::LeftButton);
        // Every event lands at scene point (10,10) with the left button; StandInEditor ignores the
        // event itself, so only the event type matters.
        event.setScenePos(QPointF(10, 10));
        QApplication::sendEvent(m_scene.get(), &event);
    }

    StandInHost m_host;
    QStringList m_calls;
    bool m_itemsAliveAtEditorEnd = false;
    // A QPointer, so it becomes null once the scene deletes the editor.
    QPointer<StandInEditor> m_editor;
    // Declared last so that it is destroyed first, while m_host, m_calls and
    // m_itemsAliveAtEditorEnd, which the editor writes into, still exist.
    std::unique_ptr<MindScence> m_scene;
};

TEST_F(MindScenceTest, BuildsItemsThenCentresTheRootAfterConstructionReturns)
{
    ThemeService themes;
    themes.initPageStyles();
    StandInHost host;
    QStringList calls;
    bool alive = false;
    MindScence scene(QPointF(5000, 5000), &host, nullptr,
                     [&](const QPointF&, MindUIInterface*, MindBridge*, MindScence* s) {
                         return new StandInEditor(s, &calls, &alive);
                     });
    // Only the initial build runs inside the constructor; centring waits for the event loop.
    EXPECT_EQ(calls, QStringList({"initALLMindNode"}));
    EXPECT_EQ(host.centred, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.centred, 1);
    // The scene is the editor's parent, so deleting the scene also deletes the editor.
    EXPECT_EQ(scene.nodeEditor()->parent(), &scene);
}

TEST_F(MindScenceTest, ToolBarShowsOverEditableNodesOnly)
{
    struct HoverCase
    {
        const char* name;
        int side;
        bool readOnly;
        bool shown;
        // The expected top-left corner of the bar. For the right node, the outer end is at 100 +
        // 150 = 250; subtracting half the bar (24) and a further 10 gives x 216. For the left
        // node, 100 - 24 + 10 gives 86. Every node has y 200 - 30 = 170.
        QPointF barPos;
    };
    // The bar is 48 x 30: over the outer end of the node, just above it.
    const HoverCase cases[] = {
        {"right node", MindNode::Right, false, true, QPointF(100 + 150 - 24 - 10, 170)},
        {"left node", MindNode::Left, false, true, QPointF(100 - 24 + 10, 170)},
        {"root", MindNode::Center, false, true, QPointF(100 + 150 - 24 - 10, 170)},
        {"read-only node", MindNode::Right, true, false, QPointF()},
    };
    for (const HoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides any bar left over from the previous case, so that a false `shown` really means
        // hoverEnter did not show the bar.
        m_scene->hideMindNodeToolsUI();
        MindNode node(0);
        auto item = itemFor(&node, c.side, c.readOnly, QPointF(100, 200));
        m_scene->hoverEnter(item.get());
        EXPECT_EQ(tools()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(tools()->pos(), c.barPos);
        }
    }
    // An item whose node is gone shows nothing either.
    m_scene->hideMindNodeToolsUI();
    // An item with a null node, which hoverEnter has to accept without showing the bar.
    GraphicsTextItem orphan(nullptr);
    m_scene->hoverEnter(&orphan);
    EXPECT_FALSE(tools()->isVisible());
}

TEST_F(MindScenceTest, LeavingANodeKeepsTheToolBarRemovingTheNodeHidesIt)
{
    MindNode node(0);
    auto item = itemFor(&node, MindNode::Right, false, QPointF(100, 200));
    m_scene->hoverEnter(item.get());
    // Leaving the item does not hide the bar, so the pointer can still travel onto it.
    m_scene->hoverLeave();
    EXPECT_TRUE(tools()->isVisible());

    // Point (9,9) is the middle of the 18 x 18 button.
    QTest::mouseClick(button("mindNodeAdd"), Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
    EXPECT_EQ(m_calls, QStringList({"addNewMindNode"}));
    // Adding a node leaves the bar shown; only decMindNode in the editor emits the hide.
    EXPECT_TRUE(tools()->isVisible());

    QTest::mouseClick(button("mindNodeDec"), Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
    EXPECT_EQ(m_calls, QStringList({"addNewMindNode", "decMindNode"}));
    EXPECT_FALSE(tools()->isVisible());
}

TEST_F(MindScenceTest, ToolBarTakesTheReadingThemesPicture)
{
    ThemeService themes;
    themes.initPageStyles();
    // Each key gets its own host and scene; the null factory means no editor is built.
    for (const QString key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key.toStdString());
        StandInHost host;
        host.style = themes.pageStyle(key);
        MindScence scene(QPointF(5000, 5000), &host, nullptr, nullptr);
        QWidget* bar = scene.toolsItem()->widget();
        const QString picture = QString(":/mind/mind/mindnode_tools_background_%1.svg").arg(key);
        EXPECT_TRUE(bar->styleSheet().contains("border-image:url(" + picture + ")")) << bar->styleSheet().toStdString();
        EXPECT_TRUE(QFile::exists(picture));
        // The picture is drawn, in the theme's accent colour.
        EXPECT_EQ(bar->grab().toImage().pixelColor(1, 12), QColor(host.style->selectedColor));
    }
    // Checks the fixture's own bar, built with theme "3", rather than the scenes built in the
    // loop.
    EXPECT_EQ(tools()->widget()->size(), QSize(48, 30));
    struct ButtonCase
    {
        const char* name;
        QString normal;
        QString hover;
        QString tip;
    };
    const ButtonCase buttons[] = {
        {"mindNodeAdd", ":/mind/mind/add.svg", ":/mind/mind/add_hover.svg", "Add SubNode"},
        {"mindNodeDec", ":/mind/mind/dec.svg", ":/mind/mind/dec_hover.svg", "Remove Current Node"},
    };
    for (const ButtonCase& b : buttons) {
        SCOPED_TRACE(b.name);
        SvgWidget* widget = button(b.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->size(), QSize(18, 18));
        EXPECT_EQ(widget->getNormalFile(), b.normal);
        EXPECT_EQ(widget->getHoverFile(), b.hover);
        EXPECT_TRUE(QFile::exists(b.normal));
        EXPECT_TRUE(QFile::exists(b.hover));
        EXPECT_EQ(widget->toolTip(), b.tip);
    }
}

TEST_F(MindScenceTest, ToolTipsAreTranslated)
{
    AppResourceService::initResources();
    struct LanguageCase
    {
        const char* file;
        QString add;
        QString remove;
    };
    const LanguageCase cases[] = {
        {":/language/language/lang_English.qm", "Add sub node", "Remove current node"},
        {":/language/language/lang_Chinses.qm", QString::fromUtf8("添加子节点"), QString::fromUtf8("删除当前节点")},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.file);
        QTranslator translator;
        // The ASSERT ends the test before anything is installed if the resource cannot be loaded.
        ASSERT_TRUE(translator.load(c.file));
        QCoreApplication::installTranslator(&translator);
        // The scene is built, and its tips are read, while the translator is installed; the
        // translator is removed at the end of each pass, so the next language starts on its own.
        MindScence scene(QPointF(5000, 5000), &m_host, nullptr, nullptr);
        QWidget* bar = scene.toolsItem()->widget();
        EXPECT_EQ(bar->findChild<SvgWidget*>("mindNodeAdd")->toolTip(), c.add);
        EXPECT_EQ(bar->findChild<SvgWidget*>("mindNodeDec")->toolTip(), c.remove);
        QCoreApplication::removeTranslator(&translator);
    }
}

TEST_F(MindScenceTest, MouseEventsGoToTheEditorAndADragHidesTheToolBar)
{
    MindNode node(0);
    auto item = itemFor(&node, MindNode::Right, false, QPointF(100, 200));
    // Hovering first shows the bar, so that the effect of a drag on it can be seen.
    m_scene->hoverEnter(item.get());

    sendMouse(QEvent::GraphicsSceneMousePress);
    // With dragging still false, the move returns false and the bar stays visible.
    sendMouse(QEvent::GraphicsSceneMouseMove);
    EXPECT_TRUE(tools()->isVisible());
    m_editor->dragging = true;
    // The same move with dragging true hides the bar; the release that follows is still forwarded
    // to the editor.
    sendMouse(QEvent::GraphicsSceneMouseMove);
    EXPECT_FALSE(tools()->isVisible());
    sendMouse(QEvent::GraphicsSceneMouseRelease);
    EXPECT_EQ(m_calls, QStringList({"mousePress", "mouseMove", "mouseMove", "mouseRelease"}));
}

TEST_F(MindScenceTest, EditorGoesBeforeTheItems)
{
    // Destroys only the scene: the null QPointer proves that the scene deleted the editor, and the
    // flag proves that the editor's item was still in the scene at that moment.
    m_scene.reset();
    EXPECT_TRUE(m_editor.isNull());
    EXPECT_TRUE(m_itemsAliveAtEditorEnd);
}

TEST_F(MindScenceTest, WithoutAnEditorTheSceneStillWorks)
{
    StandInHost host;
    // No factory and a null style: no editor is built and no theme is set.
    MindScence scene(QPointF(5000, 5000), &host, nullptr, nullptr);
    EXPECT_EQ(scene.nodeEditor(), nullptr);
    // These calls and the move event run with nodeEditor() null; the test passes only if each of
    // them returns.
    scene.addNewMindNode();
    scene.decMindNode();
    QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
    QApplication::sendEvent(&scene, &move);
    // No theme yet: the default theme's picture.
    EXPECT_TRUE(scene.toolsItem()->widget()->styleSheet().contains("mindnode_tools_background_2.svg"));
}

} // namespace
