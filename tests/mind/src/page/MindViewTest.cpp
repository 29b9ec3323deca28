/*
 * Exercises MindView in viewer and editor modes over the three-node map from smallMap, served by
 * MindTestBridge and hosted by a MindTestHost that records its messages. open() rebuilds both
 * bridge and view, so each table case that calls it starts from a fresh map. The tables cover zoom
 * steps, save state, close confirmation, theme colours, translated tool buttons, dialogs, centring
 * and the growth of the scene. Dialogs are never shown on screen: setDialogRunner passes each one
 * to a lambda that sets its values and answers it. Widgets are found by object name through
 * child().
 */
#include "mind/src/page/MindView.h"

#include <cmath>
#include <memory>

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFontDialog>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "mind/src/page/GraphicsTextItem.h"
#include "mind/src/page/MindNodeUIService.h"
#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindNode.h"
#include "mind/src/service/NodeStyle.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/IconTextButton.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "tests/mind/src/page/MindTestBridge.h"

namespace {

// Builds a root with id 0 and children with ids 1 and 2; textItem(0), textItem(1) and textItem(2)
// refer to these ids later.
MindNode* smallMap()
{
    auto* root = new MindNode(-1);
    root->nodeId = 0;
    root->title = QStringLiteral("Main Mind");
    MindTestBridge::addChild(root, 1, QStringLiteral("Left"));
    MindTestBridge::addChild(root, 2, QStringLiteral("Right"));
    return root;
}

class MindViewTest : public ::testing::Test
{
protected:
    void open(int mode, const QString& styleKey = QStringLiteral("2"), const QString& background = QString())
    {
        // Releases the old view before replacing the bridge it was built on.
        m_view.reset();
        m_bridge = std::make_unique<MindTestBridge>(smallMap());
        m_messages.clear();
        m_view = std::make_unique<MindView>(m_bridge.get(),
                                            std::make_unique<MindTestHost>(&m_messages, styleKey, background), mode);
        m_view->resize(900, 600);
    }

    // Reads the horizontal scale factor from the view's transform.
    double scale() const { return m_view->transform().m11(); }
    template<typename T>
    T* child(const char* name) const
    {
        return m_view->findChild<T*>(QString::fromLatin1(name));
    }

    QStringList m_messages;
    std::unique_ptr<MindTestBridge> m_bridge;
    // Declared after m_bridge, so it is destroyed first, before the bridge it uses.
    std::unique_ptr<MindView> m_view;
};

TEST_F(MindViewTest, ZoomStepsByAFactorOf13BetweenThreeStepsInAndThreeOut)
{
    open(MindView::ViewerMode);
    // Level 3 is the 1:1 step, shown with the scale_1 picture.
    EXPECT_EQ(m_view->zoomLevel(), 3);
    EXPECT_EQ(m_view->zoomImage(), QStringLiteral(":/mind/mind/scale_1.svg"));
    const struct
    {
        const char* name;
        void (MindView::*step)();
        int times;
        int level;
        int power;
        const char* image;
    } cases[] = {
        {"one step in", &MindView::toLarge, 1, 2, 1, "scale_large_1"},
        {"three steps in", &MindView::toLarge, 2, 0, 3, "scale_large_3"},
        {"a fourth step in changes nothing", &MindView::toLarge, 1, 0, 3, "scale_large_3"},
        {"back to one to one", &MindView::toSmall, 3, 3, 0, "scale_1"},
        {"seven steps out stop at the last", &MindView::toSmall, 4, 6, -3, "scale_small_3"},
        {"one step in from there", &MindView::toLarge, 1, 5, -2, "scale_small_2"},
    };
    // The cases run in sequence on the same view, each starting where the last one stopped. The
    // level goes 3 → 2 → 0, stays at 0 (scale 1.3^3 ≈ 2.197), returns to 3, and then takes four
    // steps out: 4, 5, 6, then stops at 6 (1.3^-3 ≈ 0.455). One step in from there gives 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.times; ++i) {
            (m_view.get()->*c.step)();
        }
        EXPECT_EQ(m_view->zoomLevel(), c.level);
        EXPECT_NEAR(scale(), std::pow(1.3, c.power), 1e-9);
        EXPECT_EQ(m_view->zoomImage(), QStringLiteral(":/mind/mind/%1.svg").arg(QLatin1String(c.image)));
        // Each zoom picture named in the table has to exist in the resources.
        EXPECT_TRUE(QFile::exists(m_view->zoomImage()));
    }
}

TEST_F(MindViewTest, TheViewersZoomButtonsStepAndItsExitButtonClosesTheMap)
{
    open(MindView::ViewerMode);
    m_view->show();
    QSignalSpy exits(m_view.get(), &MindView::exitMind);
    QTest::mouseClick(child<SvgWidget>("mindMagnify"), Qt::LeftButton);
    // Magnify steps in from 3 to 2; the two shrink clicks that follow take the level to 4.
    EXPECT_EQ(m_view->zoomLevel(), 2);
    QTest::mouseClick(child<SvgWidget>("mindShrink"), Qt::LeftButton);
    QTest::mouseClick(child<SvgWidget>("mindShrink"), Qt::LeftButton);
    EXPECT_EQ(m_view->zoomLevel(), 4);
    EXPECT_EQ(exits.count(), 0);
    QTest::mouseClick(child<SvgWidget>("mindExit"), Qt::LeftButton);
    EXPECT_EQ(exits.count(), 1);
    // Viewer mode has no editor tool panel, only the 24 x 161 viewer panel.
    EXPECT_EQ(child<QWidget>("mindEditorTools"), nullptr);
    EXPECT_EQ(child<QWidget>("mindViewerTools")->size(), QSize(24, 161));
}

TEST_F(MindViewTest, SaveButtonShowsWhetherChangesWait)
{
    open(MindView::EditorMode);
    EXPECT_EQ(m_view->saveImage(), QStringLiteral(":/mind/mind/save.svg"));
    const struct
    {
        const char* name;
        std::function<void()> act;
        const char* image;
        const char* labelColour;
    } cases[] = {
        {"a change", [this] { m_view->setNeedSave(); }, "save", "#FFF"},
        {"saved", [this] { m_view->saveFinish(); }, "save_finish", "#999"},
        {"a save that ends after another change",
         [this] {
             // needSave is still true when saveFinish runs, so the button stays on the save
             // picture; clearing it afterwards lets the next case start clean.
             m_bridge->needSave = true;
             m_view->saveFinish();
             m_bridge->needSave = false;
         },
         "save", "#FFF"},
        {"changed again", [this] { m_view->setNeedSave(); }, "save", "#FFF"},
        {"a failed save keeps the state",
         [this] {
             m_bridge->saveFailure = QStringLiteral("no space");
             // The bridge refuses the save: the picture and colour stay unchanged, and the refusal
             // is reported once, as checked after the loop.
             m_view->runSave();
         },
         "save", "#FFF"},
        {"the Save button saves",
         [this] {
             m_bridge->saveFailure.clear();
             // The button runs the same save path, which now succeeds because the failure text was
             // cleared.
             QTest::mouseClick(child<IconTextButton>("mindSave"), Qt::LeftButton);
         },
         "save_finish", "#999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(m_view->saveImage(), QStringLiteral(":/mind/mind/%1.svg").arg(QLatin1String(c.image)));
        EXPECT_TRUE(child<IconTextButton>("mindSave")->label->styleSheet().contains(QLatin1String(c.labelColour)));
    }
    EXPECT_EQ(m_messages, QStringList({"The mind map was not saved: no space"})) << "a failed save is shown";
}

TEST_F(MindViewTest, ClosingAfterAFailedSaveAsksAgain)
{
    const struct
    {
        const char* name;
        const char* failure;
        bool changed;
        int answer;
        bool asked;
        bool closes;
    } cases[] = {
        {"the save succeeded", "", true, QMessageBox::No, false, true},
        {"the save failed, Yes drops the changes", "disk full", true, QMessageBox::Yes, true, true},
        {"the save failed, No keeps the map open", "disk full", true, QMessageBox::No, true, false},
        {"the save failed but nothing waits", "disk full", false, QMessageBox::No, false, true},
    };
    // Each case opens a fresh view. setNeedSave followed by saveData makes one save attempt, and
    // c.changed then decides whether changes are still waiting when confirmClose runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(MindView::EditorMode);
        m_bridge->saveFailure = QString::fromLatin1(c.failure);
        m_bridge->setNeedSave();
        m_view->saveData();
        m_bridge->needSave = c.changed;
        QStringList asked;
        // Records the message-box text and answers with c.answer, where Yes closes the map and
        // drops the changes.
        m_view->setDialogRunner([&asked, &c](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                asked << box->text();
            }
            dialog->done(c.answer);
        });
        // The question appears only when the last save failed and changes still wait. The first
        // case has changes waiting, yet closes without asking, because its save succeeded.
        EXPECT_EQ(m_view->confirmClose(), c.closes);
        if (c.asked) {
            EXPECT_EQ(asked,
                      QStringList({"The mind map could not be saved (disk full). Close it and lose the changes?"}));
        } else {
            EXPECT_TRUE(asked.isEmpty());
        }
    }
}

TEST_F(MindViewTest, ColoursFollowTheReadingThemeUnlessACustomBackgroundIsSet)
{
    const struct
    {
        const char* key;
        const char* custom;
        const char* background;
        const char* panel;
        const char* handle;
        const char* nodeText;
        const char* rootText;
        const char* rootBackground;
    } cases[] = {
        {"1", "", "#FFFFFF", "#666666", "#CFCFCF", "#666666", "#FFFFFF", "#8D8D8D"},
        {"2", "", "#FFFFFF", "#85C253", "#CFCFCF", "#86C254", "#FFFFFF", "#85C253"},
        {"3", "", "#E8D8B7", "#DD8C00", "#BFAE9A", "#DD8C00", "#FFFFFF", "#DD8C00"},
        {"4", "", "#3B3A3B", "#555", "#655854", "#9ACC66", "#FFFFFF", "#85C253"},
        {"2", "#123456", "#123456", "#85C253", "#CFCFCF", "#86C254", "#FFFFFF", "#85C253"},
    };
    // The last row shows that a custom "#123456" background replaces only the view and scroll-bar
    // backgrounds; the panel, handle and node colours stay the same as in the plain theme "2" row.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.custom);
        open(MindView::EditorMode, QString::fromLatin1(c.key), QString::fromLatin1(c.custom));
        EXPECT_EQ(m_view->styleSheet(),
                  QStringLiteral("QGraphicsView { background:%1; }").arg(QLatin1String(c.background)));
        const QString bars = m_view->verticalScrollBar()->styleSheet();
        // The width of 7 comes from MindTestHost::scrollBarWidth.
        EXPECT_TRUE(bars.contains(QStringLiteral("QScrollBar:vertical {  background-color:%1;  width: 7px; }")
                                      .arg(QLatin1String(c.background))));
        EXPECT_TRUE(bars.contains(QStringLiteral("background:%1;").arg(QLatin1String(c.handle))));
        EXPECT_TRUE(m_view->horizontalScrollBar()->styleSheet().contains(
            QStringLiteral("QScrollBar:horizontal {  background:%1;  height: 7px; }")
                .arg(QLatin1String(c.background))));
        EXPECT_TRUE(child<QWidget>("mindEditorTools")
                        ->styleSheet()
                        .startsWith(QStringLiteral("QWidget { background:%1;").arg(QLatin1String(c.panel))));
        // Item 1 is a branch and item 0 is the root, which has its own text and background
        // colours.
        MindNodeUIService* editor = m_view->nodeEditor();
        EXPECT_EQ(editor->textItem(1)->defaultTextColor(), QColor(QLatin1String(c.nodeText)));
        EXPECT_EQ(editor->textItem(1)->selectionColor(), QLatin1String(c.panel));
        EXPECT_EQ(editor->textItem(0)->defaultTextColor(), QColor(QLatin1String(c.rootText)));
        EXPECT_EQ(editor->textItem(0)->background(), QLatin1String(c.rootBackground));
    }
}

TEST_F(MindViewTest, EditorToolsCarryTranslatedTextsAndTips)
{
    const struct
    {
        const char* file;
        const char* name;
        const char* text;
        const char* tip;
    } cases[] = {
        {":/language/language/lang_English.qm", "mindColor", "Color", "Modify brunch color"},
        {":/language/language/lang_English.qm", "mindCenter", "Center", "Main node switch view center"},
        {":/language/language/lang_Chinses.qm", "mindSave", "保存", "保存导图内容"},
        {":/language/language/lang_Chinses.qm", "mindShrink", "缩小", "缩小视图"},
    };
    AppResourceService::initResources();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QTranslator translator;
        ASSERT_TRUE(translator.load(QString::fromLatin1(c.file)));
        QCoreApplication::installTranslator(&translator);
        open(MindView::EditorMode);
        // The translator is removed straight after open, so the texts checked must have been set
        // while the view was being built.
        QCoreApplication::removeTranslator(&translator);
        auto* button = child<IconTextButton>(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->label->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(button->size(), QSize(40, 45));
    }
    // The editor panel is 345 tall and holds buttons of 40 x 45 each.
    EXPECT_EQ(child<QWidget>("mindEditorTools")->size(), QSize(40, 345));
}

TEST_F(MindViewTest, ColourAndFontDialogsActOnTheHoveredNode)
{
    open(MindView::EditorMode);
    MindNodeUIService* editor = m_view->nodeEditor();
    // A scene move over the centre of node 2 makes that node the current item, which the dialog
    // buttons then act on.
    QGraphicsSceneMouseEvent hover(QEvent::GraphicsSceneMouseMove);
    hover.setScenePos(editor->textItem(2)->sceneBoundingRect().center());
    QApplication::sendEvent(m_view->scene(), &hover);
    ASSERT_EQ(editor->currentItem(), editor->textItem(2));

    QStringList shown;
    m_view->setDialogRunner([&shown](QDialog* dialog) {
        // Records each dialog's object name, adding " modal" for modal ones: the colour dialog is
        // modal and the font dialog is not.
        shown << dialog->objectName() + (dialog->isModal() ? QStringLiteral(" modal") : QStringLiteral(""));
        if (auto* colours = qobject_cast<QColorDialog*>(dialog)) {
            colours->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        } else if (auto* fonts = qobject_cast<QFontDialog*>(dialog)) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setBold(true);
            fonts->setCurrentFont(font);
        }
    });
    QTest::mouseClick(child<IconTextButton>("mindColor"), Qt::LeftButton);
    QTest::mouseClick(child<IconTextButton>("mindFace"), Qt::LeftButton);
    // A second click opens the font dialog again, so it appears twice in the record.
    QTest::mouseClick(child<IconTextButton>("mindFace"), Qt::LeftButton);
    EXPECT_EQ(shown, QStringList({"mindColorDialog modal", "mindFontDialog", "mindFontDialog"}));
    // children->at(1) is node 2, the hovered node, which receives the chosen colour and bold font.
    EXPECT_EQ(m_bridge->rootMindNode()->children->at(1)->lineStyle->color, QStringLiteral("#abcdef"));
    EXPECT_TRUE(m_bridge->rootMindNode()->children->at(1)->nodeStyle->bold);
}

TEST_F(MindViewTest, TheRootStandsInTheMiddleAtEveryZoomStep)
{
    open(MindView::EditorMode);
    m_view->show();
    // Lets pending events run after show, so the view has its size before centring.
    QTest::qWait(0);
    const QPointF root = m_bridge->rootMindNode()->rect.center();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        // Scrolls away first, so that center() has to actually move the view.
        m_view->centerOn(0, 0);
        m_view->center();
        const QPointF middle = m_view->mapToScene(m_view->viewport()->rect().center());
        // 2 / scale() is two viewport pixels measured in scene units: 2, about 1.54 and about 1.18
        // at scales 1, 1.3 and 1.69.
        EXPECT_NEAR(middle.x(), root.x(), 2 / scale());
        EXPECT_NEAR(middle.y(), root.y(), 2 / scale());
        m_view->toLarge();
    }
}

TEST_F(MindViewTest, AMapThatCouldNotBeOpenedIsReportedAndItsSaveRefusalShown)
{
    m_bridge = std::make_unique<MindTestBridge>(smallMap());
    m_bridge->openError = QStringLiteral("damaged: /tmp/x.mindz");
    m_bridge->saveFailure = m_bridge->openError;
    m_view
        = std::make_unique<MindView>(m_bridge.get(), std::make_unique<MindTestHost>(&m_messages), MindView::EditorMode);
    // The open error is not reported during construction but queued until events run.
    EXPECT_TRUE(m_messages.isEmpty()) << "shown once the view is in place";
    QCoreApplication::processEvents();
    EXPECT_EQ(m_messages, QStringList({"damaged: /tmp/x.mindz"}));
    m_view->runSave();
    // With this open error set, the save refusal appears as the bare text, without the "was not
    // saved:" prefix used in SaveButtonShowsWhetherChangesWait.
    EXPECT_EQ(m_messages, QStringList({"damaged: /tmp/x.mindz", "damaged: /tmp/x.mindz"}));
}

TEST_F(MindViewTest, TheSceneGrowsSoThatEveryNodeCanBeReached)
{
    // 300 branches stand in two columns far taller than the starting square.
    auto* root = new MindNode(-1);
    root->nodeId = 0;
    root->title = QStringLiteral("Main Mind");
    for (qint64 id = 1; id <= 300; ++id) {
        MindTestBridge::addChild(root, id, QStringLiteral("Branch %1").arg(id));
    }
    m_bridge = std::make_unique<MindTestBridge>(root);
    m_view = std::make_unique<MindView>(m_bridge.get(), std::make_unique<MindTestHost>(&m_messages),
                                        MindView::EditorMode);
    m_view->resize(900, 600);
    m_view->show();
    QCoreApplication::processEvents();

    const QRectF scene = m_view->sceneRect();
    // The starting kSceneSize square from the origin stays inside the scene rect.
    EXPECT_TRUE(scene.contains(QRectF(0, 0, MindView::kSceneSize, MindView::kSceneSize)));
    int outside = 0;
    for (qint64 id = 1; id <= 300; ++id) {
        // Counts the items whose bounding box falls outside the scene rect.
        outside += scene.contains(m_view->nodeEditor()->textItem(id)->sceneBoundingRect()) ? 0 : 1;
    }
    EXPECT_EQ(outside, 0);
    // The farthest branches can be scrolled into view.
    for (qint64 id : {1, 150, 151, 300}) {
        SCOPED_TRACE(id);
        const QRectF place = m_view->nodeEditor()->textItem(id)->sceneBoundingRect();
        m_view->centerOn(place.center());
        // centerOn can only reach points that the scene rect lets the scroll bars reach, so this
        // check fails if the rect does not cover the node.
        EXPECT_TRUE(m_view->viewport()->rect().contains(m_view->mapFromScene(place.center())));
    }
    // A node dragged further out takes the scene along.
    GraphicsTextItem* far = m_view->nodeEditor()->textItem(300);
    // Moves the last branch 20000 further down; processEvents then lets the scene rect follow it.
    far->moveBy(0, 20000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_view->sceneRect().contains(far->sceneBoundingRect()));
}

} // namespace
