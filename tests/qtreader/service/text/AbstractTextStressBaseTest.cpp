/*
 * Tests how a text overlay relates to a page and to its lines: whether it meets a page's range,
 * which positions it contains, which word areas it marks, and which rectangles it yields line by
 * line. Overlays are TextStress objects built around a record with start and end numbers; an empty
 * TextSearchResultStress stands for an overlay without a record. OverlayOnLinesTest lays out two
 * lines of word areas by hand, with or without a sized style, so the rectangles' edges and heights
 * can be worked out.
 */
#include "qtreader/src/service/text/AbstractTextStressBase.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <gtest/gtest.h>

#include "qtreader/src/service/text/TextSearchResultStress.h"
#include "qtreader/src/service/text/TextStress.h"
#include "qtreader/src/service/text/TextStyleElement.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// Words without a style are measured at this size, and their rectangles are 5 px taller: 23.
constexpr int32_t kTextSize = 18; // no reader configuration exists in these tests

// The stored number of a position in block 0, the form in which overlays take their ends.
int64_t number(int32_t paragraph, int32_t element)
{
    return Position(0, paragraph, element).getCurrentNumber();
}

// A stored highlight of `type` over [start, end].
std::unique_ptr<TextStress> overlay(int64_t start, int64_t end, int32_t type = 3)
{
    auto* stress = new Stress;
    stress->setStartNumber(start);
    stress->setEndNumber(end);
    stress->stressType = type;
    return std::make_unique<TextStress>(stress);
}

TEST(AbstractTextStressBaseTest, IntersectsAPageWhenAnyPartOfItLiesOnThePage)
{
    // The page runs from A up to, not including, B.
    const Position pageStart(0, 10, 0);
    const Position pageEnd(0, 12, 0);
    const int64_t a = pageStart.getCurrentNumber();
    const int64_t b = pageEnd.getCurrentNumber();
    // An overlay is inclusive at both ends and the page excludes B. So an overlay ending exactly
    // at A meets the page, one starting at B does not, and one starting at B − 1 does.
    const struct
    {
        const char* name;
        int64_t start;
        int64_t end;
        bool intersects;
    } cases[] = {
        {"ends at the page's start", a - 5, a, true},
        {"covers the page", a - 5, b + 1, true},
        {"starts at the page's end", b, b + 3, false},
        {"from before the page to its end position", a - 5, b, true},
        {"inside", a + 1, a + 3, true},
        {"starts on the last element", b - 1, b + 3, true},
        {"before the page", a - 10, a - 1, false},
        {"after the page", b + 1, b + 4, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(overlay(test.start, test.end)->isIntersect(pageStart, pageEnd), test.intersects);
    }
    TextSearchResultStress empty;
    EXPECT_FALSE(empty.isIntersect(pageStart, pageEnd)) << "an overlay without a record meets nothing";
}

TEST(AbstractTextStressBaseTest, PositionsPastElement99999AreNotTakenForLaterParagraphs)
{
    // A page and a highlight inside a paragraph of more than 100,000 elements, and positions of the next
    // paragraph that the number formula would put among them.
    const Position pageStart(0, 1, 100000);
    const Position pageEnd(0, 1, 100500);
    const std::unique_ptr<TextStress> range = overlay(number(1, 100010), number(1, 100020));
    const struct
    {
        Position position;
        bool inside;
    } cases[] = {{{0, 1, 100015}, true}, {{0, 2, 15}, false}, {{0, 1, 15}, false}};
    // Of the three positions, only (0, 1, 100015) lies inside the overlay. A later paragraph's
    // element 15 and the same paragraph's element 15 both fall outside.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.position.getParagraphIndex());
        EXPECT_EQ(range->contains(&test.position), test.inside);
    }
    EXPECT_TRUE(range->isIntersect(pageStart, pageEnd));
    // A range in paragraph 2 must miss a page that stays within paragraph 1.
    EXPECT_FALSE(overlay(number(2, 200), number(2, 300))->isIntersect(pageStart, pageEnd));
}

TEST(AbstractTextStressBaseTest, ContainsBothEnds)
{
    const std::unique_ptr<TextStress> range = overlay(number(1, 2), number(1, 6));
    const struct
    {
        int32_t element;
        bool inside;
    } cases[] = {{1, false}, {2, true}, {4, true}, {6, true}, {7, false}};
    // The ends, elements 2 and 6, count as inside; 1 and 7 do not.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.element);
        const Position position(0, 1, test.element);
        EXPECT_EQ(range->contains(&position), test.inside);
    }
    // A null position and an overlay without a record both give false.
    EXPECT_FALSE(range->contains(nullptr));
    TextSearchResultStress empty;
    const Position any(0, 1, 3);
    EXPECT_FALSE(empty.contains(&any));
}

// Two lines of five word areas each (elements 10 to 14 and 15 to 19 of paragraph 1), 10 px wide, with
// baselines at 100 and 130; the words' style has the font size `fontSize` em (none without).
class OverlayOnLinesTest : public ::testing::Test
{
protected:
    void build(double fontSizeEm, const std::vector<int32_t>& skipped = {})
    {
        // Only a positive size sets the style and gives it to the words. Otherwise words have no
        // style and their height falls back to kTextSize.
        if (fontSizeEm > 0) {
            m_style.style->setLength(110, fontSizeEm, 2);
        }
        for (int l = 0; l < 2; ++l) {
            auto line = std::make_unique<TextLine>();
            // Baselines are 100 and 130. Area i spans x 10·i to 10·i + 10, so element 13 runs from
            // 30 to 40 and element 16 from 10 to 20.
            line->baseline = 100 + 30 * l;
            for (int i = 0; i < 5; ++i) {
                const int32_t element = 10 + 5 * l + i;
                // A skipped element gets neither a word nor an area, leaving a gap in its line.
                if (std::find(skipped.begin(), skipped.end(), element) != skipped.end()) {
                    continue;
                }
                m_words.push_back(std::make_unique<TextWordElement>());
                m_words.back()->style = fontSizeEm > 0 ? m_style.style.data() : nullptr;
                auto* area = new ElementArea;
                area->init(Position(0, 1, element), m_words.back().get(), 10 * i, 10 * i + 10);
                line->textElementAreaList.emplace_back(area);
            }
            // The line is held through a QPointer and deleted in TearDown.
            m_lines.emplace_back(line.release());
        }
    }

    void TearDown() override
    {
        for (const QPointer<TextLine>& line : m_lines) {
            delete line.data();
        }
    }

    std::vector<int32_t> marked() const
    {
        std::vector<int32_t> elements;
        for (const QPointer<TextLine>& line : m_lines) {
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                // An area counts as marked when its stressMark is not zero.
                if (area->stressMark != 0) {
                    elements.push_back(area->getElementIndex());
                }
            }
        }
        return elements;
    }

    TextStyleElement m_style;
    std::vector<std::unique_ptr<TextWordElement>> m_words;
    std::vector<QPointer<TextLine>> m_lines;
};

TEST_F(OverlayOnLinesTest, MarksOnlyBackgroundHighlightsAndNotes)
{
    build(0);
    const struct
    {
        int32_t type;
        bool marks;
    } cases[] = {{3, true}, {5, true}, {2, false}, {10, false}, {1, false}, {6, false}, {51, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.type);
        // The same areas serve every case, so marks are reset first.
        for (const QPointer<TextLine>& line : m_lines) {
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                area->stressMark = 0;
            }
        }
        // Types 3 and 5 mark elements 13 to 16 across both lines; types 2, 10, 1, 6 and 51 mark
        // nothing.
        overlay(number(1, 13), number(1, 16), test.type)->markAreas(m_lines, 1);
        EXPECT_EQ(marked(), test.marks ? std::vector<int32_t>({13, 14, 15, 16}) : std::vector<int32_t>());
    }
}

TEST_F(OverlayOnLinesTest, MarksNothingWhenTheStartIsNotOnThePage)
{
    build(0);
    // The start, element 2, lies before the page's first area, element 10. So nothing is marked,
    // even though the end, 12, is on the page.
    overlay(number(1, 2), number(1, 12))->markAreas(m_lines, 1);
    EXPECT_TRUE(marked().empty());
}

TEST_F(OverlayOnLinesTest, RectanglesStartAtThePagesFirstAreaForAnEarlierStart)
{
    build(2); // 36 px words
    // Words of 2 em at size 18 are 36 px, so the rectangles are 41 high, with tops at 100 − 41 =
    // 59 and 130 − 41 = 89.
    const std::unique_ptr<TextStress> range = overlay(number(0, 7), number(1, 17));
    const std::optional<QVector<QRect>> rectangles = range->makeRectangles(m_lines);
    ASSERT_TRUE(rectangles.has_value());
    ASSERT_EQ(rectangles->size(), 2);
    // The start in paragraph 0 precedes the page, so the first rectangle begins at element 10 (x
    // 0) and spans the whole line to 50. The second ends with element 17, at 30.
    EXPECT_EQ(rectangles->at(0), QRect(0, 100 - (36 + 5), 50, 36 + 5));
    EXPECT_EQ(rectangles->at(1), QRect(0, 130 - (36 + 5), 30, 36 + 5));
    std::vector<int32_t> covered;
    for (const QPointer<ElementArea>& area : range->areas) {
        covered.push_back(area->getElementIndex());
    }
    EXPECT_EQ(covered, (std::vector<int32_t> {10, 11, 12, 13, 14, 15, 16, 17}));

    // The covered areas are collected once.
    range->makeRectangles(m_lines);
    // A second call does not collect the areas again: there are still eight.
    EXPECT_EQ(range->areas.size(), 8u);
}

TEST_F(OverlayOnLinesTest, RectangleShapes)
{
    // Element 17 has no area.
    build(0, {17});
    constexpr int32_t kHeight = kTextSize + 5; // words without a style are the reader's text size
    const struct
    {
        const char* name;
        int64_t start;
        int64_t end;
        QVector<QRect> rectangles;
    } cases[] = {
        {"inside one line", number(1, 11), number(1, 12), {QRect(10, 100 - kHeight, 20, kHeight)}},
        {"across lines",
         number(1, 13),
         number(1, 16),
         {QRect(30, 100 - kHeight, 20, kHeight), QRect(0, 130 - kHeight, 20, kHeight)}},
        {"an end without an area gives no rectangle on its line",
         number(1, 13),
         number(1, 17),
         {QRect(30, 100 - kHeight, 20, kHeight)}},
        {"after the page", number(2, 0), number(2, 3), {}},
    };
    // Elements 11 and 12 span x 10 to 30. Elements 13 to 16 give 30 to 50 and 0 to 20. With the
    // end on the missing element 17, the second line gives no rectangle. A range after the page
    // gives an empty list rather than none.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<QVector<QRect>> rectangles = overlay(test.start, test.end)->makeRectangles(m_lines);
        ASSERT_TRUE(rectangles.has_value());
        EXPECT_EQ(*rectangles, test.rectangles);
    }
    TextSearchResultStress empty;
    EXPECT_FALSE(empty.makeRectangles(m_lines).has_value()) << "no start or end: no rectangles";
}

} // namespace
