// Reading aloud on a speaking thread with a fake speech engine, over a small paginated EPUB: the chain of pieces,
// pause and resume, page turns, the speed, the ends of the book, and stopping or destroying the service while
// the engine is in the middle of a text.
#include "qtreader/src/page/service/TextToSpeechWindowsContinuationService.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/page/service/Speaker.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "tests/qtreader/page/service/ReadAloudBook.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"
#include "tests/support/FakeSpeechEngine.h"

namespace {

// Passed to QTest::qWaitFor as its timeout in milliseconds.
constexpr int kWaitMs = 10000;

const char* const kFirstParagraph = "One, two. Three!";

// The first chapter has two paragraphs, so reading runs "One", "two", "Three", "Four", "five"
// before the later chapters.
class TextToSpeechWindowsContinuationServiceTest : public ::testing::Test
{
protected:
    TextToSpeechWindowsContinuationServiceTest()
        : m_book({{"Title", {kFirstParagraph, "Four; five."}}, {"Next", {"Six."}}, {"End", {"Seven."}}})
        , m_record(std::make_shared<FakeSpeechEngine::Record>())
    {
        // One-page mode, so only the left page of the spread counts for turns.
        m_book.fixedWidth()->getPageIndexRecord()->pageMode = 1;
    }

    // Destroying the service first joins its speaking thread while m_events, m_context and the
    // book still exist for any handler that runs.
    ~TextToSpeechWindowsContinuationServiceTest() override { m_service.reset(); }

    // A service reading from the paragraph `start`, its signals logged as "text <t> <turn>", "nextPage" and
    // "finis <finished> <head>"; stopped at finisPlay as the read-aloud bar does. Waits until the engine is set
    // up unless asked not to.
    void make(const char* start = kFirstParagraph, bool waitForSetUp = true)
    {
        // The record is shared with the factory, so the calls the engine received can still be
        // read after the service is gone.
        m_service = std::make_unique<TextToSpeechWindowsContinuationService>(&m_book.service(), m_record->factory());
        TextToSpeechWindowsContinuationService* service = m_service.get();
        // Receivers have m_context as their context on the test thread, so signals from the
        // speaking thread are queued and only logged while the test spins the event loop.
        QObject::connect(service, &TextToSpeechWindowsContinuationService::playText, &m_context,
                         [this](const QString& text, bool turn) {
                             m_events << QStringLiteral("text %1 %2").arg(text).arg(int(turn));
                         });
        QObject::connect(service, &TextToSpeechWindowsContinuationService::nextPage, &m_context,
                         [this] { m_events << QStringLiteral("nextPage"); });
        QObject::connect(service, &TextToSpeechWindowsContinuationService::finisPlay, &m_context,
                         [this, service](bool finished, bool head) {
                             m_events << QStringLiteral("finis %1 %2").arg(int(finished)).arg(int(head));
                             // Stopping inside the handler means reading ends with the first
                             // finisPlay, and no further Ready can start another piece.
                             service->stop();
                         });
        // Counted after the service has handled the same playOver(): both connections are queued, the service's
        // was made first.
        QObject::connect(
            speaker(), &Speaker::playOver, &m_context, [this] { ++m_overs; }, Qt::QueuedConnection);
        // Must come after the connections, or early signals would go unlogged.
        Position at = m_book.paragraphOf(QString::fromUtf8(start));
        m_service->setPlayStartPosition(&at);
        if (waitForSetUp) {
            // "rate 0" is the last set-up call, after init, selectFirstVoice and "volume 100".
            ASSERT_TRUE(m_record->waitForCall(QStringLiteral("rate 0")));
        }
    }

    Speaker* speaker() { return m_service->findChild<Speaker*>(); }

    // Runs the interface thread's events until `done` holds; false after kWaitMs.
    static bool spinUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

    // Waits only for the count, then compares exactly. An extra or wrong text therefore fails
    // instead of being waited out.
    bool spinUntilTexts(const QStringList& texts)
    {
        return spinUntil([&] { return m_record->texts().size() >= texts.size(); }) && m_record->texts() == texts;
    }

    bool spinUntilFinished()
    {
        return spinUntil([&] { return m_events.filter(QStringLiteral("finis")).size() > 0; });
    }

    // Shows the spread [first, last] in one-page mode.
    void showPage(const Position& first, const Position& last)
    {
        TextPagePair* pair = m_book.fixedWidth()->getTextPagePair();
        pair->leftPage.startPosition.setPosition(first);
        pair->leftPage.endPosition.setPosition(last);
    }

    ReadAloudBook m_book;
    std::shared_ptr<FakeSpeechEngine::Record> m_record;
    QObject m_context;
    std::unique_ptr<TextToSpeechWindowsContinuationService> m_service;
    QStringList m_events;
    // Counts the playOver signals from the speaker, one per finished text, including the empty one
    // spoken on the first play.
    int m_overs = 0;
};

// With speaking held, each text waits in the engine until letSpeakFinish, so the test controls
// when a piece ends.
TEST_F(TextToSpeechWindowsContinuationServiceTest, TheFirstPlaySpeaksNothingThenTheFirstPiece)
{
    m_record->holdSpeak(true);
    make();
    // After set-up the service is ready but not playing; pause() toggles between the two.
    EXPECT_TRUE(m_service->isVoiceReady());
    EXPECT_TRUE(m_service->isPaused());
    QList<qint64> reported;
    QObject::connect(
        m_service.get(), &TextToSpeechWindowsContinuationService::currentPlayPosition, &m_context,
        [&reported](Position* start, Position* end) {
            reported << start->getCurrentNumber() << end->getCurrentNumber();
        },
        Qt::QueuedConnection);

    m_service->pause();
    ASSERT_TRUE(spinUntilTexts({QStringLiteral("One")}));
    EXPECT_FALSE(m_service->isPaused());
    EXPECT_EQ(m_record->calls(),
              (QStringList {QStringLiteral("init"), QStringLiteral("selectFirstVoice"), QStringLiteral("volume 100"),
                            QStringLiteral("rate 0"), QStringLiteral("speak One")}));
    const Position comma = m_book.elementOf(QString::fromUtf8(kFirstParagraph), ",");
    ASSERT_TRUE(spinUntil([&] { return reported.size() >= 2; }));
    // The first reported range starts at element 2 of the paragraph and ends on the comma that
    // closes "One".
    EXPECT_EQ(reported.front(), Position(comma.getBlockIndex(), comma.getParagraphIndex(), 2).getCurrentNumber());
    EXPECT_EQ(reported.back(), comma.getCurrentNumber());
}

// Pausing mid-piece does not cut "One" short. After it ends, nothing new is spoken, and resuming
// speaks "One" again before moving on to "two".
TEST_F(TextToSpeechWindowsContinuationServiceTest, APauseLetsThePieceFinishAndTheResumeRepeatsIt)
{
    m_record->holdSpeak(true);
    make();
    m_service->pause();
    ASSERT_TRUE(spinUntilTexts({QStringLiteral("One")}));

    m_service->pause();
    EXPECT_TRUE(m_service->isPaused());
    m_record->letSpeakFinish();
    ASSERT_TRUE(spinUntil([&] { return m_overs == 2; })); // the empty start and "One"
    EXPECT_EQ(m_record->texts(), QStringList {QStringLiteral("One")});

    m_service->pause();
    ASSERT_TRUE(spinUntilTexts({QStringLiteral("One"), QStringLiteral("One")}));
    m_record->letSpeakFinish();
    EXPECT_TRUE(spinUntilTexts({QStringLiteral("One"), QStringLiteral("One"), QStringLiteral("two")}));
}

TEST_F(TextToSpeechWindowsContinuationServiceTest, AResumeBeforeThePausedPieceEndsSpeaksEveryPieceOnce)
{
    m_record->holdSpeak(true);
    make();
    m_service->pause();
    ASSERT_TRUE(spinUntilTexts({QStringLiteral("One")}));
    // Two toggles before the piece ends, so the service is playing again by the time "One"
    // finishes. Each release then yields exactly one new piece, with no repeat.
    m_service->pause();
    m_service->pause();
    EXPECT_FALSE(m_service->isPaused());
    for (const QStringList& texts : {QStringList {"One", "two"}, QStringList {"One", "two", "Three"},
                                     QStringList {"One", "two", "Three", "Four"}}) {
        m_record->letSpeakFinish();
        ASSERT_TRUE(spinUntilTexts(texts)) << m_record->texts().join('|').toStdString();
    }
}

// The page ends on the stop after "two". The turn flag rides on "two", and nextPage comes before
// "Three" is chosen.
TEST_F(TextToSpeechWindowsContinuationServiceTest, ThePageTurnsAfterThePieceThatReachesItsEnd)
{
    const Position paragraph = m_book.paragraphOf(QString::fromUtf8(kFirstParagraph));
    const Position twoEnd = m_book.elementOf(QString::fromUtf8(kFirstParagraph), ".");
    showPage(paragraph, twoEnd);
    make();
    // The read-aloud bar turns the page: the spread moves on.
    QObject::connect(m_service.get(), &TextToSpeechWindowsContinuationService::nextPage, &m_context,
                     [&] { showPage(twoEnd, Position(2, 99, 0)); });
    m_service->pause();
    ASSERT_TRUE(spinUntilFinished());
    EXPECT_EQ(m_events.mid(0, 4),
              (QStringList {QStringLiteral("text One 0"), QStringLiteral("text two 1"), QStringLiteral("nextPage"),
                            QStringLiteral("text Three 0")}));
    // The handler moves the spread past the end of the book, so no later piece turns it again.
    EXPECT_EQ(m_events.filter(QStringLiteral("nextPage")).size(), 1);
}

TEST_F(TextToSpeechWindowsContinuationServiceTest, NoTurnWhenThePreviousPieceStartedOffTheSpread)
{
    // The spread shows only "two": "One" started before it, so reaching the page end with "two" turns nothing;
    // "Three" follows a piece that started on the spread and passes its end.
    const Position twoStart = m_book.elementOf(QString::fromUtf8(kFirstParagraph), "t");
    const Position twoEnd = m_book.elementOf(QString::fromUtf8(kFirstParagraph), ".");
    showPage(twoStart, twoEnd);
    make();
    m_service->pause();
    ASSERT_TRUE(spinUntilFinished());
    EXPECT_EQ(m_events.mid(0, 5),
              (QStringList {QStringLiteral("text One 0"), QStringLiteral("text two 0"), QStringLiteral("text Three 1"),
                            QStringLiteral("nextPage"), QStringLiteral("text Four 0")}));
}

// The factor is multiplied by ten for the engine, so 0.4 gives "rate 4" and 1.0 gives "rate 10".
TEST_F(TextToSpeechWindowsContinuationServiceTest, TheSpeedFactorBecomesTheEngineRate)
{
    const struct
    {
        double factor;
        const char* rate;
    } cases[] = {{0.4, "rate 4"}, {0.0, "rate 0"}, {0.6, "rate 6"}, {1.0, "rate 10"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.rate);
        // Each case gets a fresh record and service, so the call list starts from set-up again.
        // The old service is destroyed before its record is replaced.
        m_service.reset();
        m_record = std::make_shared<FakeSpeechEngine::Record>();
        m_record->holdSpeak(true);
        make();
        m_service->setRate(test.factor);
        m_service->pause();
        ASSERT_TRUE(spinUntilTexts({QStringLiteral("One")}));
        const QStringList calls = m_record->calls();
        ASSERT_GE(calls.size(), 2);
        // The rate set before playing is sent just before "speak One", the last call.
        EXPECT_EQ(calls.at(calls.size() - 2), QString::fromLatin1(test.rate));
        m_record->letSpeakFinish();
    }
}

// "Seven." is the last paragraph, so its piece is followed by finisPlay(true, false).
TEST_F(TextToSpeechWindowsContinuationServiceTest, TheEndOfTheBookIsReportedOnce)
{
    make("Seven.");
    m_service->pause();
    ASSERT_TRUE(spinUntilFinished());
    // Delivers any queued second finisPlay before counting, so that a duplicate would be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_events.filter(QStringLiteral("finis")), QStringList {QStringLiteral("finis 1 0")});
    EXPECT_EQ(m_record->texts(), QStringList {QStringLiteral("Seven")});
    // After the end of the book the speaker's thread has exited.
    EXPECT_TRUE(speaker()->isFinished());
}

// Playback is never started here; only previousSpeakText is called.
TEST_F(TextToSpeechWindowsContinuationServiceTest, TheHeadOfTheBookIsReported)
{
    make();
    QSignalSpy positions(m_service.get(), &TextToSpeechWindowsContinuationService::currentPlayPosition);
    // The piece before the first paragraph is the chapter heading "Title". It reports one
    // position.
    EXPECT_EQ(m_service->previousSpeakText(), QStringLiteral("Title"));
    EXPECT_EQ(positions.count(), 1);
    EXPECT_EQ(m_service->previousSpeakText(), QString());
    EXPECT_EQ(positions.count(), 1);
    // The head's finisPlay(true, true) is already logged without any event loop run, and it comes
    // with no new position.
    EXPECT_EQ(m_events, QStringList {QStringLiteral("finis 1 1")});
}

// The engine is blocked inside "speak One" when stop is called. Stop interrupts it, releases it
// and returns only after the thread has finished.
TEST_F(TextToSpeechWindowsContinuationServiceTest, StopDuringABlockedSpeakJoinsTheSpeakingThread)
{
    m_record->holdSpeak(true);
    make();
    m_service->pause();
    ASSERT_TRUE(spinUntilTexts({QStringLiteral("One")}));

    m_service->stop();
    EXPECT_TRUE(speaker()->isFinished());
    EXPECT_TRUE(m_service->isPaused());
    EXPECT_EQ(m_record->calls().mid(m_record->calls().size() - 3),
              (QStringList {QStringLiteral("speak One"), QStringLiteral("interrupt"), QStringLiteral("release")}));
    EXPECT_TRUE(m_record->usedProperly());

    // Stopped for good: neither a speed nor a play reaches anything.
    const int calls = m_record->calls().size();
    m_service->setRate(0.8);
    m_service->pause();
    EXPECT_TRUE(m_service->isPaused());
    m_service->stop();
    EXPECT_EQ(m_record->calls().size(), calls);
}

// Destruction goes the same way as stop: the blocked speak is interrupted, then the engine is
// released last.
TEST_F(TextToSpeechWindowsContinuationServiceTest, DestroyingDuringABlockedSpeakJoinsTheSpeakingThread)
{
    m_record->holdSpeak(true);
    make();
    m_service->pause();
    ASSERT_TRUE(spinUntilTexts({QStringLiteral("One")}));
    m_service.reset();
    EXPECT_EQ(m_record->calls().last(), QStringLiteral("release"));
    EXPECT_TRUE(m_record->usedProperly());
}

// Set-up fails at init, so "rate 0" never comes and make must not wait for it.
TEST_F(TextToSpeechWindowsContinuationServiceTest, AFailedSetUpLeavesNothingToSpeak)
{
    m_record->failInit(true);
    make(kFirstParagraph, false);
    ASSERT_TRUE(m_record->waitForCall(QStringLiteral("init")));
    EXPECT_FALSE(m_service->isVoiceReady());
    m_service->setRate(0.4);
    m_service.reset();
    // Destroying stops the service: the engine that never worked is still interrupted and released.
    EXPECT_EQ(m_record->calls().join('|').toStdString(), "init|interrupt|release");
    EXPECT_TRUE(m_record->texts().isEmpty());
}

// Bounds are inclusive. In one-page mode only the left page counts; in two-page mode the range
// runs to the right page's end.
TEST_F(TextToSpeechWindowsContinuationServiceTest, PositionsInRangeOfTheShownPages)
{
    make();
    TextPagePair* pair = m_book.fixedWidth()->getTextPagePair();
    pair->leftPage.startPosition.setPosition(Position(0, 1, 0));
    pair->leftPage.endPosition.setPosition(Position(0, 3, 5));
    pair->rightPage.startPosition.setPosition(Position(0, 3, 5));
    pair->rightPage.endPosition.setPosition(Position(0, 6, 0));
    const struct
    {
        const char* name;
        int pageMode;
        Position position;
        bool inRange;
    } cases[] = {
        {"the left page's start", 1, {0, 1, 0}, true},
        {"the left page's end", 1, {0, 3, 5}, true},
        {"past the left page in one-page mode", 1, {0, 3, 6}, false},
        {"before the spread", 1, {0, 0, 9}, false},
        {"on the right page in two-page mode", 2, {0, 3, 6}, true},
        {"the right page's end", 2, {0, 6, 0}, true},
        {"past the right page", 2, {0, 6, 1}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Position position = test.position;
        EXPECT_EQ(m_service->isPositionInRange(&position, pair, test.pageMode), test.inRange);
    }
    // The last spread of a book may show its left page alone.
    pair->rightPage.clear();
    Position onLeft(0, 3, 5);
    Position pastLeft(0, 3, 6);
    EXPECT_TRUE(m_service->isPositionInRange(&onLeft, pair, 2));
    EXPECT_FALSE(m_service->isPositionInRange(&pastLeft, pair, 2));
    // A null position is never in range.
    EXPECT_FALSE(m_service->isPositionInRange(nullptr, pair, 1));
}

TEST(TextToSpeechWindowsContinuationServiceReadingTest, OnALaidOutPageTheTurnFollowsThePieceThatReachesItsEnd)
{
    // Sixty three-clause paragraphs are enough that the reading core's first page ends well before
    // the book does.
    std::vector<std::string> paragraphs;
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        paragraphs.push_back("Clause " + n + " begins here, clause " + n + " goes on; clause " + n + " ends.");
    }
    ReadAloudBook book({{"Start", paragraphs}, {"Next", {"Six."}}, {"End", {"Seven."}}},
                       ReadAloudBook::Reader::ReadingCore);
    int64_t pageEnd = 0;
    {
        // The reading core's lock guards its paragraphs and page pair while the end position is
        // read.
        QMutexLocker lock(book.lock());
        pageEnd = book.service().getTextPagePair()->leftPage.endPosition.getCurrentNumber();
    }
    // The page must end past the heading, so some piece can reach it.
    ASSERT_GT(pageEnd, book.paragraphOf(QStringLiteral("Start")).getCurrentNumber());

    auto record = std::make_shared<FakeSpeechEngine::Record>();
    // The service gets the lock, so the speaking thread reads the reading core's paragraphs under
    // it.
    TextToSpeechWindowsContinuationService service(&book.service(), record->factory(), book.lock());
    QStringList events;
    int64_t lastEnd = 0;
    int64_t firstEndOnOrPast = -1;
    QObject context;
    QObject::connect(&service, &TextToSpeechWindowsContinuationService::currentPlayPosition, &context,
                     [&](Position*, Position* end) { lastEnd = end->getCurrentNumber(); });
    QObject::connect(&service, &TextToSpeechWindowsContinuationService::playText, &context,
                     [&](const QString& text, bool turn) {
                         // The marker goes in at the first text seen once a reported end has
                         // reached pageEnd. The expectations below need that text to carry the
                         // turn, with nextPage right after it.
                         if (firstEndOnOrPast < 0 && lastEnd >= pageEnd) {
                             firstEndOnOrPast = lastEnd;
                             events << QStringLiteral("first past the page end");
                         }
                         events << QStringLiteral("text %1 %2").arg(text).arg(int(turn));
                     });
    QObject::connect(&service, &TextToSpeechWindowsContinuationService::nextPage, &context,
                     [&] { events << QStringLiteral("nextPage"); });
    QObject::connect(&service, &TextToSpeechWindowsContinuationService::finisPlay, &context, [&] {
        events << QStringLiteral("finis");
        service.stop();
    });
    Position start = book.paragraphOf(QStringLiteral("Start"));
    // The paragraph "Start" is the chapter heading, so reading begins at the top of the first
    // page.
    service.setPlayStartPosition(&start);
    ASSERT_TRUE(record->waitForCall(QStringLiteral("rate 0")));
    service.pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains(QStringLiteral("finis")); }, kWaitMs));

    // The page is never turned here, so the one turn is due after the first piece that reaches the page's end,
    // and comes before the piece after it is chosen.
    EXPECT_EQ(events.filter(QStringLiteral("nextPage")).size(), 1);
    const int first = events.indexOf(QStringLiteral("first past the page end"));
    ASSERT_GE(first, 0);
    ASSERT_LT(first + 3, events.size());
    EXPECT_TRUE(events.at(first + 1).endsWith(QStringLiteral(" 1"))) << events.at(first + 1).toStdString();
    EXPECT_EQ(events.at(first + 2), QStringLiteral("nextPage"));
    // Exactly one text in the whole book carries the turn flag.
    EXPECT_EQ(events.filter(QRegularExpression(QStringLiteral(" 1$"))).size(), 1);
}

} // namespace
