// engine_bench: opens books through the engine's book data service with Qt's real text measuring (offscreen)
// and prints one JSON object per book with what it found and how long each step took. See bench/README.md.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSettings>
#include <sys/resource.h>

#include "bench/BenchClientService.h"
#include "bench/TxtBookCopy.h"
#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/EngineSettings.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/epub/BookMetaCoreService.h"
#include "engine/foundation/base/ProcessHeap.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "engine/qt/QTFSManager.h"
#include "qtreader/common/src/ui/InterfaceFont.h"
#include "qtreader/src/service/text/BookDataClient.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PaginationFonts.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    int32_t width = 600; // the reading window, pixels
    int32_t height = 800;
    int32_t fontSize = 20;
    int32_t margin = 20; // left-right and up-down page space, pixels
    int32_t lineSpace = 4;
    bool twoPage = false; // two pages side by side: each page is half the window wide
    bool coldOnly = false; // only the first opening without a cache (for instruction counts)
    std::string pageStarts; // when set, the page starts of the first and the mid-book openings are written here
    std::vector<std::string> books;
};

// The work folder, once made: what a Ctrl-C or a kill removes before the program ends.
std::atomic<const char*> g_workFolder {nullptr};

// Ctrl-C, a kill or a closed terminal ends the program without leaving its work folder behind. The signals are
// blocked in every thread (called first in main, before any thread starts, so that all threads inherit the mask)
// and taken by a thread of their own, which may then remove the folder as any code does (a signal handler could
// not); the program ends with the signal's exit status.
void removeWorkFolderOnSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int kind : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stopSignals, kind);
    }
    if (pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        return;
    }
    std::thread([stopSignals]() {
        int received = 0;
        while (sigwait(&stopSignals, &received) != 0) { }
        if (const char* folder = g_workFolder.load()) {
            // A book being opened may still write into it meanwhile: a second pass takes what the first missed.
            std::error_code ignored;
            for (int pass = 0; pass < 2 && fs::exists(folder, ignored); ++pass) {
                fs::remove_all(folder, ignored);
            }
        }
        std::_Exit(128 + received);
    }).detach();
}

void usage()
{
    std::fprintf(stderr,
                 "usage: engine_bench [--width W] [--height H] [--font-size F] [--margin M] "
                 "[--line-space L] [--two-page] [--cold-only] [--page-starts FILE] BOOK...\n");
}

bool parseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto number = [&](int32_t* value) {
            if (i + 1 >= argc) {
                return false;
            }
            char* end = nullptr;
            const long parsed = std::strtol(argv[++i], &end, 10);
            if (end == nullptr || *end != '\0' || parsed < 1 || parsed > 100000) {
                return false;
            }
            *value = static_cast<int32_t>(parsed);
            return true;
        };
        bool ok = true;
        if (arg == "--width") {
            ok = number(&options->width);
        } else if (arg == "--height") {
            ok = number(&options->height);
        } else if (arg == "--font-size") {
            ok = number(&options->fontSize);
        } else if (arg == "--margin") {
            ok = number(&options->margin);
        } else if (arg == "--line-space") {
            ok = number(&options->lineSpace);
        } else if (arg == "--two-page") {
            options->twoPage = true;
        } else if (arg == "--cold-only") {
            options->coldOnly = true;
        } else if (arg == "--page-starts") {
            ok = i + 1 < argc;
            if (ok) {
                options->pageStarts = argv[++i];
            }
        } else if (!arg.empty() && arg[0] == '-') {
            ok = false;
        } else {
            options->books.push_back(arg);
        }
        if (!ok) {
            return false;
        }
    }
    return !options->books.empty();
}

ReadAreaConfig layoutFor(const Options& options)
{
    ReadAreaConfig config;
    config.screenWidth = options.twoPage ? options.width / 2 : options.width;
    config.screenHeight = options.height;
    config.leftRightSpace = options.margin;
    config.upDownSpace = options.margin;
    config.readWidth = std::max(1, config.screenWidth - 2 * options.margin);
    config.readHeight = std::max(1, config.screenHeight - 2 * options.margin);
    config.textSize = options.fontSize;
    config.lineSpace = options.lineSpace;
    config.wordSpace = 1;
    return config;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

long peakRssKilobytes()
{
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", value);
    return text;
}

// What the reader prepares for TXT books: the chapter template and the chapter style sheet, as shipped.
const std::string kTxtResources = LUMIVEL_TXT_RESOURCES;

// One opening of the book in a cache folder of its own, as the reader opens it.
class Opening
{
public:
    Opening(const std::string& bookId, const std::string& path, const std::string& cacheFolder,
            const ReadAreaConfig& config, BenchClientService::MeasureHook onMeasure = {})
    {
        fs::create_directories(cacheFolder);
        m_info.bookId = bookId;
        m_info.bookPath = path;
        m_client = std::make_unique<BenchClientService>(m_info, cacheFolder, config, std::move(onMeasure));
        std::string xhtmlTemplate;
        if (BookDataService::getBookTypeBySuffix(path) == BookInfo::kTxtBook) {
            xhtmlTemplate = kTxtResources + "/xhtml.temp";
            std::error_code ignored;
            fs::copy_file(kTxtResources + "/Txt.css", fs::path(cacheFolder) / "Txt.css",
                          fs::copy_options::overwrite_existing, ignored);
        }
        m_service = std::make_unique<BookDataService>(&m_info, xhtmlTemplate, m_client.get(), PlatformType::Mac,
                                                      &m_error, false);
    }
    ~Opening()
    {
        m_service->clear();
        m_service.reset();
        ZipEntryCache::remove(m_info.bookPath);
        m_client.reset();
        // As the reader does once a closed book is freed.
        ProcessHeap::releaseFreePages();
    }

    bool open(std::string* message)
    {
        if (!m_service->init(message)) {
            return false;
        }
        m_service->initParseInfo();
        m_service->initParseComponent();
        return true;
    }

    BookDataService& service() { return *m_service; }
    BenchClientService& client() { return *m_client; }
    std::shared_ptr<BookModel> model() { return getBookModel(m_info); }
    const std::string& error() const { return m_error; }

private:
    BookInfo m_info;
    std::string m_error;
    std::unique_ptr<BenchClientService> m_client;
    std::unique_ptr<BookDataService> m_service;
};

// Appends one line per page to the --page-starts file: book, opening, page index and the page's start position.
// Two builds that lay out alike write the same file.
void writePageStarts(const Options& options, const std::string& book, const char* openingName, const BookModel& model)
{
    if (options.pageStarts.empty()) {
        return;
    }
    FILE* file = std::fopen(options.pageStarts.c_str(), "a");
    if (file == nullptr) {
        std::fprintf(stderr, "engine_bench: cannot write %s\n", options.pageStarts.c_str());
        return;
    }
    const int32_t pages = model.getPageCount();
    for (int32_t page = 0; page < pages; ++page) {
        Position start;
        if (model.getPageStartPosition(model.getPageAddressByPageIndex(page), &start)) {
            std::fprintf(file, "%s %s %d %d %d %d\n", book.c_str(), openingName, page, start.getBlockIndex(),
                         start.getParagraphIndex(), start.getElementIndex());
        } else {
            std::fprintf(file, "%s %s %d none\n", book.c_str(), openingName, page);
        }
    }
    std::fclose(file);
}

// A timed parse: milliseconds to the first finishPart (-1 when none came) and to the end.
struct Timing
{
    int32_t result = -1;
    double firstPartMs = -1;
    double fullMs = -1;
};

// A digest of where every page of the book starts, in page order (FNV-1a over the start numbers): two layouts
// with the same digest start their pages at the same places.
uint64_t pageStartsDigest(const BookModel& model)
{
    uint64_t digest = 14695981039346656037ull;
    for (int32_t page = 1; page <= model.getPageCount(); ++page) {
        Position start;
        const int64_t number
            = model.getPageStartPosition(model.getPageAddressByPageIndex(page), &start) ? start.getCurrentNumber() : -2;
        for (int shift = 0; shift < 64; shift += 8) {
            digest = (digest ^ ((static_cast<uint64_t>(number) >> shift) & 0xff)) * 1099511628211ull;
        }
    }
    return digest;
}

Timing timedParse(Opening& opening, int64_t number)
{
    Timing timing;
    const Clock::time_point start = Clock::now();
    timing.result = opening.service().startParse(number);
    const Clock::time_point end = Clock::now();
    timing.fullMs = millisecondsBetween(start, end);
    Clock::time_point part;
    if (opening.client().firstPartTime(&part)) {
        timing.firstPartMs = millisecondsBetween(start, part);
    }
    return timing;
}

// Runs the measurements of one book and prints its JSON object. False when a step did not give its result.
bool benchBook(const std::string& book, const Options& options, const fs::path& work, int index, long baselineRss)
{
    const ReadAreaConfig config = layoutFor(options);
    const std::string bookId = "engine-bench-" + std::to_string(index);
    std::string json = "{\"book\": " + jsonText(book);
    json += ", \"width\": " + std::to_string(options.width) + ", \"height\": " + std::to_string(options.height)
        + ", \"font_size\": " + std::to_string(options.fontSize)
        + ", \"two_page\": " + (options.twoPage ? "true" : "false");

    const int32_t type = BookDataService::getBookTypeBySuffix(book);
    if (type != BookInfo::kEpubBook && type != BookInfo::kTxtBook) {
        std::printf("%s, \"result\": -1, \"error\": \"not a book type the benchmark opens\"}\n", json.c_str());
        return false;
    }
    // A TXT book is opened as the shelf stores it: in UTF-8 (a copy when it is in another encoding).
    std::string path = book;
    if (type == BookInfo::kTxtBook) {
        TxtBookCopy copy;
        std::string error;
        fs::create_directories(work / "book");
        if (!copy.prepare(book, (work / "book").string(), &error)) {
            std::printf("%s, \"result\": -1, \"error\": %s}\n", json.c_str(), jsonText(error).c_str());
            return false;
        }
        path = copy.path();
        json += ", \"encoding\": " + jsonText(copy.encoding())
            + ", \"converted_to_utf8\": " + (copy.converted() ? "true" : "false");
    }

    // The shelf's metadata read: title and author, without paginating.
    {
        BookInfo shelf;
        shelf.bookId = bookId;
        shelf.bookPath = path;
        BookMetaCoreService meta(&shelf);
        if (meta.init()) {
            static_cast<void>(meta.readMetainfo());
        }
        meta.clear();
        json += ", \"title\": " + jsonText(shelf.bookTitle) + ", \"author\": " + jsonText(shelf.author);
    }

    // A first opening without any cache, from the start.
    int64_t middle = 0;
    int32_t pages = 0;
    int64_t measured = 0;
    const std::string coldCache = (work / "cold").string() + "/";
    {
        Opening opening(bookId, path, coldCache, config);
        std::string message;
        if (!opening.open(&message)) {
            std::printf("%s, \"result\": -1, \"error\": %s}\n", json.c_str(), jsonText(message).c_str());
            return false;
        }
        const Catalog* root = opening.service().readCatalog();
        const std::shared_ptr<BookModel> model = opening.model();
        int32_t blocksAtFirstPage = 0;
        opening.client().setOnFirstPart([&model, &blocksAtFirstPage]() {
            for (int32_t block = 0; block < model->getHtmlFileCount(); ++block) {
                if (model->getBlockPageCount(block) > 0) {
                    blocksAtFirstPage = block + 1;
                }
            }
        });
        const Timing timing = timedParse(opening, 0);
        pages = model->getPageCount();
        measured = opening.client().measured();
        writePageStarts(options, book, "first", *model);
        json += ", \"blocks\": " + std::to_string(model->getHtmlFileCount())
            + ", \"contents_entries\": " + std::to_string(root != nullptr ? model->getCatalogList().size() : 0)
            + ", \"pages\": " + std::to_string(pages) + ", \"result\": " + std::to_string(timing.result)
            + ", \"first_page_ms\": " + jsonNumber(timing.firstPartMs) + ", \"first_page_blocks\": "
            + std::to_string(blocksAtFirstPage) + ", \"full_parse_ms\": " + jsonNumber(timing.fullMs)
            + ", \"measured_characters\": " + std::to_string(measured)
            + ", \"shaped_pairs\": " + std::to_string(opening.client().shapedPairs());
        if (timing.result != 0) {
            std::printf("%s, \"error\": %s}\n", json.c_str(), jsonText(opening.error()).c_str());
            return false;
        }
        Position start;
        if (pages > 1 && model->getPageStartPosition(model->getPageAddressByPageIndex(pages / 2 + 1), &start)) {
            middle = start.getCurrentNumber();
        }
        json += ", \"page_starts_digest\": " + std::to_string(pageStartsDigest(*model));
    }
    if (options.coldOnly) {
        std::printf("%s}\n", json.c_str());
        std::fflush(stdout);
        return true;
    }

    // The next opening finds the paragraph cache of the first.
    Timing cached;
    {
        Opening opening(bookId, path, coldCache, config);
        std::string message;
        if (opening.open(&message)) {
            cached = timedParse(opening, 0);
        }
    }
    json += ", \"reparse_cached_first_page_ms\": " + jsonNumber(cached.firstPartMs) + ", \"reparse_cached_ms\": "
        + jsonNumber(cached.fullMs) + ", \"reparse_result\": " + std::to_string(cached.result);

    // A first opening at a position in the middle of the book: both pagination directions run.
    Timing fromMiddle;
    int32_t middlePages = 0;
    uint64_t middleDigest = 0;
    {
        Opening opening(bookId, path, (work / "middle").string() + "/", config);
        std::string message;
        if (opening.open(&message)) {
            fromMiddle = timedParse(opening, middle);
            middlePages = opening.model()->getPageCount();
            middleDigest = pageStartsDigest(*opening.model());
            writePageStarts(options, book, "middle", *opening.model());
        }
    }
    json += ", \"mid_first_page_ms\": " + jsonNumber(fromMiddle.firstPartMs) + ", \"mid_full_parse_ms\": "
        + jsonNumber(fromMiddle.fullMs) + ", \"mid_pages\": " + std::to_string(middlePages)
        + ", \"mid_page_starts_digest\": " + std::to_string(middleDigest)
        + ", \"mid_result\": " + std::to_string(fromMiddle.result);

    // Cancel latency: a first opening from the start, cancelled when half of its widths are asked. A book
    // with hardly any text may be paginated before the cancel comes: it reports result 0 and no latency. The parse
    // runs on this thread, as every other opening's: the reader parses every book on one thread of its own and
    // cancels from the interface thread, here the canceller's.
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool ended = false;
    Clock::time_point cancelTime;
    const int64_t cancelAt = std::max<int64_t>(1, measured / 2);
    Timing cancelled;
    double latencyMs = -1;
    {
        Opening opening(bookId, path, (work / "cancel").string() + "/", config, [&](int64_t count) {
            if (count == cancelAt) {
                std::lock_guard<std::mutex> lock(mutex);
                reached = true;
                changed.notify_all();
            }
        });
        std::string message;
        if (opening.open(&message)) {
            std::thread canceller([&]() {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&]() { return reached || ended; });
                    if (ended) {
                        return;
                    }
                    cancelTime = Clock::now();
                }
                opening.service().cancel();
            });
            cancelled.result = opening.service().startParse(0);
            const Clock::time_point endTime = Clock::now();
            {
                std::lock_guard<std::mutex> lock(mutex);
                ended = true;
                changed.notify_all();
            }
            canceller.join();
            if (cancelled.result == BookDataService::kParseCancelled) {
                latencyMs = millisecondsBetween(cancelTime, endTime);
            }
        }
    }
    json += ", \"cancel_latency_ms\": " + jsonNumber(latencyMs)
        + ", \"cancel_result\": " + std::to_string(cancelled.result);

    json += ", \"peak_rss_kb\": " + std::to_string(peakRssKilobytes())
        + ", \"baseline_rss_kb\": " + std::to_string(baselineRss) + "}";
    std::printf("%s\n", json.c_str());
    std::fflush(stdout);
    // A parse either stops for the cancel or was over before it came (a book with hardly any text).
    return cached.result == 0 && fromMiddle.result == 0 && middlePages == pages
        && (cancelled.result == BookDataService::kParseCancelled
            || cancelled.result == BookDataService::kParseSucceeded);
}

} // namespace

int main(int argc, char** argv)
{
    // The reader's first step: one heap for all its threads, before any of them starts (ProcessHeap).
    static_cast<void>(ProcessHeap::shareOneArena());
    removeWorkFolderOnSignals();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        usage();
        return 2;
    }
    // No log producer is installed: the engine's built-in one drops every line, so timings leave out logging.
    // The reader's TXT chapter words.
    EngineSettings::setTxtParseConfig("第", {"节", "章", "篇", "卷", "部"},
                                      {"上卷", "中卷", "下卷", "上篇", "中篇", "下篇"});
    static_cast<void>(QTFSManager::install());
    // Load the font database and shape a line of text before any timing: the reader's windows have done both long
    // before a book opens (the shelf lays out its labels), so neither is the work or the memory of a parse.
    static_cast<void>(QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("Shelf \u4e66\u67b6")));
    BenchClientService::useReaderFace();
    // The reader loads its font on the pagination threads when its settings load (PaginationFonts), long before a
    // book opens: so does the benchmark, in the reader's default face at the text size of the runs.
    PaginationFonts::prepare(InterfaceFont::cjkFamily(), options.fontSize);
    PaginationFonts::waitUntilPrepared();

    static char pattern[] = "/tmp/engine-bench-XXXXXX"; // static: the signal thread may read it to the end
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "engine_bench: cannot make a work folder\n");
        return 2;
    }
    const fs::path work(pattern);
    g_workFolder.store(pattern);
    {
        // The punctuation that may not start or end a line of CJK text: the reader's own lists, which its reading
        // widget hands to the engine before a book opens.
        QSettings settings(QString::fromStdString((work / "settings.ini").string()), QSettings::IniFormat);
        const ConfigCoreService config(QStringLiteral("bench"), &settings);
        BookDataClient::setLineBreakPunctuation(
            config.getLineStartPunctuation(), static_cast<int32_t>(config.getLineStartPunctuation().size()),
            config.getLineEndPunctuation(), static_cast<int32_t>(config.getLineEndPunctuation().size()));
    }
    // What the process holds before any book: Qt, its platform plugin and the font database.
    const long baselineRss = peakRssKilobytes();
    bool allOk = true;
    int index = 0;
    for (const std::string& book : options.books) {
        const fs::path folder = work / std::to_string(++index);
        allOk = benchBook(book, options, folder, index, baselineRss) && allOk;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    g_workFolder.store(nullptr);
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return allOk ? 0 : 1;
}
