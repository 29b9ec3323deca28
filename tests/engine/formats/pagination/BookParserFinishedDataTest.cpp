/*
 * Tests the read-only page and contents view that BookParserFinishedData gives over a parsed
 * BookModel. The fixture publishes page maps for three blocks and numbers them through
 * BookParseWorkService; each test then builds the view over that model. The tests cover global
 * page numbering, stepping across a block without pages, the page of a position number, contents
 * entries by page and by number, and anchor and link targets. They also cover the values returned
 * when data is missing and row-cut rooms. A real EPUB test paginates a book and checks every
 * lookup against walkedPageOf, also after the largest block's map is changed.
 */
#include "engine/formats/pagination/BookParserFinishedData.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/pagination/BookParseWorkService.h"
#include "engine/foundation/text/BlockPageMap.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/RecordingClientService.h"
#include "tests/support/TestFiles.h"

namespace {

// Formats an address as "(block, page)" for trace and failure messages, so PageAddress(2, 1)
// prints as "(2, 1)".
std::string text(const PageAddress& page)
{
    return "(" + std::to_string(page.blockIndex) + ", " + std::to_string(page.pageIndex) + ")";
}

// The page of a position number found by walking every page from the target's block on, as the lookup did
// before it bisected: the reference the lookup must agree with.
PageAddress walkedPageOf(const BookModel& model, int64_t number)
{
    Position target;
    target.setCurrentNumber(number);
    const int32_t blockCount = model.getHtmlFileCount();
    // A number that decodes to a negative block gets the default address, which is also what the
    // view must give for kInvalidPosition.
    if (target.getBlockIndex() < 0) {
        return PageAddress();
    }
    // The walk starts at the target's own block and goes forward, so a target in a block with no
    // map or no pages lands on the first page of a later block.
    for (int32_t block = target.getBlockIndex(); block < blockCount; ++block) {
        const std::shared_ptr<const BlockPageMap> pageMap = model.getBlockPageMap(block);
        if (!pageMap) {
            continue;
        }
        // A count of zero falls back to the number of mapped pages; the real-book check "without a
        // page count" relies on this fallback.
        const int32_t pageCount
            = pageMap->pageCount > 0 ? pageMap->pageCount : static_cast<int32_t>(pageMap->pages.size());
        for (int32_t index = 0; index < pageCount; ++index) {
            const auto start = pageMap->pages.find(index);
            // A missing page index, as in the "with a gap" check, ends this block's walk, and the
            // search goes on in the next block.
            if (start == pageMap->pages.end()) {
                break;
            }
            const Position& pageStart = start->second;
            // This is reached only when no earlier page claimed the target, so it takes the first
            // page walked when the target lies at or before that page's start.
            if (pageStart == target || target < pageStart) {
                return PageAddress(block, index);
            }
            // The last page of the last block holds everything after its start; for example (2,
            // 99, 3) goes to (2, 2).
            if (block == blockCount - 1 && index == pageCount - 1) {
                return PageAddress(block, index);
            }
            // The page after this one is the next index, or the first page of the next block when
            // this one is the block's last.
            const PageAddress following
                = index + 1 < pageCount ? PageAddress(block, index + 1) : PageAddress(block + 1, 0);
            Position followingStart;
            // When the following page's start can't be read, for example when the next block has
            // no pages, the target stays on this page; the same happens when it lies before that
            // start.
            if (!model.getPageStartPosition(following, &followingStart) || target < followingStart) {
                return PageAddress(block, index);
            }
        }
    }
    // Nothing claimed the target, for example a block beyond the book, so the default address is
    // returned.
    return PageAddress();
}

// Three blocks with 2, 0 and 3 pages, numbered the way a successful parse numbers them.
class BookParserFinishedDataTest : public ::testing::Test
{
protected:
    // The page maps are published before numberPages runs, because the global numbering checked by
    // the tests is computed from them.
    void SetUp() override
    {
        installEngineTestPlatform();
        m_book.bookId = "finished-data-test";
        m_model = getBookModel(m_book);
        m_model->getHtmlFileNames() = {"ch0.xhtml", "ch1.xhtml", "ch2.xhtml"};
        m_model->initBlockEntries(3);
        publish(0, {Position(0, 0, 0), Position(0, 5, 0)});
        // Block 1 has no pages at all: the page count is 0 and its map is empty. Numbering and
        // stepping must pass over it.
        publish(1, {});
        publish(2, {Position(2, 0, 0), Position(2, 3, 10), Position(2, 7, 0)});
        // The client only lives for the numbering call; the view built in each test reads the
        // model directly.
        RecordingClientService client(m_folder.path(), ReadAreaConfig());
        BookParseWorkService(m_book, &client, nullptr, 3, nullptr).numberPages();
    }

    // Drops the model that getBookModel handed out for this book, so each test starts from a fresh
    // one.
    void TearDown() override { clearBookModel(m_book); }

    // Page i of the block starts at starts[i], and the page count is the vector's length, so an
    // empty vector publishes a block with no pages.
    void publish(int32_t block, const std::vector<Position>& starts)
    {
        auto pageMap = std::make_shared<BlockPageMap>();
        for (std::size_t i = 0; i < starts.size(); ++i) {
            pageMap->pages.emplace(static_cast<int32_t>(i), starts[i]);
        }
        pageMap->pageCount = static_cast<int32_t>(starts.size());
        m_model->setBlockPageMap(block, pageMap);
    }

    // Adds the entry under the root and registers it both by id and in the list. The list order is
    // the contents order the lookups see.
    void addContentsEntry(int32_t id, const std::string& href)
    {
        auto entry = std::make_unique<Catalog>();
        entry->setId(id);
        entry->setHref(href);
        Catalog* added = m_model->getCatalogRoot().addChild(std::move(entry));
        m_model->getCatalogIndexMap()[id] = added;
        m_model->getCatalogList().push_back(added);
    }

    TempFolder m_folder;
    BookInfo m_book;
    std::shared_ptr<BookModel> m_model;
};

// Global numbers run 1 to 5 over blocks 0 and 2 and skip block 1, and getGlobalPageIndex maps each
// address back to the same number.
TEST_F(BookParserFinishedDataTest, PagesAreNumberedFromOneOverAllBlocks)
{
    BookParserFinishedData data(m_book);
    EXPECT_EQ(data.getTotalPageCount(), 5);
    const std::vector<PageAddress> expected
        = {PageAddress(0, 0), PageAddress(0, 1), PageAddress(2, 0), PageAddress(2, 1), PageAddress(2, 2)};
    for (int32_t global = 1; global <= 5; ++global) {
        SCOPED_TRACE(global);
        PageAddress page;
        data.getPageAddressByPageIndex(global, &page);
        EXPECT_EQ(page, expected[static_cast<std::size_t>(global - 1)]);
        EXPECT_EQ(data.getGlobalPageIndex(page), global);
    }
    // It starts from (7, 7) so the test sees that a failed lookup for page 6 writes the default
    // address instead of leaving the old value.
    PageAddress missing(7, 7);
    data.getPageAddressByPageIndex(6, &missing);
    EXPECT_EQ(missing, PageAddress());
    // A page of the block without pages has global index 0.
    EXPECT_EQ(data.getGlobalPageIndex(PageAddress(1, 0)), 0);

    Position start;
    data.getPageStartPosition(PageAddress(2, 1), &start);
    EXPECT_EQ(start.getCurrentNumber(), Position(2, 3, 10).getCurrentNumber());
    // For a page that doesn't exist, the start position must be left as it was, so a recognisable
    // value is passed in.
    Position unchanged(9, 9, 9);
    data.getPageStartPosition(PageAddress(1, 0), &unchanged);
    EXPECT_EQ(unchanged.getCurrentNumber(), Position(9, 9, 9).getCurrentNumber());
}

TEST_F(BookParserFinishedDataTest, NextAndPreviousPagePassOverBlocksWithoutPages)
{
    struct Case
    {
        bool next;
        PageAddress from;
        bool moved;
        PageAddress to;
    };
    // Going next from (0, 1) skips empty block 1 and lands on (2, 0). Going back from (3, 0), a
    // block past the book, lands on the last page (2, 2). At either end of the book the call
    // returns false and leaves the address as it was.
    const std::vector<Case> cases = {
        {true, PageAddress(0, 0), true, PageAddress(0, 1)},  {true, PageAddress(0, 1), true, PageAddress(2, 0)},
        {true, PageAddress(2, 1), true, PageAddress(2, 2)},  {true, PageAddress(2, 2), false, PageAddress(2, 2)},
        {false, PageAddress(2, 0), true, PageAddress(0, 1)}, {false, PageAddress(3, 0), true, PageAddress(2, 2)},
        {false, PageAddress(0, 1), true, PageAddress(0, 0)}, {false, PageAddress(0, 0), false, PageAddress(0, 0)},
        {false, PageAddress(), false, PageAddress()},
    };
    BookParserFinishedData data(m_book);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.next ? "next of " : "previous of ") + text(c.from));
        PageAddress page = c.from;
        EXPECT_EQ(c.next ? data.nextPageAddress(&page) : data.previousPageAddress(&page), c.moved);
        EXPECT_EQ(page, c.to) << text(page);
    }
}

TEST_F(BookParserFinishedDataTest, PageOfAPositionNumber)
{
    struct Case
    {
        const char* name;
        int64_t number;
        PageAddress page;
    };
    // With pages starting at (0,0,0), (0,5,0), (2,0,0), (2,3,10) and (2,7,0), a number belongs to
    // the last page start at or before it. A number in block 1 goes to (2, 0), and a block beyond
    // the book goes to the default address.
    const std::vector<Case> cases = {
        {"exactly at a page start", Position(2, 3, 10).getCurrentNumber(), PageAddress(2, 1)},
        {"inside a page", Position(2, 4, 0).getCurrentNumber(), PageAddress(2, 1)},
        {"inside the first page", Position(0, 2, 7).getCurrentNumber(), PageAddress(0, 0)},
        {"after the last page start of a block", Position(0, 9, 0).getCurrentNumber(), PageAddress(0, 1)},
        {"after the last page start of the book", Position(2, 99, 3).getCurrentNumber(), PageAddress(2, 2)},
        {"in a block without pages: the page after it", Position(1, 2, 0).getCurrentNumber(), PageAddress(2, 0)},
        {"block beyond the book", Position(5, 0, 0).getCurrentNumber(), PageAddress()},
        {"invalid position", kInvalidPosition.getCurrentNumber(), PageAddress()},
    };
    BookParserFinishedData data(m_book);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentinel (8, 8) shows whether the lookup wrote the default address or skipped the
        // write.
        PageAddress page(8, 8);
        data.getPageAddressByNumber(c.number, &page);
        EXPECT_EQ(page, c.page) << text(page);
    }
}

TEST_F(BookParserFinishedDataTest, ContentsEntryOfAPageAndOfAPositionNumber)
{
    m_model->recordAnchor(true, "ch0.xhtml#a", PageAddress(0, 1), Position(0, 5, 0));
    m_model->recordAnchor(true, "ch2.xhtml", PageAddress(2, 0), Position(2, 0, 0));
    addContentsEntry(1, "ch0.xhtml#a");
    addContentsEntry(2, "ch2.xhtml");
    BookParserFinishedData data(m_book);
    // Entries of contents still being made are not looked at.
    EXPECT_EQ(data.getCatalogByPageIndex(PageAddress(0, 1)), nullptr);
    EXPECT_EQ(data.getCatalogByNumber(Position(0, 6, 0).getCurrentNumber()), nullptr);
    EXPECT_EQ(data.getCatalogRoot(), nullptr);
    EXPECT_EQ(data.getCatalogById(1), nullptr);
    m_model->markContentsMade();
    EXPECT_EQ(data.getCatalogRoot(), &m_model->getCatalogRoot());
    const Catalog* first = data.getCatalogById(1);
    const Catalog* second = data.getCatalogById(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(data.getCatalogById(3), nullptr);

    // The number (0, 2, 0) comes before the first entry's target (0, 5, 0), so no entry holds it.
    EXPECT_EQ(data.getCatalogByNumber(Position(0, 2, 0).getCurrentNumber()), nullptr); // before the first entry
    EXPECT_EQ(data.getCatalogByNumber(Position(0, 6, 0).getCurrentNumber()), first);
    EXPECT_EQ(data.getCatalogByNumber(Position(2, 0, 0).getCurrentNumber()), second);
    EXPECT_EQ(data.getCatalogByNumber(Position(2, 9, 0).getCurrentNumber()), second);

    // By page, page (0, 0) before the first entry's page still yields the first entry, unlike the
    // lookup by number above.
    EXPECT_EQ(data.getCatalogByPageIndex(PageAddress(0, 0)), first);
    EXPECT_EQ(data.getCatalogByPageIndex(PageAddress(0, 1)), first);
    EXPECT_EQ(data.getCatalogByPageIndex(PageAddress(2, 2)), second);

    // An entry whose target has no page ends the search by number.
    addContentsEntry(3, "ch9.xhtml");
    // ch9.xhtml has no recorded anchor. Once that entry is appended, even a number past the second
    // entry's target finds nothing.
    EXPECT_EQ(data.getCatalogByNumber(Position(2, 9, 0).getCurrentNumber()), nullptr);
}

// A block without pages shows nothing (a TXT book's opening before a title on its first line): the page after it
// shows its anchors, and belongs to the last contents entry that leads to it.
TEST_F(BookParserFinishedDataTest, AnchorsOfABlockWithoutPagesLeadToThePageAfterIt)
{
    m_model->recordAnchor(true, "ch0.xhtml", PageAddress(0, 0), Position(0, 0, 0));
    m_model->recordAnchor(true, "ch1.xhtml", PageAddress(1, 0), Position(1, 0, 0));
    m_model->recordAnchor(true, "ch2.xhtml", PageAddress(2, 0), Position(2, 0, 0));
    BookParserFinishedData data(m_book);
    // The anchor recorded on page (1, 0) of the block without pages resolves to (2, 0), the page
    // after it.
    EXPECT_EQ(data.getPageIndexByAddress("ch1.xhtml"), std::optional<PageAddress>(PageAddress(2, 0)));

    const struct
    {
        const char* name;
        std::vector<std::string> contents; // entry i + 1 leads to contents[i]
        PageAddress page;
        int32_t entry;
    } cases[] = {
        {"the entry of the block without pages first", {"ch1.xhtml", "ch2.xhtml"}, PageAddress(2, 0), 2},
        {"the entry of the block without pages first, a later page", {"ch1.xhtml", "ch2.xhtml"}, PageAddress(2, 2), 2},
        {"between two entries", {"ch0.xhtml", "ch1.xhtml", "ch2.xhtml"}, PageAddress(2, 0), 3},
        {"before them", {"ch0.xhtml", "ch1.xhtml", "ch2.xhtml"}, PageAddress(0, 1), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the id map and the list are reset; entries already added under the root stay, and
        // each case rebuilds the lookup tables from its own contents.
        m_model->getCatalogIndexMap().clear();
        m_model->getCatalogList().clear();
        for (std::size_t i = 0; i < c.contents.size(); ++i) {
            addContentsEntry(static_cast<int32_t>(i) + 1, c.contents[i]);
        }
        m_model->markContentsMade();
        const Catalog* entry = data.getCatalogByPageIndex(c.page);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getId(), c.entry);
    }
}

TEST_F(BookParserFinishedDataTest, AnchorsOnADroppedLastPageLeadToTheBlocksLastPage)
{
    // A target after a file's last shown content is recorded on the page opened after it, which the block then
    // drops as blank: the link leads to the block's last page, not past it.
    m_model->recordAnchor(true, "ch2.xhtml#end", PageAddress(2, 3), Position(2, 9, 0));
    m_model->recordAnchor(true, "ch2.xhtml#mid", PageAddress(2, 1), Position(2, 3, 0));
    BookParserFinishedData data(m_book);
    EXPECT_EQ(data.getPageIndexByAddress("ch2.xhtml#end"), std::optional<PageAddress>(PageAddress(2, 2)));
    EXPECT_EQ(data.getPageIndexByAddress("ch2.xhtml#mid"), std::optional<PageAddress>(PageAddress(2, 1)));
}

TEST_F(BookParserFinishedDataTest, LinksParagraphsAndImagesGiveTheirNoneValuesWhenMissing)
{
    m_model->recordAnchor(true, "ch2.xhtml#x", PageAddress(2, 1), Position(2, 4, 0));
    // One link is recorded at (0, 0) with a target anchored on (2, 1); every other link index must
    // give no page or position.
    ASSERT_TRUE(m_model->addHyperlink(0, 0, "ch2.xhtml#x"));
    // Block 0 gets two paragraph addresses, 0 and 48; index 2 is past them and gives -1.
    ASSERT_TRUE(m_model->setParagraphAddresses(0, {{0, 0}, {1, 48}}));
    BookParserFinishedData data(m_book);

    EXPECT_EQ(data.getHyperlinkAddress(0, 0), "ch2.xhtml#x");
    ASSERT_TRUE(data.getHyperlinkPageIndex(0, 0).has_value());
    EXPECT_EQ(*data.getHyperlinkPageIndex(0, 0), PageAddress(2, 1));
    ASSERT_TRUE(data.getHyperlinkPosition(0, 0).has_value());
    EXPECT_EQ(data.getHyperlinkPosition(0, 0)->getCurrentNumber(), Position(2, 4, 0).getCurrentNumber());
    EXPECT_FALSE(data.getHyperlinkPageIndex(0, 1).has_value());
    EXPECT_FALSE(data.getHyperlinkPosition(1, 0).has_value());
    EXPECT_FALSE(data.getPageIndexByAddress("ch1.xhtml").has_value());

    // The remaining checks cover the values the view returns when data is missing: -1, 0, an empty
    // path, nullopt or nullptr. The one exception is a page style for an existing block, since
    // block 5 is past the three blocks.
    EXPECT_EQ(data.getHtmlFileCount(), 3);
    EXPECT_EQ(data.getParagraphCount(0), 2);
    EXPECT_EQ(data.getParagraphAddress(0, 1), 48);
    EXPECT_EQ(data.getParagraphAddress(0, 2), -1);
    EXPECT_EQ(data.getParagraphCount(7), 0);
    EXPECT_EQ(data.getImagePath(0, 0), "");
    EXPECT_FALSE(data.getThumbnailSize(0, 0).has_value());
    EXPECT_EQ(data.getForwardPagePosition(-1), -1);
    EXPECT_EQ(data.getForwardPagePosition(0), -1);
    EXPECT_NE(data.getPageStyle(0), nullptr);
    EXPECT_EQ(data.getPageStyle(5), nullptr);
    EXPECT_EQ(data.getTocPageBlockIndex(), -1);
    EXPECT_FALSE(data.getRowCutRoom(0, 0).has_value());
    EXPECT_FALSE(data.getRowCutRoom(7, 0).has_value());
}

TEST_F(BookParserFinishedDataTest, TheRoomOfARowCutUnderLinesIsReadFromItsBlocksPages)
{
    // Block 2's map is copied so the published map isn't changed in place, then republished with a
    // room of 120 for paragraph 3.
    auto pageMap = std::make_shared<BlockPageMap>(*m_model->getBlockPageMap(2));
    pageMap->rowRooms[3] = 120;
    m_model->setBlockPageMap(2, pageMap);
    BookParserFinishedData data(m_book);
    ASSERT_TRUE(data.getRowCutRoom(2, 3).has_value());
    EXPECT_EQ(*data.getRowCutRoom(2, 3), 120);
    // The room is keyed by both block and paragraph: the same paragraph in block 0, or paragraph 4
    // in block 2, has none.
    EXPECT_FALSE(data.getRowCutRoom(2, 4).has_value()) << "another paragraph";
    EXPECT_FALSE(data.getRowCutRoom(0, 3).has_value()) << "another block";
}

// A real book paginated: the page of every place near a page start, at a block's start and past its
// end is the one a walk over all pages finds, also when a block's map has a gap or no page count.
TEST(BookParserFinishedDataRealBookTest, PageOfAPositionNumberIsTheOneAWalkOverThePagesFinds)
{
    installEngineTestPlatform();
    TempFolder folder;
    BookInfo book;
    book.bookId = "finished-data-real-book";
    book.bookPath = folder.copyTestBook("epub/childrens-literature.epub");
    ReadAreaConfig config;
    config.screenWidth = 640;
    config.screenHeight = 900;
    config.readWidth = 600;
    config.readHeight = 860;
    config.textSize = 20;
    config.lineSpace = 4;
    config.leftRightSpace = 10;
    config.upDownSpace = 10;
    config.wordSpace = 1;
    // The cache folder is created before the client that writes into it.
    std::filesystem::create_directories(folder.filePath("cache"));
    RecordingClientService client(folder.filePath("cache"), config);
    std::string error;
    // Parsing needs init, initParseInfo and initParseComponent to run in this order before
    // startParse; a non-zero result means the parse failed and the error string says why.
    BookDataService service(&book, "", &client, PlatformType::Mac, &error, false);
    std::string message;
    ASSERT_TRUE(service.init(&message)) << message;
    service.initParseInfo();
    service.initParseComponent();
    ASSERT_EQ(service.startParse(0), 0) << error;
    const std::shared_ptr<BookModel> model = getBookModel(book);
    BookParserFinishedData data(book);

    // For each block, the probes are its start, a far paragraph, each page start and its
    // neighbours one element or paragraph away, plus a block past the end. Each probe's found page
    // is compared with the walked page. The lambda returns the largest map size and the number of
    // agreements.
    const auto check = [&model, &data](const std::string& what) {
        int32_t largest = 0;
        int32_t checked = 0;
        std::vector<Position> places;
        for (int32_t block = 0; block < model->getHtmlFileCount(); ++block) {
            places.push_back(Position(block, 0, 0));
            places.push_back(Position(block, 1000000, 0));
            const std::shared_ptr<const BlockPageMap> pageMap = model->getBlockPageMap(block);
            if (!pageMap) {
                continue;
            }
            largest = std::max(largest, static_cast<int32_t>(pageMap->pages.size()));
            for (const auto& page : pageMap->pages) {
                const Position& start = page.second;
                const int32_t paragraph = start.getParagraphIndex();
                const int32_t element = start.getElementIndex();
                places.push_back(start);
                places.push_back(Position(block, paragraph, element + 1));
                places.push_back(Position(block, paragraph, element + 100000));
                places.push_back(Position(block, paragraph + 1, 0));
                places.push_back(Position(block, paragraph, 0));
                if (element > 0) {
                    places.push_back(Position(block, paragraph, element - 1));
                }
                if (paragraph > 0) {
                    places.push_back(Position(block, paragraph - 1, 0));
                }
            }
        }
        places.push_back(Position(model->getHtmlFileCount(), 0, 0));
        for (const Position& place : places) {
            PageAddress found(8, 8);
            data.getPageAddressByNumber(place.getCurrentNumber(), &found);
            const PageAddress walked = walkedPageOf(*model, place.getCurrentNumber());
            EXPECT_EQ(found, walked) << what << ": (" << place.getBlockIndex() << ", " << place.getParagraphIndex()
                                     << ", " << place.getElementIndex() << ") on " << text(found) << ", not "
                                     << text(walked);
            checked += found == walked ? 1 : 0;
        }
        return std::make_pair(largest, checked);
    };
    const auto whole = check("as paginated");
    // The book needs a block of more than 20 pages, so the lookup is exercised over a long block;
    // with more than 200 agreements, a small set of places can't pass by chance.
    EXPECT_GT(whole.first, 20) << "a block of many pages";
    EXPECT_GT(whole.second, 200);

    // The largest block's map with a page missing in its middle, without a page count, and with two pages that
    // start at the same place.
    int32_t largestBlock = 0;
    for (int32_t block = 0; block < model->getHtmlFileCount(); ++block) {
        if (model->getBlockPageCount(block) > model->getBlockPageCount(largestBlock)) {
            largestBlock = block;
        }
    }
    const std::shared_ptr<const BlockPageMap> paginated = model->getBlockPageMap(largestBlock);
    const int32_t middle = paginated->pageCount / 2;
    // Each variant copies the paginated map, so changes don't add up from one check to the next.
    auto gap = std::make_shared<BlockPageMap>(*paginated);
    gap->pages.erase(middle);
    model->setBlockPageMap(largestBlock, gap);
    check("with a gap");
    auto uncounted = std::make_shared<BlockPageMap>(*paginated);
    uncounted->pageCount = 0;
    model->setBlockPageMap(largestBlock, uncounted);
    check("without a page count");
    auto repeated = std::make_shared<BlockPageMap>(*paginated);
    // Page middle is given the same start as page middle - 1; with more than 20 pages, middle is
    // at least 1.
    repeated->pages[middle] = repeated->pages[middle - 1];
    model->setBlockPageMap(largestBlock, repeated);
    check("with a repeated start");
    // Clears the service and the shared model, because this test doesn't use the fixture's
    // TearDown.
    service.clear();
    clearBookModel(book);
}

} // namespace
