// Reading aloud through the toolkit's speech module, driven by its state changes as the module would report
// them: the next piece on Ready, the immediate page turn, the stopped service, the engine error and the end of
// the book.
#include "qtreader/src/page/service/TextToSpeechUnixContinuationService.h"

#include <memory>

#include <QSignalSpy>
#include <QTextToSpeech>
#include <gtest/gtest.h>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "tests/qtreader/page/service/ReadAloudBook.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"

namespace {

// Read as the three pieces "One", "two" and "Three".
const char* const kFirstParagraph = "One, two. Three!";

// The service reads the fixed-width book. The spies are declared after the service so they can
// connect to it in the initialiser list.
class TextToSpeechUnixContinuationServiceTest : public ::testing::Test
{
protected:
    TextToSpeechUnixContinuationServiceTest()
        : m_book({{"Title", {kFirstParagraph}}, {"Next", {}}, {"End", {"Last."}}})
        , m_service(&m_book.service())
        , m_positions(&m_service, &TextToSpeechUnixContinuationService::currentPlayPosition)
        , m_turns(&m_service, &TextToSpeechUnixContinuationService::nextPage)
        , m_finished(&m_service, &TextToSpeechUnixContinuationService::finisPlay)
    {
        // One-page mode, so the left page that showPage sets is the whole spread.
        m_book.fixedWidth()->getPageIndexRecord()->pageMode = 1;
        startAt(kFirstParagraph);
    }

    void startAt(const char* paragraph)
    {
        Position at = m_book.paragraphOf(QString::fromUtf8(paragraph));
        m_service.setPlayStartPosition(&at);
    }

    // Only the left page is set, which is enough in one-page mode.
    void showPage(const Position& first, const Position& last)
    {
        TextPagePair* pair = m_book.fixedWidth()->getTextPagePair();
        pair->leftPage.startPosition.setPosition(first);
        pair->leftPage.endPosition.setPosition(last);
    }

    ReadAloudBook m_book;
    TextToSpeechUnixContinuationService m_service;
    QSignalSpy m_positions;
    QSignalSpy m_turns;
    QSignalSpy m_finished;
};

// Ready fetches and speaks the next piece. The second argument of currentPlayPosition is the
// piece's end, here the comma after "One".
TEST_F(TextToSpeechUnixContinuationServiceTest, ReadySpeaksTheNextPiece)
{
    m_service.stateChanged(QTextToSpeech::Ready);
    EXPECT_EQ(m_service.currentText(), QStringLiteral("One"));
    ASSERT_EQ(m_positions.count(), 1);
    EXPECT_EQ(m_positions.at(0).at(1).value<Position*>()->getCurrentNumber(),
              m_book.elementOf(QString::fromUtf8(kFirstParagraph), ",").getCurrentNumber());

    m_service.stateChanged(QTextToSpeech::Ready);
    EXPECT_EQ(m_service.currentText(), QStringLiteral("two"));
    EXPECT_EQ(m_positions.count(), 2);
}

// setPlayStartPosition has already moved the start onto the first character, element 2. Speaking
// and Paused neither move it nor emit anything.
TEST_F(TextToSpeechUnixContinuationServiceTest, SpeakingAndPausedChangeNothing)
{
    for (QTextToSpeech::State state : {QTextToSpeech::Speaking, QTextToSpeech::Paused}) {
        m_service.stateChanged(state);
    }
    EXPECT_EQ(m_service.currentText(), QString());
    EXPECT_EQ(m_service.getPlayStartPosition()->getElementIndex(), 2);
    EXPECT_EQ(m_positions.count() + m_turns.count() + m_finished.count(), 0);
}

TEST_F(TextToSpeechUnixContinuationServiceTest, ThePageTurnsWhileThePieceReachingItsEndIsSpoken)
{
    const struct
    {
        const char* name;
        // The page always ends on the first ".", which closes "two".
        const char* pageStart; // the first element of the shown page, in the first paragraph
        int turns;
    } cases[] = {
        // "One" started on the page and "two" ends where the page ends.
        {"the previous piece started on the spread", "O", 1},
        // The user has paged on: "One" started before the shown page.
        {"the previous piece started off the spread", "t", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts the paragraph again and clears the turn spy, so the counts cover that
        // case only.
        startAt(kFirstParagraph);
        m_turns.clear();
        showPage(m_book.elementOf(QString::fromUtf8(kFirstParagraph), test.pageStart),
                 m_book.elementOf(QString::fromUtf8(kFirstParagraph), "."));
        m_service.stateChanged(QTextToSpeech::Ready);
        ASSERT_EQ(m_service.currentText(), QStringLiteral("One"));
        EXPECT_EQ(m_turns.count(), 0);
        m_service.stateChanged(QTextToSpeech::Ready);
        ASSERT_EQ(m_service.currentText(), QStringLiteral("two"));
        // The turn comes with "two", whose end reaches the page's end. It is given only when
        // "One", the piece before it, started on the shown page.
        EXPECT_EQ(m_turns.count(), test.turns);
    }
}

// After stop, a Ready picks no piece and reports no position, and the service counts as paused.
TEST_F(TextToSpeechUnixContinuationServiceTest, AfterStopReadySpeaksNothing)
{
    m_service.stop();
    m_service.stateChanged(QTextToSpeech::Ready);
    EXPECT_EQ(m_service.currentText(), QString());
    EXPECT_EQ(m_positions.count(), 0);
    EXPECT_TRUE(m_service.isPaused());
}

// The first argument of finisPlay is false here, unlike at the end of the book.
TEST_F(TextToSpeechUnixContinuationServiceTest, AnEngineErrorEndsReadingAloud)
{
    m_service.stateChanged(QTextToSpeech::BackendError);
    ASSERT_EQ(m_finished.count(), 1);
    EXPECT_EQ(m_finished.at(0), (QList<QVariant> {false, false}));
}

// Starts at the last paragraph. The Ready after "Last" finds no piece and reports finisPlay(true,
// false).
TEST_F(TextToSpeechUnixContinuationServiceTest, TheEndOfTheBookIsReported)
{
    startAt("Last.");
    m_service.stateChanged(QTextToSpeech::Ready);
    ASSERT_EQ(m_service.currentText(), QStringLiteral("Last"));
    m_service.stateChanged(QTextToSpeech::Ready);
    EXPECT_EQ(m_service.currentText(), QString());
    ASSERT_EQ(m_finished.count(), 1);
    EXPECT_EQ(m_finished.at(0), (QList<QVariant> {true, false}));
}

} // namespace
