/*
 * Tests QTBookParseFinishData against the engine's BookParserFinishedData. Before pagination it
 * must report an empty book. After a real EPUB is paginated on small pages, each of its queries on
 * pages, paragraphs, hyperlinks, images, catalogs and fonts must return what the engine's reader
 * returns for the same book. The text helpers turn addresses, positions and sizes into strings, so
 * mismatches print readably and an absent optional shows as none.
 */
#include "qtreader/src/service/text/QTBookParseFinishData.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/pagination/BookParserFinishedData.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/ImageSize.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "tests/qtreader/service/text/PaginatedBook.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

std::string text(const PageAddress& page)
{
    return std::to_string(page.blockIndex) + "," + std::to_string(page.pageIndex);
}

// An empty optional prints as none, so an absent value and a present one never produce the same
// text.
std::string text(const std::optional<PageAddress>& page)
{
    return page ? text(*page) : "none";
}

std::string text(const std::optional<Position>& position)
{
    // Positions are compared only by their current number.
    return position ? std::to_string(position->getCurrentNumber()) : "none";
}

std::string text(const std::optional<ImageSize>& size)
{
    return size ? std::to_string(size->width) + "x" + std::to_string(size->height) : "none";
}

// A 400 x 300 read area inside a 440 x 340 screen with 18-pixel text, small enough that the book
// spans more than one page, which the second test asserts.
ReadAreaConfig smallPages()
{
    ReadAreaConfig config;
    config.screenWidth = 440;
    config.screenHeight = 340;
    config.readWidth = 400;
    config.readHeight = 300;
    config.textSize = 18;
    config.lineSpace = 10;
    return config;
}

class QTBookParseFinishDataTest : public ::testing::Test
{
protected:
    // Installs the engine's test platform before each test, ahead of any book parsing.
    void SetUp() override { installEngineTestPlatform(); }

    TempFolder m_folder;
};

TEST_F(QTBookParseFinishDataTest, BeforePaginationNothingIsNumbered)
{
    BookInfo book;
    book.bookId = "parse-results-unpaginated";
    // No pagination has run for this book id, so every lookup reports an empty book.
    QTBookParseFinishData results(book);
    EXPECT_EQ(results.getTotalPageCount(), 0);
    EXPECT_EQ(results.getGlobalPageIndex(PageAddress(0, 0)), 0);
    // Seeded with 3,3 so the check shows that the lookup overwrites the out-parameter with -1,-1
    // instead of leaving it alone.
    PageAddress page(3, 3);
    results.getPageAddressByPageIndex(1, &page);
    EXPECT_EQ(page, PageAddress(-1, -1));
    EXPECT_EQ(results.getParagraphCount(0), 0);
    EXPECT_EQ(results.getParagraphAddress(0, 0), -1);
    clearBookModel(book);
}

// The adapter answers exactly what the engine's results reader answers, for every page, paragraph, link and
// image of a real book.
TEST_F(QTBookParseFinishDataTest, ForwardsEveryAnswerOfTheEngine)
{
    PaginatedBook book(m_folder.copyTestBook("epub/wasteland.epub"), m_folder.filePath("cache"), smallPages(),
                       "parse-results-wasteland");
    std::string error;
    // Stops the test if parsing fails and prints the engine's error text.
    ASSERT_EQ(book.paginate(&error), BookDataService::kParseSucceeded) << error;
    // Both readers are built over the same paginated book, so each answer should match.
    QTBookParseFinishData adapter(book.book());
    BookParserFinishedData engine(book.book());

    const int32_t pages = adapter.getTotalPageCount();
    ASSERT_GT(pages, 1);
    EXPECT_EQ(pages, engine.getTotalPageCount());
    // Page numbers run from 1 to the total, and each one must map to an address and back to the
    // same number.
    for (int32_t number = 1; number <= pages; ++number) {
        SCOPED_TRACE(number);
        PageAddress page;
        PageAddress expectedPage;
        adapter.getPageAddressByPageIndex(number, &page);
        engine.getPageAddressByPageIndex(number, &expectedPage);
        ASSERT_EQ(text(page), text(expectedPage));
        EXPECT_EQ(adapter.getGlobalPageIndex(page), number);

        // Seeded with -1 so that a call which writes nothing still leaves a value the two readers
        // can be compared on.
        Position start(-1, -1, -1);
        Position expectedStart(-1, -1, -1);
        adapter.getPageStartPosition(page, &start);
        engine.getPageStartPosition(page, &expectedStart);
        EXPECT_EQ(start.getCurrentNumber(), expectedStart.getCurrentNumber());

        PageAddress byNumber;
        PageAddress expectedByNumber;
        adapter.getPageAddressByNumber(start.getCurrentNumber(), &byNumber);
        engine.getPageAddressByNumber(start.getCurrentNumber(), &expectedByNumber);
        EXPECT_EQ(text(byNumber), text(expectedByNumber));

        // These are copies of the page address because next and previous move the address they are
        // given. Both the return value and the moved address must match.
        PageAddress next = page;
        PageAddress expectedNext = page;
        EXPECT_EQ(adapter.nextPageAddress(&next), engine.nextPageAddress(&expectedNext));
        EXPECT_EQ(text(next), text(expectedNext));
        PageAddress previous = page;
        PageAddress expectedPrevious = page;
        EXPECT_EQ(adapter.previousPageAddress(&previous), engine.previousPageAddress(&expectedPrevious));
        EXPECT_EQ(text(previous), text(expectedPrevious));

        EXPECT_EQ(adapter.getCatalogByPageIndex(page), engine.getCatalogByPageIndex(page));
        EXPECT_EQ(adapter.getCatalogByNumber(start.getCurrentNumber()),
                  engine.getCatalogByNumber(start.getCurrentNumber()));
        // Only whether a page style exists is compared, not the pointers themselves.
        EXPECT_EQ(adapter.getPageStyle(page.blockIndex) == nullptr, engine.getPageStyle(page.blockIndex) == nullptr);
    }
    // One past the last page yields the -1,-1 address, even though the address starts at 0,0.
    PageAddress beyond(0, 0);
    adapter.getPageAddressByPageIndex(pages + 1, &beyond);
    EXPECT_EQ(beyond, PageAddress(-1, -1));

    ASSERT_EQ(adapter.getHtmlFileCount(), engine.getHtmlFileCount());
    for (int32_t block = 0; block < adapter.getHtmlFileCount(); ++block) {
        SCOPED_TRACE(block);
        const int32_t paragraphs = adapter.getParagraphCount(block);
        EXPECT_EQ(paragraphs, engine.getParagraphCount(block));
        for (int32_t paragraph = 0; paragraph < paragraphs; ++paragraph) {
            EXPECT_EQ(adapter.getParagraphAddress(block, paragraph), engine.getParagraphAddress(block, paragraph));
        }
        // One past the last paragraph yields -1.
        EXPECT_EQ(adapter.getParagraphAddress(block, paragraphs), -1);
        // Probes item indexes 0 to 7 in each block for links and images, and compares whatever
        // each reader answers, whether a value is present or not.
        for (int32_t item = 0; item < 8; ++item) {
            EXPECT_EQ(adapter.getHyperlinkAddress(block, item), engine.getHyperlinkAddress(block, item));
            EXPECT_EQ(text(adapter.getHyperlinkPosition(block, item)), text(engine.getHyperlinkPosition(block, item)));
            EXPECT_EQ(text(adapter.getHyperlinkPageIndex(block, item)),
                      text(engine.getHyperlinkPageIndex(block, item)));
            EXPECT_EQ(adapter.getImagePath(block, item), engine.getImagePath(block, item));
            EXPECT_EQ(text(adapter.getThumbnailSize(block, item)), text(engine.getThumbnailSize(block, item)));
        }
    }

    EXPECT_EQ(adapter.getCatalogRoot(), engine.getCatalogRoot());
    EXPECT_EQ(adapter.getCatalogById(1), engine.getCatalogById(1));
    EXPECT_EQ(adapter.getNoRepetitionCatalogList(), engine.getNoRepetitionCatalogList());
    EXPECT_EQ(adapter.getForwardPageList(), engine.getForwardPageList());
    EXPECT_EQ(adapter.getForwardPagePosition(0), engine.getForwardPagePosition(0));
    EXPECT_EQ(adapter.getTocPageBlockIndex(), engine.getTocPageBlockIndex());
    EXPECT_EQ(text(adapter.getPageIndexByAddress("wasteland-content.xhtml")),
              text(engine.getPageIndexByAddress("wasteland-content.xhtml")));
    EXPECT_EQ(adapter.getRegisteredFontFamily("serif"), engine.getRegisteredFontFamily("serif"));
    int32_t width = 0;
    int32_t height = 0;
    int32_t expectedWidth = 0;
    int32_t expectedHeight = 0;
    // Scales an 800 x 600 image against a 400 x 300 bound; both readers must give the same width
    // and height.
    adapter.scaleImageSize(800, 600, 400, 300, &width, &height);
    engine.scaleImageSize(800, 600, 400, 300, &expectedWidth, &expectedHeight);
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(height, expectedHeight);
}

} // namespace
