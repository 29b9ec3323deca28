// The arrangement of a laid-out page: alignment, justification, vertical placement, baselines, pictures and
// paragraph boxes.
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QSize>
#include <gtest/gtest.h>

#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/ImageSize.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextStyle.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextPageService.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/qtreader/service/text/PageLayoutTest.h"
#include "tests/qtreader/service/text/TextBlockWriter.h"

namespace {

// The paragraph kind passed to every paragraph these tests write.
constexpr int32_t kParagraphCode = 51;
// One wide character, measured as 19 px in the cases below.
const char* const kHan = "\xE4\xB8\xAD"; // U+4E2D

std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// Left x of each area in list order; tests subtract these before and after a layout step to get
// each area's shift. Every area pointer must still be live, since each is dereferenced.
std::vector<int32_t> lefts(const TextLine& line)
{
    std::vector<int32_t> result;
    for (const QPointer<ElementArea>& area : line.textElementAreaList) {
        result.push_back(area->left);
    }
    return result;
}

std::string wordText(const ElementArea& area)
{
    // A deleted element or a non-word element such as a picture gives the empty string, so it
    // compares unequal to any word.
    if (area.element.isNull() || area.element->getKind() != TextElement::kWord) {
        return std::string();
    }
    return static_cast<const TextWordElement*>(area.element.data())->text;
}

// An invalid ParagraphPosition, used as buildTextLine's limit when no next page cuts the line.
ParagraphPosition nowhere()
{
    ParagraphPosition limit;
    limit.setInvalid();
    return limit;
}

std::shared_ptr<TextStyle> background(const std::string& colour)
{
    // The returned shared_ptr is a temporary in the callers' full expressions, so it lives until
    // the writer has taken the style.
    auto style = std::make_shared<TextStyle>();
    style->setBackgroundColour(colour);
    return style;
}

// A border of `code` on all four sides, each `width` wide (no width when `width.value` is negative).
std::shared_ptr<TextStyle> bordered(int32_t code, TextStyleLength width)
{
    auto style = std::make_shared<TextStyle>();
    for (auto side : {TextStyle::BorderSide::Left, TextStyle::BorderSide::Top, TextStyle::BorderSide::Right,
                      TextStyle::BorderSide::Bottom}) {
        style->setBorderStyle(side, code);
    }
    if (width.value >= 0) {
        // Walks every length key from the left to the bottom border width, which relies on those
        // keys being consecutive.
        for (int32_t key = TextStyle::kLengthBorderLeftWidth; key <= TextStyle::kLengthBorderBottomWidth; ++key) {
            style->setLength(key, width);
        }
    }
    return style;
}

// Adds a scratch page to PageLayoutTest, for lines built directly with buildTextLine rather than
// through a prepared spread.
class TextPageServiceArrangementTest : public PageLayoutTest
{
protected:
    // The page's lines, top to bottom.
    std::vector<TextLine*> lines(const TextPage& page)
    {
        std::vector<TextLine*> result;
        for (const QPointer<TextLine>& line : page.lines) {
            result.push_back(line.data());
        }
        return result;
    }

    // Handed to buildTextLine as the page being built; it is never prepared, so its lines stand at
    // x 0 without the margin.
    TextPage m_page;
};

TEST_F(TextPageServiceArrangementTest, JustificationSpreadsTheFreeWidthOverTheGaps)
{
    // Paragraphs without indent; characters start at element 2.
    openBlock([](TextBlockWriter& block, BookModel&) {
        block.paragraph(kParagraphCode, "aaaa bbbb cccc dddd eeee");
        block.paragraph(kParagraphCode, repeat(kHan, 12));
        block.paragraph(kParagraphCode, std::string("aaaa") + repeat(kHan, 12));
        block.paragraph(kParagraphCode, repeat(kHan, 9) + "ab cd");
    });
    // Three blanks and 10 free px: 3 px each and the first gap 1 px more; a blank moves with the word after it.
    const std::vector<int32_t> latin = {0, 0, 0, 0, 4, 4, 4, 4, 4, 7, 7, 7, 7, 7, 10, 10, 10, 10, 10};
    // Ten 19 px characters and 10 free px: nine gaps, one after each character but the last, 1 px each and the
    // first 1 px more.
    const std::vector<int32_t> wide = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Four letters (the last 1 px wider before a wide character) and eight wide characters: 193 px, 7 free px over
    // 7 gaps, all of it remainder.
    const std::vector<int32_t> mixed = {0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7};
    // Nine wide characters and a word (191 px; the blank after it did not fit): 9 free px over the nine gaps after
    // the wide characters, so that the word ends at the right edge, not beyond it.
    const std::vector<int32_t> wordAfterWide = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
    // Each case builds one line of its paragraph, requires it to be justified, and compares every
    // area's left before and after handleWordSpace with the expected shift.
    const struct
    {
        const char* name;
        int32_t paragraph;
        int32_t limit; // the element the next page starts at; -1 for none
        std::vector<int32_t> shifts;
    } cases[] = {
        {"a Latin line cut before a blank", 0, 2 + 19, latin},
        {"a full line of wide characters", 1, -1, wide},
        {"letters before wide characters", 2, -1, mixed},
        {"a word after wide characters", 3, -1, wordAfterWide},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TextParagraphService* text = paragraph(test.paragraph);
        ASSERT_NE(text, nullptr);
        ParagraphPosition limit = nowhere();
        if (test.limit >= 0) {
            // Element 2 + 19 is character 19 of "aaaa bbbb cccc dddd eeee", the blank before
            // "eeee", so the line is cut before that blank.
            limit.set(text, test.limit);
        }
        std::unique_ptr<TextLine> line = m_layout->buildTextLine(&m_page, nullptr, text, limit, 0);
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(line->justified);
        const std::vector<int32_t> before = lefts(*line);
        // The area count must match first, so a line broken elsewhere fails here rather than in
        // the index comparisons.
        ASSERT_EQ(before.size(), test.shifts.size());
        m_layout->handleWordSpace(line.get());
        const std::vector<int32_t> after = lefts(*line);
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i] - before[i], test.shifts[i]) << "area " << i;
        }
    }
    // A full line of wide characters ends exactly at the right edge, although the character that did not fit
    // counts in the line's wide characters.
    std::unique_ptr<TextLine> full = m_layout->buildTextLine(&m_page, nullptr, paragraph(1), nowhere(), 0);
    // Paragraph 1 has 12 wide characters and 10 fit on the line, yet wideCount is 11: the one that
    // did not fit is counted.
    EXPECT_EQ(full->wideCount, 11);
    m_layout->handleWordSpace(full.get());
    // Built lines stand at x 0, so the full width ends at kReadWidth; on a prepared page the same
    // edge is kMargin + kReadWidth.
    EXPECT_EQ(full->lastArea()->right, kReadWidth);

    // On a prepared page the justified line stands in screen coordinates.
    scriptPages({Position(0, 0, 0), Position(0, 0, 2 + 19)});
    show(0, 1);
    ASSERT_TRUE(prepare(1));
    const TextLine& cut = *pair().leftPage.lines.front();
    EXPECT_EQ(cut.getText().toStdString(), "aaaa bbbb cccc dddd");
    // Area 5 is the first "b": five characters of kCharWidth, the 4 px shift the Latin case gives
    // it, and the page margin.
    EXPECT_EQ(cut.textElementAreaList[5]->left, kMargin + 5 * kCharWidth + 4);
    EXPECT_EQ(cut.lastArea()->right, kMargin + kReadWidth);
}

TEST_F(TextPageServiceArrangementTest, CentredAndRightAlignedLinesMoveByTheirFreeWidth)
{
    // A wide character (19 px) and 18 or 17 letters leave 1 or 11 px free.
    const std::string free1 = std::string(kHan) + repeat("a", 18);
    const std::string free11 = std::string(kHan) + repeat("a", 17);
    // Alignment moves the whole line, so one shift applies to every area: centred gives half the
    // free width with integer division, 11 / 2 = 5 and 1 / 2 = 0, and right-aligned gives all of
    // it.
    const struct
    {
        const char* name;
        int32_t align;
        std::string text;
        int32_t shift;
    } cases[] = {
        {"centred, 1 px free: half of it truncates to nothing", 3, free1, 0},
        {"centred, 11 px free", 3, free11, 5},
        {"right-aligned, 11 px free", 2, free11, 11},
        {"right-aligned, 1 px free", 2, free1, 1},
        {"left-aligned", 1, free11, 0},
        {"justified text is left to the justification", 4, free11, 0},
    };
    openBlock([&](TextBlockWriter& block, BookModel&) {
        for (const auto& test : cases) {
            TextStyle style;
            style.setTextAlign(test.align);
            block.paragraph(kParagraphCode, test.text, &style);
        }
    });
    // Paragraph i holds case i's text and style, since the block was written in case order.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::unique_ptr<TextLine> line
            = m_layout->buildTextLine(&m_page, nullptr, paragraph(static_cast<int32_t>(i)), nowhere(), 0);
        ASSERT_NE(line, nullptr);
        const std::vector<int32_t> before = lefts(*line);
        m_layout->handleAlignment(line.get());
        const std::vector<int32_t> after = lefts(*line);
        for (std::size_t a = 0; a < before.size(); ++a) {
            EXPECT_EQ(after[a] - before[a], cases[i].shift) << "area " << a;
        }
    }
}

TEST_F(TextPageServiceArrangementTest, LinesTallerThanThePageNarrowTheSpacing)
{
    // Three one-line paragraphs: 3 x (18 + 25) = 129 px with their spacing, of which the 25 px below the last
    // line need no room on the page: 104 px.
    openBlock([](TextBlockWriter& block, BookModel&) {
        block.paragraph(kParagraphCode, "abc");
        block.paragraph(kParagraphCode, "def");
        block.paragraph(kParagraphCode, "ghi");
    });
    scriptPages({Position(0, 0, 0)});
    show(0);
    // The overflow is split over the three lines: 9 px takes 3 px from each gap, tops 60, 100,
    // 140; 10 px takes 3 each and the remainder 1 from the first gap, tops 60, 99 (60 + 18 + 25 -
    // 4), 139; for a height of 5 the 99 px overflow takes 33 from each 25 px gap, so lines stand
    // 10 px apart.
    const struct
    {
        const char* name;
        int32_t readHeight;
        std::vector<int32_t> tops;
    } cases[] = {
        {"room to spare: the spacing stays", 280, {60, 103, 146}},
        {"the lines just fit without the spacing below the last: the spacing stays", 104, {60, 103, 146}},
        {"10 px too tall: 3 less spacing, the first gap 1 px less again", 94, {60, 99, 139}},
        {"9 px too tall: 3 less spacing", 95, {60, 100, 140}},
        {"far too tall: the spacing turns negative and the lines overlap", 5, {60, 70, 80}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Only the reading height changes between cases; the area given is that height plus both
        // margins.
        m_service->config().setReaderAreaSize(QSize(kScreenWidth, test.readHeight + 2 * kMargin));
        ASSERT_TRUE(prepare(1));
        const std::vector<TextLine*> placed = lines(pair().leftPage);
        ASSERT_EQ(placed.size(), 3u);
        // usedHeight stays at the unnarrowed 129 px in every case; only the tops move.
        EXPECT_EQ(pair().leftPage.usedHeight, 129);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(placed[i]->top, test.tops[i]) << "line " << i;
            EXPECT_EQ(placed[i]->height, test.tops[i] + kTextSize) << "the height becomes the bottom y";
        }
    }
}

TEST_F(TextPageServiceArrangementTest, SubscriptsStandBelowAndSuperscriptsAboveTheLinesText)
{
    openBlock([](TextBlockWriter& block, BookModel&) {
        block.beginParagraph(kParagraphCode);
        block.text("a");
        TextStyle sub;
        // The style written after "a" applies to "b" only, up to the next style; emptyStyle
        // returns "d" to ordinary text.
        sub.setVerticalAlign(2);
        block.style(sub);
        block.text("b");
        TextStyle sup;
        sup.setVerticalAlign(3);
        block.style(sup);
        block.text("c");
        block.emptyStyle();
        block.text("d");
        block.endParagraph(kParagraphCode);
    });
    scriptPages({Position(0, 0, 0)});
    show(0);
    ASSERT_TRUE(prepare(1));
    const TextLine& line = *pair().leftPage.lines.front();
    ASSERT_EQ(line.textElementAreaList.size(), 4u);
    // Ordinary text stands the font's descent above the line's baseline.
    const int32_t ordinary = line.textElementAreaList.front()->baseline;
    EXPECT_LT(ordinary, line.baseline);
    const struct
    {
        std::string text;
        int32_t raise;
    } expected[] = {{"a", 0}, {"b", -(kTextSize / 4)}, {"c", kTextSize / 2}, {"d", 0}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ElementArea& area = *line.textElementAreaList[i];
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(wordText(area), expected[i].text);
        EXPECT_EQ(area.baseline, ordinary - expected[i].raise);
        // Each area spans the whole line band, top to the line's bottom y, whatever its own
        // baseline.
        EXPECT_EQ(area.top, line.top);
        EXPECT_EQ(area.bottom, line.height);
        EXPECT_EQ(area.lineBaseline, line.baseline);
    }
    EXPECT_EQ(line.textTop, line.baseline - kTextSize);
}

TEST_F(TextPageServiceArrangementTest, APageThatIsOnePictureIsCentredOnTheWholePage)
{
    openBlock([](TextBlockWriter& block, BookModel& model) {
        for (int32_t image = 0; image < 2; ++image) {
            block.beginParagraph(kParagraphCode);
            block.image(image, "p" + std::to_string(image) + ".png");
            block.endParagraph(kParagraphCode);
        }
        block.paragraph(kParagraphCode, "abc");
        // A picture element needs the picture's archive path: "book?member".
        model.setImagePath(0, 0, "pictures.epub?p0.png");
        model.setImagePath(0, 1, "pictures.epub?p1.png");
        // These thumbnail sizes are what the picture cases below centre: 100 x 30 and 40 x 20.
        model.setImageThumbnailSize(0, 0, ImageSize(100, 30));
        model.setImageThumbnailSize(0, 1, ImageSize(40, 20));
    });
    // Each picture is centred on the whole screen rather than the reading area, e.g. (kScreenWidth
    // - 100) / 2 across; on the right page of a spread one screen width is added.
    const struct
    {
        const char* name;
        int32_t pageMode;
        std::vector<Position> starts;
        int32_t left;
        int32_t top;
    } cases[] = {
        {"one page", 1, {{0, 0, 0}, {0, 1, 0}}, (kScreenWidth - 100) / 2, (kScreenHeight - 30) / 2},
        {"the right page of a spread",
         2,
         {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
         kScreenWidth + (kScreenWidth - 40) / 2,
         (kScreenHeight - 20) / 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        scriptPages(test.starts);
        show(0, 1, 2);
        ASSERT_TRUE(prepare(test.pageMode));
        const TextPage& page = test.pageMode == 1 ? pair().leftPage : pair().rightPage;
        ASSERT_EQ(page.lines.size(), 1u);
        ASSERT_EQ(page.lines.front()->textElementAreaList.size(), 1u);
        const ElementArea& image = *page.lines.front()->textElementAreaList.front();
        EXPECT_EQ(image.left, test.left);
        EXPECT_EQ(image.right, test.left + image.areaWidth);
        EXPECT_EQ(image.top, test.top);
        EXPECT_EQ(image.bottom, test.top + image.areaHeight);
    }

    // Among other lines a picture alone on its line is centred across the page, within its line.
    scriptPages({Position(0, 0, 0)});
    show(0);
    ASSERT_TRUE(prepare(1));
    const std::vector<TextLine*> placed = lines(pair().leftPage);
    ASSERT_EQ(placed.size(), 3u);
    const ElementArea& image = *placed[0]->textElementAreaList.front();
    EXPECT_EQ(image.left, (kScreenWidth - 100) / 2);
    EXPECT_EQ(image.top, placed[0]->top) << "the top of the line's text band (no margin or gap here)";
    EXPECT_EQ(image.bottom, placed[0]->baseline);
    EXPECT_EQ(image.bottom - image.top, 30);
}

TEST_F(TextPageServiceArrangementTest, ParagraphsOfOneBackgroundShareABox)
{
    // Red and blue are equally bright (brightness is all that is compared); dark grey is not. Paragraph 1 takes
    // two lines. The left page ends after paragraph 2; the right page holds paragraph 3.
    openBlock([](TextBlockWriter& block, BookModel&) {
        block.paragraph(kParagraphCode, "abc", background("#ff0000").get());
        block.paragraph(kParagraphCode, repeat("d", 25), background("#0000ff").get());
        block.paragraph(kParagraphCode, "ghi", background("#404040").get());
        block.paragraph(kParagraphCode, "jkl", background("#00ff00").get());
        block.paragraph(kParagraphCode, "mno");
    });
    scriptPages({Position(0, 0, 0), Position(0, 3, 0)});
    show(0, 1);
    ASSERT_TRUE(prepare(2));
    const std::vector<TextLine*> left = lines(pair().leftPage);
    ASSERT_EQ(left.size(), 4u);
    ASSERT_NE(left[0]->blockRect, nullptr);
    EXPECT_EQ(*left[0]->blockRect, QRect(kMargin, left[0]->top - 4, kReadWidth, left[2]->height - (left[0]->top - 4)))
        << "the first line's box starts 4 px above it and ends with the blue paragraph";
    // Lines inside a box get no blockRect of their own; only the line that opens the box holds it.
    EXPECT_EQ(left[1]->blockRect, nullptr);
    EXPECT_EQ(left[2]->blockRect, nullptr);
    ASSERT_NE(left[3]->blockRect, nullptr);
    // The grey box opens half the line space above its line, not 4 px as the first box of the page
    // does.
    const int32_t greyTop = left[3]->top - kLineSpace / 2;
    EXPECT_EQ(*left[3]->blockRect, QRect(kMargin, greyTop, kReadWidth, left[3]->height + 10 - greyTop))
        << "a box reaching the page's last line ends 10 px below it";
    for (const TextLine* line : left) {
        EXPECT_FALSE(line->hasBorder);
    }

    const std::vector<TextLine*> right = lines(pair().rightPage);
    ASSERT_EQ(right.size(), 2u);
    ASSERT_NE(right[0]->blockRect, nullptr);
    // The right page's box is shifted by one screen width plus the margin.
    EXPECT_EQ(right[0]->blockRect->x(), kScreenWidth + kMargin);
    EXPECT_EQ(right[0]->blockRect->top(), right[0]->top - 4);
    // QRect::bottom() is top + height - 1, hence the + 1 to compare with the line's bottom y.
    EXPECT_EQ(right[0]->blockRect->bottom() + 1, right[0]->height) << "the next line has no background";
    EXPECT_EQ(right[1]->blockRect, nullptr);
}

TEST_F(TextPageServiceArrangementTest, BordersContinueOverEqualBorders)
{
    constexpr int32_t kSolid = 1;
    constexpr int32_t kDashed = 2;
    const TextStyleLength px2 {2, TextStyle::kUnitPx};
    // A negative value makes bordered set no width at all.
    const TextStyleLength noWidth {-1, TextStyle::kUnitPx};
    // shared: the first line's box runs on to 10 px below the second line; secondOwnBox: the
    // second line opens a box of its own. The cases show 2 em and 2.7 px both counting as equal to
    // 2 px, while 3 px does not.
    const struct
    {
        const char* name;
        std::shared_ptr<TextStyle> first;
        std::shared_ptr<TextStyle> second;
        bool secondStyled;
        bool shared;
        bool secondOwnBox;
    } cases[] = {
        {"equal borders", bordered(kSolid, px2), bordered(kSolid, px2), true, true, false},
        {"equal widths in other units", bordered(kSolid, px2), bordered(kSolid, {2, TextStyle::kUnitEm}), true, true,
         false},
        {"equal whole widths", bordered(kSolid, px2), bordered(kSolid, {2.7, TextStyle::kUnitPx}), true, true, false},
        {"another width", bordered(kSolid, px2), bordered(kSolid, {3, TextStyle::kUnitPx}), true, false, true},
        {"another border style", bordered(kSolid, px2), bordered(kDashed, px2), true, false, true},
        {"no border after a border", bordered(kSolid, px2), std::make_shared<TextStyle>(), true, false, false},
        {"a missing width counts as 0", bordered(kSolid, noWidth), bordered(kSolid, {0, TextStyle::kUnitPx}), true,
         true, false},
        {"no style ends the box", bordered(kSolid, px2), bordered(kSolid, px2), false, false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Stays -1 unless the second paragraph is written bare, when it records the offset of that
        // paragraph's begin record.
        int64_t bareAddress = -1;
        openBlock([&](TextBlockWriter& block, BookModel&) {
            block.paragraph(kParagraphCode, "abc", test.first.get());
            if (test.secondStyled) {
                block.paragraph(kParagraphCode, "def", test.second.get());
            } else {
                bareAddress = block.offset();
                block.beginRegion(kParagraphCode); // a begin record with no style record after it
                block.text("def");
                block.endRegion(kParagraphCode);
            }
        });
        if (bareAddress >= 0) {
            // Registers the bare region's offset as paragraph 1 of block 0, so the layout meets it
            // as the second paragraph.
            ASSERT_TRUE(blockModel()->insertParagraphAddress(0, 1, bareAddress));
        }
        scriptPages({Position(0, 0, 0)});
        show(0);
        ASSERT_TRUE(prepare(1));
        const std::vector<TextLine*> placed = lines(pair().leftPage);
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_TRUE(placed[0]->hasBorder);
        ASSERT_NE(placed[0]->blockRect, nullptr);
        // y + height is one past the box's last row, the same measure as a line's height after
        // preparation.
        const int32_t bottom = placed[0]->blockRect->y() + placed[0]->blockRect->height();
        EXPECT_EQ(bottom, test.shared ? placed[1]->height + 10 : placed[0]->height);
        EXPECT_EQ(placed[1]->blockRect != nullptr, test.secondOwnBox) << "a line inside a box gets no box of its own";
    }
}

} // namespace
