// The sentence gatherer over a small EPUB, opened by the real reading core and by the layout tests' fixed-width
// reader: clauses forward and backward, the number and blank rules, the ends of the book, the look-ahead, and
// paragraphs and blocks without text.
#include "qtreader/src/page/service/TextParagraphTextService.h"

#include <memory>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "engine/foundation/text/Position.h"
#include "tests/qtreader/page/service/ReadAloudBook.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"

namespace {

// A piece as the gatherer hands it out: its text, the paragraph it lies in, and its start and end element
// indexes (an end of -1 stands for the paragraph's element count).
struct Piece
{
    // Both strings are UTF-8 literals. `paragraph` is matched exactly against a paragraph's
    // characters through paragraphOf, so an entity in the book's source appears here as the
    // character it becomes.
    const char* text;
    const char* paragraph;
    // In these expectations a paragraph's first character is element 2, and a piece closed by a
    // mark ends on that mark's index. For example, "你好" runs from 你 at 2 to the comma at 4.
    int start;
    int end;
};

// Each test runs once per reader. The fixed-width reader's lock() is null, so the gatherer gets a
// null lock there.
class TextParagraphTextServiceTest : public ::testing::TestWithParam<ReadAloudBook::Reader>
{
protected:
    // The first chapter tests one rule per paragraph: CJK marks, a full stop between digits, a
    // full stop between letters, no mark at all, and leading blanks and marks. Each titled chapter
    // adds a heading, which is read as a piece of its own.
    TextParagraphTextServiceTest()
        : m_book(
            {{"Opening", {"你好，世界。", "3.14 is pi.", "end.Next", "No punctuation here", "&#160;&#160;，。Lead on"}},
             {"Middle", {"Second, chapter."}},
             {"Closing", {"Last words."}}},
            GetParam())
        , m_gatherer(&m_book.service(), m_book.lock())
        , m_finished(&m_gatherer, &TextParagraphTextService::finish)
    { }

    // paragraphOf gives element 0 of the paragraph, so the next nextText starts with the
    // paragraph's first piece.
    void startAt(const QString& paragraph)
    {
        Position at = m_book.paragraphOf(paragraph);
        m_gatherer.setPlayStartPosition(&at);
    }

    // The gatherer's current piece is `piece`.
    void expectCurrent(const Piece& piece)
    {
        // A wrong paragraph text fails the test inside paragraphOf and yields (-1, -1, -1), so the
        // checks below fail as well.
        const Position paragraph = m_book.paragraphOf(QString::fromUtf8(piece.paragraph));
        const int end = piece.end >= 0 ? piece.end : m_book.elementCount(paragraph);
        // Start and end must both lie in the expected paragraph; a piece never spans two
        // paragraphs.
        for (const Position* position : {m_gatherer.getPlayStartPosition(), m_gatherer.getPlayEndPosition()}) {
            EXPECT_EQ(position->getBlockIndex(), paragraph.getBlockIndex());
            EXPECT_EQ(position->getParagraphIndex(), paragraph.getParagraphIndex());
        }
        EXPECT_EQ(m_gatherer.getPlayStartPosition()->getElementIndex(), piece.start);
        EXPECT_EQ(m_gatherer.getPlayEndPosition()->getElementIndex(), end);
    }

    // Members are built in declaration order. The book exists before the gatherer takes a pointer
    // to its service, and it outlives the gatherer.
    ReadAloudBook m_book;
    TextParagraphTextService m_gatherer;
    QSignalSpy m_finished;
};

// "3.14 is pi" keeps its full stop because it sits between digits (3 at 2, the stop at 3). The
// piece ends on the final stop at 12. The stop in "end.Next" splits the paragraph at element 5.
TEST_P(TextParagraphTextServiceTest, ForwardStepsEndPiecesAtMarksAndParagraphEnds)
{
    const Piece pieces[] = {
        {"你好", "你好，世界。", 2, 4},
        {"世界", "你好，世界。", 5, 7},
        {"3.14 is pi", "3.14 is pi.", 2, 12},
        {"end", "end.Next", 2, 5},
        {"Next", "end.Next", 6, -1},
        {"No punctuation here", "No punctuation here", 2, -1},
        // Leading blanks and marks are passed over.
        {"Lead on", "  ，。Lead on", 6, -1},
        {"Middle", "Middle", 2, -1},
        {"Second", "Second, chapter.", 2, 8},
        {"chapter", "Second, chapter.", 10, 17},
        {"Closing", "Closing", 2, -1},
        {"Last words", "Last words.", 2, 12},
    };
    startAt(QStringLiteral("你好，世界。"));
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.text);
        EXPECT_EQ(m_gatherer.nextText().toStdString(), piece.text);
        expectCurrent(piece);
    }
    // Reading the last piece of the book does not finish; only asking past it does.
    EXPECT_EQ(m_finished.count(), 0);
}

// Every call past the end returns a null string and emits finish again, so the count goes 1 and
// then 2.
TEST_P(TextParagraphTextServiceTest, PastTheLastPieceFinishesWithAnEmptyText)
{
    startAt(QStringLiteral("Last words."));
    ASSERT_EQ(m_gatherer.nextText(), QStringLiteral("Last words"));
    EXPECT_EQ(m_gatherer.nextText(), QString());
    EXPECT_EQ(m_finished.count(), 1);
    EXPECT_EQ(m_gatherer.nextText(), QString());
    EXPECT_EQ(m_finished.count(), 2);
}

// Backward pieces carry their closing mark. "世界。" covers 5 to 7, the same elements as the forward
// "世界", but its text includes the 。.
TEST_P(TextParagraphTextServiceTest, BackwardStepsKeepTheClosingMarksUpToTheHead)
{
    const Piece pieces[] = {
        // Across the paragraph boundary: the last piece of the previous paragraph, with its full stop.
        {"世界。", "你好，世界。", 5, 7},
        {"你好，", "你好，世界。", 2, 4},
        {"Opening", "Opening", 2, -2},
    };
    startAt(QStringLiteral("3.14 is pi."));
    ASSERT_EQ(m_gatherer.nextText(), QStringLiteral("3.14 is pi"));
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.text);
        EXPECT_EQ(m_gatherer.previousText().toStdString(), piece.text);
        Piece expected = piece;
        // -2 is this test's marker for the last element of a paragraph without a closing mark,
        // such as the heading "Opening". If that paragraph has 9 elements, the expected end is 8.
        if (piece.end == -2) {
            // Backward, end is the piece's last element.
            expected.end = m_book.elementCount(m_book.paragraphOf(QString::fromUtf8(piece.paragraph))) - 1;
        }
        expectCurrent(expected);
    }
    EXPECT_EQ(m_finished.count(), 0);
    // The heading is the first piece of the book, so stepping back from it returns a null string
    // and emits finish.
    EXPECT_EQ(m_gatherer.previousText(), QString());
    EXPECT_EQ(m_finished.count(), 1);
}

// Stepping back after "Next" does not repeat "Next". It gives the preceding clause "end." with its
// stop, covering elements 2 to 5.
TEST_P(TextParagraphTextServiceTest, BackwardAfterAForwardStepGivesTheWholeClause)
{
    startAt(QStringLiteral("end.Next"));
    ASSERT_EQ(m_gatherer.nextText(), QStringLiteral("end"));
    ASSERT_EQ(m_gatherer.nextText(), QStringLiteral("Next"));
    EXPECT_EQ(m_gatherer.previousText(), QStringLiteral("end."));
    expectCurrent({"end.", "end.Next", 2, 5});
    // Forward again from there: the piece after the mark.
    EXPECT_EQ(m_gatherer.nextText(), QStringLiteral("Next"));
}

// Both peeked positions are copied before the next nextText. The play range that nextText then
// reaches is compared with what the peek reported.
TEST_P(TextParagraphTextServiceTest, PeekNextMovesNothing)
{
    startAt(QStringLiteral("你好，世界。"));
    ASSERT_EQ(m_gatherer.nextText(), QStringLiteral("你好"));
    // While peeking, the current range stays 2 to 4. The peek reports "世界" at 5 to 7.
    const Position peeked = *m_gatherer.peekNext();
    const Position peekedEnd = *m_gatherer.getPeekEndPosition();
    expectCurrent({"你好", "你好，世界。", 2, 4});
    EXPECT_EQ(peeked.getElementIndex(), 5);
    EXPECT_EQ(peekedEnd.getElementIndex(), 7);

    ASSERT_EQ(m_gatherer.nextText(), QStringLiteral("世界"));
    EXPECT_EQ(m_gatherer.getPlayStartPosition()->getCurrentNumber(), peeked.getCurrentNumber());
    EXPECT_EQ(m_gatherer.getPlayEndPosition()->getCurrentNumber(), peekedEnd.getCurrentNumber());
}

TEST_P(TextParagraphTextServiceTest, StartingAgainBeginsWithTheParagraphsFirstPiece)
{
    startAt(QStringLiteral("Second, chapter."));
    ASSERT_EQ(m_gatherer.nextText(), QStringLiteral("Second"));
    ASSERT_EQ(m_gatherer.nextText(), QStringLiteral("chapter"));
    // The first "h" in "Second, chapter." is inside "chapter". Starting there still resumes at
    // "Second", the paragraph's first piece.
    Position inside = m_book.elementOf(QStringLiteral("Second, chapter."), "h");
    m_gatherer.setPlayStartPosition(&inside);
    EXPECT_EQ(m_gatherer.nextText(), QStringLiteral("Second"));
}

// Only the fixed-width reader can be made to refuse a paragraph.
class TextParagraphTextServiceRefusalTest : public TextParagraphTextServiceTest
{
};

// The refused paragraph yields no piece. Forward, "世界" is followed by "end"; backward, "end" is
// preceded by "世界。".
TEST_P(TextParagraphTextServiceRefusalTest, AParagraphThatCannotBeDecodedIsPassedOverBothWays)
{
    const Position refused = m_book.paragraphOf(QStringLiteral("3.14 is pi."));
    // fixedWidth() is non-null only for the fixed-width reader, which is why this suite is
    // instantiated for that reader alone.
    m_book.fixedWidth()->refuseParagraph(refused.getBlockIndex(), refused.getParagraphIndex());
    startAt(QStringLiteral("你好，世界。"));
    ASSERT_EQ(m_gatherer.nextText(), QStringLiteral("你好"));
    ASSERT_EQ(m_gatherer.nextText(), QStringLiteral("世界"));
    EXPECT_EQ(m_gatherer.nextText(), QStringLiteral("end"));
    EXPECT_EQ(m_gatherer.previousText(), QStringLiteral("世界。"));
}

// This suite builds its own book because it needs different contents.
class TextParagraphTextServiceEmptyTest : public ::testing::TestWithParam<ReadAloudBook::Reader>
{
};

TEST_P(TextParagraphTextServiceEmptyTest, BlocksAndParagraphsWithoutTextArePassedOverBothWays)
{
    // Empty titles give no headings. The middle chapter has no paragraphs, and "。！" holds only
    // marks, so no piece lies between "First" and "Third".
    ReadAloudBook book({{"", {"First."}}, {"", {}}, {"", {"。！", "Third."}}}, GetParam());
    TextParagraphTextService gatherer(&book.service(), book.lock());
    QSignalSpy finished(&gatherer, &TextParagraphTextService::finish);
    Position first = book.paragraphOf(QStringLiteral("First."));
    gatherer.setPlayStartPosition(&first);
    ASSERT_EQ(gatherer.nextText(), QStringLiteral("First"));
    EXPECT_EQ(gatherer.nextText(), QStringLiteral("Third"));
    // "Third" is in block 2, which shows that the empty block 1 was passed over.
    EXPECT_EQ(gatherer.getPlayStartPosition()->getBlockIndex(), 2);
    EXPECT_EQ(gatherer.previousText(), QStringLiteral("First."));
    EXPECT_EQ(gatherer.getPlayStartPosition()->getBlockIndex(), 0);
    EXPECT_EQ(finished.count(), 0);
}

// Adds the reader's name to each instantiated test's name.
std::string readerName(const ::testing::TestParamInfo<ReadAloudBook::Reader>& info)
{
    return info.param == ReadAloudBook::Reader::ReadingCore ? "ReadingCore" : "FixedWidth";
}

INSTANTIATE_TEST_SUITE_P(Readers, TextParagraphTextServiceTest,
                         ::testing::Values(ReadAloudBook::Reader::ReadingCore, ReadAloudBook::Reader::FixedWidth),
                         readerName);
INSTANTIATE_TEST_SUITE_P(Readers, TextParagraphTextServiceRefusalTest,
                         ::testing::Values(ReadAloudBook::Reader::FixedWidth), readerName);
INSTANTIATE_TEST_SUITE_P(Readers, TextParagraphTextServiceEmptyTest,
                         ::testing::Values(ReadAloudBook::Reader::ReadingCore, ReadAloudBook::Reader::FixedWidth),
                         readerName);

// isPunctuation accepts exactly one clause mark, ASCII or full-width. The enumeration comma,
// colons, the ellipsis, longer strings and the empty string are rejected.
TEST(TextParagraphTextServiceMarksTest, PunctuationAndDigits)
{
    for (const char* mark : {"，", ",", "。", ".", "！", "!", "；", ";", "?", "？"}) {
        SCOPED_TRACE(mark);
        EXPECT_TRUE(TextParagraphTextService::isPunctuation(mark));
    }
    for (const char* other : {"、", ":", "：", "a", "", " ", ". ", "..", "…"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(TextParagraphTextService::isPunctuation(other));
    }
    for (const char* digit : {"0", "5", "9"}) {
        EXPECT_TRUE(TextParagraphTextService::isDigit(digit));
    }
    // isDigit accepts one ASCII digit only. A two-digit string and the full-width ３ are rejected.
    for (const char* other : {"a", "", "10", "３", "/"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(TextParagraphTextService::isDigit(other));
    }
}

} // namespace
