/*
 * Tests the menu shown over a text selection or a stored highlight. It runs against a recording
 * host, an in-memory highlight table, a local note server that receives pushes, and a closer that
 * hides the menu when close type 0 is run. SetUp builds the menu over a 900 x 700 widget, adds
 * contents entry 1 and captures look-up URLs instead of opening them. A test shows the menu with
 * showFresh or for a stored mark, clicks buttons by name, runs the closer the way an outside click
 * would, and then checks the host's recorded calls, the mark's kind and colour, and what the
 * server received. Pushes report back asynchronously and are awaited through the host watcher's
 * pushed signal.
 */
#include "qtreader/src/page/ui/SelectMenuUIService.h"

#include <memory>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QWidget>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "tests/qtreader/page/ui/MarkTestHost.h"
#include "tests/qtreader/page/ui/TranslateTestHost.h"
#include "tests/qtreader/service/bookservice/HighlightTable.h"
#include "tests/qtreader/service/bookservice/NoteServer.h"

namespace {

// Start positions of the fresh selection and of a stored mark, which the recorded call strings
// contain.
constexpr qint64 kStart = 100000000003LL;
constexpr qint64 kOther = 100000000040LL;
// How long a single push may take to report back.
constexpr int kWaitMs = 30000;

// Closes the registered popups like the reading area's closer: type 0 hides the menu.
class MenuCloser : public PopupCloseService
{
public:
    void runClose() override
    {
        // The types are taken and cleared before hiding, so any registered during the hide wait
        // for the next run.
        const QList<int> types = registered;
        registered.clear();
        // Counts every run, whether or not anything was registered.
        ++runs;
        if (types.contains(0) && menu != nullptr) {
            menu->hideSelectMenu();
        }
    }
    void addCloseType(int type) override { registered << type; }
    bool hasCloseType() override { return !registered.isEmpty(); }
    void clearClose() override { registered.clear(); }

    SelectMenuUIService* menu = nullptr;
    QList<int> registered;
    int runs = 0;
};

class SelectMenuUIServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_area.resize(900, 700);
        m_area.show();
        // The table is created before any mark is stored.
        m_table.createTable();
        m_host = std::make_unique<MarkTestHost>(QString::fromStdString(m_file.folder().path()), QStringLiteral("2"));
        // Entry 1 is the contents entry a saved mark's catalogId is taken from.
        m_catalog.addEntry(1, "Chapter One");
        m_menu = std::make_unique<SelectMenuUIService>(m_host.get(), &m_catalog, &m_closer, &m_area);
        // The closer needs the menu to hide it, and is linked before any show registers type 0.
        m_closer.menu = m_menu.get();
        m_menu->initSelectMenu();
        // Records the URL and the window size instead of opening a browser.
        m_menu->setWebOpener([this](const QUrl& url, QWidget*, const QSize& size) {
            m_opened = url;
            m_openedSize = size;
        });
    }

    // Shows the menu for a fresh selection whose own record is the menu's mark.
    Stress* showFresh(const std::string& text = "fresh words")
    {
        // m_fresh owns the mark until a test releases it to the memory. Because it is also the
        // host's selection, the selection's record and the menu's mark are the same object.
        m_fresh.reset(MarkTestHost::newMark(text, kStart));
        m_host->selection = m_fresh.get();
        m_menu->showSelectMenu(m_fresh.get());
        return m_fresh.get();
    }

    void click(const QString& name)
    {
        QPushButton* button = m_menu->actionButton(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }

    // Waits until `count` pushes have reported back in all.
    void waitForPushes(int count)
    {
        // A new spy per call only sees later signals, so m_reported carries the ones already seen
        // and counts are totals. For example, after waitForPushes(1), waitForPushes(2) waits for
        // one more signal.
        QSignalSpy spy(&m_host->watcher, &PushWatcher::pushed);
        int seen = 0;
        // Stops once enough have arrived or a 30 s wait passes with none; the assert then shows
        // the shortfall.
        while (seen + m_reported < count && spy.wait(kWaitMs)) {
            seen = spy.count();
        }
        m_reported += spy.count();
        ASSERT_EQ(m_reported, count);
    }

    bool called(const QString& call) const { return m_host->calls.contains(call); }

    HighlightTable m_file;
    StressDBService m_table;
    NoteServer m_note;
    QWidget m_area;
    std::unique_ptr<MarkTestHost> m_host;
    FixedCatalogService m_catalog;
    MenuCloser m_closer;
    std::unique_ptr<SelectMenuUIService> m_menu;
    std::unique_ptr<Stress> m_fresh; // a fresh selection until it reaches the memory
    QUrl m_opened;
    QSize m_openedSize;
    // Pushes reported so far, summed over waitForPushes calls.
    int m_reported = 0;
};

TEST_F(SelectMenuUIServiceTest, OpensBesideTheMarkAndRegistersWithTheCloser)
{
    // The host hands back this point as the placement. The menu takes it as its position and asks
    // for it with its 210 x 326 size.
    m_host->placement = QPoint(120, 80);
    showFresh();
    EXPECT_TRUE(m_menu->isShowSelectMenu());
    EXPECT_EQ(m_menu->dialog()->size(), QSize(210, 326));
    EXPECT_EQ(m_menu->dialog()->pos(), QPoint(120, 80));
    EXPECT_TRUE(called(QStringLiteral("placeForStress:210x326:%1").arg(kStart)));
    // Showing registers close type 0 and nothing else.
    EXPECT_EQ(m_closer.registered, QList<int> {0});
}

TEST_F(SelectMenuUIServiceTest, AFreshSelectionClosedUntouchedIsDropped)
{
    showFresh();
    // Closing without any click drops the fresh selection: it is cleared and never stored or
    // pushed.
    m_closer.runClose();
    EXPECT_FALSE(m_menu->isShowSelectMenu());
    EXPECT_TRUE(called(QStringLiteral("clearSelection")));
    EXPECT_EQ(m_host->pushes, 0);
    EXPECT_TRUE(m_host->memory.isEmpty());
}

TEST_F(SelectMenuUIServiceTest, KindButtonsSetTheKindOnTheMarkAndTheSelection)
{
    const struct
    {
        const char* button;
        int kind;
    } cases[] = {{"line", 2}, {"wave", 10}, {"stress", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A click on a stored highlight: the selection's record is another object and follows the mark.
        Stress* stored = m_host->storedMark("marked", kOther, 2);
        stored->background = "4";
        Stress* selection = showFresh();
        // Shown again for the stored mark while the fresh one stays the host's selection. The kind
        // goes to both, and the stored background "4" is copied to the selection.
        m_menu->showSelectMenu(stored);
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(stored->stressType, c.kind);
        EXPECT_EQ(selection->stressType, c.kind);
        EXPECT_EQ(selection->background, "4");
        // A change to the mark leaves a commit pending.
        EXPECT_TRUE(m_menu->commitPending());
        // Removed so that the next case can store kOther again.
        m_host->removeStressFromMemory(kOther);
    }
}

TEST_F(SelectMenuUIServiceTest, AColourOnAFreshSelectionMakesABackgroundMarkPushedOnHide)
{
    Stress* mark = showFresh();
    // Index 2 turns the mark into a background mark (kind 3), with that index as its background
    // text and in the configuration.
    QPushButton* third = m_menu->colorButtons().at(2);
    third->click();
    EXPECT_EQ(mark->stressType, 3);
    EXPECT_EQ(mark->background, "2");
    EXPECT_FALSE(third->icon().isNull()) << "the chosen colour carries the check icon";
    EXPECT_EQ(m_host->config->getStressBackgroundName(), 2);
    m_fresh.release(); // the memory takes it on save

    m_closer.runClose();
    EXPECT_TRUE(called(QStringLiteral("saveStress:%1").arg(kStart)));
    // The mark is saved with catalog entry 1, the one holding kStart.
    EXPECT_EQ(mark->catalogId, 1) << "the contents entry holding the start";
    waitForPushes(1);
    EXPECT_TRUE(called(QStringLiteral("addStressItem:%1").arg(kStart)));
    // The server keeps "start|text|0" for the mark under key 42.
    EXPECT_EQ(m_note.marks("42"), QStringList {QStringLiteral("%1|fresh words|0").arg(kStart)});
    // A successful push shows no message.
    EXPECT_FALSE(m_host->calls.join(QLatin1Char('\n')).contains(QStringLiteral("showMessage")));
}

TEST_F(SelectMenuUIServiceTest, CopyPutsTheTextOnTheClipboardAndCommitsOnlyAStoredMark)
{
    showFresh("copied text");
    click(QStringLiteral("copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied text"));
    EXPECT_EQ(m_menu->copyStatusLabel()->text(), QStringLiteral("Finish copy"));
    // On a fresh selection, copy leaves the menu open and commits nothing, so closing pushes
    // nothing.
    EXPECT_TRUE(m_menu->isShowSelectMenu()) << "the menu stays open";
    m_closer.runClose();
    EXPECT_EQ(m_host->pushes, 0);

    Stress* stored = m_host->storedMark("stored text", kOther, 10);
    m_menu->showSelectMenu(stored);
    EXPECT_TRUE(m_menu->copyStatusLabel()->text().isEmpty()) << "the status is emptied on show";
    click(QStringLiteral("copy"));
    m_closer.runClose();
    // For a stored mark the copy is committed on close as an update, then pushed.
    EXPECT_TRUE(called(QStringLiteral("updateStress:%1").arg(kOther)));
    waitForPushes(1);
    EXPECT_EQ(m_note.marks("42"), QStringList {QStringLiteral("%1|stored text|0").arg(kOther)});

    SCOPED_TRACE("showing keeps the commit flag: opening and closing again pushes again");
    m_menu->showSelectMenu(stored);
    m_closer.runClose();
    // A total of 2, so one more push arrived.
    waitForPushes(2);
}

TEST_F(SelectMenuUIServiceTest, NoteOnAStoredUnderlinePreviewsUnderlineWithNote)
{
    // An underline or wavy line on another record gets its with-note kind (2 becomes 51, 10
    // becomes 52). When the selection is the stored record itself, or the mark is a background,
    // the preview kind is 5. A mark that already has a note keeps 51.
    const struct
    {
        const char* name;
        int kind;
        bool selectionIsMark;
        int expected;
    } cases[] = {
        {"underline, other record", 2, false, 51},
        {"wavy line, other record", 10, false, 52},
        {"underline, the selection's own record", 2, true, 5},
        {"background", 3, false, 5},
        {"already with note", 51, false, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stress* stored = m_host->storedMark("noted", kOther, c.kind);
        std::unique_ptr<Stress> selection(MarkTestHost::newMark("noted", kOther));
        // Chooses whether the selection and the stored mark are one object.
        m_host->selection = c.selectionIsMark ? stored : selection.get();
        m_menu->showSelectMenu(stored);
        m_host->calls.clear();
        click(QStringLiteral("note"));
        EXPECT_EQ(stored->stressType, c.expected);
        EXPECT_EQ(m_host->selection->stressType, c.expected);
        EXPECT_FALSE(m_menu->isShowSelectMenu());
        // The menu closes with no commit pending and hands the mark to the note dialog.
        EXPECT_FALSE(m_menu->commitPending());
        EXPECT_TRUE(called(QStringLiteral("showNoteDialog:%1").arg(kOther)));
        EXPECT_EQ(m_host->pushes, 0) << "the note editor saves it, not the menu";
        m_host->selection = nullptr;
        m_host->removeStressFromMemory(kOther);
    }
}

TEST_F(SelectMenuUIServiceTest, TranslateHandsTheMarkToTheTranslationPopup)
{
    const struct
    {
        const char* slot;
        int mode;
    } cases[] = {{"translate", 1}, {"translateMode", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        m_host->config->setSelectionShowMode(1);
        Stress* mark = showFresh();
        // The slots are called by name through the meta-object system, so both must be invokable.
        QMetaObject::invokeMethod(m_menu.get(), c.slot);
        // Translating gives the selection kind 6 and closes the menu without a push.
        EXPECT_EQ(mark->stressType, 6);
        EXPECT_FALSE(m_menu->isShowSelectMenu());
        EXPECT_TRUE(called(QStringLiteral("showTranslate:%1").arg(kStart)));
        EXPECT_EQ(m_host->config->getSelectionShowMode(), c.mode);
        EXPECT_EQ(m_host->pushes, 0);
    }
    // Reading the settings file anew shows that mode 2 was written to disk, where the file spells
    // it TranslateMode.
    QSettings reread(m_host->settings->fileName(), QSettings::IniFormat);
    ConfigCoreService stored(QStringLiteral("7"), &reread);
    stored.load();
    EXPECT_EQ(stored.getSelectionShowMode(), 2) << "translate mode is kept in the reader configuration";
    QFile file(m_host->settings->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("SelectionShowMode=TranslateMode"));
}

TEST_F(SelectMenuUIServiceTest, AGuestsPendingChangeIsRefused)
{
    // User id -1 marks a guest.
    m_host->user = QStringLiteral("-1");
    showFresh();
    m_menu->colorButtons().at(0)->click();
    m_closer.runClose();
    // On close the guest's pending colour is refused with a login message, and nothing is stored
    // or pushed.
    EXPECT_TRUE(called(QStringLiteral("showMessage:Please, login first")));
    EXPECT_TRUE(called(QStringLiteral("clearSelection")));
    EXPECT_EQ(m_host->pushes, 0);
    EXPECT_TRUE(m_host->memory.isEmpty());
}

// A guest learns at the first colour or kind click that marks need a login: the menu closes at once.
TEST_F(SelectMenuUIServiceTest, AGuestIsAskedToLogInAtTheFirstMarkClick)
{
    m_host->user = QStringLiteral("-1");
    // For a guest, any of the four mark clicks closes the menu at once.
    for (const char* button : {"colour", "line", "wave", "stress"}) {
        SCOPED_TRACE(button);
        m_host->calls.clear();
        showFresh();
        if (QLatin1String(button) == QLatin1String("colour")) {
            m_menu->colorButtons().at(0)->click();
        } else {
            click(QString::fromLatin1(button));
        }
        EXPECT_FALSE(m_menu->isShowSelectMenu());
        EXPECT_TRUE(called(QStringLiteral("showMessage:Please, login first")));
        EXPECT_TRUE(called(QStringLiteral("clearSelection")));
    }
    EXPECT_EQ(m_host->pushes, 0);
    EXPECT_TRUE(m_host->memory.isEmpty());
}

TEST_F(SelectMenuUIServiceTest, SpeechIsNotOfferedYet)
{
    showFresh();
    m_menu->speech();
    EXPECT_TRUE(called(QStringLiteral("showMessage:next add function")));
}

TEST_F(SelectMenuUIServiceTest, DeleteRemovesAStoredMarkAndPushesTheDeletion)
{
    Stress* stored = m_host->storedMark("gone soon", kOther, 3);
    m_host->selection = nullptr;
    m_menu->showSelectMenu(stored);
    // cancel deletes a stored mark, empties the menu's mark and pushes the deletion.
    click(QStringLiteral("cancel"));
    EXPECT_FALSE(m_menu->isShowSelectMenu());
    EXPECT_TRUE(called(QStringLiteral("deleteStress:%1").arg(kOther)));
    EXPECT_TRUE(m_menu->stress().isNull());
    waitForPushes(1);
    EXPECT_TRUE(called(QStringLiteral("removeStressItem:null")));
    EXPECT_FALSE(m_host->calls.join(QLatin1Char('\n')).contains(QStringLiteral("showMessage")));

    SCOPED_TRACE("a fresh selection only closes");
    showFresh();
    click(QStringLiteral("cancel"));
    EXPECT_FALSE(m_menu->isShowSelectMenu());
    // Still 1, because cancel on a fresh selection pushes nothing.
    EXPECT_EQ(m_host->pushes, 1);
}

TEST_F(SelectMenuUIServiceTest, PushFailuresAreReportedWithTheError)
{
    // With the server stopped, every push fails.
    m_note.stop();
    Stress* mark = showFresh();
    m_menu->colorButtons().at(1)->click();
    // Released because the memory takes the mark when it is saved.
    m_fresh.release();
    m_closer.runClose();
    waitForPushes(1);
    const QString failed = QStringLiteral("showMessage:upload mark fail, stress to local\n");
    bool reported = false;
    for (const QString& call : m_host->calls) {
        // Text after the newline is required, which is where the error appears.
        reported = reported || (call.startsWith(failed) && call.size() > failed.size());
    }
    EXPECT_TRUE(reported) << m_host->calls.join(QLatin1Char('\n')).toStdString();

    // The mark whose push failed is still stored, so it can be deleted, and that push fails too.
    m_menu->showSelectMenu(mark);
    click(QStringLiteral("cancel"));
    waitForPushes(2);
    const QString deleteFailed = QStringLiteral("showMessage:delete mark fail, stress delete status to local\n");
    reported = false;
    for (const QString& call : m_host->calls) {
        reported = reported || (call.startsWith(deleteFailed) && call.size() > deleteFailed.size());
    }
    EXPECT_TRUE(reported) << m_host->calls.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SelectMenuUIServiceTest, LookUpsEncodeTheTextSoItCannotChangeTheAddress)
{
    // Holds a space and &, #, / and ?, each of which would end or split a URL part if it were not
    // encoded.
    const QString text = QStringLiteral("a b&c#d/e?f");
    showFresh(text.toStdString());
    click(QStringLiteral("Baidu"));
    EXPECT_EQ(m_openedSize, QSize(1200, 700));
    EXPECT_EQ(m_opened.scheme(), QStringLiteral("https"));
    EXPECT_EQ(m_opened.path(), QStringLiteral("/s"));
    // The whole text comes back as the wd value, so & started no new item and # started no
    // fragment.
    EXPECT_EQ(QUrlQuery(m_opened).queryItemValue(QStringLiteral("wd"), QUrl::FullyDecoded), text);
    EXPECT_FALSE(m_opened.hasFragment());
    EXPECT_FALSE(m_menu->commitPending()) << "a fresh selection stays uncommitted";

    const struct
    {
        const char* button;
        const char* prefix;
    } cases[] = {{"Baike", "/item/"}, {"Wiki", "/wiki/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        m_opened = QUrl();
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(m_opened.scheme(), QStringLiteral("https"));
        EXPECT_FALSE(m_opened.hasQuery());
        EXPECT_FALSE(m_opened.hasFragment());
        EXPECT_EQ(m_opened.path(QUrl::FullyDecoded), QString::fromLatin1(c.prefix) + text);
        // Exactly two slashes once encoded: the text's own slash was percent-encoded, which keeps
        // the text a single path segment.
        EXPECT_EQ(m_opened.path(QUrl::FullyEncoded).count(QLatin1Char('/')), 2) << "one segment after the prefix";
    }

    // A menu without an opener of its own uses the one the application installed.
    m_menu->setWebOpener(nullptr);
    QUrl viaDefault;
    SelectMenuUIService::setDefaultWebOpener(
        [&viaDefault](const QUrl& url, QWidget*, const QSize&) { viaDefault = url; });
    click(QStringLiteral("Wiki"));
    // Reset so that later tests do not call this lambda, which refers to a local.
    SelectMenuUIService::setDefaultWebOpener(nullptr);
    EXPECT_EQ(viaDefault.path(QUrl::FullyDecoded), QStringLiteral("/wiki/") + text);
}

TEST_F(SelectMenuUIServiceTest, ButtonTextsTakeTheThemesColourAndItsAccentUnderThePointer)
{
    const PageStyle* style = m_host->pageStyle();
    ASSERT_NE(style, nullptr);
    ASSERT_FALSE(style->selectedColor.isEmpty());
    const QString sheet = m_menu->actionButton(QStringLiteral("copy"))->styleSheet();
    // The rule before the hover part sets the plain text colour, and the hover part sets the
    // accent.
    const int hover = sheet.indexOf(QLatin1String("QPushButton:hover"));
    ASSERT_GT(hover, 0);
    EXPECT_TRUE(sheet.left(hover).contains(QStringLiteral("color:") + style->menuTextColor + QLatin1Char(';')));
    EXPECT_TRUE(sheet.mid(hover).contains(QStringLiteral("color:") + style->selectedColor + QLatin1Char(';')))
        << sheet.toStdString();
}

TEST_F(SelectMenuUIServiceTest, ColourButtonsFollowTheThemeCurrentWhenBuilt)
{
    const struct
    {
        const char* key;
        const char* first;
    } cases[] = {{"1", "#919191"}, {"4", "#85C253"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        m_host->useStyle(QString::fromLatin1(c.key));
        // A new menu for each theme, since the colours are set when it is built.
        SelectMenuUIService menu(m_host.get(), &m_catalog, &m_closer, &m_area);
        menu.initSelectMenu();
        ASSERT_EQ(menu.colorButtons().size(), 6);
        EXPECT_TRUE(menu.colorButtons().first()->styleSheet().contains(QLatin1String(c.first)));
        for (int i = 0; i < 6; ++i) {
            // The object names are the indexes 0 to 5.
            EXPECT_EQ(menu.colorButtons().at(i)->objectName(), QString::number(i));
        }
    }
}

} // namespace
