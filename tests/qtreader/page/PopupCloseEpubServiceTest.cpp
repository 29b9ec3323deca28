/*
 * Checks that PopupCloseEpubService's runClose emits one hide signal for each popup type
 * registered with addCloseType, in registration order, and then forgets the list, while clearClose
 * forgets it without emitting anything. ClosedPopups connects to every hide signal and records the
 * signal names in arrival order, so each test compares the emitted sequence as a plain string
 * list. Repeated types emit repeatedly, and some type numbers map to no signal at all.
 */
#include "qtreader/src/page/PopupCloseEpubService.h"

#include <vector>

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records the popup-closing signals in the order they arrive.
class ClosedPopups
{
public:
    explicit ClosedPopups(PopupCloseEpubService* closer)
    {
        // record(name) builds a slot that appends name to names. The connections use direct calls
        // on one thread, so names keeps the exact emission order. They have no context object and
        // outlive this recorder, so nothing may emit after it is destroyed.
        const auto record = [this](const char* name) { return [this, name]() { names.append(name); }; };
        QObject::connect(closer, &PopupCloseEpubService::hideSelectMenu, record("hideSelectMenu"));
        QObject::connect(closer, &PopupCloseEpubService::hideNoteDialog, record("hideNoteDialog"));
        QObject::connect(closer, &PopupCloseEpubService::hideNotesDialog, record("hideNotesDialog"));
        QObject::connect(closer, &PopupCloseEpubService::hideImageSelectMenu, record("hideImageSelectMenu"));
        QObject::connect(closer, &PopupCloseEpubService::hideTranslateDialog, record("hideTranslateDialog"));
        QObject::connect(closer, &PopupCloseEpubService::hideHotKeysTable, record("hideHotKeysTable"));
        QObject::connect(closer, &PopupCloseEpubService::hideWordSettingPanel, record("hideWordSettingPanel"));
        QObject::connect(closer, &PopupCloseEpubService::hideTypeFaceSettingPanel, record("hideTypeFaceSettingPanel"));
        QObject::connect(closer, &PopupCloseEpubService::hideSeachResultPanel, record("hideSeachResultPanel"));
    }

    QStringList names;
};

// One scenario: the type numbers to register, in order, and the hide signals expected from a
// single runClose.
struct CloseCase
{
    const char* name;
    std::vector<int> types;
    QStringList signalsInOrder;
};

TEST(PopupCloseEpubServiceTest, RunCloseEmitsEachRegisteredTypeInOrderThenForgetsThem)
{
    // The cases give the mapping: 0 select menu, 1 image select menu, 2 note dialog, 3 notes
    // dialog, 5 translate, 7 hotkeys, 8 word settings, 9 typeface settings, 10 search results.
    // Types 4, 6, -1 and 11 emit nothing.
    const std::vector<CloseCase> cases = {
        {"footnote, menu, footnote", {3, 0, 3}, {"hideNotesDialog", "hideSelectMenu", "hideNotesDialog"}},
        {"types without a popup", {4, 6, -1, 11}, {}},
        {"every popup",
         {0, 1, 2, 3, 5, 7, 8, 9, 10},
         {"hideSelectMenu", "hideImageSelectMenu", "hideNoteDialog", "hideNotesDialog", "hideTranslateDialog",
          "hideHotKeysTable", "hideWordSettingPanel", "hideTypeFaceSettingPanel", "hideSeachResultPanel"}},
        {"nothing registered", {}, {}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        PopupCloseEpubService closer;
        ClosedPopups closed(&closer);
        for (const int type : c.types) {
            closer.addCloseType(type);
        }
        // Any registration counts, even one for a type with no popup, so {4, 6, -1, 11} still
        // reports true here.
        EXPECT_EQ(closer.hasCloseType(), !c.types.empty());
        closer.runClose();
        EXPECT_EQ(closed.names, c.signalsInOrder);
        // A second runClose emitting nothing confirms that the list was emptied, not just that it
        // was read.
        EXPECT_FALSE(closer.hasCloseType());
        // A second run closes nothing: the list was emptied.
        closed.names.clear();
        closer.runClose();
        EXPECT_TRUE(closed.names.isEmpty());
    }
}

TEST(PopupCloseEpubServiceTest, ClearCloseForgetsWithoutClosing)
{
    PopupCloseEpubService closer;
    ClosedPopups closed(&closer);
    closer.addCloseType(0);
    closer.addCloseType(2);
    closer.clearClose();
    EXPECT_FALSE(closer.hasCloseType());
    closer.runClose();
    EXPECT_TRUE(closed.names.isEmpty());
}

TEST(PopupCloseEpubServiceTest, APopupRegisteredWhileClosingStaysForTheNextRun)
{
    // A slot that reopens a popup as another closes must not lose the new registration.
    PopupCloseEpubService closer;
    ClosedPopups closed(&closer);
    // This slot is connected after the recorder, so hideSelectMenu is recorded before type 3 is
    // added from inside runClose. The test passes only if runClose takes the registered list away
    // before emitting, so that the new entry starts a fresh list.
    QObject::connect(&closer, &PopupCloseEpubService::hideSelectMenu, [&closer]() { closer.addCloseType(3); });
    closer.addCloseType(0);
    closer.runClose();
    EXPECT_EQ(closed.names, QStringList({"hideSelectMenu"}));
    EXPECT_TRUE(closer.hasCloseType());
    closer.runClose();
    // names was not cleared, so the second run's hideNotesDialog, for type 3, is appended after
    // the first run's entry.
    EXPECT_EQ(closed.names, QStringList({"hideSelectMenu", "hideNotesDialog"}));
}

} // namespace
