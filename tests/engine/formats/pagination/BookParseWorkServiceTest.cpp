#include "engine/formats/pagination/BookParseWorkService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "engine/formats/book/AbstractBookFile.h"
#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/pagination/BookParserFinishedData.h"
#include "engine/formats/pagination/CharBlockCachedStorage.h"
#include "engine/formats/pagination/PaginationThread.h"
#include "engine/formats/pagination/ParseParameter.h"
#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/text/BlockPageMap.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextStyle.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/FixedWidthLocalService.h"
#include "tests/support/FixtureBookService.h"
#include "tests/support/ParseProbeClientService.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

std::string text(const PageAddress& page)
{
    return "(" + std::to_string(page.blockIndex) + ", " + std::to_string(page.pageIndex) + ")";
}

// Thirty words: a paragraph of about two pages in the test layout.
std::string words()
{
    std::string result;
    for (int i = 0; i < 30; ++i) {
        result += "wor" + std::to_string(i % 10) + " ";
    }
    return result;
}

// Eight chapters of 3, 2, 4, 2, 3, 2, 4 and 3 paragraphs: 5, 4, 7, 4, 5, 4, 7 and 5 pages. Chapter 3 has the
// anchor "sec" at the start of its second paragraph.
std::vector<std::string> eightChapters()
{
    const int paragraphs[8] = {3, 2, 4, 1, 3, 2, 4, 3};
    std::vector<std::string> chapters;
    for (int i = 0; i < 8; ++i) {
        std::vector<std::string> texts(static_cast<std::size_t>(paragraphs[i]), words());
        if (i == 3) {
            texts.push_back("<a id=\"sec\"></a>" + words());
        }
        chapters.push_back(FixtureBookService::chapter(texts));
    }
    return chapters;
}

// The page starts of every block, as position numbers.
using PageStarts = std::vector<std::vector<int64_t>>;

// A chapter maker that records where it is called and fails as told.
class ChapterMaker : public AbstractBookFile
{
public:
    // WaitFalse: the make succeeds, the file it started is not written.
    enum class Failure { None, ReturnFalse, ThrowStd, ThrowOther, WaitFalse };

    ChapterMaker(int32_t failingBlock, Failure failure)
        : m_failingBlock(failingBlock)
        , m_failure(failure)
    { }

    bool makeXHtmlParseForward(int32_t block) override { return make(block, true); }
    bool makeXHtmlParseBackward(int32_t block) override { return make(block, false); }
    bool waitXHtmlFile(int32_t block, bool forward) override
    {
        MutexLock lock(&m_mutex);
        (forward ? m_forwardWaits : m_backwardWaits).push_back(block);
        return block != m_failingBlock || m_failure != Failure::WaitFalse;
    }

    std::vector<int32_t> calls(bool forward) const
    {
        MutexLock lock(&m_mutex);
        return forward ? m_forward : m_backward;
    }
    std::vector<int32_t> waits(bool forward) const
    {
        MutexLock lock(&m_mutex);
        return forward ? m_forwardWaits : m_backwardWaits;
    }

private:
    bool make(int32_t block, bool forward)
    {
        {
            MutexLock lock(&m_mutex);
            (forward ? m_forward : m_backward).push_back(block);
        }
        if (block != m_failingBlock) {
            return true;
        }
        switch (m_failure) {
        case Failure::ReturnFalse:
            return false;
        case Failure::ThrowStd:
            throw std::runtime_error("chapter maker broke");
        case Failure::ThrowOther:
            throw 42;
        case Failure::None:
        case Failure::WaitFalse:
            break;
        }
        return true;
    }

    const int32_t m_failingBlock;
    const Failure m_failure;
    mutable Mutex m_mutex;
    std::vector<int32_t> m_forward GUARDED_BY(m_mutex);
    std::vector<int32_t> m_backward GUARDED_BY(m_mutex);
    std::vector<int32_t> m_forwardWaits GUARDED_BY(m_mutex);
    std::vector<int32_t> m_backwardWaits GUARDED_BY(m_mutex);
};

// A 200 x 100 reading area, 20-pixel text, every character 10 pixels wide; books of plain XHTML chapters opened
// through BookDataService and the fixture format service.
class BookParseWorkServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        static int counter = 0;
        m_book.bookId = "parse-work-test-" + std::to_string(++counter);
        m_cacheFolder = m_folder.path() + "/cache/";
        m_client = ParseProbeClientService::makeSmallPage(m_cacheFolder);
    }

    void TearDown() override
    {
        close();
        FixtureBookService::uninstall();
        clearBookModel(m_book);
    }

    void writeBook(const std::vector<std::string>& chapters)
    {
        m_book.bookPath = FixtureBookService::writeBook(m_folder, chapters);
    }

    // Opens the written book (the fixture service gets `maker`).
    void open(AbstractBookFile* maker = nullptr)
    {
        FixtureBookService::install(BookInfo::kTxtBook, maker);
        m_service = std::make_unique<BookDataService>(&m_book, "", m_client.get(), PlatformType::Mac, &m_error, false);
        std::string error;
        ASSERT_TRUE(m_service->init(&error)) << error;
        ASSERT_EQ(m_service->initParseInfo(), 0);
        m_service->initParseComponent();
    }

    void close()
    {
        if (m_service) {
            m_service->clear();
            m_service.reset();
        }
    }

    std::shared_ptr<BookModel> model() { return getBookModel(m_book); }

    // The opening gave the eight-chapter reference book: its block files, paragraph addresses and 41 pages.
    void expectTheReferenceBook(const std::vector<std::string>& blocks,
                                const std::map<int32_t, ParagraphAddressMap>& addresses)
    {
        for (int32_t block = 0; block < 8; ++block) {
            EXPECT_EQ(readWholeFile(m_cacheFolder + std::to_string(block) + ".cache"),
                      blocks[static_cast<std::size_t>(block)])
                << "block " << block;
        }
        EXPECT_EQ(model()->getAddressTable(), addresses);
        EXPECT_EQ(BookParserFinishedData(m_book).getTotalPageCount(), 41);
    }

    // Forgets every block's pages, so that a parse's progress can be seen.
    void forgetPages()
    {
        const std::shared_ptr<BookModel> bookModel = model();
        for (int32_t block = 0; block < bookModel->getHtmlFileCount(); ++block) {
            bookModel->setBlockPageMap(block, nullptr);
        }
    }

    PageStarts pageStarts()
    {
        const std::shared_ptr<BookModel> bookModel = model();
        PageStarts starts;
        for (int32_t block = 0; block < bookModel->getHtmlFileCount(); ++block) {
            starts.emplace_back();
            const std::shared_ptr<const BlockPageMap> pageMap = bookModel->getBlockPageMap(block);
            for (int32_t page = 0; pageMap && page < pageMap->pageCount; ++page) {
                starts.back().push_back(pageMap->pages.at(page).getCurrentNumber());
            }
        }
        return starts;
    }

    // The last block of the run of published blocks that starts at `first` (first - 1 when none).
    int32_t lastPublishedFrom(int32_t first)
    {
        const std::shared_ptr<BookModel> bookModel = model();
        int32_t block = first;
        while (block < bookModel->getHtmlFileCount() && bookModel->getBlockPageCount(block) > 0) {
            ++block;
        }
        return block - 1;
    }

    int64_t start(int32_t block, int32_t page)
    {
        return m_starts[static_cast<std::size_t>(block)][static_cast<std::size_t>(page)];
    }

    std::string cacheFile() { return m_cacheFolder + "book.p"; }

    TempFolder m_folder;
    CapturingLogger* m_log = nullptr;
    BookInfo m_book;
    std::string m_cacheFolder;
    std::string m_error;
    std::unique_ptr<ParseProbeClientService> m_client;
    std::unique_ptr<BookDataService> m_service;
    PageStarts m_starts;
};

// The id of the thread `thread` runs its jobs on.
std::thread::id threadIdOf(PaginationThread& thread)
{
    std::thread::id id;
    thread.post([&id]() { id = std::this_thread::get_id(); });
    thread.waitForPosted();
    return id;
}

// The forward direction runs on the process-wide forward thread, which keeps the fonts it loads from one parse to
// the next; the caller waits for it and reports the end.
TEST_F(BookParseWorkServiceTest, ParseFromTheBeginningRunsForwardAloneOnTheForwardPaginationThread)
{
    writeBook(eightChapters());
    open();
    int32_t publishedAtFinishPart = -2;
    m_client->setOnFinishPart(
        [this, &publishedAtFinishPart](const PageAddress&) { publishedAtFinishPart = lastPublishedFrom(0); });
    const std::thread::id forwardThread = threadIdOf(PaginationThread::forward());
    const std::size_t threadsBefore = processThreadCount();

    EXPECT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);

    EXPECT_EQ(processThreadCountSettledAt(threadsBefore), threadsBefore);
    EXPECT_TRUE(m_client->threadsRunningCalls().empty());
    const std::vector<FixedWidthLocalService*> services = m_client->probeLocalServices();
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services[0]->multiThreadModes(), std::vector<bool> {false});
    EXPECT_EQ(services[1]->multiThreadModes(), std::vector<bool> {false});
    EXPECT_NE(forwardThread, std::this_thread::get_id());
    EXPECT_EQ(m_client->measuringThreads()[0], std::set<std::thread::id> {forwardThread});
    EXPECT_TRUE(m_client->measuringThreads()[1].empty());
    EXPECT_EQ(m_client->finishPartThreads(), std::vector<std::thread::id> {forwardThread});
    EXPECT_EQ(m_client->finishParseThreads(), std::vector<std::thread::id> {std::this_thread::get_id()});
    EXPECT_EQ(m_client->events(), (std::vector<std::string> {"finishPart", "finishParse"}));
    // Block 0 has two pages or more: the pages around the target exist once block 3 is laid out.
    EXPECT_EQ(m_client->finishedParts(), std::vector<PageAddress> {PageAddress(0, 0)});
    EXPECT_EQ(publishedAtFinishPart, 3);

    const std::vector<int32_t> pagesPerBlock = {5, 4, 7, 4, 5, 4, 7, 5};
    BookParserFinishedData results(m_book);
    EXPECT_EQ(results.getTotalPageCount(), 41);
    for (int32_t block = 0; block < 8; ++block) {
        EXPECT_EQ(model()->getBlockPageCount(block), pagesPerBlock[static_cast<std::size_t>(block)]) << block;
    }
    PageAddress first;
    results.getPageAddressByPageIndex(1, &first);
    EXPECT_EQ(first, PageAddress(0, 0));
}

// The page layout reads the page styles of blocks while both pagination threads merge each block's body style
// into its page style: a style handed out never changes under its reader, and the style published by the parse
// carries the body's properties. (Run under ThreadSanitizer, the reader thread shows any unguarded access.)
TEST_F(BookParseWorkServiceTest, PageStylesCanBeReadWhilePaginationMergesBodyStyles)
{
    std::vector<std::string> chapters;
    for (int i = 0; i < 6; ++i) {
        chapters.push_back("<html><body style=\"color: red; text-align: center\"><p>words of chapter "
                           + std::to_string(i) + " to fill a line or two of the small page</p></body></html>");
    }
    writeBook(chapters);
    open();
    BookParserFinishedData results(m_book);
    std::vector<std::shared_ptr<const TextStyle>> handedOut;
    for (int32_t block = 0; block < 6; ++block) {
        handedOut.push_back(results.getPageStyle(block));
        ASSERT_NE(handedOut.back(), nullptr);
    }

    std::atomic<bool> parsing {true};
    std::size_t seen = 0;
    std::thread reader([&]() {
        while (parsing.load()) {
            for (int32_t block = 0; block < 6; ++block) {
                const std::shared_ptr<const TextStyle> style = results.getPageStyle(block);
                seen += style->colour().size() + static_cast<std::size_t>(style->textAlign());
                seen += handedOut[static_cast<std::size_t>(block)]->colour().size();
            }
        }
    });
    const int32_t result = m_service->startParse(Position(3, 0, 0).getCurrentNumber());
    parsing.store(false);
    reader.join();
    EXPECT_EQ(result, BookDataService::kParseSucceeded);

    for (int32_t block = 0; block < 6; ++block) {
        SCOPED_TRACE(block);
        EXPECT_EQ(handedOut[static_cast<std::size_t>(block)]->colour(), "");
        const std::shared_ptr<const TextStyle> merged = results.getPageStyle(block);
        EXPECT_EQ(merged->colour(), "#ff0000");
        EXPECT_EQ(merged->textAlign(), TextStyle::textAlignCode("center"));
    }
    RecordProperty("styleReads", static_cast<int>(seen));
}

// Each direction runs on its process-wide thread, the same at every parse, so that the fonts a parse loaded serve
// the next one: a parse makes no thread, and the second finds the threads of the first.
TEST_F(BookParseWorkServiceTest, MidBookParsesRunEachDirectionOnItsPaginationThread)
{
    writeBook(eightChapters());
    open();
    const std::thread::id forwardThread = threadIdOf(PaginationThread::forward());
    const std::thread::id backwardThread = threadIdOf(PaginationThread::backward());
    ASSERT_NE(forwardThread, backwardThread);
    const std::size_t threadsBefore = processThreadCount();

    for (int parse = 0; parse < 2; ++parse) {
        EXPECT_EQ(m_service->startParse(Position(4, 1, 3).getCurrentNumber()), BookDataService::kParseSucceeded)
            << parse;
        EXPECT_EQ(BookParserFinishedData(m_book).getTotalPageCount(), 41) << parse;
    }

    EXPECT_EQ(processThreadCountSettledAt(threadsBefore), threadsBefore);
    EXPECT_EQ(m_client->threadsRunningCalls(), (std::vector<bool> {true, false, true, false}));
    const std::vector<FixedWidthLocalService*> services = m_client->probeLocalServices();
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services[0]->multiThreadModes(), (std::vector<bool> {true, true}));
    EXPECT_EQ(services[1]->multiThreadModes(), (std::vector<bool> {true, true}));
    EXPECT_EQ(m_client->measuringThreads()[0], std::set<std::thread::id> {forwardThread});
    EXPECT_EQ(m_client->measuringThreads()[1], std::set<std::thread::id> {backwardThread});
    EXPECT_EQ(m_client->finishPartThreads(), (std::vector<std::thread::id> {forwardThread, forwardThread}));
    const std::thread::id caller = std::this_thread::get_id();
    EXPECT_EQ(m_client->finishParseThreads(), (std::vector<std::thread::id> {caller, caller}));
    EXPECT_EQ(m_client->events(),
              (std::vector<std::string> {"finishPart", "finishParse", "finishPart", "finishParse"}));
}

// While another parse holds the pagination threads (two books paginated at once), a parse runs its forward
// direction on the calling thread and its backward one on a thread made for it, and neither waits for the other.
TEST_F(BookParseWorkServiceTest, ParseWhileAnotherHoldsThePaginationThreadsRunsOnThreadsOfItsOwn)
{
    writeBook(eightChapters());
    open();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id holders[2];
    PaginationThread* threads[2] = {&PaginationThread::forward(), &PaginationThread::backward()};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(threads[i]->begin([&holders, i, released]() {
            holders[i] = std::this_thread::get_id();
            released.wait();
        }));
    }

    const int32_t result = m_service->startParse(Position(4, 1, 3).getCurrentNumber());
    release.set_value();
    threads[0]->end();
    threads[1]->end();

    EXPECT_EQ(result, BookDataService::kParseSucceeded);
    EXPECT_EQ(BookParserFinishedData(m_book).getTotalPageCount(), 41);
    const std::set<std::thread::id> forward = m_client->measuringThreads()[0];
    const std::set<std::thread::id> backward = m_client->measuringThreads()[1];
    EXPECT_EQ(forward, std::set<std::thread::id> {std::this_thread::get_id()});
    ASSERT_EQ(backward.size(), 1u);
    for (const std::thread::id holder : holders) {
        EXPECT_EQ(backward.count(holder), 0u);
    }
    EXPECT_NE(*backward.begin(), std::this_thread::get_id());
    EXPECT_EQ(m_client->events(), (std::vector<std::string> {"finishPart", "finishParse"}));
}

TEST_F(BookParseWorkServiceTest, FinishPartReportsTheTargetPageAfterTheRightBlock)
{
    writeBook(eightChapters());
    open();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    m_starts = pageStarts();
    ASSERT_EQ(m_starts[2].size(), 7u);
    ASSERT_EQ(m_starts[5].size(), 4u);

    struct Case
    {
        const char* name;
        int64_t number;
        PageAddress page; // what finishPart reports
        int32_t block; // the last block laid out forward when it does
    };
    const std::vector<Case> cases = {
        {"a page start", start(2, 1), PageAddress(2, 1), 5},
        {"inside a page", start(2, 1) + 1, PageAddress(2, 1), 5},
        {"the last page start of a block", start(2, 6), PageAddress(2, 6), 5},
        {"after the last page start of a block", start(2, 6) + 1, PageAddress(2, 6), 6},
        {"the last page of a block near the end", start(5, 3), PageAddress(5, 3), 7},
        {"three blocks beyond the end", start(6, 1), PageAddress(6, 1), 6},
        {"after every page start of the last block", start(7, 4) + 1, PageAddress(7, 4), 7},
        {"inside the first page of block 0", Position(0, 0, 1).getCurrentNumber(), PageAddress(0, 0), 3},
        {"a block beyond the book", Position(9, 0, 0).getCurrentNumber(), PageAddress(0, 0), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position target;
        target.setCurrentNumber(c.number);
        const int32_t firstForward = target.getBlockIndex() < 8 ? target.getBlockIndex() : 0;
        forgetPages();
        const std::size_t partsBefore = m_client->finishedParts().size();
        int32_t published = -2;
        m_client->setOnFinishPart([&](const PageAddress&) { published = lastPublishedFrom(firstForward); });

        EXPECT_EQ(m_service->startParse(c.number), BookDataService::kParseSucceeded);

        const std::vector<PageAddress> parts = m_client->finishedParts();
        ASSERT_EQ(parts.size(), partsBefore + 1);
        EXPECT_EQ(parts.back(), c.page) << text(parts.back());
        EXPECT_EQ(published, c.block);
        EXPECT_EQ(pageStarts(), m_starts);
    }
}

TEST_F(BookParseWorkServiceTest, LinkParseReportsTheAnchorPageRightAfterItsBlock)
{
    writeBook(eightChapters());
    open();
    int32_t published = -2;
    m_client->setOnFinishPart([this, &published](const PageAddress&) { published = lastPublishedFrom(3); });

    EXPECT_EQ(m_service->startParseFromFile("ch3.xhtml#sec"), BookDataService::kParseSucceeded);

    const std::optional<PageAddress> anchor = BookParserFinishedData(m_book).getPageIndexByAddress("ch3.xhtml#sec");
    ASSERT_TRUE(anchor.has_value());
    EXPECT_EQ(anchor->blockIndex, 3);
    EXPECT_GT(anchor->pageIndex, 0);
    EXPECT_EQ(m_client->finishedParts(), std::vector<PageAddress> {*anchor});
    EXPECT_EQ(published, 3);
    // Anchors met by the backward direction are merged into the forward maps.
    EXPECT_TRUE(BookParserFinishedData(m_book).getPageIndexByAddress("ch1.xhtml").has_value());
}

// Following a link into a table row of a block not laid out yet: the page reported is the one that shows the
// target once the row is laid out (a later part of a row cut over pages, or the page a row that did not fit the
// rest of a page moved to), the page the anchor maps hold, not the page pagination had reached when the row began;
// a row that ends its chapter is laid out only when the block ends.
TEST_F(BookParseWorkServiceTest, LinkParseIntoATableRowReportsThePageThatShowsTheTarget)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                             "<head><title>t</title></head><body>\n";
    const std::string cut = words() + words() + "<span id=\"deep\">DEEP</span> " + words();
    struct Case
    {
        const char* name;
        std::string chapter;
    };
    const std::vector<Case> cases = {
        {"a later part of a row cut over pages",
         head + "<table><tr><td>" + cut + "</td></tr></table><p>after</p></body></html>\n"},
        {"a later part of a row cut over pages that ends the chapter",
         head + "<table><tr><td>" + cut + "</td></tr></table></body></html>\n"},
        {"a row moved to the next page",
         head + "<p>" + words()
             + "</p><table><tr><td><span id=\"deep\">DEEP</span> wor1 wor2 wor3 wor4 wor5 wor6 "
               "wor7 wor8</td></tr></table><p>after</p></body></html>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases.front()) {
            // A book of its own, with a cache of its own.
            TearDown();
            SetUp();
            m_cacheFolder = m_folder.path() + "/cache-" + std::to_string(&c - &cases.front()) + "/";
            m_client = ParseProbeClientService::makeSmallPage(m_cacheFolder);
        }
        writeBook({FixtureBookService::chapter({words()}), c.chapter});
        open();
        ASSERT_EQ(m_service->startParseFromFile("ch1.xhtml#deep"), BookDataService::kParseSucceeded);
        const std::optional<PageAddress> anchor
            = BookParserFinishedData(m_book).getPageIndexByAddress("ch1.xhtml#deep");
        ASSERT_TRUE(anchor.has_value());
        EXPECT_EQ(anchor->blockIndex, 1);
        EXPECT_GT(anchor->pageIndex, 0) << "the target does not stand on the block's first page";
        const std::vector<PageAddress> parts = m_client->finishedParts();
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(parts.front(), *anchor) << text(parts.front()) << " reported, the target on " << text(*anchor);
    }
}

// A target in an empty cell of a row cut over pages (the cell's own id, an empty anchor in it) leads to the page
// that shows the cell's top, the row's first part, where the first cell's first word stands: not to the page of the
// cell before's last line.
TEST_F(BookParseWorkServiceTest, ATargetInAnEmptyCellOfARowCutOverPagesLeadsToThePageShowingTheCell)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                             "<head><title>t</title></head><body>\n";
    const std::string cut = "<span id=\"first\">FIRST</span> " + words() + words() + words();
    const std::vector<std::string> cells
        = {"<td id=\"empty\"></td>", "<td><a id=\"empty\"></a></td>", "<td><span id=\"empty\"></span></td>"};
    for (const std::string& cell : cells) {
        SCOPED_TRACE(cell);
        if (&cell != &cells.front()) {
            TearDown();
            SetUp();
            m_cacheFolder = m_folder.path() + "/cache-" + std::to_string(&cell - &cells.front()) + "/";
            m_client = ParseProbeClientService::makeSmallPage(m_cacheFolder);
        }
        writeBook({FixtureBookService::chapter({words()}),
                   head + "<table><tr><td>" + cut + "</td>" + cell + "</tr></table><p>after</p></body></html>\n"});
        open();
        ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
        BookParserFinishedData results(m_book);
        const std::optional<PageAddress> first = results.getPageIndexByAddress("ch1.xhtml#first");
        const std::optional<PageAddress> empty = results.getPageIndexByAddress("ch1.xhtml#empty");
        ASSERT_TRUE(first.has_value());
        ASSERT_TRUE(empty.has_value());
        EXPECT_EQ(*empty, *first) << "the empty cell's target on " << text(*empty) << ", the row's first part on "
                                  << text(*first);
    }
}

// A target that only a table row showing nothing follows (an empty cell's id, an empty anchor in such a cell or
// just before the table; a table in a cell whose row shows nothing) leads to the page of what shows after the table, as
// the row is dropped: not to the page the text before the table ends on. The text before it is of every length up to a
// page's worth, so that it fills its page up on some of them.
TEST_F(BookParseWorkServiceTest, ATargetInATableRowShowingNothingLeadsToThePageOfWhatFollows)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                             "<head><title>t</title></head><body>\n";
    const std::vector<std::string> tables = {"<table><tr><td id=\"empty\"></td></tr></table>",
                                             "<table><tr><td><a id=\"empty\"></a></td><td></td></tr></table>",
                                             "<a id=\"empty\"></a><table><tr><td></td><td></td></tr></table>",
                                             "<table><tr><td>" + words() + words()
                                                 + "</td><td>a<table><tr><td id=\"empty\">"
                                                   "</td></tr></table></td></tr></table>"};
    int32_t run = 0;
    for (const std::string& table : tables) {
        for (int32_t count = 1; count <= 20; ++count) {
            SCOPED_TRACE(table + " after " + std::to_string(count) + " words");
            TearDown();
            SetUp();
            m_cacheFolder = m_folder.path() + "/cache-" + std::to_string(++run) + "/";
            m_client = ParseProbeClientService::makeSmallPage(m_cacheFolder);
            std::string before;
            for (int32_t word = 0; word < count; ++word) {
                before += "wor" + std::to_string(word % 10) + " ";
            }
            writeBook({FixtureBookService::chapter({words()}),
                       head + "<p>" + before + "</p>" + table + "<p id=\"next\">NEXT</p></body></html>\n"});
            open();
            ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
            BookParserFinishedData results(m_book);
            const std::optional<PageAddress> next = results.getPageIndexByAddress("ch1.xhtml#next");
            const std::optional<PageAddress> empty = results.getPageIndexByAddress("ch1.xhtml#empty");
            ASSERT_TRUE(next.has_value());
            ASSERT_TRUE(empty.has_value());
            EXPECT_EQ(*empty, *next) << "the target on " << text(*empty) << ", what follows the table on "
                                     << text(*next);
        }
    }
}

// A block in which no paragraph begins shows nothing: it gets no page, unless it is the book's last block, and a
// target in it (a place, a link's anchor) is reported as the first page after it.
TEST_F(BookParseWorkServiceTest, BlockWithoutParagraphsHasNoPageAndItsTargetsShowOnTheNextPage)
{
    const std::string empty = FixtureBookService::chapter({});
    std::string anchored = empty;
    anchored.replace(anchored.find("<body>"), 6, "<body id=\"top\">");
    writeBook({empty, FixtureBookService::chapter({words()}), anchored, FixtureBookService::chapter({words()}), empty});
    open();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    m_starts = pageStarts();
    ASSERT_EQ(m_starts.size(), 5u);
    EXPECT_TRUE(m_starts[0].empty());
    EXPECT_EQ(m_starts[1].size(), 2u);
    EXPECT_TRUE(m_starts[2].empty());
    EXPECT_EQ(m_starts[3].size(), 2u);
    EXPECT_EQ(m_starts[4], std::vector<int64_t> {Position(4, 0, 0).getCurrentNumber()});
    EXPECT_EQ(BookParserFinishedData(m_book).getTotalPageCount(), 5);
    Position lastStart;
    lastStart.setCurrentNumber(m_starts[1].back());
    const int64_t afterLastStart
        = Position(1, lastStart.getParagraphIndex(), lastStart.getElementIndex() + 1).getCurrentNumber();

    struct Case
    {
        const char* name;
        std::function<int32_t()> parse;
        PageAddress page; // what finishPart reports
    };
    const std::vector<Case> cases = {
        {"from the beginning", [this] { return m_service->startParse(0); }, PageAddress(1, 0)},
        {"from a place in an inner block without pages",
         [this] { return m_service->startParse(Position(2, 0, 0).getCurrentNumber()); }, PageAddress(3, 0)},
        {"to an anchor in a block without pages", [this] { return m_service->startParseFromFile("ch2.xhtml#top"); },
         PageAddress(3, 0)},
        // A place on the last page of a block that a block without pages follows (stored under another text size):
        // that last page, not the page after the block without pages.
        {"from a place after the last page start of a block followed by a block without pages",
         [this, afterLastStart] { return m_service->startParse(afterLastStart); }, PageAddress(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t partsBefore = m_client->finishedParts().size();
        EXPECT_EQ(c.parse(), BookDataService::kParseSucceeded);
        const std::vector<PageAddress> parts = m_client->finishedParts();
        ASSERT_EQ(parts.size(), partsBefore + 1);
        EXPECT_EQ(parts.back(), c.page) << text(parts.back());
        EXPECT_EQ(pageStarts(), m_starts);
    }
}

// A target in an empty paragraph after a chapter's last text, whose line opens a page the chapter then drops as
// blank: opening the book at it and looking it up lead to the chapter's last page.
TEST_F(BookParseWorkServiceTest, TargetAfterAChaptersLastTextLeadsToItsLastPage)
{
    int dropped = 0; // the cases whose target was met on the dropped page
    for (int count = 1; count <= 16; ++count) {
        SCOPED_TRACE("words: " + std::to_string(count));
        std::string paragraph;
        for (int i = 0; i < count; ++i) {
            paragraph += "wor" + std::to_string(i % 10) + " ";
        }
        close();
        clearBookModel(m_book);
        m_book.bookId = "parse-work-target-" + std::to_string(count);
        writeBook(
            {FixtureBookService::chapter({paragraph, "<a id=\"end\"></a>"}), FixtureBookService::chapter({words()})});
        open();
        ASSERT_EQ(m_service->startParseFromFile("ch0.xhtml#end"), BookDataService::kParseSucceeded);
        const int32_t pages = model()->getBlockPageCount(0);
        ASSERT_FALSE(m_client->finishedParts().empty());
        const PageAddress opened = m_client->finishedParts().back();
        EXPECT_EQ(opened, PageAddress(0, pages - 1)) << text(opened);
        PageAddress recorded;
        ASSERT_TRUE(model()->getAddressPageIndex("ch0.xhtml#end", &recorded));
        dropped += recorded.pageIndex >= pages ? 1 : 0;
        EXPECT_EQ(BookParserFinishedData(m_book).getPageIndexByAddress("ch0.xhtml#end"),
                  std::optional<PageAddress>(PageAddress(0, pages - 1)));
    }
    EXPECT_GT(dropped, 0); // the layout met the case at least once
}

TEST_F(BookParseWorkServiceTest, EveryStartGivesTheSamePages)
{
    writeBook(eightChapters());
    open();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    const PageStarts fromBeginning = pageStarts();
    std::vector<std::string> blockFiles;
    for (int block = 0; block < 8; ++block) {
        blockFiles.push_back(readWholeFile(m_cacheFolder + std::to_string(block) + ".cache"));
        ASSERT_FALSE(blockFiles.back().empty());
    }
    const int64_t mid = Position(4, 1, 3).getCurrentNumber();

    struct Case
    {
        const char* name;
        bool reopen;
        bool removeCache;
    };
    const std::vector<Case> cases = {
        {"same opening, addresses in memory", false, false},
        {"next opening, paragraph cache file", true, false},
        {"next opening, recording in both directions", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reopen) {
            close();
            if (c.removeCache) {
                ASSERT_TRUE(fs::remove(cacheFile()));
            }
            open();
        }
        forgetPages();
        ASSERT_EQ(m_service->startParse(mid), BookDataService::kParseSucceeded);
        EXPECT_EQ(pageStarts(), fromBeginning);
        EXPECT_EQ(BookParserFinishedData(m_book).getTotalPageCount(), 41);
        for (int block = 0; block < 8; ++block) {
            EXPECT_EQ(readWholeFile(m_cacheFolder + std::to_string(block) + ".cache"),
                      blockFiles[static_cast<std::size_t>(block)])
                << block;
        }
    }
}

// A parse after the layout changed (the reader's settings) maps every anchor to the page it has in the new layout,
// whichever direction meets it: an anchor an earlier parse met keeps none of its old page.
TEST_F(BookParseWorkServiceTest, ParseAfterALayoutChangeMapsEveryAnchorToItsNewPage)
{
    writeBook(eightChapters());
    open();
    const auto anchorPage = [this]() {
        const std::optional<PageAddress> page = BookParserFinishedData(m_book).getPageIndexByAddress("ch3.xhtml#sec");
        return page.value_or(PageAddress(-1, -1));
    };
    m_client->config().readHeight = 200;
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    const PageAddress tall = anchorPage();
    m_client->config().readHeight = 100;
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    ASSERT_NE(anchorPage(), tall) << text(tall); // the anchor moves with the layout

    struct Case
    {
        const char* name;
        int32_t startBlock;
    };
    const std::vector<Case> cases = {
        {"anchor met by the backward direction", 5},
        {"anchor met by the forward direction", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_client->config().readHeight = 100;
        ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
        m_client->config().readHeight = 200;
        forgetPages();
        ASSERT_EQ(m_service->startParse(Position(c.startBlock, 1, 0).getCurrentNumber()),
                  BookDataService::kParseSucceeded);
        EXPECT_EQ(anchorPage(), tall) << text(anchorPage());
    }
}

TEST_F(BookParseWorkServiceTest, ValidCacheMeansNothingIsRecordedAndAStaleOneIsRecordedAgain)
{
    writeBook(eightChapters());
    open();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    ASSERT_TRUE(fs::exists(cacheFile()));
    EXPECT_FALSE(fs::exists(cacheFile() + ".tmp"));
    const std::map<int32_t, ParagraphAddressMap> addresses = model()->getAddressTable();
    const std::string records = readWholeFile(m_cacheFolder + "0.cache");
    close();

    // A valid cache: the next opening writes no block file (one written would have a new modification time).
    const fs::file_time_type longAgo = fs::last_write_time(m_cacheFolder + "0.cache") - std::chrono::hours(24 * 365);
    fs::last_write_time(m_cacheFolder + "0.cache", longAgo);
    open();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    EXPECT_EQ(fs::last_write_time(m_cacheFolder + "0.cache"), longAgo);
    EXPECT_EQ(readWholeFile(m_cacheFolder + "0.cache"), records);
    EXPECT_EQ(model()->getAddressTable(), addresses);
    close();

    // The book file changed: recorded again.
    m_folder.writeFile("book.txt", readWholeFile(m_book.bookPath) + "\n");
    open();
    ASSERT_EQ(m_service->startParse(Position(2, 0, 0).getCurrentNumber()), BookDataService::kParseSucceeded);
    EXPECT_EQ(readWholeFile(m_cacheFolder + "0.cache"), records);
    EXPECT_EQ(model()->getAddressTable(), addresses);
}

// The paragraph cache is not flushed to the disk before its rename: after a crash it may be cut short while its
// header still matches the book. The next opening records the book again rather than trusting a part of it.
TEST_F(BookParseWorkServiceTest, ACacheCutShortIsRecordedAgain)
{
    writeBook(eightChapters());
    open();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    const std::map<int32_t, ParagraphAddressMap> addresses = model()->getAddressTable();
    const std::string records = readWholeFile(m_cacheFolder + "0.cache");
    const std::string whole = readWholeFile(cacheFile());
    ASSERT_GT(whole.size(), 48u);
    close();

    m_folder.writeFile("cache/book.p", whole.substr(0, whole.size() - 8));
    m_folder.writeFile("cache/0.cache", "left alone");
    open();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    EXPECT_EQ(readWholeFile(m_cacheFolder + "0.cache"), records);
    EXPECT_EQ(model()->getAddressTable(), addresses);
    EXPECT_EQ(readWholeFile(cacheFile()), whole);
    EXPECT_EQ(BookParserFinishedData(m_book).getTotalPageCount(), 41);
}

// Block files are not flushed to the disk: after a crash or a kill one may be cut short, or hold zeros or other
// bytes, while the paragraph cache that vouches for it is whole. The cache records what each block file holds, so
// the next opening records the book again instead of reading the changed file, and gives the same pages.
TEST_F(BookParseWorkServiceTest, ABlockFileCutOrChangedIsRecordedAgain)
{
    writeBook(eightChapters());
    open();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    const std::map<int32_t, ParagraphAddressMap> addresses = model()->getAddressTable();
    std::vector<std::string> blocks;
    for (int32_t block = 0; block < 8; ++block) {
        blocks.push_back(readWholeFile(m_cacheFolder + std::to_string(block) + ".cache"));
        ASSERT_GT(blocks.back().size(), 16u);
    }
    const std::string whole = readWholeFile(cacheFile());
    close();

    struct Case
    {
        const char* name;
        int32_t block;
        std::function<std::string(std::string)> change;
    };
    const std::vector<Case> cases = {
        {"cut by 8 bytes", 3, [](std::string bytes) { return bytes.substr(0, bytes.size() - 8); }},
        {"its tail zeros", 7, [](std::string bytes) { return bytes.replace(bytes.size() - 6, 6, 6, '\0'); }},
        {"a byte changed", 0,
         [](std::string bytes) {
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
             return bytes;
         }},
        {"bytes added", 5, [](std::string bytes) { return bytes + bytes.substr(0, 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearBookModel(m_book);
        const std::string blockPath = "cache/" + std::to_string(c.block) + ".cache";
        m_folder.writeFile(blockPath, c.change(blocks[static_cast<std::size_t>(c.block)]));
        open();
        ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
        expectTheReferenceBook(blocks, addresses);
        EXPECT_EQ(readWholeFile(cacheFile()), whole);
        close();
    }
}

TEST_F(BookParseWorkServiceTest, InterruptedRecordingLeavesNoCacheThatVouchesForItsBlockFiles)
{
    writeBook(eightChapters());
    open();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    close();

    // A block file went missing: the next opening records again, and is cancelled halfway through block 0 (a
    // character is measured once per block, font and character before it: block 0 measures some twenty).
    ASSERT_TRUE(fs::remove(m_cacheFolder + "2.cache"));
    open();
    const int64_t cancelAt = m_client->measureCount() + 10;
    m_client->setOnMeasure([this, cancelAt](int64_t count) {
        if (count == cancelAt) {
            m_service->cancel();
        }
    });
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseCancelled);
    m_client->setOnMeasure(nullptr);
    EXPECT_FALSE(fs::exists(cacheFile()));
    close();

    open();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    EXPECT_TRUE(fs::exists(cacheFile()));
    EXPECT_EQ(BookParserFinishedData(m_book).getTotalPageCount(), 41);
}

// An opening killed at any point of its recording or of its save (a first opening from the middle of the book, both
// directions recording): the next opening either loads a cache whose block files hold what the whole recording
// wrote, or records the book again, and gives the same pages; a cache it saves loads in the opening after it.
TEST_F(BookParseWorkServiceTest, AnOpeningKilledAnywhereLeavesACacheThatLoadsRightOrNone)
{
#if defined(__SANITIZE_THREAD__)
    // The openings run in forked processes, and the process-wide pagination threads of this one run on while it
    // forks: ThreadSanitizer cannot start a thread in a process forked from one with threads (the plain and the
    // AddressSanitizer builds run this case).
    GTEST_SKIP() << "threads started after a fork of a process with threads";
#endif
    writeBook(eightChapters());
    const int64_t mid = Position(4, 1, 3).getCurrentNumber();
    open();
    ASSERT_EQ(m_service->startParse(mid), BookDataService::kParseSucceeded);
    const std::map<int32_t, ParagraphAddressMap> addresses = model()->getAddressTable();
    std::vector<std::string> blocks;
    for (int32_t block = 0; block < 8; ++block) {
        blocks.push_back(readWholeFile(m_cacheFolder + std::to_string(block) + ".cache"));
    }
    close();
    clearBookModel(m_book);

    // How long a recording opening takes in a child process, to kill children anywhere within it.
    const auto recordInChild = [this, mid]() {
        fs::remove(cacheFile());
        const pid_t child = fork();
        if (child == 0) {
            open();
            const int32_t result = m_service->startParse(mid);
            _exit(result == BookDataService::kParseSucceeded ? 0 : 1);
        }
        return child;
    };
    const auto started = std::chrono::steady_clock::now();
    const pid_t whole = recordInChild();
    ASSERT_GT(whole, 0);
    int status = 0;
    ASSERT_EQ(waitpid(whole, &status, 0), whole);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(fs::exists(cacheFile()));

    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t child = recordInChild();
        ASSERT_GT(child, 0);
        // From the start of the opening to past its end (what the kill hits varies from run to run).
        std::this_thread::sleep_for(span * round / 10);
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        open();
        ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
        expectTheReferenceBook(blocks, addresses);
        close();
        clearBookModel(m_book);
        // What that opening left loads in the next one: nothing is recorded again.
        const fs::file_time_type longAgo = fs::last_write_time(m_cacheFolder + "0.cache") - std::chrono::hours(24);
        fs::last_write_time(m_cacheFolder + "0.cache", longAgo);
        open();
        ASSERT_EQ(m_service->startParse(mid), BookDataService::kParseSucceeded);
        EXPECT_EQ(fs::last_write_time(m_cacheFolder + "0.cache"), longAgo);
        close();
        clearBookModel(m_book);
    }
}

TEST_F(BookParseWorkServiceTest, FailedBlockGives402AndSavesNoCache)
{
    struct Case
    {
        const char* name;
        int64_t number;
        int32_t broken;
        bool folder; // the chapter is a folder instead of a missing file
    };
    const std::vector<Case> cases = {
        {"forward from the beginning, chapter missing", 0, 5, false},
        {"forward from mid-book, chapter is a folder", Position(2, 0, 0).getCurrentNumber(), 6, true},
        {"backward from mid-book, chapter missing", Position(4, 0, 0).getCurrentNumber(), 1, false},
        {"backward from mid-book, chapter is a folder", Position(4, 0, 0).getCurrentNumber(), 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        close();
        clearBookModel(m_book);
        fs::remove_all(m_folder.path());
        fs::create_directories(m_cacheFolder);
        writeBook(eightChapters());
        const std::string broken = m_folder.filePath("ch" + std::to_string(c.broken) + ".xhtml");
        fs::remove(broken);
        if (c.folder) {
            fs::create_directories(broken);
        }
        open();
        m_error.clear();
        const std::size_t parsesBefore = m_client->finishParseCodes().size();

        EXPECT_EQ(m_service->startParse(c.number), BookDataService::kParseFailed);

        EXPECT_EQ(m_client->finishParseCodes().size(), parsesBefore);
        EXPECT_FALSE(fs::exists(cacheFile()));
        EXPECT_FALSE(model()->isCacheLoaded());
        // The failing direction's text reaches the owner: it names the chapter.
        EXPECT_NE(m_error.find(broken), std::string::npos) << m_error;
    }
}

TEST_F(BookParseWorkServiceTest, ChapterMakerIsAskedPerDirectionAndItsFailuresFailTheParse)
{
    writeBook(eightChapters());
    {
        ChapterMaker maker(-1, ChapterMaker::Failure::None);
        open(&maker);
        ASSERT_EQ(m_service->startParse(Position(3, 0, 0).getCurrentNumber()), BookDataService::kParseSucceeded);
        EXPECT_EQ(maker.calls(true), (std::vector<int32_t> {3, 4, 5, 6, 7}));
        EXPECT_EQ(maker.calls(false), (std::vector<int32_t> {2, 1, 0}));
        // Every file made is waited for before its block counts.
        EXPECT_EQ(maker.waits(true), maker.calls(true));
        EXPECT_EQ(maker.waits(false), maker.calls(false));
        // Once the paragraph cache exists, nothing is made any more.
        ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
        EXPECT_EQ(maker.calls(true).size(), 5u);
        close();
    }

    struct Case
    {
        const char* name;
        int32_t block; // after the start (block 3): made forward; before it: backward
        ChapterMaker::Failure failure;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"false", 5, ChapterMaker::Failure::ReturnFalse,
         "parserFileHandler exception : makeXHtmlParseForward fail " + m_folder.filePath("ch5.xhtml")},
        {"standard exception", 5, ChapterMaker::Failure::ThrowStd, "chapter maker broke"},
        {"any other exception", 5, ChapterMaker::Failure::ThrowOther, "unknown exception"},
        {"false backward", 1, ChapterMaker::Failure::ReturnFalse,
         "parserFileHandler exception : makeXHtmlParseBackward fail " + m_folder.filePath("ch1.xhtml")},
        {"standard exception backward", 1, ChapterMaker::Failure::ThrowStd, "chapter maker broke"},
        {"any other exception backward", 0, ChapterMaker::Failure::ThrowOther, "unknown exception"},
        // A file written while its block is parsed fails the block as a failed make does.
        {"not written", 5, ChapterMaker::Failure::WaitFalse,
         "parserFileHandler exception : makeXHtmlParseForward fail " + m_folder.filePath("ch5.xhtml")},
        {"not written backward", 1, ChapterMaker::Failure::WaitFalse,
         "parserFileHandler exception : makeXHtmlParseBackward fail " + m_folder.filePath("ch1.xhtml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(cacheFile());
        clearBookModel(m_book);
        ChapterMaker maker(c.block, c.failure);
        open(&maker);
        m_error.clear();
        EXPECT_EQ(m_service->startParse(Position(3, 0, 0).getCurrentNumber()), BookDataService::kParseFailed);
        EXPECT_EQ(m_error, c.error);
        EXPECT_FALSE(fs::exists(cacheFile()));
        close();
    }
}

TEST_F(BookParseWorkServiceTest, PositionsBeyondFiveDigitsAreNeverCached)
{
    // One paragraph of 100,100 characters: its later pages start at element indices of 100,000 and more.
    std::string longText;
    for (int i = 0; i < 20020; ++i) {
        longText += "wor" + std::to_string(i % 10) + " ";
    }
    writeBook({FixtureBookService::chapter({words()}), FixtureBookService::chapter({longText})});
    open();
    m_log->clear();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    EXPECT_FALSE(fs::exists(cacheFile()));
    bool logged = false;
    for (const LogLine& line : m_log->linesWithTag("BookParseWorkService ")) {
        logged = logged || line.message.rfind("position index overflow", 0) == 0;
    }
    EXPECT_TRUE(logged);
    // Within the opening the addresses are in memory; the next opening records again.
    ASSERT_EQ(m_service->startParse(Position(1, 0, 5).getCurrentNumber()), BookDataService::kParseSucceeded);
    EXPECT_FALSE(fs::exists(cacheFile()));
    EXPECT_GT(model()->getParagraphCount(1), 0);
}

TEST_F(BookParseWorkServiceTest, CheckPositionThrowsForAPageTheMapLacks)
{
    writeBook(eightChapters());
    open();
    ParseParameter parameter;
    parameter.bookModel = model();
    parameter.currentNumber = Position(2, 9, 0).getCurrentNumber();
    BlockPageMap pageMap;
    pageMap.pages.emplace(0, Position(2, 0, 0));
    pageMap.pages.emplace(2, Position(2, 8, 0));
    pageMap.pageCount = 3;
    BookParseWorkService work(m_book, m_client.get(), nullptr, PlatformType::Mac, nullptr);
    int32_t page = 0;
    EXPECT_THROW(work.checkPosition(2, &page, parameter, pageMap), std::out_of_range);
}

// A book that is one large content file (moby-dick: a title page, a short chapter and one file of 1.2 MB) shows
// its first pages while that file is still laid out: the first part comes before the file's pages are complete,
// and a reader that starts then finds the spread, the page after it and their paragraphs' records, and keeps
// reading the pages published while pagination goes on. Everything read on the way is what the finished parse
// leaves: the same page starts and the same bytes of every paragraph.
TEST_F(BookParseWorkServiceTest, FirstPagesOfALargeContentFileAreReadWhileItIsStillLaidOut)
{
    m_book.bookPath = m_folder.copyTestBook("epub/moby-dick-epub2-single-file.epub");
    ReadAreaConfig config;
    config.screenWidth = 640;
    config.screenHeight = 900;
    config.readWidth = 600;
    config.readHeight = 860;
    config.textSize = 20;
    config.lineSpace = 4;
    config.wordSpace = 1;
    fs::create_directories(m_cacheFolder);
    m_client = std::make_unique<ParseProbeClientService>(m_cacheFolder, config);
    m_service = std::make_unique<BookDataService>(&m_book, "", m_client.get(), PlatformType::Mac, &m_error, false);
    std::string error;
    ASSERT_TRUE(m_service->init(&error)) << error;
    ASSERT_EQ(m_service->initParseInfo(), 0);
    m_service->initParseComponent();
    const int32_t large = model()->getHtmlFileCount() - 1;
    ASSERT_EQ(large, 2);

    struct Read
    {
        std::map<std::pair<int32_t, int32_t>, Position> starts; // (block, page) -> start
        std::map<std::pair<int32_t, int32_t>, std::string> paragraphs; // (block, paragraph) -> its records
        int32_t firstPages = 0; // pages read before the parse went on
        std::vector<std::string> faults;
    } read;
    // Reads a page's start and the records of every paragraph from its start to the next page's start.
    const auto readPage
        = [&read](BookParserFinishedData& results, CharBlockCachedStorage& storage, const PageAddress& page) {
              Position start(-1, -1, -1);
              results.getPageStartPosition(page, &start);
              PageAddress nextPage = page;
              Position end = start;
              if (results.nextPageAddress(&nextPage)) {
                  results.getPageStartPosition(nextPage, &end);
              }
              if (start.getBlockIndex() < 0) {
                  read.faults.push_back("no start for a page found");
                  return;
              }
              read.starts[{page.blockIndex, page.pageIndex}] = start;
              const int32_t block = start.getBlockIndex();
              const int32_t last
                  = end.getBlockIndex() == block ? end.getParagraphIndex() : results.getParagraphCount(block) - 1;
              for (int32_t paragraph = start.getParagraphIndex(); paragraph <= last; ++paragraph) {
                  const BlockData* data = storage.getBlockData(block);
                  const int32_t count = results.getParagraphCount(block);
                  const int64_t first = results.getParagraphAddress(block, paragraph);
                  const int64_t after = paragraph + 1 < count ? results.getParagraphAddress(block, paragraph + 1)
                                                              : (data != nullptr ? data->size : -1);
                  if (data == nullptr || first < 0 || after <= first || after > data->size) {
                      read.faults.push_back("paragraph " + std::to_string(paragraph) + " of block "
                                            + std::to_string(block) + " not readable");
                      return;
                  }
                  read.paragraphs[{block, paragraph}]
                      = std::string(data->data.get() + first, static_cast<std::size_t>(after - first));
              }
          };

    std::promise<PageAddress> partPromise;
    std::future<PageAddress> partFuture = partPromise.get_future();
    std::promise<void> firstReadPromise;
    std::future<void> firstRead = firstReadPromise.get_future();
    // The reader looks for new pages whenever pagination has measured another few thousand characters.
    std::mutex progressMutex;
    std::condition_variable progressed;
    int64_t measured = 0; // guarded by progressMutex
    bool parsing = true; // guarded by progressMutex
    m_client->setOnMeasure([&](int64_t count) {
        if (count % 4096 == 0) {
            std::lock_guard<std::mutex> lock(progressMutex);
            measured = count;
            progressed.notify_one();
        }
    });
    bool incompleteAtPart = false;
    int32_t pagesAtPart = 0;
    m_client->setOnFinishPart([&](const PageAddress& page) {
        const std::shared_ptr<const BlockPageMap> pageMap = model()->getBlockPageMap(large);
        incompleteAtPart = pageMap && !pageMap->complete;
        pagesAtPart = pageMap ? pageMap->pageCount : 0;
        partPromise.set_value(page);
        // The large file waits until the reader has read the first spread and the page after it.
        static_cast<void>(firstRead.wait_for(std::chrono::seconds(60)));
    });
    std::thread reader([&]() {
        if (partFuture.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            firstReadPromise.set_value();
            return;
        }
        PageAddress page = partFuture.get();
        BookParserFinishedData results(m_book);
        CharBlockCachedStorage storage(&results, m_cacheFolder);
        for (int i = 0; i < 3; ++i) {
            readPage(results, storage, page);
            ++read.firstPages;
            if (!results.nextPageAddress(&page)) {
                break;
            }
        }
        firstReadPromise.set_value();
        // Then every page as pagination publishes it, until the parse has ended.
        int64_t seen = 0;
        for (bool ended = false; !ended;) {
            {
                std::unique_lock<std::mutex> lock(progressMutex);
                progressed.wait_for(lock, std::chrono::seconds(60), [&] { return measured != seen || !parsing; });
                seen = measured;
                ended = !parsing;
            }
            PageAddress next = page;
            while (results.nextPageAddress(&next)) {
                readPage(results, storage, page);
                page = next;
            }
        }
        readPage(results, storage, page);
    });

    const int32_t result = m_service->startParse(0);
    {
        std::lock_guard<std::mutex> lock(progressMutex);
        parsing = false;
        progressed.notify_one();
    }
    reader.join();

    ASSERT_EQ(result, BookDataService::kParseSucceeded);
    ASSERT_EQ(m_client->finishedParts().size(), 1u);
    EXPECT_EQ(m_client->finishedParts().front(), PageAddress(0, 0));
    const std::shared_ptr<const BlockPageMap> finalPages = model()->getBlockPageMap(large);
    ASSERT_TRUE(finalPages && finalPages->complete);
    EXPECT_TRUE(incompleteAtPart);
    EXPECT_GT(pagesAtPart, 0);
    EXPECT_LT(pagesAtPart, finalPages->pageCount / 10);
    EXPECT_EQ(read.firstPages, 3);
    EXPECT_EQ(read.faults, std::vector<std::string>());
    EXPECT_EQ(read.starts.size(), static_cast<std::size_t>(BookParserFinishedData(m_book).getTotalPageCount()));

    BookParserFinishedData results(m_book);
    for (const auto& [page, start] : read.starts) {
        Position final(-1, -1, -1);
        results.getPageStartPosition(PageAddress(page.first, page.second), &final);
        EXPECT_EQ(start, final) << page.first << ", " << page.second;
    }
    const std::string file = readWholeFile(m_cacheFolder + std::to_string(large) + ".cache");
    CharBlockCachedStorage storage(&results, m_cacheFolder);
    ASSERT_NE(storage.getBlockData(large), nullptr);
    EXPECT_EQ(storage.getBlockData(large)->size, static_cast<int32_t>(file.size()));
    int32_t checked = 0;
    for (const auto& [paragraph, bytes] : read.paragraphs) {
        if (paragraph.first != large) {
            continue;
        }
        const int64_t first = results.getParagraphAddress(large, paragraph.second);
        ASSERT_GE(first, 0);
        EXPECT_EQ(file.compare(static_cast<std::size_t>(first), bytes.size(), bytes), 0) << paragraph.second;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

} // namespace
