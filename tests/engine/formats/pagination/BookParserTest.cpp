#include "engine/formats/pagination/BookParser.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/client/EngineSettings.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextStyle.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/FixedWidthLocalService.h"

namespace {

const std::string kCjk = "\xE4\xB8\xAD"; // U+4E2D, three bytes
const char* const kQuote = "\xE2\x80\x9C"; // U+201C, a quote of either script
const std::string kGreekAlpha = "\xE1\xBC\x80"; // U+1F00, alpha with psili: three bytes, no wide character
// "apothanein" in polytonic Greek: nine letters, the first and the eighth of them precomposed (three bytes).
const std::string kGreekWord = kGreekAlpha + "\xCF\x80\xCE\xBF\xCE\xB8\xCE\xB1\xCE\xBD\xCE\xB5\xE1\xBF\x96\xCE\xBD";

std::string repeat(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

// Layout with a 600 x 800 reading area, a 20-pixel font, word space 1 and Latin characters 10 pixels wide.
// Blocks other than 0 are used unless a test is about block 0, which alone may open with a cover image.
class BookParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        m_config.screenWidth = 640;
        m_config.screenHeight = 840;
        m_config.readWidth = 600;
        m_config.readHeight = 800;
        m_config.textSize = 20;
        m_config.lineSpace = 0;
        m_config.wordSpace = 1;
        m_config.density = 1.0f;
    }

    // Each line on a page of its own: a page holds exactly one 20-pixel line, so page starts are line starts.
    void useOneLinePerPage() { m_config.readHeight = 20; }

    void start(int32_t block = 1, int32_t platform = PlatformType::Mac)
    {
        m_parser = std::make_unique<BookParser>(&m_config, &m_local, platform, 0);
        m_parser->init();
        m_parser->startBlock(block);
    }

    // The events of a paragraph start, as the book reader relays them.
    void paragraph(int32_t index, const TextStyle* style = nullptr, int32_t kind = 51)
    {
        m_parser->endParagraph();
        m_parser->beginParagraph(index, kind);
        m_parser->startTextType(kind);
        m_parser->addParagraphStyle(style);
    }

    // The element index of every page start after page 0.
    std::vector<int32_t> laterPageStarts() const
    {
        std::vector<int32_t> starts;
        const std::shared_ptr<const BlockPageMap> pageMap = m_parser->getBlockPageMap();
        for (const auto& page : pageMap->pages) {
            if (page.first > 0) {
                starts.push_back(page.second.getElementIndex());
            }
        }
        return starts;
    }

    int32_t elementIndex() const
    {
        Position position;
        m_parser->getCurrentPosition(&position);
        return position.getElementIndex();
    }

    ReadAreaConfig m_config;
    FixedWidthLocalService m_local {10};
    std::unique_ptr<BookParser> m_parser;
};

TEST_F(BookParserTest, BlockStartsOnItsOwnPage)
{
    start(3);
    paragraph(0);
    m_parser->endParagraph();
    const auto pages = m_parser->getBlockPageMap();
    ASSERT_EQ(pages->pages.size(), 1u);
    EXPECT_EQ(pages->pageCount, 1);
    const Position& first = pages->pages.at(0);
    EXPECT_EQ(first.getBlockIndex(), 3);
    EXPECT_EQ(first.getParagraphIndex(), 0);
    EXPECT_EQ(first.getElementIndex(), 0);
    EXPECT_EQ(m_parser->getPageCount(), 0);
}

TEST_F(BookParserTest, LineHoldsTwentyEightCjkCharacters)
{
    // 28 characters take 588 of 600 pixels (21 each); the 29th begins the next line.
    useOneLinePerPage();
    start();
    paragraph(0);
    m_parser->addData(repeat(kCjk, 60));
    // Elements 0 and 1 are the text kind start and the paragraph style.
    EXPECT_EQ(laterPageStarts(), (std::vector<int32_t> {2 + 28, 2 + 56}));
    EXPECT_EQ(m_parser->getBlockPageMap()->pageCount, 3);
    EXPECT_EQ(elementIndex(), 2 + 60);
}

TEST_F(BookParserTest, LatinWordsMoveWholeToTheNextLine)
{
    // 60 Latin characters of 10 pixels fill a line exactly; the element index of the next line's start tells
    // where the line broke (2 + the byte offset of its first character).
    struct Case
    {
        const char* name;
        std::string text;
        int32_t nextLineStart;
    };
    const Case cases[] = {
        {"word tail moves", repeat("a", 55) + " " + repeat("b", 10), 2 + 56},
        {"short word tail moves", repeat("a", 30) + " " + repeat("b", 40), 2 + 31},
        {"one long word breaks at the overflowing letter", repeat("a", 70), 2 + 60},
        // Nothing hangs beyond the line's end: punctuation that does not fit takes its word along.
        {"overflowing comma takes its word along", repeat("a", 50) + " " + repeat("b", 9) + ",cd", 2 + 51},
        {"overflowing full stop takes its word along", repeat("a", 50) + " " + repeat("b", 9) + ".cd", 2 + 51},
        // A word longer than the line is cut before its last letter, so that its comma (a heading's full stop) does
        // not start the next line alone.
        {"a comma after a word that fills the line takes its last letter along", repeat("a", 60) + ",bcd", 2 + 59},
        {"a number keeps its thousands separator", repeat("a", 50) + " 12345678,000", 2 + 51},
        {"the line breaks after a comma and a blank", repeat("a", 50) + ", " + repeat("b", 10), 2 + 52},
        {"overflowing space ends the line", repeat("a", 60) + " bcd", 2 + 61},
        {"CJK character before the word stays", repeat("a", 50) + kCjk + repeat("b", 20), 2 + 51},
        // Precomposed Greek letters are letters of the word, measured like the others.
        {"Greek word moves whole", repeat("a", 55) + " " + kGreekWord, 2 + 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useOneLinePerPage();
        start();
        paragraph(0);
        m_parser->addData(c.text);
        const std::vector<int32_t> starts = laterPageStarts();
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.front(), c.nextLineStart);
    }
}

TEST_F(BookParserTest, LineBreakCharactersOpenBreakLines)
{
    struct Case
    {
        const char* name;
        std::string text;
        int32_t elementIndex;
        int32_t heightLeft;
        int32_t kind = 51; // the paragraph's; 9: preformatted text
    };
    // After the paragraph's first line 780 pixels are left; each break line takes a line's room, the text size
    // (20) and the line spacing (0 here), as the page layout lays it out.
    const Case cases[] = {
        // Every element is counted, so that page starts name the elements the reader lays out.
        {"LF; the single byte after it is laid out too", "ab\nc", 2 + 4, 780 - 20},
        // CR LF is one line end, as HTML reads it: the CR is an element that takes no room and ends no line.
        {"CR LF opens one line", "a\r\nbc", 2 + 5, 780 - 20},
        {"a lone CR opens a line", "a\rbc", 2 + 4, 780 - 20},
        {"CR LF twice opens two lines", "a\r\n\r\nb", 2 + 6, 780 - 40},
        {"a lone CR before CR LF opens a line of its own", "a\r\r\nb", 2 + 5, 780 - 40},
        {"LF CR opens two lines", "a\n\rb", 2 + 4, 780 - 40},
        {"LF at the start", "\nabc", 2 + 4, 780 - 20},
        {"CR LF at the start", "\r\nabc", 2 + 5, 780 - 20},
        // Right after the start of preformatted text a line end only separates the start tag from the text: its
        // elements take no room and open no line.
        {"LF after the start of preformatted text", "\nab\ncd", 2 + 6, 780 - 20, 9},
        {"CR LF after the start of preformatted text", "\r\nab\r\ncd", 2 + 8, 780 - 20, 9},
        {"CR LF lines of preformatted text", "ab\r\ncd\r\nef", 2 + 10, 780 - 40, 9},
        {"a lone CR after the start of preformatted text", "\rab\ncd", 2 + 6, 780 - 20, 9},
        {"a lone CR then CR LF after the start of preformatted text", "\r\r\nab", 2 + 5, 780 - 20, 9},
        {"two lone CRs after the start of preformatted text", "\r\rab", 2 + 4, 780 - 20, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        paragraph(0, nullptr, c.kind);
        m_parser->addData(c.text);
        EXPECT_EQ(elementIndex(), c.elementIndex);
        EXPECT_EQ(m_parser->getCurrentOverplusHeight(), c.heightLeft);
    }
}

TEST_F(BookParserTest, LineEndThatEndsTheParagraphOpensNoLine)
{
    // The page layout opens no line after a paragraph's last line end (preformatted text ending with one), but
    // does when anything follows it.
    start();
    paragraph(0);
    m_parser->addData("ab\n");
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 780 - 20);
    m_parser->endParagraph();
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 780);

    start();
    paragraph(0);
    m_parser->addData("ab\n");
    m_parser->addData("c");
    m_parser->endParagraph();
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 780 - 20);
}

TEST_F(BookParserTest, PagesBreakByReadHeightAndLineSpace)
{
    struct Case
    {
        int32_t readHeight;
        int32_t lineSpace;
        std::vector<int32_t> pageStarts; // element indices; line k starts at 2 + 28k
    };
    const Case cases[] = {
        {100, 5, {2 + 28 * 4, 2 + 28 * 8}}, // 25 pixels a line: 4 lines a page
        {100, 0, {2 + 28 * 5}}, // 20 pixels a line: 5 lines a page
        {120, 10, {2 + 28 * 4, 2 + 28 * 8}}, // 30 pixels a line: 4 lines a page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "readHeight " << c.readHeight << " lineSpace " << c.lineSpace);
        m_config.readHeight = c.readHeight;
        m_config.lineSpace = c.lineSpace;
        start();
        paragraph(0);
        m_parser->addData(repeat(kCjk, 28 * 10));
        EXPECT_EQ(laterPageStarts(), c.pageStarts);
    }
}

TEST_F(BookParserTest, ParagraphStylesSetMarginsIndentsAndLineHeights)
{
    auto style = [](std::initializer_list<std::pair<int32_t, TextStyleLength>> lengths) {
        auto result = std::make_unique<TextStyle>();
        for (const auto& length : lengths) {
            result->setLength(length.first, length.second);
        }
        return result;
    };
    struct Case
    {
        const char* name;
        std::unique_ptr<TextStyle> style;
        int32_t firstLineChars; // CJK characters on the first line
        int32_t heightLeft; // after the paragraph's first line, with line space 5
    };
    Case cases[] = {
        {"no style", nullptr, 28, 800 - 25},
        {"the reader's indent is two cells", style({{TextStyle::kLengthTextIndent, {2, TextStyle::kUnitCell}}}), 26,
         800 - 25},
        {"the book's indent of 3em", style({{TextStyle::kLengthTextIndent, {3, TextStyle::kUnitEm}}}), 25, 800 - 25},
        {"the book's indent of 1px", style({{TextStyle::kLengthTextIndent, {1, TextStyle::kUnitPx}}}), 27, 800 - 25},
        {"a hanging indent of -2.5em after a 60px margin",
         style({{TextStyle::kLengthMarginLeft, {60, TextStyle::kUnitPx}},
                {TextStyle::kLengthTextIndent, {-2.5, TextStyle::kUnitEm}}}),
         27, 800 - 25},
        {"a hanging indent goes back to the edge at most",
         style({{TextStyle::kLengthMarginLeft, {20, TextStyle::kUnitPx}},
                {TextStyle::kLengthTextIndent, {-3, TextStyle::kUnitEm}}}),
         28, 800 - 25},
        {"left margin and padding",
         style({{TextStyle::kLengthMarginLeft, {60, TextStyle::kUnitPx}},
                {TextStyle::kLengthPaddingLeft, {20, TextStyle::kUnitPx}}}),
         24, 800 - 25},
        {"auto margin takes nothing",
         style({{TextStyle::kLengthMarginLeft, {TextStyle::kAutoValue, 0}},
                {TextStyle::kLengthMarginTop, {TextStyle::kAutoValue, 0}}}),
         28, 800 - 25},
        {"margin top", style({{TextStyle::kLengthMarginTop, {30, TextStyle::kUnitPx}}}), 28, 800 - 30 - 25},
        {"line height 30 at 20", style({{TextStyle::kLengthLineHeight, {30, TextStyle::kUnitPx}}}), 28,
         800 - 20 - 5 - 10},
        {"h1 at 2em", style({{TextStyle::kLengthFontSize, {2.0, TextStyle::kUnitEm}}}), 14, 800 - 40 - 5},
        {"hr of 2 pixels", style({{TextStyle::kLengthFontSize, {2, TextStyle::kUnitPx}}}), 200, 800 - 2 - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_config.lineSpace = 5;
        start();
        paragraph(0, c.style.get());
        EXPECT_EQ(m_parser->getCurrentOverplusHeight(), c.heightLeft);
        const int32_t heightAfterFirstLine = m_parser->getCurrentOverplusHeight();
        // Fill the first line exactly, then one character more: that one opens the second line.
        m_parser->addData(repeat(kCjk, c.firstLineChars));
        EXPECT_EQ(m_parser->getCurrentOverplusHeight(), heightAfterFirstLine);
        m_parser->addData(kCjk + kCjk);
        EXPECT_LT(m_parser->getCurrentOverplusHeight(), heightAfterFirstLine);
    }
}

// A style given with a number keeps what was read from it for the next paragraphs with that number, but only until
// the parser starts again: the reader's text size may have changed in between, and with it every em of the style.
TEST_F(BookParserTest, AKeptParagraphStyleIsReadAgainAfterAStartWithAnotherTextSize)
{
    TextStyle style;
    style.setLength(TextStyle::kLengthFontSize, {2.0, TextStyle::kUnitEm});
    style.setLength(TextStyle::kLengthMarginTop, {1.0, TextStyle::kUnitEm});
    // The height two paragraphs of the style take, each with one character.
    const auto heightTaken = [this, &style](int32_t textSize, bool sameParser) {
        m_config.textSize = textSize;
        if (!sameParser) {
            start();
        } else {
            m_parser->init(); // the same parser, as the next pagination of the book takes it
            m_parser->startBlock(1);
        }
        for (int32_t index = 0; index < 2; ++index) {
            m_parser->endParagraph();
            m_parser->beginParagraph(index, 51);
            m_parser->startTextType(51);
            m_parser->addParagraphStyle(&style, 5);
            m_parser->addData(kCjk);
        }
        return m_config.readHeight - m_parser->getCurrentOverplusHeight();
    };
    const int32_t at20 = heightTaken(20, false);
    const int32_t at30 = heightTaken(30, false);
    ASSERT_GT(at30, at20);
    start();
    EXPECT_EQ(heightTaken(20, true), at20);
    EXPECT_EQ(heightTaken(30, true), at30);
    EXPECT_EQ(heightTaken(20, true), at20);
}

TEST_F(BookParserTest, MarginTopThatDoesNotFitStartsANewPageOnceThatTakesIt)
{
    m_config.readHeight = 100;
    m_config.lineSpace = 5;
    start();
    paragraph(0);
    m_parser->addData(repeat(kCjk, 28 * 3)); // three lines of 25 pixels: 25 left
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 25);
    TextStyle marginTop;
    marginTop.setLength(TextStyle::kLengthMarginTop, {30, TextStyle::kUnitPx});
    paragraph(1, &marginTop);
    const auto pages = m_parser->getBlockPageMap();
    ASSERT_EQ(pages->pageCount, 2);
    EXPECT_EQ(pages->pages.at(1).getParagraphIndex(), 1);
    EXPECT_EQ(pages->pages.at(1).getElementIndex(), 1);
    // The page layout sets the top margin of a paragraph that opens a page.
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 100 - 30 - 25);
}

TEST_F(BookParserTest, NoPageOpensEmptyBeforeAParagraphOrPictureTallerThanThePage)
{
    // What does not fit on a page of its own (a top margin and the first line, a line taller than the page, a
    // picture with the top margin it takes on its new page) still opens one page only: two pages never start at
    // the same place, so none of them shows empty.
    TextStyle bigMargin;
    bigMargin.setLength(TextStyle::kLengthMarginTop, {90, TextStyle::kUnitPx});
    TextStyle tallLine;
    tallLine.setLength(TextStyle::kLengthLineHeight, {150, TextStyle::kUnitPx});
    TextStyle smallMargin;
    smallMargin.setLength(TextStyle::kLengthMarginTop, {30, TextStyle::kUnitPx});
    const struct
    {
        const char* name;
        const TextStyle* style;
        int32_t pictureWidth; // 0: text
        int32_t pictureHeight;
    } cases[] = {
        {"a top margin with the first line taller than the page", &bigMargin, 0, 0},
        {"a line taller than the page", &tallLine, 0, 0},
        {"a picture with its top margin taller than the page", &smallMargin, 600, 90},
        {"a picture in the text taller than the page", nullptr, 100, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_config.readHeight = 100;
        start();
        paragraph(0);
        m_parser->addData("a");
        paragraph(1, c.style);
        if (c.pictureWidth > 0) {
            m_parser->addImage(ImageSize(c.pictureWidth, c.pictureHeight));
        }
        if (c.pictureWidth < 600) {
            m_parser->addData("b");
        }
        paragraph(2);
        m_parser->addData("c");
        m_parser->endParagraph();
        m_parser->endBlock();
        const std::shared_ptr<const BlockPageMap> pageMap = m_parser->getBlockPageMap();
        for (int32_t page = 1; page < pageMap->pageCount; ++page) {
            EXPECT_LT(pageMap->pages.at(page - 1), pageMap->pages.at(page)) << "page " << page;
            if (page >= 2) {
                EXPECT_GE(pageMap->pages.at(page).getParagraphIndex(), 2) << "page " << page;
            }
        }
    }
}

TEST_F(BookParserTest, PictureOpeningAPageStandsOnItInsteadOfLeavingItBlank)
{
    // A chapter that is one picture (a page of a picture book): the picture does not fit below its paragraph's
    // own empty line, but nothing shows on the page yet, so it stands there; no blank page comes before it. A
    // picture after text still opens the next page.
    const struct
    {
        const char* name;
        int32_t height;
        bool textBefore;
        int32_t pageCount;
    } cases[] = {
        {"a picture as tall as the page", 800, false, 1},
        {"a picture taller than what the empty line leaves", 790, false, 1},
        {"a picture after text", 790, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        paragraph(0);
        if (c.textBefore) {
            m_parser->addData("text");
            paragraph(1);
        }
        m_parser->addImage(ImageSize(600, c.height));
        m_parser->endParagraph();
        m_parser->endBlock();
        EXPECT_EQ(m_parser->getBlockPageMap()->pageCount, c.pageCount);
    }
}

TEST_F(BookParserTest, APictureThatFillsItsPageTakesTheBreakEndingItsLineWithIt)
{
    // A paragraph of pictures: a line break right after a picture ends the picture's line, as the page layout
    // sets it. When the picture fills its page, the next page starts where the layout's next line starts: after
    // the break (a picture follows), or with the next paragraph (nothing follows); never at the break, which the
    // layout would set as an empty line that pagination gave no room.
    const struct
    {
        const char* name;
        int32_t secondPicture; // the height of a picture after the break; 0: none
        Position pageStart;
    } cases[] = {
        {"the break ends the paragraph", 0, Position(1, 1, 0)},
        {"a picture follows the break", 100, Position(1, 0, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        paragraph(0);
        m_parser->addImage(ImageSize(600, 900)); // element 2, taller than the page
        m_parser->startTextType(BookParser::kTextTypeBr); // elements 3 and 4 (its style)
        m_parser->addStyle(nullptr);
        m_parser->endTextType();
        if (c.secondPicture > 0) {
            m_parser->addImage(ImageSize(600, c.secondPicture));
        }
        paragraph(1);
        m_parser->addData("text");
        m_parser->endParagraph();
        m_parser->endBlock();
        const std::shared_ptr<const BlockPageMap> pageMap = m_parser->getBlockPageMap();
        ASSERT_EQ(pageMap->pageCount, 2);
        const Position& page = pageMap->pages.at(1);
        EXPECT_EQ(page, c.pageStart) << "page 1 starts at " << page.getParagraphIndex() << "/"
                                     << page.getElementIndex();
    }
}

TEST_F(BookParserTest, BottomMarginIsTakenAlsoWhenTheParagraphCrossesAPage)
{
    TextStyle marginBottom;
    marginBottom.setLength(TextStyle::kLengthMarginBottom, {10, TextStyle::kUnitPx});
    start();
    paragraph(0, &marginBottom);
    m_parser->addData("a");
    m_parser->endParagraph();
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 780 - 10);

    m_config.readHeight = 60;
    start();
    paragraph(0, &marginBottom);
    m_parser->addData(repeat(kCjk, 28 * 4)); // crosses onto a second page
    const int32_t heightLeft = m_parser->getCurrentOverplusHeight();
    m_parser->endParagraph();
    // The page layout sets it below the paragraph's last line, on whichever page that stands.
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), heightLeft - 10);
}

TEST_F(BookParserTest, EmptyParagraphGivesItsFirstLineBack)
{
    start();
    paragraph(0);
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 780);
    paragraph(1);
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 780);
    m_parser->addData("x");
    paragraph(2);
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 760);
}

TEST_F(BookParserTest, LineBreakAfterAWrapOpensNoExtraLine)
{
    // Only a break that stands where a wrapped line starts, before anything is on that line, is passed over: the
    // page layout passes over exactly that one. Each break line takes a line's 20 pixels.
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<int32_t> heightsLeft; // after each of three breaks
    };
    const Case cases[] = {
        {"the wrapped line holds characters", repeat(kCjk, 40), {740, 720, 700}},
        {"the wrap dropped a blank and left the line empty", repeat(kCjk, 28) + "  ", {760, 740, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        paragraph(0);
        m_parser->addData(c.text); // wraps once: 760 left
        EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 760);
        for (const int32_t expected : c.heightsLeft) {
            m_parser->startTextType(BookParser::kTextTypeBr);
            m_parser->addStyle(nullptr);
            m_parser->endTextType();
            EXPECT_EQ(m_parser->getCurrentOverplusHeight(), expected);
        }
    }
}

TEST_F(BookParserTest, ImagesArePlacedInlineOrAlone)
{
    // Two waiting images are placed inline, in order, before the text's first character. The page layout sets a line
    // of text that holds pictures as high as its tallest element: the 20-pixel line becomes 40 pixels high.
    m_config.lineSpace = 5;
    start();
    paragraph(0);
    m_parser->addImage(ImageSize(30, 40));
    m_parser->addImage(ImageSize(50, 40));
    m_parser->addData("x");
    EXPECT_EQ(elementIndex(), 2 + 3);
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 775 - (40 - 20));
    EXPECT_EQ(m_parser->getCurrentOverplusWidth(), 600 - 80 - 10);

    // An image while the line holds text is placed at once; a taller one makes the line as high as it.
    m_parser->addImage(ImageSize(40, 50));
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 775 - (50 - 20));
    EXPECT_EQ(elementIndex(), 2 + 4);

    // An image taller than the page fills a page alone (here the block's page 0, where nothing shows before it);
    // the next element starts the following page.
    m_config.lineSpace = 0;
    start();
    paragraph(0);
    m_parser->addImage(ImageSize(100, 2000));
    m_parser->endParagraph();
    EXPECT_EQ(laterPageStarts(), (std::vector<int32_t> {3}));
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 800);
}

// A line break or an image that fills the page opens the next page before anything is on it: that page must
// start at an element that exists.
TEST_F(BookParserTest, PageStartsNameExistingElements)
{
    // After the paragraph's first line 780 pixels are left; a line break takes 20, so the 40th opens page 1 at
    // element 2 + 1 + 2 * 40 (each break is a text kind start and a style).
    const auto lineBreaks = [this](int count) {
        for (int i = 0; i < count; ++i) {
            m_parser->startTextType(BookParser::kTextTypeBr);
            m_parser->addStyle(nullptr);
            m_parser->endTextType();
        }
    };
    struct Case
    {
        const char* name;
        std::function<void()> events;
        std::vector<Position> pageStarts; // after page 0
    };
    const Case cases[] = {
        {"a page that the block's last line break opened is dropped",
         [&] {
             paragraph(0);
             m_parser->addData("a");
             lineBreaks(40);
             m_parser->endParagraph();
         },
         {}},
        {"a page that receives only line breaks shows nothing and is dropped",
         [&] {
             paragraph(0);
             m_parser->addData("a");
             lineBreaks(42);
             m_parser->endParagraph();
         },
         {}},
        {"a page that receives a word stays",
         [&] {
             paragraph(0);
             m_parser->addData("a");
             lineBreaks(41);
             m_parser->addData("b");
             m_parser->endParagraph();
         },
         {Position(1, 0, 83)}},
        {"the empty line a paragraph's last line break opens on a page of its own opens none: the next paragraph's "
         "first line, which does not fit either, opens it, and it starts with that paragraph, as it started when "
         "the empty line opened it (reading positions kept there still open it)",
         [&] {
             paragraph(0);
             m_parser->addData("a");
             lineBreaks(40);
             paragraph(1);
             m_parser->addData("b");
             m_parser->endParagraph();
         },
         {Position(1, 1, 0)}},
        {"the page after an image taller than the page at the block's end is dropped",
         [&] {
             paragraph(0);
             m_parser->addImage(ImageSize(100, 2000));
             m_parser->endParagraph();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        c.events();
        m_parser->endBlock();
        const std::shared_ptr<const BlockPageMap> pageMap = m_parser->getBlockPageMap();
        std::vector<int64_t> starts;
        for (const auto& page : pageMap->pages) {
            if (page.first > 0) {
                starts.push_back(page.second.getCurrentNumber());
            }
        }
        std::vector<int64_t> expected;
        for (const Position& position : c.pageStarts) {
            expected.push_back(position.getCurrentNumber());
        }
        EXPECT_EQ(starts, expected);
        EXPECT_EQ(pageMap->pageCount, static_cast<int32_t>(expected.size()) + 1);
        EXPECT_EQ(m_parser->getPageCount(), static_cast<int32_t>(expected.size()));
    }
}

TEST_F(BookParserTest, OnlyBlockZeroOpensWithAnImageAlone)
{
    auto blockPages = [this](int32_t block) {
        m_parser->startBlock(block);
        paragraph(0);
        m_parser->addImage(ImageSize(100, 100));
        m_parser->endParagraph();
        paragraph(1);
        m_parser->addData("text");
        m_parser->endParagraph();
        return m_parser->getBlockPageMap()->pageCount;
    };
    // Forward from the beginning: block 0 first.
    start(0);
    const int32_t forwardBlock0 = blockPages(0);
    const int32_t forwardBlock1 = blockPages(1);
    // Backward: block 1 first, then block 0; the pages of each block are the same.
    start(1);
    const int32_t backwardBlock1 = blockPages(1);
    const int32_t backwardBlock0 = blockPages(0);
    EXPECT_EQ(forwardBlock0, 2); // the cover's page, then the text's
    EXPECT_EQ(forwardBlock1, 1);
    EXPECT_EQ(backwardBlock0, forwardBlock0);
    EXPECT_EQ(backwardBlock1, forwardBlock1);
}

TEST_F(BookParserTest, NoBlankPageFollowsACoverWithOnlyEmptyParagraphsAfterIt)
{
    // The book's first block holds a cover and then only empty paragraphs (a wrapper that closes, a blank line):
    // the page opened after the cover shows nothing and is dropped. A block with text after its cover keeps it.
    const struct
    {
        const char* name;
        bool textAfter;
        int32_t pageCount;
    } cases[] = {
        {"empty paragraphs after the cover", false, 1},
        {"text after the cover", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(0);
        m_parser->startBlock(0);
        paragraph(0);
        m_parser->addImage(ImageSize(600, 900));
        m_parser->endParagraph();
        paragraph(1);
        m_parser->endParagraph();
        paragraph(2);
        if (c.textAfter) {
            m_parser->addData("text");
        }
        m_parser->endParagraph();
        m_parser->endBlock();
        EXPECT_EQ(m_parser->getBlockPageMap()->pageCount, c.pageCount);
    }
}

TEST_F(BookParserTest, ParagraphOpenAtTheEndOfAFileEndsOnThatFilesPages)
{
    // A file that is one picture directly in its body (a page of a comic): the reader ends that paragraph only
    // when the next file starts. Its picture, which waits for the paragraph's end, stands on its own file's page;
    // the next file's text opens that file's first page instead of leaving it blank.
    start(1);
    paragraph(0);
    m_parser->addImage(ImageSize(600, 790));
    m_parser->endBlock();
    EXPECT_EQ(m_parser->getBlockPageMap()->pageCount, 1);
    m_parser->startBlock(2);
    paragraph(0); // ends the previous file's paragraph first, as the reader does
    m_parser->addData("text");
    m_parser->endParagraph();
    m_parser->endBlock();
    const std::shared_ptr<const BlockPageMap> pages = m_parser->getBlockPageMap();
    EXPECT_EQ(pages->pageCount, 1);
    EXPECT_EQ(pages->pages.at(0), Position(2, 0, 0));
}

TEST_F(BookParserTest, EmptyLinesTakeTheRoomThePageLayoutGivesThem)
{
    // 20-pixel lines without spacing on an 800-pixel page. The page layout draws the line a paragraph's last line
    // break opens, which shows nothing, 5 pixels lower; a paragraph that holds only line breaks shows no line.
    const auto lineBreak = [this] {
        m_parser->startTextType(BookParser::kTextTypeBr);
        m_parser->addStyle(nullptr);
        m_parser->endTextType();
    };
    const struct
    {
        const char* name;
        bool text;
        int32_t room; // left on the page once the next paragraph's first line is taken
    } cases[] = {
        {"text, then a line break that ends the paragraph", true, 800 - 20 - 20 - 5 - 20},
        {"a paragraph of a line break only", false, 800 - 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        paragraph(0);
        if (c.text) {
            m_parser->addData("a");
        }
        lineBreak();
        paragraph(1);
        EXPECT_EQ(m_parser->getCurrentOverplusHeight(), c.room);
    }
}

TEST_F(BookParserTest, CharacterWiderThanTheLineStillAdvances)
{
    struct Case
    {
        const char* name;
        int32_t readWidth;
        int32_t latinWidth;
        std::string text;
        int32_t characters;
    };
    const Case cases[] = {
        {"CJK in a 15-pixel line", 15, 10, repeat(kCjk, 5), 5},
        {"Latin wider than the line", 600, 700, repeat("\xC3\xA9", 5), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedWidthLocalService wide(c.latinWidth);
        m_config.readWidth = c.readWidth;
        m_parser = std::make_unique<BookParser>(&m_config, &wide, PlatformType::Mac, 0);
        m_parser->init();
        m_parser->startBlock(1);
        paragraph(0);
        m_parser->addData(c.text);
        EXPECT_EQ(elementIndex(), 2 + c.characters);
        EXPECT_LE(m_parser->getBlockPageMap()->pageCount, 1); // 800 pixels hold every line
    }
}

TEST_F(BookParserTest, ALineThatAWrapOpensAtAParagraphsEndOpensNoPageWhenNothingGoesOnIt)
{
    // A heading in 30-pixel text whose characters are each wider than the 15-pixel line: each stands alone on its
    // line, and the wrap after the last one opens a line for what follows in the heading. Two such lines leave 25
    // pixels of the 85-pixel page, too little for a third but room for the next paragraph's 20-pixel line. When
    // the heading ends there, the page layout shows no line after its last character, so the paragraph after it
    // stands on the same page; text or a line break that goes on the line keeps it on the next page.
    const struct
    {
        const char* name;
        int32_t following; // 0: nothing; 1: a span of text; 2: a line break
        int32_t pages;
    } cases[] = {
        {"the heading ends", 0, 1},
        {"a span of text follows", 1, 2},
        {"a line break follows", 2, 2},
    };
    TextStyle heading;
    heading.setLength(TextStyle::kLengthFontSize, TextStyleLength {1.5, TextStyle::kUnitEm});
    m_config.readWidth = 15;
    m_config.readHeight = 85;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        paragraph(0, &heading, 31);
        m_parser->addData(repeat(kCjk, 2));
        if (c.following == 1) {
            m_parser->startTextType(28);
            m_parser->addStyle(nullptr);
            m_parser->addData(kCjk);
            m_parser->endTextType();
        } else if (c.following == 2) {
            m_parser->startTextType(BookParser::kTextTypeBr);
            m_parser->addStyle(nullptr);
            m_parser->endTextType();
        }
        paragraph(1);
        m_parser->addData("a");
        if (c.pages == 1) {
            EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 85 - 30 - 30 - 20);
        }
        m_parser->endParagraph();
        m_parser->endBlock();
        EXPECT_EQ(m_parser->getBlockPageMap()->pageCount, c.pages);
    }
}

TEST_F(BookParserTest, WordWalkStopsAtALineBreak)
{
    // The word that overflows after the LF is the line's only word: it breaks at the overflowing letter
    // instead of walking back over the LF to the blank before it.
    start();
    paragraph(0);
    m_parser->addData("ab c\n" + repeat("d", 70));
    EXPECT_EQ(elementIndex(), 2 + 5 + 70);
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), 780 - 20 - 20);
    EXPECT_EQ(m_parser->getCurrentOverplusWidth(), 600 - 100);
}

TEST_F(BookParserTest, TextKindEndWithoutStartChangesNothing)
{
    start();
    m_parser->endTextType();
    m_parser->endTextType();
    paragraph(0);
    m_parser->endTextType(); // closes the paragraph's own entry
    m_parser->endTextType();
    m_parser->addData("abc");
    EXPECT_EQ(elementIndex(), 2 + 3);
    EXPECT_EQ(m_parser->getCurrentOverplusWidth(), 600 - 30);
}

// An element closed in a later paragraph than it opened in (a link around paragraphs, say) leaves that paragraph's
// text in the paragraph's own font, never in the font of a paragraph before it.
TEST_F(BookParserTest, TextKindEndNeverBringsBackAnEarlierParagraphsFont)
{
    TextStyle sixteen;
    sixteen.setLength(TextStyle::kLengthFontSize, {16, TextStyle::kUnitPx});
    std::vector<int32_t> widths;
    for (const bool strayEnd : {false, true}) {
        start(1, PlatformType::Android); // Android widths follow the font size
        paragraph(0, &sixteen);
        m_parser->addData("ab");
        paragraph(1);
        if (strayEnd) {
            m_parser->endTextType();
        }
        const int32_t before = m_parser->getCurrentOverplusWidth();
        m_parser->addData("abc");
        widths.push_back(before - m_parser->getCurrentOverplusWidth());
    }
    EXPECT_EQ(widths[1], widths[0]);
    EXPECT_GT(widths[0], 3 * 10); // the paragraph's 20 px, wider than 16 px characters (10 px each)
}

TEST_F(BookParserTest, CharacterWidthsByPlatform)
{
    TextStyle sixteen;
    sixteen.setLength(TextStyle::kLengthFontSize, {16, TextStyle::kUnitPx});
    struct Case
    {
        int32_t platform;
        std::string text;
        int32_t width;
        std::vector<std::string> measured;
    };
    const Case cases[] = {
        {PlatformType::Android, "a", 10, {}}, // 16 / 3 * 2
        {PlatformType::Android, kCjk, 17, {}},
        {PlatformType::Android, "a" + kCjk, 10 + 1 + 17, {}}, // a three-byte character follows: one word space
        {PlatformType::Mac, "a", 10, {"a"}},
        {PlatformType::Mac, kCjk, 17, {}},
        {PlatformType::Mac, "\xC3\xA9", 10, {"\xC3\xA9"}},
        {PlatformType::Mac, kGreekAlpha, 10, {kGreekAlpha}}, // a precomposed letter: measured
        {PlatformType::Mac, "a" + kGreekAlpha, 20, {"a", kGreekAlpha}}, // and no wide character: no word space
        {PlatformType::Mac, kGreekAlpha + kCjk, 10 + 1 + 17, {kGreekAlpha}},
        // General punctuation, superscripts and the letter-like symbols up to U+218F are measured; the arrows after
        // them take a cell.
        {PlatformType::Mac, "\xE2\x80\x9D", 10, {"\xE2\x80\x9D"}}, // right double quotation mark
        {PlatformType::Mac, "\xE2\x81\xBF", 10, {"\xE2\x81\xBF"}}, // superscript n
        {PlatformType::Mac, "\xE2\x82\xAC", 10, {"\xE2\x82\xAC"}}, // euro sign
        {PlatformType::Mac, "\xE2\x86\x90", 17, {}}, // leftwards arrow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "platform " << c.platform << " text " << c.text);
        FixedWidthLocalService local(10);
        m_parser = std::make_unique<BookParser>(&m_config, &local, c.platform, 0);
        m_parser->init();
        m_parser->startBlock(1);
        paragraph(0, &sixteen);
        m_parser->addData(c.text);
        EXPECT_EQ(m_parser->getCurrentOverplusWidth(), 600 - c.width);
        EXPECT_EQ(local.measuredTexts(), c.measured);
    }
    EXPECT_EQ(BookParser::getCharWidth(16, "a"), 10);
}

// A character is asked of the local service once per font and character before it, from block to block; fonts the
// book registers (a CSS family may stand for another face then) have it measured again.
TEST_F(BookParserTest, ACharacterIsMeasuredOncePerFontAndPartnerUntilFontsAreRegistered)
{
    TextStyle bold;
    bold.setFontWeight(TextStyle::fontWeightCode("bold"));
    start();
    paragraph(0);
    m_parser->addData("abab");
    m_parser->startTextType(28);
    m_parser->addStyle(&bold);
    m_parser->addData("ab");
    m_parser->endTextType();
    m_parser->addData("ba");
    EXPECT_EQ(m_local.measuredTexts(), (std::vector<std::string> {"a", "b", "a", "a", "b", "b"}));
    EXPECT_EQ(m_parser->getCurrentOverplusWidth(), 600 - 80);

    // The widths change when the book registers a font: they are measured again, and the new ones count.
    m_parser->forgetMeasuredWidths();
    m_local.widenFaces(5, 0);
    m_parser->startTextType(28);
    m_parser->addStyle(&bold);
    m_parser->addData("ab");
    EXPECT_EQ(m_parser->getCurrentOverplusWidth(), 600 - 80 - 30);
    m_parser->endTextType();
    // The next block still knows them.
    m_parser->startBlock(2);
    paragraph(0);
    m_parser->startTextType(28);
    m_parser->addStyle(&bold);
    m_parser->addData("ab");
    EXPECT_EQ(m_parser->getCurrentOverplusWidth(), 600 - 30);
    EXPECT_EQ(m_local.measuredTexts(), (std::vector<std::string> {"a", "b", "a", "a", "b", "b", "a", "b"}));
}

TEST_F(BookParserTest, TextIsMeasuredInTheWeightAndSlantItIsPaintedIn)
{
    // Characters measure 10 pixels, 5 more in bold and 2 more in italic. A paragraph lays out "aa", a span of
    // another style "aa", then "aa" again after the span's end; the room used tells each piece's face.
    m_local.widenFaces(5, 2);
    TextStyle plain;
    TextStyle bold;
    bold.setFontWeight(TextStyle::fontWeightCode("bold"));
    TextStyle bolder; // what b and strong elements set
    bolder.setFontWeight(TextStyle::fontWeightCode("bolder"));
    TextStyle italic;
    italic.setFontStyle(TextStyle::fontStyleCode("italic"));
    TextStyle boldItalic;
    boldItalic.setFontWeight(TextStyle::fontWeightCode("bold"));
    boldItalic.setFontStyle(TextStyle::fontStyleCode("oblique"));
    TextStyle heavy; // font-weight: 700
    heavy.setFontWeight(TextStyle::fontWeightCode("700"));
    TextStyle light; // font-weight: lighter, or 300
    light.setFontWeight(TextStyle::fontWeightCode("lighter"));
    TextStyle book;
    book.setFontWeight(TextStyle::fontWeightCode("300"));
    struct Case
    {
        const char* name;
        const TextStyle* paragraphStyle;
        const TextStyle* spanStyle;
        int32_t used;
    };
    const Case cases[] = {
        {"plain throughout", &plain, &plain, 20 + 20 + 20},
        {"bold span in a plain paragraph", &plain, &bolder, 20 + 30 + 20},
        {"bold paragraph", &bold, &bold, 30 + 30 + 30},
        {"italic span in a plain paragraph", &plain, &italic, 20 + 24 + 20},
        {"bold and slanted span in a bold paragraph", &bold, &boldItalic, 30 + 34 + 30},
        {"a span of weight 700 in a plain paragraph", &plain, &heavy, 20 + 30 + 20},
        {"a paragraph of weight 700", &heavy, &heavy, 30 + 30 + 30},
        {"a lighter span in a bold paragraph", &bold, &light, 30 + 20 + 30},
        {"a span of weight 300 in a paragraph of weight 700", &heavy, &book, 30 + 20 + 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        paragraph(0, c.paragraphStyle);
        m_parser->addData("aa");
        m_parser->startTextType(28);
        m_parser->addStyle(c.spanStyle);
        m_parser->addData("aa");
        m_parser->endTextType();
        m_parser->addData("aa");
        EXPECT_EQ(m_parser->getCurrentOverplusWidth(), 600 - c.used);
    }
}

// Pagination measures text at the pixel size the page layout draws it at: a font size is converted in single
// precision and truncated, without the rounding step of other lengths, which would take a fractional em size one
// pixel up and fit fewer characters on a line than the layout shows (wide characters take size + word space).
TEST_F(BookParserTest, TextIsMeasuredAtTheSizeItIsDrawnAt)
{
    struct Case
    {
        const char* name;
        double value;
        int32_t unit;
        int32_t pixels;
    };
    const Case cases[] = {
        {"a fractional em size is truncated", 0.87, TextStyle::kUnitEm, 17},
        {"a nested em size", 0.85 * 0.8, TextStyle::kUnitEm, 13},
        {"a whole em size", 1.8, TextStyle::kUnitEm, 36},
        {"a subscript of the text size", static_cast<double>(0.7f), TextStyle::kUnitEm, 14},
        {"per cent", 85, TextStyle::kUnitPercent, 17},
        {"a fractional point size", 10.5, TextStyle::kUnitPt, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle sized;
        sized.setLength(TextStyle::kLengthFontSize, TextStyleLength {c.value, c.unit});
        EXPECT_EQ(TextStyle::fontSizeToPixel(c.value, c.unit, m_config.textSize), c.pixels);
        // As a paragraph's size.
        start();
        paragraph(0, &sized);
        int32_t before = m_parser->getCurrentOverplusWidth();
        m_parser->addData(kCjk);
        EXPECT_EQ(before - m_parser->getCurrentOverplusWidth(), c.pixels + 1);
        // As a span's in a paragraph of the text size.
        start();
        paragraph(0);
        m_parser->startTextType(28);
        m_parser->addStyle(&sized);
        before = m_parser->getCurrentOverplusWidth();
        m_parser->addData(kCjk);
        m_parser->endTextType();
        EXPECT_EQ(before - m_parser->getCurrentOverplusWidth(), c.pixels + 1);
    }
}

// The layout reads a style's lengths back from the block file, as six-decimal text plus 0.00001: a nested size
// such as 1.4em in 1.5em (2.0999999999999996 em) is drawn at 2.1 em, and pagination must count it so, or the lines
// counted are a pixel per character narrower than the lines drawn. A size set below a pixel is drawn at the text
// size, whatever the paragraph's.
TEST_F(BookParserTest, LengthsAreCountedAsTheLayoutReadsThemBack)
{
    m_config.textSize = 30;
    struct Case
    {
        const char* name;
        double paragraphEm; // the paragraph's font size
        double spanEm; // the span's font size (0: no span)
        double marginEm; // the paragraph's left margin
        int32_t charWidth; // of a CJK character: its pixel size and the word space
        int32_t margin;
    };
    const Case cases[] = {
        {"a nested size drawn at 2.1 em", 1.4 * 1.5, 0, 0, 63 + 1, 0},
        {"a nested size drawn at 4.2 em", 1.4 * 3, 0, 0, 126 + 1, 0},
        {"a span of a nested size", 1, 1.2 * 1.75, 0, 63 + 1, 0},
        {"a nested margin", 1, 0, 1.4 * 1.5, 30 + 1, 63},
        {"a span below a pixel in a larger paragraph", 2, 0.02, 0, 30 + 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle paragraphStyle;
        paragraphStyle.setLength(TextStyle::kLengthFontSize, TextStyleLength {c.paragraphEm, TextStyle::kUnitEm});
        if (c.marginEm > 0) {
            paragraphStyle.setLength(TextStyle::kLengthMarginLeft, TextStyleLength {c.marginEm, TextStyle::kUnitEm});
        }
        TextStyle span;
        span.setLength(TextStyle::kLengthFontSize, TextStyleLength {c.spanEm, TextStyle::kUnitEm});
        start();
        paragraph(0, &paragraphStyle);
        EXPECT_EQ(600 - m_parser->getCurrentOverplusWidth(), c.margin);
        if (c.spanEm > 0) {
            m_parser->startTextType(28);
            m_parser->addStyle(&span);
        }
        const int32_t before = m_parser->getCurrentOverplusWidth();
        m_parser->addData(kCjk);
        EXPECT_EQ(before - m_parser->getCurrentOverplusWidth(), c.charWidth);
    }
}

// Font sizes nested in font sizes multiply past any page (or past the int range): text is measured at
// TextStyle::kMaxFontPixels at most, each such character takes a page of its own, and the text after it goes on.
TEST_F(BookParserTest, HugeFontSizesAreMeasuredAtTheLargestSize)
{
    struct Case
    {
        const char* name;
        double value;
        int32_t unit;
    };
    const Case cases[] = {
        {"a billion em", 1e9, TextStyle::kUnitEm},
        {"twenty levels of 200%", 100.0 * 1048576, TextStyle::kUnitPercent},
        {"past the single-precision range", 1e300, TextStyle::kUnitEm},
        {"a huge point size", 1e12, TextStyle::kUnitPt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextStyle::fontSizeToPixel(c.value, c.unit, m_config.textSize), TextStyle::kMaxFontPixels);
        TextStyle huge;
        huge.setLength(TextStyle::kLengthFontSize, TextStyleLength {c.value, c.unit});
        for (const bool asParagraph : {false, true}) {
            SCOPED_TRACE(asParagraph ? "as the paragraph's size" : "as a span's");
            start();
            paragraph(0, asParagraph ? &huge : nullptr);
            m_parser->addData(kCjk);
            m_parser->startTextType(28);
            m_parser->addStyle(&huge);
            m_parser->addData(kCjk + kCjk);
            m_parser->endTextType();
            m_parser->addData(kCjk);
            paragraph(1);
            m_parser->addData(repeat(kCjk, 10));
            m_parser->endParagraph();
            // Four characters at most that size, each on a page or two of its own, and a last page of text.
            EXPECT_GE(m_parser->getPageCount(), 3);
            EXPECT_LE(m_parser->getPageCount(), 12);
            EXPECT_GE(m_parser->getCurrentOverplusHeight(), 0);
            EXPECT_LE(m_parser->getCurrentOverplusHeight(), m_config.readHeight);
        }
    }
}

// A paragraph's margins, paddings and line height take the room the page layout gives them: converted against the
// paragraph's font size in single precision and truncated (a point length counts from that size, too).
TEST_F(BookParserTest, ParagraphBoxesTakeTheRoomTheLayoutGivesThem)
{
    struct Case
    {
        const char* name;
        int32_t id;
        double value;
        int32_t unit;
        double fontSize; // of the paragraph, in em of the text size (20)
        int32_t width; // taken from the line
        int32_t height; // taken from the page by the first line
    };
    const Case cases[] = {
        {"a whole em margin", TextStyle::kLengthMarginLeft, 2, TextStyle::kUnitEm, 1, 40, 20},
        {"a fractional em margin", TextStyle::kLengthMarginLeft, 0.33, TextStyle::kUnitEm, 1, 6, 20},
        {"a padding of a smaller paragraph", TextStyle::kLengthPaddingRight, 0.85, TextStyle::kUnitEm, 0.85, 14, 17},
        {"a point margin of a smaller paragraph", TextStyle::kLengthMarginLeft, 12, TextStyle::kUnitPt, 0.85, 19, 17},
        {"a fractional top margin", TextStyle::kLengthMarginTop, 0.33, TextStyle::kUnitEm, 1, 0, 6 + 20},
        {"a fractional line height", TextStyle::kLengthLineHeight, 1.36, TextStyle::kUnitEm, 1, 0, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style;
        style.setLength(TextStyle::kLengthFontSize, TextStyleLength {c.fontSize, TextStyle::kUnitEm});
        style.setLength(c.id, TextStyleLength {c.value, c.unit});
        start();
        paragraph(0, &style);
        EXPECT_EQ(600 - m_parser->getCurrentOverplusWidth(), c.width);
        EXPECT_EQ(800 - m_parser->getCurrentOverplusHeight(), c.height);
    }
}

// A character that follows another one of its run of text is measured after it, so that the font's kerning
// between the two counts (the page layout measures it so): here "V" after "A" takes 5 pixels, not 10. A style
// between the two ends the run; the end of a text kind does not, as it adds no element.
TEST_F(BookParserTest, CharactersAreMeasuredAfterTheOneBeforeThem)
{
    class KerningLocalService : public FixedWidthLocalService
    {
    public:
        KerningLocalService()
            : FixedWidthLocalService(10)
        { }
        int32_t measureTextAfter(int32_t fontSize, const std::string& previous, const std::string& text,
                                 const std::string& fontFamily, bool bold, bool italic, bool latinFace) override
        {
            return previous == "A" && text == "V" ? 5
                                                  : measureText(fontSize, text, fontFamily, bold, italic, latinFace);
        }
    };
    struct Case
    {
        const char* name;
        std::function<void(BookParser&)> lay;
        int32_t used;
    };
    const Case cases[] = {
        {"a kerned pair in one piece", [](BookParser& parser) { parser.addData("AVA"); }, 25},
        {"a style between the two",
         [](BookParser& parser) {
             parser.addData("A");
             parser.addStyle(nullptr);
             parser.addData("V");
         },
         20},
        {"the end of a text kind between the two",
         [](BookParser& parser) {
             parser.startTextType(53);
             parser.addStyle(nullptr);
             parser.addData("A");
             parser.endTextType();
             parser.addData("V");
         },
         15},
        {"a line end between the two", [](BookParser& parser) { parser.addData("A\nV"); }, 10},
        {"wide characters are not measured", [](BookParser& parser) { parser.addData("A" + kCjk + "V"); },
         10 + 1 + 21 + 10},
    };
    KerningLocalService kerning;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_parser = std::make_unique<BookParser>(&m_config, &kerning, PlatformType::Mac, 0);
        m_parser->init();
        m_parser->startBlock(1);
        paragraph(0);
        const int32_t before = m_parser->getCurrentOverplusWidth();
        c.lay(*m_parser);
        EXPECT_EQ(before - m_parser->getCurrentOverplusWidth(), c.used);
    }
}

TEST_F(BookParserTest, PunctuationRulesKeepCharactersTogether)
{
    const std::string fullStop = "\xE3\x80\x82"; // U+3002
    const std::string openParenthesis = "\xEF\xBC\x88"; // U+FF08
    EngineSettings::setLineBreakPunctuation({fullStop}, {openParenthesis});
    struct Case
    {
        const char* name;
        std::string text;
        int32_t nextLineStart;
    };
    const Case cases[] = {
        // Nothing hangs beyond the line's end: the character before the marks goes along with them.
        {"full stop takes the character before it along", repeat(kCjk, 28) + fullStop + kCjk + kCjk, 2 + 27},
        {"two closing marks take the character before them along", repeat(kCjk, 28) + fullStop + fullStop + kCjk + kCjk,
         2 + 27},
        {"opening parenthesis moves with the next character", repeat(kCjk, 27) + openParenthesis + repeat(kCjk, 3),
         2 + 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useOneLinePerPage();
        start();
        paragraph(0);
        m_parser->addData(c.text);
        const std::vector<int32_t> starts = laterPageStarts();
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.front(), c.nextLineStart);
    }
    EngineSettings::setLineBreakPunctuation({}, {});
}

TEST_F(BookParserTest, ContainerParagraphsLayNothingOut)
{
    start();
    paragraph(0, nullptr, 60);
    const int32_t height = m_parser->getCurrentOverplusHeight();
    m_parser->addData("abc");
    m_parser->addImage(ImageSize(10, 10));
    m_parser->endParagraph();
    EXPECT_EQ(m_parser->getCurrentOverplusHeight(), height);
    EXPECT_EQ(elementIndex(), 0);
}

// A cancelled parse does not lay a huge paragraph out to its end: the piece stops within a few thousand
// characters once the book model's cancel flag is up, and only then.
TEST_F(BookParserTest, ARowTallerThanAPageStartsWhereItsFirstLinesFitAndGoesOnWhereACellsLineStarts)
{
    // A one-cell row of lines of "ab" (paragraphs in the cell) after lines of text: 25 px a line (20 and the cell
    // padding), 31 lines fit a page of 800 with the row's extra height (31 * 25 - 5 + 10 = 780). Line k of the row
    // starts at element 4 + 4k (elements 0 and 1: the row's region and style; 2 and 3: the cell's).
    struct Case
    {
        const char* name;
        int32_t linesBefore; // lines of text before the table (20 px each)
        int32_t rowLines;
        std::vector<Position> pageStarts; // after the first
        int32_t firstRoom; // the room stored for the row; 0: none
    };
    const Case cases[] = {
        // The room left under one line holds the row's first 31 lines, as a page would.
        {"under a line", 1, 60, {Position(1, 2, 4 + 4 * 31)}, 780},
        {"over three pages", 1, 80, {Position(1, 2, 4 + 4 * 31), Position(1, 2, 4 + 4 * 62)}, 780},
        // 40 px left hold one line of the row (20 + 10), not two.
        {"one line fits the room left", 38, 60, {Position(1, 2, 4 + 4 * 1), Position(1, 2, 4 + 4 * 32)}, 40},
        // 20 px left do not hold the row's first line: the row opens a page, as before.
        {"its first line does not fit", 39, 60, {Position(1, 2, 0), Position(1, 2, 4 + 4 * 31)}, 0},
        {"at the top of the block", 0, 60, {Position(1, 2, 4 + 4 * 31)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        paragraph(0);
        std::string before;
        for (int32_t line = 0; line < c.linesBefore; ++line) {
            before += line == 0 ? "a" : "\na";
        }
        m_parser->addData(before);
        paragraph(1, nullptr, 80);
        paragraph(2, nullptr, 82);
        m_parser->startTextType(83);
        m_parser->addStyle(nullptr);
        m_parser->addData("ab");
        for (int line = 1; line < c.rowLines; ++line) {
            m_parser->startTextType(51);
            m_parser->addStyle(nullptr);
            m_parser->addData("ab");
            m_parser->endTextType();
        }
        m_parser->endTextType();
        paragraph(3);
        m_parser->addData("After the table.");
        m_parser->endParagraph();
        // The pages published while the block is laid out carry the room too.
        const std::map<int32_t, int32_t> rooms
            = c.firstRoom != 0 ? std::map<int32_t, int32_t> {{2, c.firstRoom}} : std::map<int32_t, int32_t>();
        const std::shared_ptr<const BlockPageMap> published = m_parser->getFinishedPages();
        ASSERT_NE(published, nullptr);
        EXPECT_EQ(published->rowRooms, rooms);
        m_parser->endBlock();
        const std::shared_ptr<const BlockPageMap> pages = m_parser->getBlockPageMap();
        std::vector<Position> starts;
        for (const auto& [index, position] : pages->pages) {
            if (index > 0) {
                starts.push_back(position);
            }
        }
        EXPECT_EQ(starts, c.pageStarts) << "the text after the row fits its last page";
        EXPECT_EQ(pages->rowRooms, rooms);
    }
}

TEST_F(BookParserTest, ARowHoldingMoreCellsThanTheFirstGetsAColumnForEach)
{
    // The table's start counts four columns over all its rows: of 150 px each (14 characters a line), though its
    // first row holds two cells. Every row of one-line cells is 20 + 10 px high.
    TextStyle tableStart;
    tableStart.setTableColumns(4);
    const auto row = [this](int32_t index, const std::vector<std::string>& cells) {
        paragraph(index, nullptr, 82);
        for (const std::string& text : cells) {
            m_parser->startTextType(83);
            m_parser->addStyle(nullptr);
            m_parser->addData(text);
            m_parser->endTextType();
        }
    };
    const auto left = [this]() { return m_parser->getCurrentOverplusHeight(); };
    start();
    paragraph(0, &tableStart, 80);
    row(1, {"a", "b"});
    row(2, {"a", "b", "c", "abcdefghij"});
    const int32_t afterFirst = left();
    row(3, {"abcdefghijklmn", "b", "c", "abcdefghijklmn"});
    const int32_t afterSecond = left();
    row(4, {"a"});
    EXPECT_EQ(afterFirst - afterSecond, 20 + TableRowLayout::kRowExtraHeight) << "the fourth cell holds its word";
    EXPECT_EQ(afterSecond - left(), 20 + TableRowLayout::kRowExtraHeight);
    paragraph(5);
    m_parser->endParagraph();
    m_parser->endBlock();
}

TEST_F(BookParserTest, ALongPieceStopsSoonAfterTheCancelFlag)
{
    BookInfo book;
    book.bookId = "long-piece";
    BookModel model(book);
    const std::string piece = repeat("abcdefghi ", 20000); // 200,000 characters, some 3,300 lines
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "running");
        model.setOver(cancelled);
        useOneLinePerPage();
        start();
        m_parser->setCancelSource(&model);
        paragraph(0);
        m_parser->addData(piece);
        if (cancelled) {
            EXPECT_LT(m_parser->getPageCount(), 100);
        } else {
            EXPECT_GT(m_parser->getPageCount(), 3000);
        }
    }
}

// Ends `parser`'s block and adds where each of its pages starts to `seen`.
std::vector<int32_t> withPageStarts(BookParser& parser, std::vector<int32_t> seen)
{
    parser.endBlock();
    const std::shared_ptr<const BlockPageMap> pages = parser.getBlockPageMap();
    for (const auto& page : pages->pages) {
        seen.insert(seen.end(), {page.first, page.second.getParagraphIndex(), page.second.getElementIndex()});
    }
    return seen;
}

// Whether `layOut` (which makes a parser, lays a block out and returns what it saw) sees the same laid out by the
// widths kept and traced, one character at a time.
testing::AssertionResult laidOutAsOneCharacterAtATime(const std::function<std::vector<int32_t>(bool traced)>& layOut)
{
    EngineSettings::setDebugTrace(-1, -1, -1, 0);
    const std::vector<int32_t> quick = layOut(false);
    EngineSettings::setDebugTrace(1, 0, 100, 0);
    const std::vector<int32_t> traced = layOut(true);
    EngineSettings::setDebugTrace(-1, -1, -1, 1);
    if (quick == traced) {
        return testing::AssertionSuccess();
    }
    const auto differ = std::mismatch(quick.begin(), quick.end(), traced.begin(), traced.end());
    return testing::AssertionFailure() << "laid out by the widths kept, " << quick.size() << " values; traced, "
                                       << traced.size() << "; they differ from value "
                                       << (differ.first - quick.begin());
}

// Runs of plain characters (ASCII with known widths, wide CJK characters) are laid out by a quicker way than the
// others; a traced paragraph is always laid out one character at a time. Both must lay out every text alike: random
// paragraphs of every kind of character, in pieces with styles between them, with widths that depend on the
// character before (kerning), on one-line pages so that every line start is a page start. Lines of a few
// characters break inside runs; lines of hundreds hold runs longer than the quick way gathers at once; without a
// word space the characters before wide ones take no extra room; Android measures no character by the kept widths.
TEST_F(BookParserTest, PlainRunsAreLaidOutAsOneCharacterAtATime)
{
    class PairWidthLocalService : public FixedWidthLocalService
    {
    public:
        int32_t measureText(int32_t fontSize, const std::string& text, const std::string& fontFamily, bool bold,
                            bool italic, bool latinFace) override
        {
            return measureTextAfter(fontSize, std::string(), text, fontFamily, bold, italic, latinFace);
        }
        int32_t measureTextAfter(int32_t, const std::string& previous, const std::string& text, const std::string&,
                                 bool, bool, bool) override
        {
            const auto first = [](const std::string& s) { return s.empty() ? 0 : int32_t(uint8_t(s[0])); };
            return 3 + shift + first(text) % 7 + (previous.empty() ? 0 : (first(previous) * 5 + first(text)) % 4 - 2);
        }
        int32_t shift = 0;
    };
    const std::vector<std::string> parts = {"a",
                                            "b",
                                            "e",
                                            "A",
                                            "V",
                                            "T",
                                            "o",
                                            " ",
                                            " ",
                                            ",",
                                            ".",
                                            "1",
                                            "\t",
                                            kCjk,
                                            "\xE3\x80\x82",
                                            "\xEF\xBC\x8C",
                                            "\xEF\xBC\x88",
                                            "\xE3\x80\x8C",
                                            "\xC3\xA9",
                                            "\xC2\xA0",
                                            "\n",
                                            "\r\n",
                                            kGreekAlpha,
                                            "\xF0\x9F\x98\x80",
                                            "\x80",
                                            "\xE4\xB8",
                                            "\xE3\x80\x80", // ideographic space
                                            "\xE3\x80\x81", // ideographic comma
                                            "\xE3\x80\x8D", // closing corner bracket
                                            "\xEF\xBD\xA1", // halfwidth ideographic full stop
                                            "\xEF\xBD\xB1", // halfwidth katakana
                                            "\xEF\xBB\xBF", // zero-width no-break space
                                            "\xEF\x7C", // a lead byte of a wide form without its second byte
                                            "\xE2\x80\x9C", // curly quote, set by its neighbours' face
                                            "\xE2\x80\x94", // em dash
                                            "\xC2\xAD", // soft hyphen
                                            "\xCC\x81", // combining acute accent
                                            "\xEF\xBE\x9E", // halfwidth voiced sound mark
                                            "\xEF\xBD\xB0", // halfwidth prolonged sound mark
                                            "\xEF\xBD\xA3", // halfwidth closing corner bracket
                                            "\xEF\xBE\xA1", // halfwidth Hangul
                                            "\xEF\xBF\xA8", // halfwidth light vertical
                                            "\xEF\xBD\x80", // full-width grave accent, wide past the quick range
                                            "\xEF\xBF\xA0"}; // full-width cent sign
    struct Case
    {
        const char* name;
        int32_t platform;
        int32_t readWidth;
        int32_t wordSpace;
        std::size_t partsPerPiece; // at most
        int rounds;
        int32_t widthShift; // added to every measured width
        bool twice; // the paragraphs come again, laid out by the widths kept by then
        bool cjkLineRules; // closing marks may not start a line, opening marks may not end one
    };
    const Case cases[] = {
        {"lines of a few characters", PlatformType::Mac, 97, 1, 120, 60, 0, false, false},
        {"lines longer than a gathered run", PlatformType::Mac, 1500, 1, 900, 12, 0, false, false},
        {"no word space", PlatformType::Mac, 211, 0, 300, 20, 0, false, false},
        {"android", PlatformType::Android, 307, 2, 300, 20, 0, false, false},
        // Kerning may give a character a width of 0 or below it after the one before.
        {"widths of 0 and below", PlatformType::Mac, 61, 1, 300, 20, -5, true, false},
        {"CJK line rules, lines of a few characters", PlatformType::Mac, 97, 1, 120, 60, 0, false, true},
        {"CJK line rules, lines of a few dozen characters", PlatformType::Mac, 400, 1, 300, 30, 0, false, true},
    };
    std::mt19937 random(20261214);
    PairWidthLocalService widths;
    useOneLinePerPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_config.readWidth = c.readWidth;
        m_config.wordSpace = c.wordSpace;
        widths.shift = c.widthShift;
        struct NoLineRulesAfter // (the rules go with the case, also when it fails)
        {
            ~NoLineRulesAfter() { EngineSettings::setLineBreakPunctuation({}, {}); }
        } noLineRulesAfter;
        if (c.cjkLineRules) {
            EngineSettings::setLineBreakPunctuation(
                {"\xE3\x80\x82", "\xEF\xBC\x8C", "\xE3\x80\x81", "\xE3\x80\x8D", "\xE2\x80\x9D", "\xE2\x80\xA6"},
                {"\xEF\xBC\x88", "\xE3\x80\x8C", "\xE2\x80\x9C"});
        }
        for (int round = 0; round < c.rounds; ++round) {
            std::vector<std::vector<std::string>> paragraphs(4);
            for (auto& pieces : paragraphs) {
                pieces.resize(1 + random() % 3);
                for (std::string& piece : pieces) {
                    const std::size_t count = random() % c.partsPerPiece;
                    // Mostly letters and blanks, as text is; now and then a long run of one script (Latin, CJK, or
                    // halfwidth katakana with their marks, Hangul and symbols), or of ASCII letters among the marks
                    // that end words and others (few enough that their widths after each other are soon kept), or of
                    // CJK characters and punctuation with now and then a malformed one, a zero-width no-break space,
                    // or a full-width form that is measured.
                    const std::size_t runOf = random() % 5 == 0 ? 1 + random() % 5 : 0;
                    for (std::size_t i = 0; i < count; ++i) {
                        if (runOf == 4) {
                            static constexpr std::string_view kAsciiRun = "ab e.,!?:;-'(1)";
                            piece += kAsciiRun[random() % kAsciiRun.size()];
                            continue;
                        }
                        if (runOf == 5) {
                            static constexpr std::size_t kWideRun[] = {13, 14, 15, 16, 17, 26, 27, 28};
                            // (The last: an ideographic comma whose last byte is no continuation byte. It has no
                            // code point, though the six low bits of its bytes are the comma's.)
                            const std::string amongWide[]
                                = {parts[25], parts[31], parts[32], parts[42], "\xE3\x80\x41"};
                            piece += random() % 12 == 0 ? amongWide[random() % std::size(amongWide)]
                                                        : parts[kWideRun[random() % std::size(kWideRun)]];
                            continue;
                        }
                        const std::size_t pick = runOf == 1 ? random() % 8
                            : runOf == 2                    ? 13 + random() % 3
                            : runOf == 3                    ? (random() % 3 == 0 ? 30 : parts.size() - 7 + random() % 5)
                            : random() % 4 == 0             ? random() % parts.size()
                                                            : random() % 8;
                        piece += parts[pick];
                    }
                }
            }
            if (c.twice) {
                const std::vector<std::vector<std::string>> again = paragraphs;
                paragraphs.insert(paragraphs.end(), again.begin(), again.end());
            }
            // What one layout shows after every piece: the place, the room left, the pages.
            const auto layOut = [&](bool traced) {
                BookParser parser(&m_config, &widths, c.platform, 0);
                parser.init();
                parser.startBlock(1);
                std::vector<int32_t> seen;
                int32_t index = 0;
                for (const auto& pieces : paragraphs) {
                    parser.endParagraph();
                    parser.beginParagraph(index++, 51);
                    parser.startTextType(51);
                    parser.addParagraphStyle(nullptr);
                    EXPECT_EQ(parser.isDebugTrace(), traced);
                    for (const std::string& piece : pieces) {
                        parser.addData(piece);
                        Position at;
                        parser.getCurrentPosition(&at);
                        seen.insert(seen.end(),
                                    {at.getParagraphIndex(), at.getElementIndex(), parser.getCurrentOverplusWidth(),
                                     parser.getCurrentOverplusHeight(), parser.getPageCount()});
                        parser.addStyle(nullptr);
                    }
                }
                return withPageStarts(parser, std::move(seen));
            };
            ASSERT_TRUE(laidOutAsOneCharacterAtATime(layOut)) << "round " << round;
        }
    }
}

// A character may take a width below 0 after the one before it (kerning): the line is full at the first character
// that does not fit, even when later ones would give the room back, and a word that moves to the next line takes its
// widths below 0 along. The ASCII runs whose widths are kept must break as a traced paragraph, one character at a
// time, breaks them, at every place of the runs on the line.
TEST_F(BookParserTest, AsciiRunsWithWidthsBelowZeroBreakAsOneCharacterAtATime)
{
    class SignedWidthLocalService : public FixedWidthLocalService
    {
    public:
        int32_t measureText(int32_t, const std::string& text, const std::string&, bool, bool, bool) override
        {
            const char c = text.empty() ? ' ' : text[0];
            return c == 'W' ? 20 : c == 'n' ? -6 : 5;
        }
        int32_t measureTextAfter(int32_t fontSize, const std::string&, const std::string& text,
                                 const std::string& fontFamily, bool bold, bool italic, bool latinFace) override
        {
            return measureText(fontSize, text, fontFamily, bold, italic, latinFace);
        }
    };
    const std::string text
        = "WWWnnnnnnnnnnnnn aWWnnnnWWnnnnnnnWW WnWnWnWnWnWnWnWnWn nnnnnnnnWWWWWWWWa WWWWnnnnnnnnnnnnnnnnnnnnWWW a "
          "WnWnWn a WnnW aa WnWnWn a nWnW aaa WnWnWn aWnWn WnWnWn WnnnWnnnWnnnWnnnWnnn a "
          "WnnnWnnnWnnnWnnnWnnnWnnn aa nWnnnWnnnWnnnWnnnWnn aaa nnWnnnWnnnWnnnWnnnW";
    SignedWidthLocalService widths;
    useOneLinePerPage();
    m_config.wordSpace = 1;
    for (const std::size_t piece : {text.size(), std::size_t(19), std::size_t(24), std::size_t(37)}) {
        for (int32_t readWidth = 30; readWidth <= 110; ++readWidth) {
            m_config.readWidth = readWidth;
            const auto layOut = [&](bool) {
                BookParser parser(&m_config, &widths, PlatformType::Mac, 0);
                parser.init();
                parser.startBlock(1);
                std::vector<int32_t> seen;
                // The first time measures every pair, the second lays out by the widths kept.
                for (int32_t index = 0; index < 2; ++index) {
                    parser.endParagraph();
                    parser.beginParagraph(index, 51);
                    parser.startTextType(51);
                    parser.addParagraphStyle(nullptr);
                    // In pieces too, with a style between them: a word begun in a piece before moves with the widths
                    // its characters took there.
                    for (std::size_t at = 0; at < text.size(); at += piece) {
                        parser.addData(text.substr(at, piece));
                        seen.insert(seen.end(), {parser.getCurrentOverplusWidth(), parser.getPageCount()});
                        parser.addStyle(nullptr);
                    }
                }
                return withPageStarts(parser, std::move(seen));
            };
            ASSERT_TRUE(laidOutAsOneCharacterAtATime(layOut)) << "pieces of " << piece << ", text width " << readWidth;
        }
    }
}

// A quote (of either script) is set in the Latin face when the nearest character of a script before or after it in
// its run is Latin: the run goes on through other quotes and dashes and across pieces, and ends at a line end. The
// sides of ASCII characters and of the common wide ones are read without taking the character apart.
TEST_F(BookParserTest, AQuoteTakesTheFaceOfTheNearestCharacterOfAScriptAroundIt)
{
    class FaceLocalService : public FixedWidthLocalService
    {
    public:
        int32_t measureText(int32_t fontSize, const std::string& text, const std::string& fontFamily, bool bold,
                            bool italic, bool latinFace) override
        {
            if (text == kQuote) {
                faces.push_back(latinFace);
            }
            return FixedWidthLocalService::measureText(fontSize, text, fontFamily, bold, italic, latinFace);
        }
        int32_t measureTextAfter(int32_t fontSize, const std::string&, const std::string& text,
                                 const std::string& fontFamily, bool bold, bool italic, bool latinFace) override
        {
            return measureText(fontSize, text, fontFamily, bold, italic, latinFace);
        }
        std::vector<bool> faces;
    };
    const std::string quote = kQuote;
    const std::string dash = "\xE2\x80\x94";
    const std::string fullWidthComma = "\xEF\xBC\x8C";
    struct Case
    {
        std::vector<std::string> pieces;
        bool latin;
    };
    const Case cases[] = {
        {{"a" + quote + kCjk}, true},
        {{kCjk + quote + "a"}, true},
        {{kCjk + quote + kCjk}, false},
        {{quote}, false},
        {{"1" + quote}, true},
        {{" " + quote + kCjk}, true}, // a blank is of the Latin side
        {{"a" + dash + quote + quote + kCjk}, true}, // through a dash and another quote
        {{kCjk + dash + quote + dash + "a"}, true},
        {{"a\n" + quote + kCjk}, false}, // a line end ends the run
        {{"a\r\n" + quote + kCjk}, false},
        {{kCjk + quote + "\n" + "a"}, false},
        {{"\xE3\x80\x80" + quote}, false}, // ideographic space
        {{"\xE9\xBE\xA5" + quote + "a"}, true},
        {{fullWidthComma + quote}, false},
        {{"\xEF\xBC\xBF" + quote}, false}, // the last full-width form of the quick range
        {{"\xEF\xBD\x80" + quote}, false}, // past it: still of the CJK side
        {{"\xE2\xB2\x80" + quote}, false}, // U+2C80: CJK side, not a wide character of the quick range
        {{"\xE2\x84\xA2" + quote}, true}, // U+2122, of alphabetic text
        {{"\xC3\xA9" + quote}, true},
        {{kGreekAlpha + quote + kCjk}, true},
        {{"a", quote + kCjk}, true}, // the side the piece before ends with
        {{kCjk, quote + "a"}, true},
        {{kCjk, quote}, false},
        {{"a" + dash, dash + quote}, true},
        {{"a\n", quote + kCjk}, false},
        {{fullWidthComma, quote}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pieces));
        FaceLocalService faces;
        BookParser parser(&m_config, &faces, PlatformType::Mac, 0);
        parser.init();
        parser.startBlock(1);
        parser.endParagraph();
        parser.beginParagraph(0, 51);
        parser.startTextType(51);
        parser.addParagraphStyle(nullptr);
        for (const std::string& piece : c.pieces) {
            parser.addData(piece);
        }
        parser.endBlock();
        ASSERT_FALSE(faces.faces.empty());
        EXPECT_EQ(faces.faces.front(), c.latin);
    }
}

// The cancel flag is looked at after as many characters whichever way they are laid out: a cancelled piece stops
// at the same character, also when the count goes on from earlier pieces and a run would pass the look.
TEST_F(BookParserTest, ACancelledPieceStopsAtTheSameCharacterEitherWay)
{
    BookInfo book;
    book.bookId = "cancel-count";
    BookModel model(book);
    const std::string latin = repeat("abcdefghi ", 700); // 7,000 characters
    const std::string wide = repeat(kCjk, 7000);
    m_config.readWidth = 4000; // runs of over a hundred characters
    for (const std::size_t before : {std::size_t(0), std::size_t(1), std::size_t(63), std::size_t(4000)}) {
        for (const std::string* piece : {&latin, &wide}) {
            SCOPED_TRACE(std::to_string(before) + (piece == &wide ? " wide" : " latin"));
            std::vector<int32_t> stops;
            for (const bool traced : {false, true}) {
                EngineSettings::setDebugTrace(traced ? 1 : -1, traced ? 0 : -1, traced ? 100 : -1, 0);
                model.setOver(false);
                start();
                m_parser->setCancelSource(&model);
                paragraph(0);
                m_parser->addData(piece->substr(0, before * (piece == &wide ? 3 : 1)));
                model.setOver(true);
                m_parser->addStyle(nullptr);
                m_parser->addData(*piece);
                stops.push_back(elementIndex());
            }
            EngineSettings::setDebugTrace(-1, -1, -1, 1);
            EXPECT_EQ(stops[0], stops[1]);
            // The look comes within the 4,096 characters after the last one (a character laid out again on the
            // next line counts twice): in this piece, after the paragraph start (elements 0 and 1), the first
            // piece and the style between the pieces.
            EXPECT_GT(stops[0], int32_t(2 + before + 1));
            EXPECT_LT(stops[0], int32_t(2 + before + 1 + 4096));
        }
    }
}

} // namespace
