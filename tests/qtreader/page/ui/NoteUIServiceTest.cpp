#include "qtreader/src/page/ui/NoteUIService.h"

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/PopupCloseService.h"
#include "qtreader/src/page/ui/NoteDialogMap.h"
#include "qtreader/src/page/ui/SelectMenuUIService.h"
#include "qtreader/src/page/ui/StressUIManager.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "tests/qtreader/page/ui/MarkTestHost.h"
#include "tests/qtreader/page/ui/TranslateTestHost.h"
#include "tests/qtreader/service/bookservice/HighlightTable.h"
#include "tests/qtreader/service/bookservice/NoteServer.h"

namespace {

constexpr qint64 kFirst = 100000000003LL;
constexpr qint64 kSecond = 100000000040LL;
// Upper bound, in milliseconds, on each single wait for a push signal.
constexpr int kWaitMs = 30000;

// Note editors reached through the reading area's map, with the reading area's real mark manager, against the
// stand-in note service.
class NoteUIServiceTest : public ::testing::Test
{
protected:
    // The host is built on the table file's folder. The map comes last because it needs the host,
    // the catalog, the host's config, the manager and the area.
    void SetUp() override
    {
        m_table.createTable();
        m_area.resize(900, 700);
        m_area.show();
        m_host = std::make_unique<MarkTestHost>(QString::fromStdString(m_file.folder().path()), QStringLiteral("2"));
        m_catalog.addEntry(1, "Chapter One");
        m_manager = std::make_unique<StressUIManager>(m_host.get());
        m_map
            = std::make_unique<NoteDialogMap>(m_host.get(), &m_catalog, m_host->config.get(), m_manager.get(), &m_area);
    }

    void TearDown() override
    {
        // The map goes first, and its pending deferred deletions run while the host, manager and
        // area still exist.
        m_map.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A fresh selection's record; the memory takes it when its editor shows.
    static Stress* fresh(qint64 start) { return MarkTestHost::newMark("noted words", start); }

    // Setting the text directly is what marks the note as changed for the save on close.
    void type(NoteUIService* editor, const QString& text) { editor->textEdit()->setPlainText(text); }

    // count is the total number of pushes since the test started. m_reported holds the pushes
    // already seen, so the loop waits only for new ones and stops when enough arrive or one wait
    // times out; the total must then match exactly.
    void waitForPushes(int count)
    {
        QSignalSpy spy(&m_host->watcher, &PushWatcher::pushed);
        while (spy.count() + m_reported < count && spy.wait(kWaitMs)) { }
        m_reported += spy.count();
        ASSERT_EQ(m_reported, count);
    }

    // calls holds the host's log, as entries such as "saveStress:<start>".
    bool called(const QString& call) const { return m_host->calls.contains(call); }

    HighlightTable m_file;
    StressDBService m_table;
    NoteServer m_note;
    QWidget m_area;
    std::unique_ptr<MarkTestHost> m_host;
    FixedCatalogService m_catalog;
    std::unique_ptr<StressUIManager> m_manager;
    std::unique_ptr<NoteDialogMap> m_map;
    int m_reported = 0;
};

TEST_F(NoteUIServiceTest, OpensBesideTheMarkAsANoteMarkPaintedAtOnce)
{
    m_host->placement = QPoint(200, 150);
    Stress* underline = m_host->storedMark("underlined", kFirst, 2);
    NoteUIService* editor = m_map->showNoteDialog(underline);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isShowing());
    EXPECT_EQ(editor->dialog()->pos(), QPoint(200, 150));
    // The editor asks the host to place it, and the logged call carries 300x260 and the mark's
    // start.
    EXPECT_TRUE(called(QStringLiteral("placeForStress:300x260:%1").arg(kFirst)));
    // Opening turns the underline (type 2) into a note mark (type 5) right away.
    EXPECT_EQ(underline->stressType, 5);
    EXPECT_TRUE(m_map->isNoteDialogOpen(kFirst));
    // A newly opened editor is not pinned.
    EXPECT_TRUE(m_map->hasUnlockedPopup());

    Stress* unstored = fresh(kSecond);
    // A record that is not yet in memory is added to it when its editor shows.
    m_map->showNoteDialog(unstored);
    EXPECT_TRUE(m_host->memory.contains(kSecond)) << "a mark not yet stored is put into memory";
}

TEST_F(NoteUIServiceTest, ClosingSavesOnlyAChangedNote)
{
    const struct
    {
        const char* name;
        bool stored;
        const char* text; // null: unchanged
        const char* expectedCall; // null: nothing pushed
    } cases[] = {
        {"unstored, unchanged", false, nullptr, nullptr},
        {"stored, unchanged", true, nullptr, nullptr},
        {"unstored, changed: saved as new", false, "my note", "saveStress"},
        {"stored, changed: updated", true, "my note", "updateStress"},
    };
    int pushes = 0;
    qint64 start = kFirst;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own position, so editors and records from earlier cases do not
        // collide.
        start += 100;
        Stress* mark = c.stored ? m_host->storedMark("noted words", start, 3) : fresh(start);
        // Clears the log so called() sees only this case's calls.
        m_host->calls.clear();
        NoteUIService* editor = m_map->showNoteDialog(mark);
        if (c.text != nullptr) {
            type(editor, QString::fromUtf8(c.text));
        }
        m_map->hideNoteDialog();
        EXPECT_FALSE(m_map->isNoteDialogOpen(start)) << "a closed editor leaves the map";
        EXPECT_TRUE(m_host->memory.contains(start)) << "the mark stays painted";
        if (c.expectedCall == nullptr) {
            // An unchanged note leaves the push count where the earlier cases put it.
            EXPECT_EQ(m_host->pushes, pushes);
            continue;
        }
        EXPECT_TRUE(called(QStringLiteral("%1:%2").arg(QLatin1String(c.expectedCall)).arg(start)));
        EXPECT_EQ(m_host->memory.value(start)->getStress()->commentcontent, c.text);
        EXPECT_EQ(m_host->memory.value(start)->getStress()->catalogId, 1);
        // Waits until this case's push has arrived before the next case starts.
        waitForPushes(++pushes);
    }
    EXPECT_FALSE(m_host->calls.join(QLatin1Char('\n')).contains(QStringLiteral("showMessage")));
    // Only the two changed cases reach the server for book 42.
    EXPECT_EQ(m_note.marks("42").size(), 2);
}

TEST_F(NoteUIServiceTest, AGuestsNoteIsNeverSaved)
{
    // User "-1" is treated as a guest: closing clears the selection, pushes nothing and shows no
    // message.
    m_host->user = QStringLiteral("-1");
    NoteUIService* editor = m_map->showNoteDialog(fresh(kFirst));
    type(editor, QStringLiteral("guest note"));
    m_map->hideNoteDialog();
    EXPECT_EQ(m_host->pushes, 0);
    EXPECT_TRUE(called(QStringLiteral("clearSelection")));
    EXPECT_TRUE(m_host->calls.filter(QStringLiteral("showMessage")).isEmpty());
}

TEST_F(NoteUIServiceTest, DeletingANeverStoredNoteOnlyDropsItFromMemory)
{
    NoteUIService* editor = m_map->showNoteDialog(fresh(kFirst));
    type(editor, QStringLiteral("to be dropped"));
    // Clicks the editor's own delete icon. A record that was never stored is just removed from
    // memory.
    QTest::mouseClick(editor->dialog()->findChild<SvgWidget*>(QStringLiteral("noteDelete")), Qt::LeftButton);
    EXPECT_FALSE(m_host->memory.contains(kFirst));
    EXPECT_EQ(m_host->pushes, 0);
    EXPECT_FALSE(m_map->isNoteDialogOpen(kFirst));
}

TEST_F(NoteUIServiceTest, DeletingAStoredNotePushesTheDeletion)
{
    Stress* mark = m_host->storedMark("noted words", kFirst, 5);
    NoteUIService* editor = m_map->showNoteDialog(mark);
    // A stored note is removed from the manager's list, and the deletion is pushed.
    editor->deleteNote();
    EXPECT_TRUE(called(QStringLiteral("removeStressItem:%1").arg(kFirst)));
    EXPECT_TRUE(called(QStringLiteral("deleteStress:%1").arg(kFirst)));
    EXPECT_FALSE(m_host->memory.contains(kFirst));
    waitForPushes(1);
}

TEST_F(NoteUIServiceTest, APinnedEditorSurvivesAnotherMarksEditor)
{
    NoteUIService* pinned = m_map->showNoteDialog(fresh(kFirst));
    // The pin icon locks the editor, after which the map reports no unlocked popup.
    QTest::mouseClick(pinned->dialog()->findChild<SvgWidget*>(QStringLiteral("notePin")), Qt::LeftButton);
    EXPECT_TRUE(pinned->isLock());
    EXPECT_FALSE(m_map->hasUnlockedPopup());

    NoteUIService* second = m_map->showNoteDialog(fresh(kSecond));
    type(second, QStringLiteral("changed"));
    // Opening a third editor closes the unpinned second one, saving its change, while the pinned
    // one stays open.
    m_map->showNoteDialog(fresh(kFirst + 500));
    EXPECT_TRUE(pinned->isShowing()) << "pinned";
    EXPECT_TRUE(m_map->isNoteDialogOpen(kFirst));
    EXPECT_FALSE(m_map->isNoteDialogOpen(kSecond)) << "unpinned: closed";
    EXPECT_TRUE(called(QStringLiteral("saveStress:%1").arg(kSecond))) << "and its change saved";
    waitForPushes(1);
}

TEST_F(NoteUIServiceTest, ANoteCanBeReopenedAfterCloseOrDelete)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "after delete" : "after close");
        Stress* mark = m_host->storedMark("noted words", kFirst, 5);
        NoteUIService* first = m_map->showNoteDialog(mark);
        type(first, QStringLiteral("first"));
        if (deleted) {
            first->deleteNote();
            // Deleting removes the record from memory, so a new one is stored at the same position
            // before reopening.
            mark = m_host->storedMark("noted words", kFirst, 5);
        } else {
            m_map->hideNoteDialog();
        }
        // Runs the deferred deletion of the closed editor, so the reopen cannot reuse it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NoteUIService* again = m_map->showNoteDialog(mark);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->isShowing());
        EXPECT_EQ(m_map->editor(kFirst), again);
        m_map->hideNoteDialog();
        // Clears the record so the next pass starts with an empty position.
        m_host->removeStressFromMemory(kFirst);
    }
    // host->pushes is the number of pushes issued across both passes.
    waitForPushes(m_host->pushes);
}

TEST_F(NoteUIServiceTest, TheTextSizeIsKeptForTheNextEditorsWithinBounds)
{
    m_host->config->setNoteEditFontsizeName(13);
    NoteUIService* editor = m_map->showNoteDialog(fresh(kFirst));
    // Two clicks starting from 13 give 15, which is both applied and written to the config.
    QTest::mouseClick(editor->dialog()->findChild<SvgWidget*>(QStringLiteral("noteBigger")), Qt::LeftButton);
    QTest::mouseClick(editor->dialog()->findChild<SvgWidget*>(QStringLiteral("noteBigger")), Qt::LeftButton);
    EXPECT_EQ(editor->textEdit()->font().pointSize(), 15);
    EXPECT_EQ(m_host->config->getNoteEditFontsizeName(), 15);
    NoteUIService* next = m_map->showNoteDialog(fresh(kSecond));
    // The next editor starts at the size saved by the previous one.
    EXPECT_EQ(next->fontSize(), 15);

    // Twenty steps down go past the minimum; the size stops at kMinimumFontSize in both the config
    // and the font.
    for (int i = 0; i < 20; ++i) {
        next->toSmall();
    }
    EXPECT_EQ(m_host->config->getNoteEditFontsizeName(), NoteUIService::kMinimumFontSize);
    EXPECT_EQ(next->textEdit()->font().pointSize(), NoteUIService::kMinimumFontSize);
}

TEST_F(NoteUIServiceTest, NoteFromTheSelectionMenuPreviewsThenSavesANoteMark)
{
    // The menu reaches the note editors through the host's notes pointer.
    m_host->notes = m_map.get();
    // A stored underline clicked: the selection's record is another object.
    Stress* underline = m_host->storedMark("underlined", kFirst, 2);
    // Same position as the stored underline, but a separate record, as when a stored mark is
    // clicked.
    std::unique_ptr<Stress> selection(MarkTestHost::newMark("underlined", kFirst));
    m_host->selection = selection.get();
    // A closer that does nothing, so menu actions do not close the popups under test.
    class NoCloser : public PopupCloseService
    {
    public:
        void runClose() override { }
        void addCloseType(int) override { }
        bool hasCloseType() override { return false; }
        void clearClose() override { }
    } closer;
    SelectMenuUIService menu(m_host.get(), &m_catalog, &closer, &m_area);
    menu.initSelectMenu();
    menu.showSelectMenu(underline);
    int previewed = 0;
    // Records the underline's type at each push, so the last value is its type when the final push
    // was sent.
    QObject::connect(&m_host->watcher, &PushWatcher::pushed, [&]() { previewed = underline->stressType; });
    menu.markNote();
    // 51 is set on the selection record only, as the preview.
    EXPECT_EQ(selection->stressType, 51) << "previewed as an underline with note";
    NoteUIService* editor = m_map->editor(kFirst);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isShowing());
    type(editor, QStringLiteral("a note on the underline"));
    m_map->hideNoteDialog();
    // Closing the changed editor sets the stored record to type 5 and sends it as an update.
    EXPECT_EQ(underline->stressType, 5) << "the editor makes it a note";
    EXPECT_TRUE(called(QStringLiteral("updateStress:%1").arg(kFirst)));
    waitForPushes(1);
    // The record was already type 5 when its update was pushed.
    EXPECT_EQ(previewed, 5);
}

} // namespace
