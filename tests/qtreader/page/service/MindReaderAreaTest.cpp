/*
 * Checks MindReaderArea, the map viewer shown in place of a reading area. The fixture builds a
 * FakeReaderMainWindow, settings and a ConfigCoreService in a temporary folder, and show() puts a
 * map bridge into a fresh viewer sized 1000 by 640. The tests read the viewer back through its
 * ReaderArea interface, its style sheet and grabbed pixels. They also send presses to its scene
 * and exit button, and save one screenshot per page style to the test artifact folder.
 */
#include "qtreader/src/page/service/MindReaderArea.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "mind/src/page/GraphicsTextItem.h"
#include "mind/src/page/MindNodeUIService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/service/MindBridgeALLNote.h"
#include "qtreader/src/page/service/MindBridgeCatalog.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/qtreader/page/service/BookMapFixtures.h"
#include "tests/support/FakeReaderMainWindow.h"

namespace {

class MindReaderAreaTest : public ::testing::Test
{
protected:
    // m_window is built from m_folder's path, so m_folder must be declared first to be constructed
    // before it.
    MindReaderAreaTest()
        : m_window(m_folder.path())
        , m_settings(m_folder.filePath(QStringLiteral("ReaderConfig.ini")), QSettings::IniFormat)
        , m_config(QStringLiteral("-1"), &m_settings)
    {
        // Reads the configuration from the fresh ini file before any test changes it.
        m_config.load();
    }

    // Shows `bridge`'s map over the reading area as the reader does; the fixture keeps the bridge beyond the view.
    void show(std::unique_ptr<MindBridge> made)
    {
        // The old viewer is destroyed before the bridge it points to is replaced.
        m_area.reset();
        m_bridge = std::move(made);
        MindBridge* bridge = m_bridge.get();
        // The viewer gets a raw pointer to the bridge. m_bridge is declared before m_area, so at
        // teardown the viewer is destroyed first.
        m_area = std::make_unique<MindReaderArea>(bridge, &m_window, &m_config, MindView::ViewerMode);
        m_area->setRenderHint(QPainter::Antialiasing, true);
        m_area->resize(1000, 640);
        m_area->show();
        // Lets the shown viewer handle its pending events before a test reads it.
        QCoreApplication::processEvents();
    }
    // Renders the viewer to an image and reads one pixel at view coordinates x, y.
    QColor pixel(int x, int y) const { return m_area->grab().toImage().pixelColor(x, y); }

    QTemporaryDir m_folder;
    FakeReaderMainWindow m_window;
    QSettings m_settings;
    ConfigCoreService m_config;
    SmallBookContents m_contents;
    RecordingReaderHandler m_handler;
    NoteShelf m_shelf;
    std::unique_ptr<MindBridge> m_bridge;
    std::unique_ptr<MindReaderArea> m_area;
};

TEST_F(MindReaderAreaTest, AsAReadingAreaItHasNoPanelsNoPositionAndNothingToSave)
{
    show(std::make_unique<MindBridgeCatalog>(m_contents.root(), m_folder.filePath(QStringLiteral("catalog_1.mind")),
                                             &m_contents));
    ReaderArea* area = m_area.get();
    EXPECT_EQ(area->widget(), m_area.get());
    EXPECT_EQ(area->panelService(), nullptr);
    EXPECT_EQ(area->pageStyle(), m_window.pageStyle());
    EXPECT_EQ(area->getCurrentReadPosition(), 0);
    EXPECT_TRUE(area->isPanelShow(0));
    EXPECT_TRUE(area->isPanelShow(1));
    EXPECT_FALSE(area->hasUnsavedData());
    EXPECT_FALSE(area->isTraditional());
    const QTransform before = m_area->transform();
    // Resizing and the panel calls are accepted but change neither the view transform nor the
    // mode.
    area->resizeReaderSize(QSize(400, 300));
    area->hidePanel(0);
    area->showPanel(3);
    EXPECT_EQ(m_area->transform(), before);
    EXPECT_EQ(m_area->mode(), MindView::ViewerMode);
}

TEST_F(MindReaderAreaTest, TheBackgroundIsTheConfiguredOneOrTheThemesPage)
{
    show(std::make_unique<MindBridgeCatalog>(m_contents.root(), m_folder.filePath(QStringLiteral("catalog_1.mind")),
                                             &m_contents));
    const struct
    {
        const char* name;
        const char* style;
        const char* custom;
        const char* expected;
    } cases[] = {
        {"the theme's page", "3", "", "#E8D8B7"},
        {"a custom background", "3", "#223344", "#223344"},
        {"the night theme", "4", "", "#3B3A3B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case picks a page style key and a custom background; an empty custom background
        // falls back to the theme's page colour.
        m_window.useStyle(QString::fromLatin1(c.style));
        m_config.setCustomBackground(QString::fromLatin1(c.custom));
        static_cast<ReaderArea*>(m_area.get())->changeStyle();
        EXPECT_EQ(m_area->styleSheet(),
                  QStringLiteral("QGraphicsView { background:%1; }").arg(QLatin1String(c.expected)));
        // A pixel near the right edge, away from the map, shows the background itself.
        EXPECT_EQ(pixel(990, 300), QColor(QLatin1String(c.expected)));
    }
}

TEST_F(MindReaderAreaTest, PressingANoteInTheShownMapTurnsTheReaderToIt)
{
    const QMap<int, QList<QPointer<Stress>>> notes {{4, {m_shelf.note(400000000007, "a line worth keeping", "why")}}};
    auto made = std::make_unique<MindBridgeALLNote>(m_folder.filePath(QStringLiteral("catalog_all_note_1.mind")),
                                                    m_contents.root(), notes, &m_handler, &m_contents);
    MindBridgeALLNote& bridge = *made;
    show(std::move(made));
    MindNodeUIService* editor = m_area->nodeEditor();
    // Expands Chapter 2, id 4, so its note gets a text item in the scene.
    editor->expandRetractMindNode(QVariant::fromValue<qint64>(4));
    // The note has the second-highest id, just before its comment, which holds maxNodeId.
    GraphicsTextItem* note = editor->textItem(bridge.maxNodeId() - 1);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->scene(), m_area->scene());
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setScenePos(note->sceneBoundingRect().center());
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    // A left press at the item's centre, sent to the scene, is enough for the note to turn the
    // reader to its start.
    QApplication::sendEvent(m_area->scene(), &press);
    EXPECT_EQ(m_handler.calls, QStringList({"entryPageByNumber:400000000007"}));
}

TEST_F(MindReaderAreaTest, TheViewerCanBeClosedAndTellsTheWindowWhatItRefuses)
{
    show(std::make_unique<MindBridgeCatalog>(m_contents.root(), m_folder.filePath(QStringLiteral("catalog_1.mind")),
                                             &m_contents));
    QSignalSpy exits(m_area.get(), &MindView::exitMind);
    // The viewer's exit button is the SvgWidget named mindExit.
    QTest::mouseClick(m_area->findChild<SvgWidget*>(QStringLiteral("mindExit")), Qt::LeftButton);
    EXPECT_EQ(exits.count(), 1);
    GraphicsTextItem* chapter = m_area->nodeEditor()->textItem(1);
    chapter->setPlainText(QStringLiteral("scribbled"));
    // Ending an edit of a read-only node puts a message on the window and restores the old title.
    m_area->nodeEditor()->graphicsTextItemFocusOut(chapter);
    EXPECT_EQ(m_window.messages, QStringList({"Only read mind node, can't modify"}));
    EXPECT_EQ(chapter->toPlainText(), QStringLiteral("Chapter 1"));
}

TEST_F(MindReaderAreaTest, AContentsMapLooksFinishedInEveryPageStyle)
{
    const QString folder = QStringLiteral(LUMIVEL_TEST_ARTIFACT_DIR);
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        m_window.useStyle(QString::fromLatin1(key));
        const QMap<int, QList<QPointer<Stress>>> notes {
            {1, {m_shelf.note(100000000002, "Call me Ishmael.", "The first line")}},
            {5, {m_shelf.note(500000000004, "It was the best of times", "")}}};
        // Each style writes its own cache file, so no pass reads a map that another pass saved.
        show(std::make_unique<MindBridgeALLNote>(
            m_folder.filePath(QStringLiteral("all_%1.mind").arg(QLatin1String(key))), m_contents.root(), notes,
            &m_handler, &m_contents));
        // Chapters 1 and 5 hold the notes, so expanding them puts the notes in the screenshot.
        m_area->nodeEditor()->expandRetractMindNode(QVariant::fromValue<qint64>(1));
        m_area->nodeEditor()->expandRetractMindNode(QVariant::fromValue<qint64>(5));
        m_area->center();
        const QImage shot = m_area->grab().toImage();
        // The screenshot is kept for inspection; the pixel checks below test the theme's colours.
        ASSERT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("mind_viewer_%1.png").arg(QLatin1String(key)))));
        const PageStyle* style = m_window.pageStyle();
        EXPECT_EQ(shot.pixelColor(990, 20), QColor(style->splitterColor));
        // The viewer's panel at the bottom left, in the theme's tool colour.
        EXPECT_EQ(shot.pixelColor(17, shot.height() - 15 - 161 + 3), QColor(style->selectedColor));
    }
}

} // namespace
