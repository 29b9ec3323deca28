// Pages and spreads: which text goes on a page and where a page ends.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextStyle.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextPageService.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/qtreader/service/text/PageLayoutTest.h"
#include "tests/qtreader/service/text/TextBlockWriter.h"

namespace {

std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// The first and the last area of a page's lines; null when the page has none.
QPointer<ElementArea> firstArea(const TextPage& page)
{
    // Skips null lines and lines without areas, so a page whose lines hold no areas gives null.
    for (const QPointer<TextLine>& line : page.lines) {
        if (!line.isNull() && !line->textElementAreaList.empty()) {
            return line->textElementAreaList.front();
        }
    }
    return nullptr;
}

QPointer<ElementArea> lastArea(const TextPage& page)
{
    // Looks only at the last line, which must not be null.
    return page.lines.empty() ? nullptr : page.lines.back()->lastArea();
}

std::string wordText(const QPointer<ElementArea>& area)
{
    if (area.isNull() || area->element.isNull() || area->element->getKind() != TextElement::kWord) {
        return std::string();
    }
    return static_cast<const TextWordElement*>(area->element.data())->text;
}

TEST(TextPageServicePageEndTest, IsPageOver)
{
    // A limit on element 1 or 2 is already reached at element 0 of its paragraph, so a page ends
    // before a paragraph whose next page starts there; a cursor at element 1 does not reach a
    // limit at 2. A cursor in any other paragraph or block never counts as over, even one past the
    // limit.
    const struct
    {
        const char* name;
        Position limit;
        Position cursor;
        bool over;
    } cases[] = {
        {"equal positions", {0, 3, 5}, {0, 3, 5}, true},
        {"the cursor past the limit in its paragraph", {0, 3, 5}, {0, 3, 9}, true},
        {"the cursor before the limit in its paragraph", {0, 3, 5}, {0, 3, 4}, false},
        {"the limit on the paragraph's control element", {2, 3, 1}, {2, 3, 0}, true},
        {"the limit on the paragraph's style element", {2, 3, 2}, {2, 3, 0}, true},
        {"the limit on the paragraph's first content after the style", {2, 3, 3}, {2, 3, 0}, false},
        {"a leading-element limit, the cursor not at element 0", {2, 3, 2}, {2, 3, 1}, false},
        {"the limit at element 1 of the next paragraph", {0, 4, 1}, {0, 3, 0}, false},
        {"the same paragraph index in another block", {1, 3, 0}, {0, 3, 7}, false},
        {"only the cursor's own paragraph is compared", {0, 3, 5}, {0, 4, 0}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(TextPageService::isPageOver(test.limit, test.cursor), test.over);
    }
}

class TextPageServicePagesTest : public PageLayoutTest
{
};

TEST_F(TextPageServicePagesTest, ANextPageStartingOnALeadingElementEndsThisPageBeforeItsParagraph)
{
    openParagraphs({"abc", "def", "ghi"});
    // Characters start at element 2; element 3 is the second character.
    const struct
    {
        int32_t nextStart;
        std::string left;
        std::string right;
        Position leftEnd;
    } cases[] = {
        {0, "abc", "defgh", {0, 1, 0}},
        {1, "abc", "defgh", {0, 1, 0}},
        {2, "abc", "defgh", {0, 1, 0}},
        {3, "abcd", "efgh", {0, 1, 3}},
    };
    for (const auto& test : cases) {
        // The left page comes out the same in both modes; in mode 1 the right page stays empty.
        for (int32_t mode : {1, 2}) {
            SCOPED_TRACE("next page at element " + std::to_string(test.nextStart) + ", page mode "
                         + std::to_string(mode));
            scriptPages({Position(0, 0, 0), Position(0, 1, test.nextStart), Position(0, 2, 4)});
            show(0, 1, 2);
            ASSERT_TRUE(prepare(mode));
            EXPECT_EQ(pageText(pair().leftPage).toStdString(), test.left);
            EXPECT_EQ(pair().leftPage.endPosition.getCurrentNumber(), test.leftEnd.getCurrentNumber());
            EXPECT_EQ(pair().leftPage.startPosition.getCurrentNumber(), Position(0, 0, 0).getCurrentNumber());
            if (mode == 2) {
                EXPECT_EQ(pageText(pair().rightPage).toStdString(), test.right);
            } else {
                EXPECT_TRUE(pair().rightPage.lines.empty());
            }
        }
    }
}

TEST_F(TextPageServicePagesTest, TheLastPageLaysOutTheLastElement)
{
    const struct
    {
        const char* name;
        int32_t pageMode;
        int32_t first;
        int32_t second;
        std::string left;
        std::string right;
    } cases[] = {
        {"one page", 1, 2, -1, "ghi", ""},
        {"the left page of a spread", 2, 2, -1, "ghi", ""},
        {"the right page of a spread", 2, 1, 2, "def", "ghi"},
    };
    // Content files without text after the last one that has some change nothing.
    for (int32_t emptyChapters : {0, 2}) {
        std::vector<std::string> chapters = {chapterOf("<div>abc</div><div>def</div><div>ghi</div>")};
        chapters.insert(chapters.end(), emptyChapters, chapterOf(""));
        openChapters(chapters);
        ASSERT_EQ(m_service->getParseFinishData()->getHtmlFileCount(), 1 + emptyChapters);
        // The argument is a chapter index: with no empty chapters it is the text chapter with
        // three paragraphs, otherwise the last empty chapter with none.
        ASSERT_EQ(m_service->getParseFinishData()->getParagraphCount(emptyChapters), emptyChapters > 0 ? 0 : 3);
        // The last page's last area must be element count - 1 of paragraph 2, and its end position
        // element count, one past it.
        const int32_t count = paragraph(2)->getParagraphElementCount();
        for (const auto& test : cases) {
            SCOPED_TRACE(std::string(test.name) + " with " + std::to_string(emptyChapters) + " empty chapters after");
            scriptPages({Position(0, 0, 0), Position(0, 1, 0), Position(0, 2, 0)});
            show(test.first, test.second);
            ASSERT_TRUE(prepare(test.pageMode));
            EXPECT_EQ(pageText(pair().leftPage).toStdString(), test.left);
            EXPECT_EQ(pageText(pair().rightPage).toStdString(), test.right);
            const TextPage& last = test.right.empty() ? pair().leftPage : pair().rightPage;
            ASSERT_FALSE(lastArea(last).isNull());
            EXPECT_EQ(lastArea(last)->getElementIndex(), count - 1);
            EXPECT_EQ(last.endPosition.getCurrentNumber(), Position(0, 2, count).getCurrentNumber());
            // When the spread's left page is the book's last page, the right page is left empty
            // with an invalid start.
            if (test.pageMode == 2 && test.right.empty()) {
                EXPECT_TRUE(pair().rightPage.lines.empty()) << "a spread whose left page is the last";
                EXPECT_TRUE(pair().rightPage.startPosition.isInvalid());
            }
        }
    }
}

TEST_F(TextPageServicePagesTest, ThePaginationsOwnPagesOverChaptersWithoutText)
{
    // The engine gives a chapter without text no page, except the book's last chapter: that one gets a page of its
    // own, which starts at a paragraph that does not exist.
    openChapters(
        {chapterOf("<div>abc</div>"), chapterOf(""), chapterOf("<div>def</div><div>ghi</div>"), chapterOf("")});
    ParseFinishData* results = m_service->getParseFinishData();
    const int32_t pages = results->getTotalPageCount();
    ASSERT_EQ(pages, 3);
    const auto address = [results](int32_t globalPage) {
        PageAddress page;
        // A page number past the total leaves the default-constructed PageAddress, as for the
        // second and third pages near the book's end.
        if (globalPage <= results->getTotalPageCount()) {
            results->getPageAddressByPageIndex(globalPage, &page);
        }
        return page;
    };
    for (int32_t mode : {1, 2}) {
        SCOPED_TRACE("page mode " + std::to_string(mode));
        QString laidOut;
        // Steps by the page mode, so each preparation in spread mode covers two pages.
        for (int32_t page = 1; page <= pages; page += mode) {
            SCOPED_TRACE("page " + std::to_string(page));
            PageIndexRecord* record = m_service->getPageIndexRecord();
            record->setFirstPage(address(page));
            record->setSecondPage(address(page + 1));
            record->setThirdPage(address(page + 2));
            ASSERT_TRUE(prepare(mode));
            EXPECT_FALSE(pair().leftPage.startPosition.isInvalid());
            laidOut += pageText(pair().leftPage) + QLatin1Char('|');
            if (mode == 2) {
                laidOut += pageText(pair().rightPage) + QLatin1Char('|');
            }
        }
        // Three pages: "abc", "defghi" and the empty page of the trailing chapter; in spreads that
        // page's right neighbour adds one more empty field.
        EXPECT_EQ(laidOut.toStdString(), mode == 1 ? "abc|defghi||" : "abc|defghi|||");
    }
}

TEST_F(TextPageServicePagesTest, FailuresGiveFalseAndAnEmptyPage)
{
    // A first of -1 means no current page. Every case leaves the left page empty with an invalid
    // start; in spread mode prepare still returns true where the right page, "ghi", can be laid
    // out.
    const struct
    {
        const char* name;
        int32_t pageMode;
        bool withParagraphs;
        std::vector<Position> starts;
        int32_t first;
        int32_t second;
        int32_t refused; // a paragraph that cannot be built; -1 for none
        bool result;
    } cases[] = {
        {"no paragraph in the book", 1, false, {{0, 0, 0}}, 0, -1, -1, false},
        {"no paragraph in the book", 2, false, {{0, 0, 0}}, 0, -1, -1, false},
        {"the book's last paragraph cannot be built", 1, true, {{0, 0, 0}, {0, 1, 0}}, 1, -1, 2, false},
        {"the book's last paragraph cannot be built", 2, true, {{0, 0, 0}, {0, 1, 0}}, 1, -1, 2, false},
        {"a paragraph met while filling cannot be built", 1, true, {{0, 0, 0}, {0, 2, 0}}, 0, 1, 1, false},
        // In a spread the right page is laid out all the same.
        {"a paragraph met while filling cannot be built", 2, true, {{0, 0, 0}, {0, 2, 0}}, 0, 1, 1, true},
        {"the start paragraph cannot be built", 1, true, {{0, 0, 0}, {0, 2, 0}}, 0, 1, 0, false},
        {"the start paragraph cannot be built", 2, true, {{0, 0, 0}, {0, 2, 0}}, 0, 1, 0, true},
        {"no current page", 1, true, {{0, 0, 0}}, -1, -1, -1, false},
        {"no current page", 2, true, {{0, 0, 0}}, -1, -1, -1, false},
        {"the page starts after the next one", 1, true, {{0, 2, 0}, {0, 1, 0}}, 0, 1, -1, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.name) + ", page mode " + std::to_string(test.pageMode));
        if (test.withParagraphs) {
            openParagraphs({"abc", "def", "ghi"});
        } else {
            openBlock([](TextBlockWriter&, BookModel&) {});
        }
        scriptPages(test.starts);
        if (test.refused >= 0) {
            // Marks paragraph test.refused of block 0 as one that cannot be built.
            m_service->refuseParagraph(0, test.refused);
        }
        show(test.first, test.second);
        EXPECT_EQ(prepare(test.pageMode), test.result);
        EXPECT_TRUE(pair().leftPage.lines.empty());
        EXPECT_TRUE(pair().leftPage.startPosition.isInvalid());
        if (test.result) {
            EXPECT_EQ(pageText(pair().rightPage).toStdString(), "ghi");
        }
    }
}

TEST_F(TextPageServicePagesTest, TheRightPageContinuesTheAreaChainOnlyInsideAParagraph)
{
    openParagraphs({"abcdef", "ghi", repeat("x", 30)});
    // 11 characters after the 38 px indent leave less than three 18 px cells: the cut word gets a hyphen.
    const struct
    {
        const char* name;
        Position left;
        Position right;
        bool chained;
        std::string leftLast;
    } cases[] = {
        {"the right page starts inside a paragraph", {0, 0, 0}, {0, 0, 5}, true, "c"},
        {"the right page starts a paragraph", {0, 0, 0}, {0, 1, 0}, false, "f"},
        {"the right page starts inside a cut word", {0, 2, 0}, {0, 2, 13}, true, "-"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        scriptPages({test.left, test.right});
        show(0, 1);
        ASSERT_TRUE(prepare(2));
        const QPointer<ElementArea> last = lastArea(pair().leftPage);
        const QPointer<ElementArea> first = firstArea(pair().rightPage);
        ASSERT_FALSE(last.isNull());
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(wordText(last), test.leftLast);
        // A right page starting at element 0 or 1 shows element 2 first, the paragraph's first
        // character.
        EXPECT_EQ(first->getElementIndex(), test.right.getElementIndex() < 2 ? 2 : test.right.getElementIndex());
        // Areas on both sides of the spread are linked both ways only when the right page
        // continues the left page's paragraph, including inside a cut word ending in a hyphen.
        if (test.chained) {
            EXPECT_EQ(first->previousArea, last);
            EXPECT_EQ(last->nextArea, first);
        } else {
            EXPECT_TRUE(first->previousArea.isNull());
            EXPECT_TRUE(last->nextArea.isNull());
        }
    }
}

TEST_F(TextPageServicePagesTest, APageStartingWithATableRowMeasuresTheTablesColumns)
{
    // Paragraph 0 starts the table; rows 1 to 3 have two cells, the first 3 em wide.
    openBlock([](TextBlockWriter& block, BookModel&) {
        block.beginParagraph(TextPageService::kTableStart);
        block.endParagraph(TextPageService::kTableStart);
        for (const char* row : {"ab", "cd", "ef"}) {
            block.beginParagraph(TextPageService::kTableRow);
            for (int cell = 0; cell < 2; ++cell) {
                block.beginRegion(TextPageService::kTableCell);
                TextStyle style;
                if (cell == 0) {
                    style.setLength(TextStyle::kLengthWidth, {3, TextStyle::kUnitEm});
                }
                block.style(style);
                block.text(std::string(1, row[cell]));
                block.endRegion(TextPageService::kTableCell);
            }
            block.endParagraph(TextPageService::kTableRow);
        }
    });
    // Cell 0 gets its 3 em, 3 x kTextSize, and cell 1 the rest of the reading width.
    const std::map<int32_t, int32_t> widths = {{0, 3 * kTextSize}, {1, kReadWidth - 3 * kTextSize}};
    const struct
    {
        const char* name;
        int32_t pageMode;
        int32_t first;
        int32_t second;
    } cases[] = {
        {"one page", 1, 1, -1},
        {"the right page of a spread", 2, 0, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        scriptPages({Position(0, 0, 0), Position(0, 3, 0)});
        show(test.first, test.second);
        m_layout->columnWidths = {{0, 7}, {1, 7}, {2, 7}}; // what an earlier table left
        ASSERT_TRUE(prepare(test.pageMode));
        const TextPage& page = test.pageMode == 1 ? pair().leftPage : pair().rightPage;
        ASSERT_EQ(page.lines.size(), 1u);
        const TextLine& row = *page.lines.front();
        ASSERT_NE(row.table, nullptr);
        ASSERT_EQ(row.table->cells.size(), 2u);
        EXPECT_EQ(row.table->cells[0]->width, widths.at(0));
        EXPECT_EQ(row.table->cells[1]->width, widths.at(1));
        // The stale widths are replaced with those measured for this table, although the page
        // shows only its last row.
        EXPECT_EQ(m_layout->columnWidths, widths);
        EXPECT_EQ(page.tableRowCount, 1);
        // The page starts at row 3, so it holds that one row, "ef".
        EXPECT_EQ(pageText(page).toStdString(), "ef");
    }
}

TEST_F(TextPageServicePagesTest, EachPreparationTakesTheCurrentReadingAreaSettings)
{
    openBlock([](TextBlockWriter& block, BookModel&) {
        block.paragraph(51, "abc");
        block.paragraph(51, "def");
    });
    scriptPages({Position(0, 0, 0)});
    show(0);
    for (int32_t lineSpace : {kLineSpace, 40, 10}) {
        SCOPED_TRACE(lineSpace);
        m_service->config().setLineSpace(lineSpace);
        ASSERT_TRUE(prepare(1));
        const TextPage& page = pair().leftPage;
        ASSERT_EQ(page.lines.size(), 2u);
        EXPECT_EQ(page.usedHeight, 2 * (kTextSize + lineSpace));
        EXPECT_EQ(page.lines[1]->top - page.lines[0]->height, lineSpace);
    }
}

TEST_F(TextPageServicePagesTest, TextOfDeeplyNestedListsIsLaidOut)
{
    // Wraps inner in depth copies of open and close, e.g. depth 2 of "<ul><li>" gives
    // "<ul><li><ul><li>abc</li></ul></li></ul>".
    const auto nest = [](const std::string& open, const std::string& close, int depth, const std::string& inner) {
        std::string body;
        for (int i = 0; i < depth; ++i) {
            body += open;
        }
        body += inner;
        for (int i = 0; i < depth; ++i) {
            body += close;
        }
        return body;
    };
    const std::string cases[] = {
        nest("<ul><li>", "</li></ul>", 6, "abc"),
        nest("<ol><li>", "</li></ol>", 12, "<p>abc</p>"),
        nest("<div><ul><li>", "</li></ul></div>", 12, "abc"),
        nest("<ul><li>x", "</li></ul>", 6, "") + "<div>abc</div>",
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        openChapters({chapterOf(body)});
        ParseFinishData* results = m_service->getParseFinishData();
        ASSERT_EQ(results->getTotalPageCount(), 1);
        PageAddress first;
        results->getPageAddressByPageIndex(1, &first);
        // Each case's single page is shown by the address the pagination gave it.
        show(first.pageIndex);
        ASSERT_TRUE(prepare(1));
        // endsWith, since the page may hold text before "abc", such as the "x" of each item in the
        // last case.
        EXPECT_TRUE(pageText(pair().leftPage).endsWith(QStringLiteral("abc")));
    }
}

} // namespace
