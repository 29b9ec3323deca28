// The read-aloud bar over a small EPUB laid out by the real reading core in a reading area without a window, with
// a fake speech engine: the speed menu, the play mark on the shown spread, the stored play position, the jump to
// the piece being read, page turns, the ends of the book, closing and stopping while a piece is being spoken, and
// the bar in the four themes.
#include "qtreader/src/page/ui/NaviListenBookControlWidgetService.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "tests/qtreader/page/service/ReadAloudBook.h"
#include "tests/support/FakeSpeechEngine.h"
#include "tests/support/HeadlessReadingArea.h"

namespace {

// Upper bound for each wait on the speech engine or the event loop; speaking runs off the test
// thread, so every check waits instead of reading at once.
constexpr int kWaitMs = 10000;
// Given to each bar and used as the key of the stored play position in the reader configuration.
constexpr int64_t kBookId = 42;
// The play icon's normal file: the play picture while nothing is being read, the pause picture
// while a piece is being spoken.
const char* const kPlayFile = ":/newreader/newreader/listen_play_hover.svg";
const char* const kPauseFile = ":/newreader/newreader/listen_pause_hover.svg";

// Enough clauses for several pages of 1000 x 700 px.
std::vector<std::string> longChapter()
{
    std::vector<std::string> paragraphs;
    // Each of the 60 paragraphs carries its own number, so paragraphOf finds one such as clause 50
    // unambiguously, and its comma and semicolon split it into several pieces.
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        paragraphs.push_back("Clause " + n + " begins here, clause " + n + " goes on; clause " + n + " ends.");
    }
    return paragraphs;
}

// The number of the paragraph that holds the position numbered `number`.
int64_t paragraphNumber(int64_t number)
{
    // Positions count paragraphs in steps of 100000 with the offset inside the paragraph below
    // that, so dropping the remainder gives the paragraph's number: 300042 becomes 300000.
    return number - number % 100000;
}

// The range of the play mark (type 13) on the shown spread; (-1, -1) when it is not there.
std::pair<int64_t, int64_t> playMarkOnSpread(HeadlessReadingArea& area, QMutex* lock)
{
    // Takes the book's lock, the same one shownStart and shownEnd take, so the page pair and its
    // overlays are read whole.
    QMutexLocker locker(lock);
    TextPagePair* pair = area.readService()->getTextPagePair();
    for (const TextPage* page : {&pair->leftPage, &pair->rightPage}) {
        for (const QPointer<AbstractTextStressBase>& overlay : page->stresses) {
            // Overlays are held by QPointer and may already be gone; those are skipped, as are
            // overlays without a record.
            const QPointer<Stress> stress = overlay.isNull() ? nullptr : overlay->getStress();
            if (!stress.isNull() && stress->stressType == 13) {
                return {stress->getStartNumber(), stress->endPosition.getCurrentNumber()};
            }
        }
    }
    return {-1, -1};
}

class NaviListenBookControlWidgetServiceTest : public ::testing::Test
{
protected:
    // By default one long chapter followed by two one-paragraph chapters, so reading can run over
    // pages and reach the book's end; subclasses pass page mode 2 for spreads or their own first
    // chapter.
    explicit NaviListenBookControlWidgetServiceTest(int32_t pageMode = 1,
                                                    const std::vector<ReadAloudBook::Chapter>& chapters
                                                    = {{"Start", longChapter()},
                                                       {"Next", {"Six."}},
                                                       {"End", {"Seven, the last."}}})
        : m_book(chapters, ReadAloudBook::Reader::ReadingCore, pageMode)
        , m_area(*m_book.area())
        , m_record(std::make_shared<FakeSpeechEngine::Record>())
    {
        // The parent the bar is placed in; the geometry checks in the theme test are relative to
        // this widget.
        m_parent.resize(1000, 700);
    }

    ~NaviListenBookControlWidgetServiceTest() override { m_bar.reset(); }

    // A new bar whose engine is set up (unless init is to fail).
    void make()
    {
        // The old bar is destroyed before the next is built, so its engine is released before the
        // new one is set up on the same record.
        m_bar.reset();
        m_bar = std::make_unique<NaviListenBookControlWidgetService>(m_area.readService(), &m_area.readerConfig(),
                                                                     &m_area, &m_parent, kBookId, m_book.lock(),
                                                                     QStringLiteral("Sans"), m_record->factory());
        // Engine setup runs asynchronously; init is called even when the record is told to fail
        // it, so this wait also holds in the failing case.
        ASSERT_TRUE(m_record->waitForCall(QStringLiteral("init")));
    }

    // Runs the event loop until `done`; fails the test after kWaitMs.
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

    // Starts playing with every speak held, and waits until the first piece is being spoken.
    void playHeld()
    {
        // Holding keeps each piece in the engine until letSpeakFinish, so the test can act while a
        // piece is being spoken.
        m_record->holdSpeak(true);
        // Play only once the bar has given the engine its starting rate 0, the rate of 1.0X.
        ASSERT_TRUE(m_record->waitForCall(QStringLiteral("rate 0")));
        m_bar->play();
        // One text has reached the engine: the first piece is now held there.
        ASSERT_TRUE(waitFor([&] { return m_record->texts().size() == 1; }));
    }

    template<typename T>
    T* child(const char* name)
    {
        // Children are looked up by object name; a missing one gives null, which callers assert
        // on.
        return m_bar->widget()->findChild<T*>(QLatin1String(name));
    }

    int64_t shownStart()
    {
        QMutexLocker locker(m_book.lock());
        return m_area.readService()->getTextPagePair()->leftPage.startPosition.getCurrentNumber();
    }

    int64_t shownEnd()
    {
        QMutexLocker locker(m_book.lock());
        TextPagePair* pair = m_area.readService()->getTextPagePair();
        // In page mode 2 the spread ends with the right page; in page mode 1 only the left page is
        // shown.
        const bool two = m_area.readService()->getPageIndexRecord()->pageMode == 2;
        return (two ? pair->rightPage : pair->leftPage).endPosition.getCurrentNumber();
    }

    // The reading area records each message as showMessage: followed by its text.
    int messages(const QString& text) { return m_area.calls.count(QStringLiteral("showMessage:") + text); }

    ReadAloudBook m_book;
    HeadlessReadingArea& m_area;
    std::shared_ptr<FakeSpeechEngine::Record> m_record;
    QWidget m_parent;
    std::unique_ptr<NaviListenBookControlWidgetService> m_bar;
};

TEST_F(NaviListenBookControlWidgetServiceTest, TheSpeedMenuSetsTheRateAndTheButtonTextButIsNotStored)
{
    make();
    QPushButton* speed = child<QPushButton>("listenSpeed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->text(), QStringLiteral("Speed 1.0X"));
    QMenu* menu = speed->menu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << action->text();
    }
    // Fastest first, ending at the default 1.0X.
    EXPECT_EQ(entries, (QStringList {"2.0X", "1.8X", "1.6X", "1.4X", "1.2X", "1.0X"}));

    playHeld();
    const struct
    {
        const char* entry;
        const char* rate;
    } cases[] = {{"1.6X", "rate 6"}, {"2.0X", "rate 10"}, {"1.2X", "rate 2"},
                 {"1.4X", "rate 4"}, {"1.8X", "rate 8"},  {"1.0X", "rate 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString entry = QString::fromLatin1(c.entry);
        // Counting before each switch keeps the check right for rate 0, which the engine already
        // received at setup.
        const int before = m_record->calls().count(QString::fromLatin1(c.rate));
        const int spoken = m_record->texts().size();
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) {
                action->trigger();
            }
        }
        EXPECT_EQ(speed->text(), QStringLiteral("Speed ") + entry);
        // The rate takes effect with the next piece.
        m_record->letSpeakFinish();
        // Finishing the held piece makes the bar speak the next one, before which exactly one call
        // with the new rate must come.
        ASSERT_TRUE(waitFor([&] { return m_record->texts().size() == spoken + 1; }));
        EXPECT_EQ(m_record->calls().count(QString::fromLatin1(c.rate)), before + 1);
    }

    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("1.6X")) {
            action->trigger();
        }
    }
    // A fresh bar after picking 1.6X starts again at 1.0X: the speed lives only in the bar that
    // chose it.
    make();
    EXPECT_EQ(child<QPushButton>("listenSpeed")->text(), QStringLiteral("Speed 1.0X"));
}

TEST_F(NaviListenBookControlWidgetServiceTest, APieceOnTheSpreadIsMarkedAndItsEndStored)
{
    // Nothing is stored for the book before the first piece.
    ASSERT_EQ(m_area.readerConfig().getPlayPosition(kBookId), -1);
    make();
    m_bar->forward();
    // Once forward() has read a piece its end is written as the stored play position; waiting for
    // it avoids checking the mark too early.
    ASSERT_TRUE(waitFor([&] { return m_area.readerConfig().getPlayPosition(kBookId) != -1; }));
    // The first piece of the shown page's first paragraph.
    const Position start = m_book.paragraphOf(QStringLiteral("Start"));
    const auto mark = playMarkOnSpread(m_area, m_book.lock());
    // The mark lies in the Start paragraph and ends exactly at the stored position, so what is
    // stored is the piece's end, not its start.
    EXPECT_EQ(paragraphNumber(mark.first), start.getCurrentNumber());
    EXPECT_EQ(mark.second, m_area.readerConfig().getPlayPosition(kBookId));
    EXPECT_GT(mark.second, mark.first);
    EXPECT_TRUE(m_area.calls.contains(QStringLiteral("repaintReader")));
}

TEST_F(NaviListenBookControlWidgetServiceTest, AStoredPositionOffTheSpreadStartsAtItsParagraphUnmarkedUntilJumpedTo)
{
    const Position far
        = m_book.paragraphOf(QStringLiteral("Clause 50 begins here, clause 50 goes on; clause 50 ends."));
    // The paragraph must lie beyond the shown spread for the off-spread case to be tested.
    ASSERT_GT(far.getCurrentNumber(), shownEnd());
    // A stored end in the middle of the paragraph: reading begins with the paragraph's first piece.
    m_area.readerConfig().setPlayPosition(kBookId, far.getCurrentNumber() + 40);
    make();
    m_bar->forward();
    ASSERT_TRUE(waitFor([&] {
        const int64_t stored = m_area.readerConfig().getPlayPosition(kBookId);
        // The stored value changing shows that the first piece was read and its end stored.
        return stored != far.getCurrentNumber() + 40;
    }));
    const int64_t stored = m_area.readerConfig().getPlayPosition(kBookId);
    // The new end lies inside the paragraph and before offset 40, the end of its first piece, so
    // reading restarted at the paragraph rather than at the old stored point.
    EXPECT_GT(stored, far.getCurrentNumber());
    EXPECT_LT(stored, far.getCurrentNumber() + 40);
    // The pages did not move, so no play mark is on the spread.
    EXPECT_EQ(playMarkOnSpread(m_area, m_book.lock()).first, -1);

    // The current-position icon shows the page of the piece and marks it.
    SvgWidget* icon = child<SvgWidget>("listenCurrentPosition");
    ASSERT_NE(icon, nullptr);
    // After the click the spread must cover from the paragraph's start to the piece's end, and the
    // mark must span exactly that piece.
    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_LE(shownStart(), far.getCurrentNumber());
    EXPECT_GE(shownEnd(), stored);
    const auto mark = playMarkOnSpread(m_area, m_book.lock());
    EXPECT_EQ(paragraphNumber(mark.first), far.getCurrentNumber());
    EXPECT_EQ(mark.second, stored);
}

TEST_F(NaviListenBookControlWidgetServiceTest, ThePlayIconTogglesAndTheCloseIconOnlyHides)
{
    make();
    m_bar->show();
    SvgWidget* play = child<SvgWidget>("listenPlay");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getNormalFile(), QString::fromLatin1(kPlayFile));
    playHeld();
    EXPECT_EQ(play->getNormalFile(), QString::fromLatin1(kPauseFile));

    QTest::mouseClick(child<SvgWidget>("listenClose"), Qt::LeftButton);
    EXPECT_TRUE(m_bar->isHidden());
    // Reading aloud goes on: the next piece follows the held one.
    m_record->letSpeakFinish();
    ASSERT_TRUE(waitFor([&] { return m_record->texts().size() == 2; }));
    // toggle() shows the bar again, and the icon still shows pause because reading never stopped.
    m_bar->toggle();
    EXPECT_FALSE(m_bar->isHidden());
    EXPECT_EQ(play->getNormalFile(), QString::fromLatin1(kPauseFile));

    // A pause lets the piece being spoken finish, and nothing follows it.
    m_bar->play();
    EXPECT_EQ(play->getNormalFile(), QString::fromLatin1(kPlayFile));
    m_record->letSpeakFinish();
    ASSERT_TRUE(m_record->waitForSpokenCount(2));
    // One pass of the event loop gives a wrongly queued next piece the chance to reach the engine,
    // which would make three texts.
    QTest::qWait(0);
    EXPECT_EQ(m_record->texts().size(), 2);
}

TEST_F(NaviListenBookControlWidgetServiceTest, WithoutASpeechEngineThePlayButtonsOnlyTellSo)
{
    // The engine's init fails, so the bar has no speech engine to use.
    m_record->failInit(true);
    make();
    m_bar->play();
    m_bar->playFromCurrentPageBegin();
    // Each of the two play calls shows the message once, and the icon stays on play.
    EXPECT_EQ(messages(QStringLiteral("Reading aloud is not available: the speech engine could not start (no "
                                      "speech service or no sound output device).")),
              2);
    EXPECT_EQ(child<SvgWidget>("listenPlay")->getNormalFile(), QString::fromLatin1(kPlayFile));
    m_bar.reset();
    // With the bar gone, nothing was spoken and no voice was ever chosen.
    EXPECT_TRUE(m_record->texts().isEmpty());
    EXPECT_FALSE(m_record->calls().contains(QStringLiteral("selectFirstVoice")));
}

TEST_F(NaviListenBookControlWidgetServiceTest, AtTheEndsOfTheBookReadingAloudRestsAndPlayStartsAgainAtTheShownPage)
{
    const struct
    {
        const char* paragraph;
        bool forward;
        const char* message;
    } cases[] = {
        {"Seven, the last.", true, "Arrived book tail"},
        {"Start", false, "Arrived book head"},
    };
    // Forward reaches the tail from the book's last paragraph; backward steps from the Start
    // paragraph to the head.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh record per case, so calls, texts and usedProperly only see this case's bar.
        m_record = std::make_shared<FakeSpeechEngine::Record>();
        // The stored play position puts reading at the chosen paragraph.
        m_area.readerConfig().setPlayPosition(kBookId,
                                              m_book.paragraphOf(QString::fromUtf8(c.paragraph)).getCurrentNumber());
        make();
        if (c.forward) {
            // Play only after setup, as in playHeld, but without holding, so the last paragraph is
            // read through to the tail.
            ASSERT_TRUE(m_record->waitForCall(QStringLiteral("rate 0")));
            m_bar->play();
        } else {
            // Back over the first paragraph's pieces to the head.
            for (int i = 0; i < 4 && messages(QString::fromLatin1(c.message)) == 0; ++i) {
                m_bar->backward();
            }
        }
        ASSERT_TRUE(waitFor([&] { return messages(QString::fromLatin1(c.message)) == 1; }));
        EXPECT_EQ(child<SvgWidget>("listenPlay")->getNormalFile(), QString::fromLatin1(kPlayFile));

        // Play is not dead: it reads again from the start of the shown page (the book's first).
        m_record->holdSpeak(true);
        const int spoken = m_record->texts().size();
        m_bar->play();
        ASSERT_TRUE(waitFor([&] { return m_record->texts().size() > spoken; }));
        // In both cases the first piece read again is the Start heading.
        EXPECT_EQ(m_record->texts().last(), QStringLiteral("Start"));
        EXPECT_EQ(child<SvgWidget>("listenPlay")->getNormalFile(), QString::fromLatin1(kPauseFile));
        m_bar.reset();
        // Destroying the bar releases the engine as its last call.
        EXPECT_EQ(m_record->calls().last(), QStringLiteral("release"));
        EXPECT_TRUE(m_record->usedProperly());
    }
}

TEST_F(NaviListenBookControlWidgetServiceTest, ExitOrDestructionWhileAPieceIsSpokenJoinsTheSpeakingThread)
{
    // Once through exit() and once through destroying the bar, each with a piece held in the
    // engine.
    const std::function<void()> ends[] = {[&] { m_bar->exit(); }, [&] { m_bar.reset(); }};
    for (const auto& end : ends) {
        make();
        playHeld();
        end();
        // The held piece is interrupted rather than waited for, so the speaking thread can be
        // joined; release still comes last.
        EXPECT_TRUE(m_record->calls().contains(QStringLiteral("interrupt")));
        EXPECT_EQ(m_record->calls().last(), QStringLiteral("release"));
        EXPECT_TRUE(m_record->usedProperly());
        // A fresh record, so the second pass is checked on its own calls.
        m_record = std::make_shared<FakeSpeechEngine::Record>();
    }
}

TEST_F(NaviListenBookControlWidgetServiceTest, TheBarTakesEachThemesAccent)
{
    const struct
    {
        const char* key;
        QRgb accent;
    } themes[] = {{"1", 0xFF666666}, {"2", 0xFF85C253}, {"3", 0xFFDD8C00}, {"4", 0xFF555555}};
    make();
    m_bar->show();
    QWidget* bar = m_bar->widget();
    // 260 px wide unless the button texts need more.
    const QRect home(0, 0, qMax(260, bar->sizeHint().width()), 24);
    EXPECT_EQ(bar->geometry(), home);
    // Moved and shrunk by hand; resetGeometry must put it back at the same place and size.
    bar->setGeometry(10, 10, 100, 10);
    m_bar->resetGeometry();
    EXPECT_EQ(bar->geometry(), home);
    for (QWidget* button : {static_cast<QWidget*>(child<QPushButton>("listenSpeed")),
                            static_cast<QWidget*>(child<QPushButton>("listenPlayCurrentPage"))}) {
        // Neither button may be narrower than its text needs.
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
    }
    for (const auto& theme : themes) {
        SCOPED_TRACE(theme.key);
        m_area.useStyle(QString::fromLatin1(theme.key));
        // The area switches theme first, then the bar is told through updateStyle with the area's
        // new page style.
        m_bar->updateStyle(m_area.pageStyle());
        const QImage image = bar->grab().toImage();
        // In the left margin (the left corners are square), and below the close icon.
        EXPECT_EQ(image.pixel(1, 2), theme.accent);
        const QWidget* close = child<QWidget>("listenClose");
        // The bottom row under the close icon's centre must also carry the accent.
        EXPECT_EQ(image.pixel(close->geometry().center().x(), image.height() - 1), theme.accent);
    }
}

// What lies between a short piece and the piece after it: one piece (no punctuation) over many pages, or pages
// without any text (blank paragraphs).
enum class Between { LongPiece, PagesWithoutText };

// One parameter set: the page mode (1 page or a 2-page spread) and what lies between the short
// piece and the next.
struct FollowCase
{
    int32_t pageMode;
    Between between;
};

std::ostream& operator<<(std::ostream& out, const FollowCase& c)
{
    // Gives readable parameter names in test output, e.g. 2 page(s), no text.
    return out << c.pageMode << (c.between == Between::LongPiece ? " page(s), a long piece" : " page(s), no text");
}

class ReadAloudFollowTest : public NaviListenBookControlWidgetServiceTest, public ::testing::WithParamInterface<FollowCase>
{
protected:
    // GetParam is already available in the fixture's constructor, so the book is built from the
    // case's page mode and first chapter.
    ReadAloudFollowTest()
        : NaviListenBookControlWidgetServiceTest(GetParam().pageMode, {{"Start", firstChapter(GetParam().between)},
                                                                       {"Next", {"Six."}},
                                                                       {"End", {"Seven, the last."}}})
    { }

    static std::vector<std::string> firstChapter(Between between)
    {
        std::vector<std::string> paragraphs {"First, a short piece."};
        if (between == Between::LongPiece) {
            std::string words;
            // 2500 words with no punctuation form a single piece spanning many pages.
            for (int i = 0; i < 2500; ++i) {
                words += "word" + std::to_string(i) + " ";
            }
            paragraphs.push_back(words + "end");
        } else {
            // More blank lines than two spreads hold.
            paragraphs.insert(paragraphs.end(), 150, "&#160;");
        }
        // The paragraph the pages must follow to once the voice reaches it.
        paragraphs.push_back("After the long one.");
        return paragraphs;
    }
};

TEST_P(ReadAloudFollowTest, ThePagesFollowTheVoiceToThePieceBeingRead)
{
    make();
    const int64_t after = m_book.paragraphOf(QStringLiteral("After the long one.")).getCurrentNumber();
    // It starts off the first shown spread, so showing it requires the pages to move.
    ASSERT_GT(after, shownEnd());
    m_record->holdSpeak(true);
    ASSERT_TRUE(m_record->waitForCall(QStringLiteral("rate 0")));
    m_bar->playFromCurrentPageBegin();
    // Every piece is let go once it is being spoken, up to the one after the long piece.
    for (int speaks = 1;; ++speaks) {
        ASSERT_TRUE(waitFor([&] { return m_record->texts().size() >= speaks; }));
        if (m_record->texts().last().startsWith(QStringLiteral("After the long one"))) {
            break;
        }
        ASSERT_LT(speaks, 20) << "the piece after the long one never came";
        m_record->letSpeakFinish();
    }

    // The spread shows the piece being read, and marks it.
    ASSERT_TRUE(waitFor([&] { return shownStart() <= after && after <= shownEnd(); }))
        << "the pages stayed at " << shownStart();
    EXPECT_EQ(paragraphNumber(playMarkOnSpread(m_area, m_book.lock()).first), after);
}

INSTANTIATE_TEST_SUITE_P(PageModes, ReadAloudFollowTest,
                         ::testing::Values(FollowCase {1, Between::LongPiece}, FollowCase {2, Between::LongPiece},
                                           FollowCase {1, Between::PagesWithoutText},
                                           FollowCase {2, Between::PagesWithoutText}));

class NaviListenBookControlWidgetServicePageTest : public NaviListenBookControlWidgetServiceTest,
                                                   public ::testing::WithParamInterface<int32_t>
{
protected:
    NaviListenBookControlWidgetServicePageTest()
        : NaviListenBookControlWidgetServiceTest(GetParam())
    { }
};

TEST_P(NaviListenBookControlWidgetServicePageTest, NextPageShowsThePageOrSpreadAfterTheShownOne)
{
    make();
    const int64_t end = shownEnd();
    const int32_t firstPage = m_area.readService()->getPageIndexRecord()->firstPage.pageIndex;
    // Calls are cleared so the repaint found afterwards comes from nextPage.
    m_area.calls.clear();
    m_bar->nextPage();
    EXPECT_GT(shownStart(), end);
    // One page turn advances the first page index by the page mode: 1 in single-page mode, 2 for a
    // spread.
    EXPECT_EQ(m_area.readService()->getPageIndexRecord()->firstPage.pageIndex, firstPage + GetParam());
    EXPECT_TRUE(m_area.calls.contains(QStringLiteral("repaintReader")));
}

INSTANTIATE_TEST_SUITE_P(PageModes, NaviListenBookControlWidgetServicePageTest, ::testing::Values(1, 2));

} // namespace
