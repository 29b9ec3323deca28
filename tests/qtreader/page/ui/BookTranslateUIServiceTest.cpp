/*
 * Tests the new-word panel of BookTranslateUIService against a TranslateTestHost that records page
 * jumps, deletions, messages and repaints. Each test files Stress marks into a chapter map through
 * fileMark. It then fills the panel with makeNewWordList or addNewWordItem and reads the result
 * back through chapterOrder, rowOrder, countText and the row labels. makePanel rebuilds the host,
 * panel and root widget together, because the root widget hangs under the column and must be
 * deleted before a new panel is made. Later tests drive mouse presses, pronunciation through a
 * local server and a recording player, per-theme painting, and the interplay with the translate
 * popup.
 */
#include "qtreader/src/page/ui/BookTranslateUIService.h"

#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/translate/PronunciationService.h"
#include "qtreader/src/page/translate/SoundPlayer.h"
#include "qtreader/src/page/ui/TranslateUIService.h"
#include "tests/qtreader/page/ui/TranslateTestHost.h"

namespace {

// Credentials placed in the local server's config for the pronunciation test.
constexpr const char* kAppId = "12345678901234567";
constexpr const char* kSecret = "ABCDEFGHIJ0123456789";
// Upper bound for the QTRY wait on the sound download and playback.
constexpr int kWaitMs = 30000;

// Position number of element `element` of paragraph 0 in block `block`.
qint64 position(int block, int element)
{
    // Each block gets a range of 1e11 numbers, so numbers sort by chapter first and then by
    // element; for example, position(3, 5) is 300000000005 and position(1, 20) is 100000000020.
    return block * 100000000000LL + element;
}

// Records what it was asked to play instead of playing it.
class RecordingPlayer : public SoundPlayer
{
public:
    // Appends the path and volume in call order, so the first entries belong to the first play
    // request.
    void play(const QString& filePath, int volume) override
    {
        files << filePath;
        volumes << volume;
    }
    QStringList files;
    QList<int> volumes;
};

class BookTranslateUIServiceTest : public ::testing::Test
{
protected:
    // The column's 240x600 size is what the pixel probes at x 120 and 238, y 550 rely on. The
    // catalog lists chapters 1, 3 and 4 only, so marks filed under chapter 2 have no contents
    // entry.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_column.resize(240, 600);
        m_catalog.addEntry(1, "Chapter One");
        m_catalog.addEntry(3, "Chapter Three");
        m_catalog.addEntry(4, "Chapter Four");
        makePanel(QStringLiteral("2"));
    }

    void makePanel(const QString& themeKey)
    {
        // On the first call from SetUp, both the panel and m_root are still null, so the reset and
        // the delete do nothing.
        m_panel.reset();
        delete m_root; // the widgets belong to the column, not to the panel
        // The map holds QPointers to marks owned by m_marks, so both are emptied together and each
        // new panel starts with no filed words.
        m_marks.clear();
        m_map.clear();
        m_host = std::make_unique<TranslateTestHost>(m_dir.path(), themeKey);
        m_panel = std::make_unique<BookTranslateUIService>(m_host.get(), nullptr, &m_catalog);
        // The root is sized to the whole column so that pixel probes anywhere in the column land
        // on the panel.
        m_root = m_panel->initNewWordUI(&m_column);
        m_root->resize(m_column.size());
        m_root->show();
    }

    // A translation mark filed in the chapter map, owned by the test.
    Stress* fileMark(const std::string& word, int chapter, int element, const std::string& translation = "")
    {
        auto mark = std::make_unique<Stress>();
        mark->stressType = 6;
        mark->content = word;
        mark->commentcontent = translation;
        mark->catalogId = chapter;
        mark->setStartNumber(position(chapter, element));
        // The map only watches the mark through a QPointer; m_marks keeps it alive until the next
        // makePanel clears it.
        m_map[chapter] << QPointer<Stress>(mark.get());
        m_marks.push_back(std::move(mark));
        return m_marks.back().get();
    }

    QString labelText(qint64 startNumber, int index) const
    {
        // Index 0 is the word label and index 1 the translation label, in findChildren order; an
        // index past the last label yields an empty string.
        const QList<QLabel*> labels = m_panel->row(startNumber)->findChildren<QLabel*>();
        return labels.value(index) != nullptr ? labels.value(index)->text() : QString();
    }

    QTemporaryDir m_dir;
    // Declared before m_panel, so it is destroyed after the panel and then deletes the root widget
    // it parents.
    QWidget m_column;
    FixedCatalogService m_catalog;
    std::unique_ptr<TranslateTestHost> m_host;
    std::vector<std::unique_ptr<Stress>> m_marks;
    BookTranslateUIService::ChapterMap m_map;
    std::unique_ptr<BookTranslateUIService> m_panel;
    // Not owned here; deleted either by makePanel or by m_column's destruction.
    QWidget* m_root = nullptr;
};

// With an empty map the panel has no groups and a count of "0". Chapter 2's mark is left out of
// both the groups and the count, so three marks are counted. Chapter 1's rows follow their start
// numbers, 9 before 20.
TEST_F(BookTranslateUIServiceTest, TheListGroupsWordsByChapterInChapterOrder)
{
    m_panel->makeNewWordList(&m_map, m_host->style);
    EXPECT_TRUE(m_panel->chapterOrder().isEmpty());
    EXPECT_EQ(m_panel->countText(), QStringLiteral("0"));

    fileMark("good", 3, 5, "好的");
    fileMark("hello", 1, 9);
    fileMark("do", 1, 20);
    fileMark("orphan", 2, 1); // chapter 2 has no contents entry
    m_panel->makeNewWordList(&m_map, m_host->style);
    EXPECT_EQ(m_panel->chapterOrder(), (QList<int> {1, 3}));
    EXPECT_EQ(m_panel->rowOrder(1), (QList<qint64> {position(1, 9), position(1, 20)}));
    EXPECT_EQ(m_panel->countText(), QStringLiteral("3"));
    EXPECT_EQ(labelText(position(3, 5), 0), QStringLiteral("good"));
    EXPECT_EQ(labelText(position(3, 5), 1), QStringLiteral("好的"));

    // A second fill rebuilds rather than appends.
    m_panel->makeNewWordList(&m_map, m_host->style);
    EXPECT_EQ(m_panel->chapterOrder(), (QList<int> {1, 3}));
    EXPECT_EQ(m_panel->countText(), QStringLiteral("3"));
}

TEST_F(BookTranslateUIServiceTest, AddedWordsGoBelowTheirChapterHeaderOrIntoANewGroupAtTheEnd)
{
    fileMark("good", 3, 5);
    m_panel->makeNewWordList(&m_map, m_host->style);

    // Element 1 also sorts before the existing element 5, so this order alone does not tell
    // newest-first apart from start-number order.
    Stress* sameChapter = fileMark("better", 3, 1);
    m_panel->addNewWordItem(sameChapter, m_host->style);
    EXPECT_EQ(m_panel->rowOrder(3), (QList<qint64> {position(3, 1), position(3, 5)}))
        << "the newest word of a chapter comes first";

    Stress* newChapter = fileMark("hello", 1, 2);
    m_panel->addNewWordItem(newChapter, m_host->style);
    // The count is 3: good, better and hello.
    EXPECT_EQ(m_panel->chapterOrder(), (QList<int> {3, 1})) << "a new chapter's group comes last";
    EXPECT_EQ(m_panel->countText(), QStringLiteral("3"));

    // A start number that already has a row changes nothing.
    m_panel->addNewWordItem(sameChapter, m_host->style);
    EXPECT_EQ(m_panel->rowOrder(3).size(), 2);
    EXPECT_EQ(m_panel->countText(), QStringLiteral("3"));

    // A word of a chapter without contents entry gets no row.
    Stress* orphan = fileMark("orphan", 2, 1);
    m_panel->addNewWordItem(orphan, m_host->style);
    EXPECT_EQ(m_panel->row(position(2, 1)), nullptr);
    EXPECT_EQ(m_panel->countText(), QStringLiteral("3"));

    // Refreshing shows the mark's new translation text.
    sameChapter->commentcontent = "更好的";
    // updateNewWordItem re-reads commentcontent from the same mark, and the translation label
    // shows it.
    m_panel->updateNewWordItem(sameChapter);
    EXPECT_EQ(labelText(position(3, 1), 1), QStringLiteral("更好的"));
}

TEST_F(BookTranslateUIServiceTest, RemovingAChaptersLastWordTakesItsHeaderAlong)
{
    fileMark("hello", 1, 2);
    fileMark("good", 3, 5);
    fileMark("better", 3, 6);
    m_panel->makeNewWordList(&m_map, m_host->style);

    // Chapter 3 still has "better", so its header and group stay.
    m_panel->removeNewWordItem(position(3, 5));
    EXPECT_EQ(m_panel->chapterOrder(), (QList<int> {1, 3}));
    EXPECT_EQ(m_panel->rowOrder(3), QList<qint64> {position(3, 6)});
    // Removing chapter 3's only remaining row drops the whole chapter group, leaving only chapter
    // 1.
    m_panel->removeNewWordItem(position(3, 6));
    EXPECT_EQ(m_panel->chapterOrder(), QList<int> {1});
    EXPECT_EQ(m_panel->countText(), QStringLiteral("1"));
    m_panel->removeNewWordItem(position(3, 6));
    EXPECT_EQ(m_panel->countText(), QStringLiteral("1")) << "an unknown start number changes nothing";
}

TEST_F(BookTranslateUIServiceTest, ALeftPressTurnsToTheWordAndARightPressDoesNot)
{
    fileMark("hello", 1, 2);
    m_panel->makeNewWordList(&m_map, m_host->style);
    m_column.show();
    QWidget* row = m_panel->row(position(1, 2));
    ASSERT_NE(row, nullptr);
    const QList<QLabel*> labels = row->findChildren<QLabel*>();
    // Each case presses and releases one button at (2, 2) inside the target. Right presses must
    // not jump, while left or middle presses on the row or either label jump to the row's start
    // number.
    struct Case
    {
        const char* name;
        QWidget* target;
        Qt::MouseButton button;
        bool turns;
    };
    const std::vector<Case> cases = {
        {"row, right button", row, Qt::RightButton, false},
        {"word label, right button", labels.at(0), Qt::RightButton, false},
        {"row, left button", row, Qt::LeftButton, true},
        {"word label, left button", labels.at(0), Qt::LeftButton, true},
        {"translation label, middle button", labels.at(1), Qt::MiddleButton, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so each expectation sees only that case's jumps.
        m_host->pageJumps.clear();
        QTest::mousePress(c.target, c.button, Qt::NoModifier, QPoint(2, 2));
        QTest::mouseRelease(c.target, c.button, Qt::NoModifier, QPoint(2, 2));
        EXPECT_EQ(m_host->pageJumps, c.turns ? QList<qint64> {position(1, 2)} : QList<qint64> {});
    }
}

TEST_F(BookTranslateUIServiceTest, TheDeleteButtonRemovesTheRowAndDeletesTheMark)
{
    // The mark comes from the host's store, so deleting it is reported in m_host->deletions.
    Stress* mark = m_host->storedMark("hello", position(1, 2), 1);
    m_map[1] << QPointer<Stress>(mark);
    m_panel->makeNewWordList(&m_map, m_host->style);
    m_column.show();
    QWidget* row = m_panel->row(position(1, 2));
    QList<SvgWidget*> buttons = row->findChildren<SvgWidget*>();
    ASSERT_EQ(buttons.size(), 2);
    // Of the row's two SvgWidgets, the second is the delete button.
    SvgWidget* deleteButton = buttons.at(1);
    EXPECT_FALSE(deleteButton->isVisible()) << "shown only while the pointer is over the row";
    // enter() stands in for the pointer moving over the row, which shows the delete button.
    m_panel->enter(QString(), position(1, 2), row, nullptr);
    EXPECT_TRUE(deleteButton->isVisible());
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_EQ(m_host->deletions, QList<qint64> {position(1, 2)});
    EXPECT_EQ(m_panel->row(position(1, 2)), nullptr);
    EXPECT_EQ(m_panel->countText(), QStringLiteral("0"));
    // Deletion also asks the host to repaint at least once.
    EXPECT_GE(m_host->repaints, 1);
}

TEST_F(BookTranslateUIServiceTest, AWordWithoutPronunciationShowsAHintAndOneWithItPlays)
{
    LumivelServer server([] {
        ServerConfig config;
        config.translateAppId = kAppId;
        config.translateSecret = kSecret;
        return config;
    }());
    addServerEndpoints(server);
    std::string error;
    // Port 0 lets the server pick any free port; baseUrl() then reports the one it chose.
    ASSERT_TRUE(server.start(0, &error)) << error;
    RecordingPlayer player;
    // Swaps in the recording player so that playback can be checked without playing any sound.
    PronunciationService::setPlayerForTest(&player);

    // This mark has no sound URL, so startSound shows the host message and plays nothing.
    Stress* silent = fileMark("hush", 1, 2);
    Stress* spoken = fileMark("hello", 1, 3);
    // Points the mark's sound URL at the local server's tts endpoint.
    spoken->setSourceSoundUrl(QString::fromStdString(server.baseUrl())
                              + QStringLiteral("/api/trans/tts?lan=en&text=hello&spd=3&source=web"));
    m_panel->makeNewWordList(&m_map, m_host->style);

    m_panel->startSound(QVariant(static_cast<qlonglong>(silent->getStartNumber())), nullptr);
    EXPECT_EQ(m_host->messages, QStringList {QStringLiteral("Can't find the word, please try agagin !!")});
    EXPECT_TRUE(player.files.isEmpty());

    m_panel->startSound(QVariant(static_cast<qlonglong>(spoken->getStartNumber())), nullptr);
    // Download and playback happen asynchronously, so the test polls until the player has recorded
    // one file or kWaitMs passes.
    QTRY_COMPARE_WITH_TIMEOUT(player.files.size(), 1, kWaitMs);
    // The played file must be the cache file derived from the host image folder and the URL,
    // played at volume 50, and it must exist on disk.
    const QString cache = PronunciationService::cachePath(m_host->imageFolder, spoken->getSourceSoundUrl());
    EXPECT_EQ(player.files.first(), cache);
    EXPECT_EQ(player.volumes.first(), 50);
    EXPECT_TRUE(QFile::exists(cache));
    PronunciationService::setPlayerForTest(nullptr);
}

TEST_F(BookTranslateUIServiceTest, ThePanelTakesTheCustomBackgroundAndIsPaintedInEveryTheme)
{
    // When this environment variable is set, each theme's screenshot is also saved there as a PNG.
    const QByteArray shotDir = qgetenv("LUMIVEL_SHOT_DIR");
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        // Each theme gets a fresh host, panel and map, so the same three words are filed again for
        // each key.
        makePanel(QString::fromLatin1(key));
        fileMark("hello", 1, 2, "喂,En:[həˈləʊ]Au:[həˈloʊ]");
        fileMark("good", 1, 7, "好的");
        fileMark("do", 3, 4, "[duː] 做");
        m_panel->makeNewWordList(&m_map, m_host->style);
        m_column.show();
        // Hovers the "good" row so that its buttons are also drawn in the shot.
        m_panel->enter(QString(), position(1, 7), m_panel->row(position(1, 7)), nullptr);
        QCoreApplication::processEvents(); // widgets added to a shown layout appear on the next turn
        const QImage image = m_column.grab().toImage();
        if (!shotDir.isEmpty()) {
            image.save(QString::fromLocal8Bit(shotDir) + QStringLiteral("/new_word_panel_") + QLatin1String(key)
                       + QStringLiteral(".png"));
        }
        // (120, 550) lies below the rows in the panel background; (200, 10) lies in the header
        // band.
        EXPECT_EQ(image.pixelColor(120, 550).name().toStdString(),
                  QColor(m_host->style->panelBackgroundColor).name().toStdString());
        // The header band takes the theme's colour: beige only in the parchment theme, never at night.
        EXPECT_EQ(image.pixelColor(200, 10).name().toStdString(), QColor(m_host->style->color55).name().toStdString());
    }
    // After the loop, the panel is the one built for theme "4".
    m_host->config->setCustomBackground(QStringLiteral("#336699"));
    m_panel->updateStyle(m_host->style);
    const QImage image = m_column.grab().toImage();
    EXPECT_EQ(image.pixelColor(120, 550).name().toStdString(), "#336699");
    // x 238 is near the column's right edge at width 240, where the scroll area's background
    // shows.
    EXPECT_EQ(image.pixelColor(238, 550).name().toStdString(), "#336699") << "the scroll area takes it too";
}

// The popup and the panel together: a word deleted from the panel while its popup is open is not saved when the
// popup closes.
TEST_F(BookTranslateUIServiceTest, AWordDeletedWhileItsPopupIsOpenIsNotSavedOnClose)
{
    // The manager records each save and forwards it to the panel and the chapter map, which is how
    // a popup save makes a row appear.
    RecordingStressManager manager(m_host.get());
    manager.panel = m_panel.get();
    manager.chapterMap = &m_map;
    m_panel->makeNewWordList(&m_map, m_host->style);
    QWidget area;
    TranslateUIService popup(m_host.get(), &m_catalog, nullptr, &manager, &area);
    popup.initTranslateDialog();

    // Saved once through the popup: the row appears.
    popup.showTranslate(TranslateTestHost::newMark("hello", position(1, 2), 1));
    // Closing the popup saves the word once, as the single recorded call shows.
    popup.closeTranslate();
    ASSERT_NE(m_panel->row(position(1, 2)), nullptr);
    ASSERT_EQ(manager.calls.size(), 1);

    // Open again, then deleted from the panel.
    popup.showTranslate(m_host->memory.value(position(1, 2))->getStress());
    // Deleting through the panel also clears the popup's current mark, so the later close has
    // nothing to save and the call count stays at 1.
    m_panel->deleteNote(QVariant(position(1, 2)), nullptr);
    EXPECT_EQ(m_panel->row(position(1, 2)), nullptr);
    EXPECT_TRUE(popup.currentMark().isNull());
    popup.closeTranslate();
    EXPECT_EQ(manager.calls.size(), 1);
}

} // namespace
