/*
 * Tests BookDataService, which picks a format service by file suffix, opens a book and runs parses
 * by position or by file address. A RecordingHandler, registered through BookStructService's
 * factory for TXT books, captures each parse's arguments, and its onParse hook lets a test act in
 * the middle of a parse. Other tests open a small generated book through FixtureBookService and
 * paginate it with a ParseProbeClientService, whose measure, finish-part and thread callbacks let
 * them cancel at chosen moments. Cancel, the stop flag, tickets taken before a cancel, clear() and
 * destruction are checked for their return codes, the isOver and isParseWorkFinish flags, and
 * stray pagination threads.
 */
#include "engine/formats/book/BookDataService.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/book/AbstractBookStructHandler.h"
#include "engine/formats/book/BookStructService.h"
#include "engine/formats/client/LocalService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/pagination/BookParserFinishedData.h"
#include "engine/formats/pagination/PaginationThread.h"
#include "engine/foundation/base/CondVar.h"
#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/text/BlockPageMap.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/FixtureBookService.h"
#include "tests/support/ParseProbeClientService.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/TestFiles.h"

namespace {

// Suffix matching accepts only three spellings per format: all lower case, capitalised and all
// upper case. Mixed forms like ePub, a trailing space, a bare dot, no suffix and an empty path all
// give 0. Only the last suffix counts, so a.b.txt is read as txt (2).
TEST(BookDataServiceTypes, BookTypeComesFromTheExactSuffix)
{
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"/b/a.txt", 2},  {"/b/a.Txt", 2}, {"/b/a.TXT", 2}, {"/b/a.b.txt", 2}, {"/b/a.epub", 1}, {"/b/a.Epub", 1},
        {"/b/a.EPUB", 1}, {"/b/a.pdf", 3}, {"/b/a.Pdf", 3}, {"/b/a.PDF", 3},   {"/b/a.ePub", 0}, {"/b/a.tXt", 0},
        {"/b/a.pDF", 0},  {"/b/book", 0},  {"", 0},         {"/b/a.", 0},      {"/b/a.txt ", 0}, {"/b/a.mobi", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BookDataService::getBookTypeBySuffix(c.first), c.second) << c.first;
    }
}

// A format service that records what the book services hand it; `onParse` runs inside each parse.
class RecordingHandler : public AbstractBookStructHandler
{
public:
    // The handler keeps only a pointer to this Record. m_service is declared after m_record, so
    // the service is destroyed first and never outlives it.
    struct Record
    {
        // One (file, anchor, address) triple per startParse call, in call order.
        std::vector<std::tuple<std::string, std::string, std::string>> addresses;
        // Position numbers passed to readModel, in call order.
        std::vector<int64_t> numbers;
        // Runs inside each parse after its arguments have been recorded; left empty, nothing runs.
        std::function<void()> onParse;
    };

    explicit RecordingHandler(Record* record)
        : m_record(record)
    { }

    // Every preparation step succeeds and does nothing, so the service's init and preparation pass
    // for a book whose file need not exist.
    void clear() override { }
    bool init(std::string*) override { return true; }
    bool readMetainfo() override { return true; }
    std::string getCoverPath() override { return std::string(); }
    Catalog* readCatalog() override { return nullptr; }
    int32_t initParseInfo() override { return 0; }
    void initParseComponent() override { }
    int32_t cancelReadModel() override { return 0; }
    // Both parse entry points return 0, so any other result a test sees comes from the service
    // itself.
    int32_t startParse(std::string fileName, std::string anchor, std::string address) override
    {
        m_record->addresses.emplace_back(fileName, anchor, address);
        if (m_record->onParse) {
            m_record->onParse();
        }
        return 0;
    }
    int32_t readModel(int64_t number) override
    {
        m_record->numbers.push_back(number);
        if (m_record->onParse) {
            m_record->onParse();
        }
        return 0;
    }

private:
    Record* const m_record;
};

class BookDataServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        // The counter is shared across the process, so each test's book id, and with it the book's
        // shared model, is new.
        static int counter = 0;
        m_book.bookId = "data-service-test-" + std::to_string(++counter);
        m_book.bookPath = m_folder.filePath("book.txt");
        // The client's cache folder lives inside this test's temporary folder.
        m_client = ParseProbeClientService::makeSmallPage(m_folder.path() + "/cache/");
    }

    void TearDown() override
    {
        // clear() runs before reset so that any running parse has ended before the service is
        // destroyed.
        if (m_service) {
            m_service->clear();
            m_service.reset();
        }
        // Sets an empty factory for TXT, then drops the book's shared model, so the next test
        // starts without this test's handler or pages.
        BookStructService::setHandlerFactory(BookInfo::kTxtBook, BookStructService::HandlerFactory());
        clearBookModel(m_book);
    }

    void useRecordingHandler()
    {
        // Every TXT book opened from now on gets a RecordingHandler writing to m_record; the
        // factory's arguments are ignored.
        BookStructService::setHandlerFactory(
            BookInfo::kTxtBook, [this](BookInfo*, const std::string&, ClientService*, int32_t, std::string*, bool) {
                return std::make_unique<RecordingHandler>(&m_record);
            });
        // The book path from SetUp ends in .txt, which is why this service picks the TXT factory.
        m_service = std::make_unique<BookDataService>(&m_book, "", m_client.get(), PlatformType::Mac, &m_error, false);
    }

    // Six chapters of 2 to 4 paragraphs, opened through the fixture format service.
    // `lettersOfTheirOwn`: each chapter writes its words in letters of its own, so that every chapter has
    // characters measured (pagination keeps the widths it was given from chapter to chapter).
    void openFixtureBook(bool lettersOfTheirOwn = false)
    {
        // Paragraph counts per chapter, 18 paragraphs in all.
        const int paragraphs[6] = {3, 2, 4, 2, 3, 4};
        std::vector<std::string> chapters;
        for (std::size_t chapter = 0; chapter < 6; ++chapter) {
            std::string words;
            for (int i = 0; i < 30; ++i) {
                if (lettersOfTheirOwn) {
                    // Chapter c uses only the four letters 4c to 4c+3, so no two chapters share a
                    // letter. For chapter 1, i=0 gives "ef0 " and i=3 gives "he3 ". Chapter 5 ends
                    // at x, so the modulo 26 never wraps.
                    const auto letter
                        = [chapter](int n) { return static_cast<char>('a' + (chapter * 4 + n % 4) % 26); };
                    words += std::string {letter(i), letter(i + 1)} + std::to_string(i % 10) + " ";
                } else {
                    // Otherwise every chapter is the same 30 words, wor0 to wor9 three times over.
                    words += "wor" + std::to_string(i % 10) + " ";
                }
            }
            // Each paragraph of a chapter is the same line of 30 words.
            chapters.push_back(FixtureBookService::chapter(
                std::vector<std::string>(static_cast<std::size_t>(paragraphs[chapter]), words)));
        }
        m_book.bookPath = FixtureBookService::writeBook(m_folder, chapters);
        FixtureBookService::install();
        m_service = std::make_unique<BookDataService>(&m_book, "", m_client.get(), PlatformType::Mac, &m_error, false);
        std::string error;
        // init, then initParseInfo with result 0, then initParseComponent: the opening order every
        // parsing test below relies on.
        ASSERT_TRUE(m_service->init(&error)) << error;
        ASSERT_EQ(m_service->initParseInfo(), 0);
        m_service->initParseComponent();
    }

    // For each block of the book's model, collects the position number at which each page starts.
    // A block without a page map gives an empty list, so two results compare equal only if
    // pagination came out the same.
    std::vector<std::vector<int64_t>> pageStarts()
    {
        const std::shared_ptr<BookModel> model = getBookModel(m_book);
        std::vector<std::vector<int64_t>> starts;
        for (int32_t block = 0; block < model->getHtmlFileCount(); ++block) {
            starts.emplace_back();
            const std::shared_ptr<const BlockPageMap> pageMap = model->getBlockPageMap(block);
            for (int32_t page = 0; pageMap && page < pageMap->pageCount; ++page) {
                starts.back().push_back(pageMap->pages.at(page).getCurrentNumber());
            }
        }
        return starts;
    }

    TempFolder m_folder;
    // The logger installEngineTestPlatform installs; each cancel point clears it.
    CapturingLogger* m_log = nullptr;
    BookInfo m_book;
    std::string m_error;
    RecordingHandler::Record m_record;
    std::unique_ptr<ParseProbeClientService> m_client;
    std::unique_ptr<BookDataService> m_service;
};

// PDF has a type but no format service, a mixed-case suffix has no type, and a null book fails
// before anything else. In every case init fails with its own message, readCatalog gives null and
// both parses give kParseNoHandler.
TEST_F(BookDataServiceTest, BooksWithoutFormatServiceCannotBeOpened)
{
    struct Case
    {
        const char* name;
        std::string path;
        bool nullBook;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"PDF", "/b/a.pdf", false, "Can't find parser"},
        {"mixed-case suffix", "/b/a.ePub", false, "Can't find parser"},
        {"no book", "", true, "Book is null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookInfo book;
        book.bookId = "no-format";
        book.bookPath = c.path;
        BookDataService service(c.nullBook ? nullptr : &book, "", m_client.get(), PlatformType::Mac, &m_error, false);
        EXPECT_FALSE(service.isParseWorkFinish());
        std::string error;
        EXPECT_FALSE(service.init(&error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(service.readCatalog(), nullptr);
        EXPECT_EQ(service.startParse(0), BookDataService::kParseNoHandler);
        EXPECT_EQ(service.startParseFromFile("ch1.xhtml"), BookDataService::kParseNoHandler);
        service.clear();
        clearBookModel(book);
    }
}

// A test's own format service, once removed, leaves the engine's own in place: books of that format open again in
// the same process.
TEST_F(BookDataServiceTest, RemovingATestsFormatServiceBringsBackTheEnginesOwn)
{
    struct Case
    {
        int32_t bookType;
        const char* book;
    };
    for (const Case& c :
         {Case {BookInfo::kTxtBook, "txt/sanguo-utf8.txt"}, Case {BookInfo::kEpubBook, "epub/wasteland.epub"}}) {
        SCOPED_TRACE(c.book);
        FixtureBookService::install(c.bookType);
        // Installing and then removing at once must leave the engine's own handler, so a real test
        // book of that format opens.
        FixtureBookService::uninstall(c.bookType);
        BookInfo book;
        book.bookId = m_book.bookId + "-" + std::to_string(c.bookType);
        book.bookPath = m_folder.copyTestBook(c.book);
        BookDataService service(&book, "", m_client.get(), PlatformType::Mac, &m_error, false);
        std::string error;
        EXPECT_TRUE(service.init(&error)) << error;
        service.clear();
        clearBookModel(book);
    }
}

// A client service that cannot make the platform services the engine measures text with.
class NoLocalServiceClient : public ParseProbeClientService
{
public:
    using ParseProbeClientService::ParseProbeClientService;
    // Returns no local service, the case the parse must survive without pagination.
    std::unique_ptr<LocalService> createLocalService() override { return nullptr; }
};

// Without a client service, or without the local services it should make, nothing can be paginated: every
// parse answers -1 (no crash), from the beginning, from the middle and to an address.
TEST_F(BookDataServiceTest, ParsesWithoutClientOrLocalServiceGiveMinusOne)
{
    // Shares the normal client's configuration but uses its own cache folder.
    NoLocalServiceClient noLocal(m_folder.path() + "/cache-no-local/", m_client->config());
    struct Case
    {
        const char* name;
        bool epub;
        ClientService* client;
    };
    const Case cases[] = {
        {"EPUB book without a client", true, nullptr},
        {"fixture book without a client", false, nullptr},
        {"client without local services", false, &noLocal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.epub) {
            m_book.bookPath = m_folder.copyTestBook("epub/wasteland.epub");
        } else {
            m_book.bookPath = FixtureBookService::writeBook(
                m_folder, {FixtureBookService::chapter({"one"}), FixtureBookService::chapter({"two"})});
            FixtureBookService::install();
        }
        BookDataService service(&m_book, "", c.client, PlatformType::Mac, &m_error, false);
        std::string error;
        ASSERT_TRUE(service.init(&error)) << error;
        // Its result is ignored; only the parses below are checked.
        static_cast<void>(service.initParseInfo());
        service.initParseComponent();
        EXPECT_EQ(service.startParse(Position(1, 0, 0).getCurrentNumber()), BookDataService::kParseNoHandler);
        EXPECT_EQ(service.startParse(0), BookDataService::kParseNoHandler);
        EXPECT_EQ(service.startParseFromFile("ch1.xhtml#a"), BookDataService::kParseNoHandler);
        service.clear();
        FixtureBookService::uninstall();
        clearBookModel(m_book);
    }
}

// An address is split at the first #: the file is what comes before it, and the anchor what
// follows. With a second #, the anchor is left empty (a#b#c gives file a and no anchor). An empty
// file part, as in "" or "#", is refused with -1 before the handler is called. Otherwise the whole
// address is passed on unchanged.
TEST_F(BookDataServiceTest, AddressIsSplitIntoFileAndAnchor)
{
    useRecordingHandler();
    EXPECT_EQ(m_book.bookType, BookInfo::kTxtBook);
    struct Case
    {
        std::string address;
        int32_t result;
        std::string file;
        std::string anchor;
    };
    const std::vector<Case> cases = {
        {"ch3.xhtml#sec", 0, "ch3.xhtml", "sec"},
        {"ch3.xhtml", 0, "ch3.xhtml", ""},
        {"a#b#c", 0, "a", ""},
        {"", -1, "", ""},
        {"#", -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        m_record.addresses.clear();
        EXPECT_EQ(m_service->startParseFromFile(c.address), c.result);
        if (c.result == 0) {
            ASSERT_EQ(m_record.addresses.size(), 1u);
            EXPECT_EQ(m_record.addresses[0], std::make_tuple(c.file, c.anchor, c.address));
        } else {
            EXPECT_TRUE(m_record.addresses.empty());
        }
    }
    // A parse by position hands its number to readModel unchanged.
    EXPECT_EQ(m_service->startParse(123456), 0);
    EXPECT_EQ(m_record.numbers, std::vector<int64_t> {123456});
}

// isParseWorkFinish starts false, reads false inside each running parse, and is true again once a
// parse has returned.
TEST_F(BookDataServiceTest, ParseFinishedFlagIsDownWhileAParseRuns)
{
    useRecordingHandler();
    EXPECT_FALSE(m_service->isParseWorkFinish());
    std::vector<bool> seen;
    m_record.onParse = [this, &seen]() { seen.push_back(m_service->isParseWorkFinish()); };
    EXPECT_EQ(m_service->startParse(0), 0);
    EXPECT_TRUE(m_service->isParseWorkFinish());
    EXPECT_EQ(m_service->startParseFromFile("a.xhtml"), 0);
    EXPECT_TRUE(m_service->isParseWorkFinish());
    EXPECT_EQ(seen, (std::vector<bool> {false, false}));
}

TEST_F(BookDataServiceTest, CancelBeforeAParseStartsIsHonouredAndLaterParsesRun)
{
    useRecordingHandler();
    const std::shared_ptr<BookModel> model = getBookModel(m_book);
    std::vector<bool> overSeen;
    m_record.onParse = [&model, &overSeen]() { overSeen.push_back(model->getOver()); };
    struct Case
    {
        const char* name;
        std::function<int32_t(int64_t)> parse;
    };
    const std::vector<Case> cases = {
        {"by position", [this](int64_t ticket) { return m_service->startParse(5, ticket); }},
        {"by address", [this](int64_t ticket) { return m_service->startParseFromFile("ch1.xhtml", ticket); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_record.addresses.clear();
        m_record.numbers.clear();
        overSeen.clear();
        // A ticket is taken before cancel() and another after it. Only the later one may run.
        const int64_t queued = m_service->newParseTicket();
        m_service->cancel();
        const int64_t queuedAfterCancel = m_service->newParseTicket();
        // isOver stays up after cancel() until a parse with a later ticket runs.
        EXPECT_TRUE(m_service->isOver());

        // The early ticket is refused before the handler is reached, so nothing is recorded.
        EXPECT_EQ(c.parse(queued), BookDataService::kParseCancelled);
        EXPECT_TRUE(m_record.addresses.empty() && m_record.numbers.empty());

        EXPECT_EQ(c.parse(queuedAfterCancel), BookDataService::kParseSucceeded);
        // During the allowed parse the model's over flag is down, and afterwards isOver is down
        // too.
        EXPECT_EQ(overSeen, std::vector<bool> {false});
        EXPECT_FALSE(m_service->isOver());
    }
}

TEST_F(BookDataServiceTest, ParseCancelledWhileItRunsReturns1000EvenWhenItsWorkEnded)
{
    useRecordingHandler();
    m_record.onParse = [this]() { m_service->cancel(); };
    // A cancel raised inside the handler makes the parse return kParseCancelled even though the
    // handler returned 0.
    EXPECT_EQ(m_service->startParse(7), BookDataService::kParseCancelled);
    EXPECT_EQ(m_service->startParseFromFile("a.xhtml"), BookDataService::kParseCancelled);
    // The address parse goes to startParse, so numbers holds only the 7 from the first call.
    EXPECT_EQ(m_record.numbers.size(), 1u);
}

TEST_F(BookDataServiceTest, StopFlagCancelsEveryLaterParse)
{
    useRecordingHandler();
    // Once set, the stop flag refuses every later parse of either kind without reaching the
    // handler, and isOver stays up.
    m_service->setStopParse(true);
    EXPECT_EQ(m_service->startParse(5), BookDataService::kParseCancelled);
    EXPECT_TRUE(m_service->isOver());
    EXPECT_EQ(m_service->startParseFromFile("ch1.xhtml#a"), BookDataService::kParseCancelled);
    EXPECT_TRUE(m_record.numbers.empty());
    EXPECT_TRUE(m_record.addresses.empty());
}

// Cancels a parse at every kind of moment: at the n-th measured character (inside a block, on whichever
// direction measures it), at finishPart, and before the pagination threads start.
TEST_F(BookDataServiceTest, CancelAtAnyMomentReturns1000AndLeavesNoThreadRunning)
{
    openFixtureBook(true);
    // A first full parse gives the reference page starts and the number of characters measured per
    // parse. That number must be over 100 so the cancel points below are spread out.
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    const std::vector<std::vector<int64_t>> clean = pageStarts();
    const int64_t measuresPerParse = m_client->measureCount();
    ASSERT_GT(measuresPerParse, 100);
    // Both process-wide pagination threads exist before the count: they stay, idle, after every parse.
    static_cast<void>(PaginationThread::forward());
    static_cast<void>(PaginationThread::backward());
    const std::size_t threadsBefore = processThreadCount();

    // Atomic because the measure callback runs on the pagination threads while this thread sets
    // the target.
    std::atomic<int64_t> cancelAt {-1};
    m_client->setOnMeasure([this, &cancelAt](int64_t count) {
        if (count == cancelAt.load()) {
            m_service->cancel();
        }
    });
    // Characters 1 to 3, the last two, and fifteen evenly spaced points; with 1600 measures per
    // parse, step 1 is 100 and step 15 is 1500.
    std::vector<int64_t> points = {1, 2, 3, measuresPerParse - 1, measuresPerParse};
    for (int64_t step = 1; step < 16; ++step) {
        points.push_back(measuresPerParse * step / 16);
    }
    for (const int64_t start : {int64_t(0), Position(3, 1, 4).getCurrentNumber()}) {
        for (const int64_t point : points) {
            SCOPED_TRACE("start " + std::to_string(start) + ", cancel at character " + std::to_string(point));
            m_log->clear();
            const std::size_t parsesBefore = m_client->finishParseCodes().size();
            // The measure count keeps growing across parses, so each cancel point is offset from
            // the current total.
            cancelAt.store(m_client->measureCount() + point);

            EXPECT_EQ(m_service->startParse(start), BookDataService::kParseCancelled);

            // A cancelled parse reports no finishParse to the client, the thread count settles
            // back to its earlier value, and isOver stays up.
            EXPECT_EQ(m_client->finishParseCodes().size(), parsesBefore);
            EXPECT_EQ(processThreadCountSettledAt(threadsBefore), threadsBefore);
            EXPECT_TRUE(m_service->isOver());
        }
    }
    m_client->setOnMeasure(nullptr);

    const std::vector<std::pair<const char*, int64_t>> callbacks
        = {{"finishPart, from the beginning", 0}, {"finishPart, mid-book", Position(3, 1, 4).getCurrentNumber()}};
    // Cancels when the first part is finished, from the start and from the middle of the book.
    m_client->setOnFinishPart([this](const PageAddress&) { m_service->cancel(); });
    for (const auto& c : callbacks) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(m_service->startParse(c.second), BookDataService::kParseCancelled);
        EXPECT_EQ(processThreadCountSettledAt(threadsBefore), threadsBefore);
    }
    m_client->setOnFinishPart(nullptr);
    // Cancels as soon as the pagination threads report running, before any page is measured.
    m_client->setOnThreadsRunning([this](bool running) {
        if (running) {
            m_service->cancel();
        }
    });
    EXPECT_EQ(m_service->startParse(Position(3, 1, 4).getCurrentNumber()), BookDataService::kParseCancelled);
    m_client->setOnThreadsRunning(nullptr);

    // Nothing a cancelled parse left behind spoils the next one.
    EXPECT_EQ(m_service->startParse(Position(2, 0, 0).getCurrentNumber()), BookDataService::kParseSucceeded);
    EXPECT_FALSE(m_service->isOver());
    EXPECT_EQ(pageStarts(), clean);
}

// The measure callback parks the parse at a chosen character until another thread cancels it.
// cancel() is therefore called from another thread while a block is half measured, at the first
// character, a third of the way in and one before the end.
TEST_F(BookDataServiceTest, CancelFromAnotherThreadWhileAParseRuns)
{
    openFixtureBook();
    ASSERT_EQ(m_service->startParse(0), BookDataService::kParseSucceeded);
    const int64_t measuresPerParse = m_client->measureCount();

    // The parse stops at the chosen character until the other thread has cancelled it.
    Mutex mutex;
    CondVar changed(&mutex);
    int64_t reached = 0;
    bool cancelled = false;
    std::atomic<int64_t> stopAt {-1};
    // Only the chosen count stops the parse. It then waits under the mutex until `cancelled` is
    // set, and wakes the canceller by announcing the count it reached.
    m_client->setOnMeasure([&](int64_t count) {
        if (count != stopAt.load()) {
            return;
        }
        MutexLock lock(&mutex);
        reached = count;
        changed.signalAll();
        while (!cancelled) {
            changed.wait();
        }
    });
    for (const int64_t start : {int64_t(0), Position(4, 0, 0).getCurrentNumber()}) {
        for (const int64_t point : {int64_t(1), measuresPerParse / 3, measuresPerParse - 1}) {
            SCOPED_TRACE("start " + std::to_string(start) + ", cancel at character " + std::to_string(point));
            {
                MutexLock lock(&mutex);
                reached = 0;
                cancelled = false;
            }
            // The measure count keeps growing across parses, so the target is the current total
            // plus the point.
            const int64_t target = m_client->measureCount() + point;
            stopAt.store(target);
            bool parseEnded = false;
            // Waits until the parse reaches the target or has ended, then cancels and releases the
            // parked parse.
            std::thread canceller([&]() {
                MutexLock lock(&mutex);
                while (reached != target && !parseEnded) {
                    changed.wait();
                }
                m_service->cancel();
                cancelled = true;
                changed.signalAll();
            });
            // The parse runs on this thread, so it must be cancelled from the other one.
            EXPECT_EQ(m_service->startParse(start), BookDataService::kParseCancelled);
            {
                // Should the parse never reach the character, the canceller must not wait for ever.
                MutexLock lock(&mutex);
                parseEnded = true;
                changed.signalAll();
            }
            canceller.join();
        }
    }
}

// Closing: clear() (and destruction) wait for the running parse, however long, and only then drop the book.
TEST_F(BookDataServiceTest, ClosingWaitsForTheRunningParse)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroying the service" : "clear()");
        if (m_service) {
            m_service->clear();
            m_service.reset();
        }
        clearBookModel(m_book);
        openFixtureBook();
        const std::shared_ptr<BookModel> model = getBookModel(m_book);

        // The parse holds still inside a block until the closing thread has cancelled it.
        Mutex mutex;
        CondVar changed(&mutex);
        bool reached = false;
        // Stops 40 characters into this parse, inside a block.
        const int64_t stopAt = m_client->measureCount() + 40;
        m_client->setOnMeasure([&](int64_t count) {
            if (count != stopAt) {
                return;
            }
            {
                MutexLock lock(&mutex);
                reached = true;
                changed.signalAll();
            }
            // Spins on the model's over flag instead of the mutex. The closing call raises the
            // flag while it waits, and only then may the parse go on and end.
            while (!model->getOver()) {
                std::this_thread::yield();
            }
        });
        BookDataService* service = m_service.get();
        // The parse runs on its own thread so that this thread can close the service while it is
        // parked.
        std::future<int32_t> parse = std::async(
            std::launch::async, [service]() { return service->startParse(Position(3, 0, 0).getCurrentNumber()); });
        {
            MutexLock lock(&mutex);
            while (!reached) {
                changed.wait();
            }
        }
        const auto closing = std::chrono::steady_clock::now();
        if (destroy) {
            m_service.reset();
        } else {
            m_service->clear();
        }
        const auto waited
            = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - closing);
        // Records how long the close waited as a test property in the output.
        RecordProperty(destroy ? "destroyWaitMicroseconds" : "clearWaitMicroseconds", static_cast<int>(waited.count()));

        if (!destroy) {
            // The parse had ended when clear() returned. (Destruction is checked by the sanitizers: the parse
            // would use the destroyed components.)
            EXPECT_TRUE(m_service->isParseWorkFinish());
            EXPECT_TRUE(m_service->isOver());
        }
        // A bounded wait, so a hung parse fails the test instead of blocking it.
        ASSERT_EQ(parse.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(parse.get(), BookDataService::kParseCancelled);
        m_client->setOnMeasure(nullptr);
        if (!destroy) {
            // After clear(), every later parse is refused.
            EXPECT_EQ(m_service->startParse(0), BookDataService::kParseCancelled);
        }
    }
}

// After clear() the book is closed for good: a late opening, preparation or contents request (a task queued
// before the book closed) is refused like a late parse, and never makes the book's model or archive table again.
TEST_F(BookDataServiceTest, EveryOperationAfterClearIsRefused)
{
    m_book.bookPath = m_folder.copyTestBook("epub/wasteland.epub");
    m_service = std::make_unique<BookDataService>(&m_book, "", m_client.get(), PlatformType::Mac, &m_error, false);
    std::string error;
    ASSERT_TRUE(m_service->init(&error)) << error;
    ASSERT_EQ(m_service->initParseInfo(), 0);
    m_service->initParseComponent();
    m_service->clear();

    // After clear(), init fails with "Book is closed", initParseInfo gives 1, readCatalog gives
    // null and a parse is cancelled.
    EXPECT_FALSE(m_service->init(&error));
    EXPECT_EQ(error, "Book is closed");
    EXPECT_EQ(m_service->initParseInfo(), 1);
    m_service->initParseComponent();
    EXPECT_EQ(m_service->readCatalog(), nullptr);
    EXPECT_EQ(m_service->startParse(0), BookDataService::kParseCancelled);
    EXPECT_TRUE(m_service->isOver());
    // Nothing registered a model for the book again: a fresh one knows nothing of it.
    const std::shared_ptr<BookModel> model = getBookModel(m_book);
    EXPECT_EQ(model->getOpfFilePath(), "");
    EXPECT_EQ(model->getHtmlFileCount(), 0);
}

// The reader's closing order: cancel, stop, cancel, clear; a parse queued before it never runs.
TEST_F(BookDataServiceTest, ParseQueuedBeforeTheBookClosedNeverRuns)
{
    openFixtureBook();
    // Two tickets taken before the closing sequence, one for each kind of parse.
    const int64_t queued = m_service->newParseTicket();
    const int64_t queuedLink = m_service->newParseTicket();
    m_service->cancel();
    m_service->setStopParse(true);
    m_service->cancel();
    m_service->clear();
    // Later parses must measure nothing and finish no part, so the count is taken here to compare
    // against.
    const int64_t measured = m_client->measureCount();
    EXPECT_EQ(m_service->startParse(0, queued), BookDataService::kParseCancelled);
    EXPECT_EQ(m_service->startParseFromFile("ch1.xhtml", queuedLink), BookDataService::kParseCancelled);
    EXPECT_EQ(m_client->measureCount(), measured);
    EXPECT_TRUE(m_client->finishedParts().empty());
}

} // namespace
