// Opens books through the reading-core facade the way the reading area does (opening and parsing on a one-thread
// pool, the part-finished callback on the engine's forward thread, the page prepared on a second pool under the
// facade's lock, painting on the interface thread) and prints one JSON object per book: the time to the first
// painted page and the time of page turns (preparation and paint) once the book is paginated.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPainter>
#include <QRunnable>
#include <QSettings>
#include <QSqlDatabase>
#include <QThread>
#include <QThreadPool>
#include <sys/resource.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/EngineSettings.h"
#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/base/ProcessHeap.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/qt/QTFSManager.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/ui/InterfaceFont.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/PagePaintService.h"
#include "qtreader/src/service/text/PaginationFonts.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string jsonNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", value);
    return text;
}

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) { }

struct Options
{
    int width = 1280;
    int height = 800;
    int pageMode = 2;
    int turns = 40;
    bool duringParse = false;
    bool eachTurn = false;
    bool idle = true; // the reader's idle step after each paint (the spreads a turn shows next laid out), untimed
    std::string shots; // a folder for a picture of the first spread and of every turn's (none: empty)
    std::vector<std::string> books;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: reading_bench [--width W] [--height H] [--one-page] [--turns N] [--during-parse] "
                 "[--each-turn] [--no-idle] [--shots DIR] BOOK...\n");
}

bool parseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto number = [&](int* value) {
            if (i + 1 >= argc) {
                return false;
            }
            char* end = nullptr;
            const long parsed = std::strtol(argv[++i], &end, 10);
            if (end == nullptr || *end != '\0' || parsed < 1 || parsed > 100000) {
                return false;
            }
            *value = static_cast<int>(parsed);
            return true;
        };
        bool ok = true;
        if (arg == "--width") {
            ok = number(&options->width);
        } else if (arg == "--height") {
            ok = number(&options->height);
        } else if (arg == "--turns") {
            ok = number(&options->turns);
        } else if (arg == "--each-turn") {
            options->eachTurn = true;
        } else if (arg == "--no-idle") {
            options->idle = false;
        } else if (arg == "--during-parse") {
            options->duringParse = true;
        } else if (arg == "--shots") {
            ok = i + 1 < argc;
            if (ok) {
                options->shots = argv[++i];
            }
        } else if (arg == "--one-page") {
            options->pageMode = 1;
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

// The reading area as the reading core sees it: the theme, the geometry and the two engine callbacks; the rest
// does nothing. Interface thread, but for finishPart and parseFinished.
class BenchArea : public QObject, public ReaderHandler
{
public:
    BenchArea(const std::string& bookPath, const QString& folder, const Options& options)
        : m_options(options)
        , m_bookId(fs::path(bookPath).stem().string())
    {
        ThemeService themes;
        themes.initPageStyles();
        m_style = themes.pageStyle(QStringLiteral("2"));
        m_book.bookId = "reading-bench-" + std::to_string(reinterpret_cast<quintptr>(this));
        m_book.bookPath = bookPath;
        const QString cache = folder + QStringLiteral("/cache/");
        QDir().mkpath(cache);
        const QString resources = QStringLiteral(LUMIVEL_TXT_RESOURCES);
        QFile::copy(resources + QStringLiteral("/Txt.css"), cache + QStringLiteral("Txt.css"));
        m_settings = std::make_unique<QSettings>(folder + QStringLiteral("/ReaderConfig.ini"), QSettings::IniFormat);
        m_config = std::make_unique<ConfigCoreService>(QStringLiteral("-1"), m_settings.get());
        m_config->load();
        // The reader's default face is the CJK face the program ships (its settings load it before any book
        // opens), paired with its Latin serif partner. Without it the face would be empty: pages would be drawn
        // in the application font, Latin text in a sans face, unlike the reader's.
        if (m_config->getFontName().isEmpty()) {
            m_config->setFontName(InterfaceFont::cjkFamily());
        }
        // The reader loads its font on the pagination threads when its settings load, long before a book opens.
        PaginationFonts::prepare(m_config->getFontName(), m_config->getTextSize());
        PaginationFonts::waitUntilPrepared();
        m_config->setPageNum(options.pageMode);
        m_config->setReaderAreaSize(options.pageMode == 2 ? QSize(options.width / 2, options.height)
                                                          : QSize(options.width, options.height));
        m_account = std::make_unique<ReaderAccountInfo>(QStringLiteral("-1"), QString(), QString());
        m_poolA.setMaxThreadCount(5);
        m_poolB.setMaxThreadCount(1);
        // The reading area is shown, its background painted, before a book opens in it (and further books open in
        // the same window): the first page is painted into a picture in use, not into memory never touched.
        m_image.fill(QColor(m_style->splitterColor));
        m_start = Clock::now();
        m_facade = std::make_unique<ReaderService>(this, &m_book, cache, resources + QStringLiteral("/xhtml.temp"),
                                                   m_account.get(), m_config.get(), nullptr, &m_poolA, false);
        m_reader = m_facade->getReaderServiceFinal();
        m_reader->getPageIndexRecord()->setPageMode(options.pageMode);
        m_facade->setCancelRequested(false);
        m_facade->setLineBreakPunctuation();
    }

    ~BenchArea() override
    {
        m_facade->close();
        m_poolB.clear();
        m_poolB.waitForDone();
        m_poolA.waitForDone();
        m_facade.reset();
    }

    // Opens and parses from the start; returns when the first page is painted or the parse failed.
    bool openToFirstPage()
    {
        ReaderService* facade = m_facade.get();
        const int64_t ticket = facade->newParseTicket();
        BenchArea* area = this;
        m_poolB.start(QRunnable::create([facade, area, ticket]() {
            // Wakes the interface thread, which waits for events (not for the flag) in the loops below.
            const auto ended = [area]() {
                area->m_parseEnded = true;
                QMetaObject::invokeMethod(
                    area, []() {}, Qt::QueuedConnection);
            };
            std::string error;
            if (!facade->init(&error) || facade->initParseInfo() != 0) {
                area->m_parseCode = -2;
                ended();
                return;
            }
            area->m_opened = Clock::now();
            facade->isParseFinish = false;
            facade->isParsePartFinish = false;
            area->m_parseStart = Clock::now();
            area->m_parseCode = facade->startParse(0, ticket);
            area->m_parseEndTime = Clock::now();
            facade->isParseFinish = true;
            ended();
        }));
        // Blocks until an event comes (processEvents with a time limit would not wait: it would keep a processor
        // busy for the whole parse, away from the engine's threads).
        while (!m_pageReady && !(m_parseEnded && m_parseCode != 0)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (!m_pageReady) {
            return false;
        }
        m_firstPaintStart = Clock::now();
        paint();
        m_firstPainted = Clock::now();
        keepShot();
        idleStep();
        return true;
    }

    // What the reading area does once the events after a paint are handled: the spreads a page turn would show
    // next are laid out (not timed: the reader is idle then).
    void idleStep()
    {
        if (!m_options.idle) {
            return;
        }
        QMutexLocker lock(&m_facade->mutex);
        while (m_reader->prepareSpreadAhead()) {
        }
    }

    bool waitForParse()
    {
        while (!m_parseEnded) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        m_poolA.waitForDone();
        return m_parseCode == BookDataService::kParseSucceeded;
    }

    // One paint pass of the reading area under the facade's lock.
    void paint()
    {
        QMutexLocker lock(&m_facade->mutex);
        m_image.fill(QColor(m_style->splitterColor));
        QPainter painter(&m_image);
        PainterService adapter(&painter);
        m_reader->paintPage(&adapter, m_options.pageMode);
    }

    // `count` turns forward from the first page, then as many back: the time of each preparation and of each
    // paint. False when a turn did not move, but for a turn forward past the pages published so far while the
    // parse goes on: that one is tried again a millisecond later and not counted.
    bool turnPages(int count, std::vector<double>* prepare, std::vector<double>* painting)
    {
        for (int direction = 0; direction < 2; ++direction) {
            for (int i = 0; i < count; ++i) {
                if (direction == 0 && !m_parseEnded && m_retried < 100000) {
                    bool moved = false;
                    {
                        QMutexLocker lock(&m_facade->mutex);
                        PageAddress probe = m_reader->getPageIndexRecord()->firstPage;
                        moved = m_reader->getParseFinishData()->nextPageAddress(&probe)
                            && m_reader->getParseFinishData()->nextPageAddress(&probe)
                            && m_reader->getParseFinishData()->nextPageAddress(&probe)
                            && m_reader->getParseFinishData()->nextPageAddress(&probe);
                    }
                    if (!moved) {
                        ++m_retried;
                        QThread::usleep(1000);
                        --i;
                        continue;
                    }
                }
                rusage usageBefore {};
                getrusage(RUSAGE_THREAD, &usageBefore);
                const Clock::time_point start = Clock::now();
                PageAddress before;
                PageAddress after;
                {
                    QMutexLocker lock(&m_facade->mutex);
                    before = m_reader->getPageIndexRecord()->firstPage;
                    if (direction == 0) {
                        m_reader->nextPageAndPrepare();
                    } else {
                        m_reader->previousPageAndPrepare();
                    }
                    after = m_reader->getPageIndexRecord()->firstPage;
                }
                const Clock::time_point prepared = Clock::now();
                paint();
                const Clock::time_point painted = Clock::now();
                keepShot();
                idleStep();
                if (before == after) {
                    return false;
                }
                if (m_options.eachTurn) {
                    // The interface thread's processor time and page faults of the turn tell work from waiting.
                    rusage usageAfter {};
                    getrusage(RUSAGE_THREAD, &usageAfter);
                    const auto cpuMs = [](const timeval& from, const timeval& to) {
                        return (to.tv_sec - from.tv_sec) * 1000.0 + (to.tv_usec - from.tv_usec) / 1000.0;
                    };
                    std::fprintf(
                        stderr, "turn %d %d prepare %.3f paint %.3f user %.3f system %.3f faults %ld\n", direction, i,
                        millisecondsBetween(start, prepared), millisecondsBetween(prepared, painted),
                        cpuMs(usageBefore.ru_utime, usageAfter.ru_utime),
                        cpuMs(usageBefore.ru_stime, usageAfter.ru_stime), usageAfter.ru_minflt - usageBefore.ru_minflt);
                }
                prepare->push_back(millisecondsBetween(start, prepared));
                painting->push_back(millisecondsBetween(prepared, painted));
            }
        }
        return true;
    }

    // With --shots, the picture just painted as <book name>-<paint number>.png (after the timing).
    void keepShot()
    {
        if (m_options.shots.empty()) {
            return;
        }
        char number[16];
        std::snprintf(number, sizeof(number), "-%04d.png", m_shots++);
        m_image.save(QString::fromStdString(m_options.shots + "/" + m_bookId + number));
    }

    int totalPages()
    {
        QMutexLocker lock(&m_facade->mutex);
        return m_reader->getParseFinishData()->getTotalPageCount();
    }

    int retriedTurns() const { return m_retried; }
    // Spreads laid out so far: preparations and, in the idle steps, spreads laid out ahead.
    int spreadsLaidOut() { return m_reader != nullptr ? m_reader->getPagePaintService()->spreadsLaidOutForTest() : 0; }
    bool parseEnded() const { return m_parseEnded; }
    double openMs() const { return millisecondsBetween(m_start, m_opened); }
    double firstPartMs() const { return millisecondsBetween(m_parseStart, m_firstPart); }
    double firstPageMs() const { return millisecondsBetween(m_start, m_firstPainted); }
    double fullParseMs() const { return millisecondsBetween(m_parseStart, m_parseEndTime); }
    double firstPrepareMs() const { return millisecondsBetween(m_firstPrepareStart, m_firstPrepared); }
    double firstPaintMs() const { return millisecondsBetween(m_firstPaintStart, m_firstPainted); }
    int parseCode() const { return m_parseCode; }

    // The engine's callbacks.
    void finishPart(const PageAddress& page) override
    {
        m_firstPart = Clock::now();
        {
            QMutexLocker lock(&m_facade->mutex);
            if (!m_builderCreated) {
                m_reader->createParagraphBuilder();
                m_builderCreated = true;
            }
            m_facade->isParsePartFinish = true;
        }
        ReaderService* facade = m_facade.get();
        AbstractReadPaintService* reader = m_reader;
        BenchArea* area = this;
        m_poolA.start(QRunnable::create([facade, reader, area, page]() {
            {
                QMutexLocker lock(&facade->mutex);
                if (!facade->isParsePartFinish || facade->isOver()) {
                    return;
                }
                const Clock::time_point start = Clock::now();
                reader->setPageIndex(page);
                reader->preparePageByPageIndex();
                if (!area->m_firstPrepareTimed) { // a later part prepares again: the first one is timed
                    area->m_firstPrepareStart = start;
                    area->m_firstPrepared = Clock::now();
                    area->m_firstPrepareTimed = true;
                }
            }
            QMetaObject::invokeMethod(
                area, [area]() { area->m_pageReady = true; }, Qt::QueuedConnection);
        }));
    }
    void parseFinished(int32_t) override
    {
        QMutexLocker lock(&m_facade->mutex);
        if (m_builderCreated) {
            m_reader->setParseFinished(true);
        }
    }

    // Nothing else is asked of a reading area here.
    void entryPageByPageIndex(int32_t) override { }
    bool hideNoteDialog() override { return false; }
    bool hasUnlockedPopup() override { return false; }
    void showNotes(const QString&, const QPointer<ElementArea>&, TextHyperlink*) override { }
    bool hideTranslateDialog() override { return false; }
    bool isShowSelectMenu() override { return false; }
    void showSelectMenu(const QPointer<Stress>&, bool) override { }
    void showImagePreview(int64_t) override { }
    void showProgress() override { }
    void hideProgress() override { }
    void showTranslate(const QPointer<Stress>&) override { }
    PageStyle* pageStyle() override { return m_style; }
    ReadAreaConfig pageGeometry() override { return m_config->getReadAreaConfig(); }
    QString bookMarkHelpText() override { return QStringLiteral("Right click to add a bookmark"); }
    ConfigCoreService* configCoreService() override { return m_config.get(); }
    void setReaderCursor(int32_t) override { }
    void repaintReader() override { }
    void selectCatalogItem(Catalog*) override { }
    void showMessage(const QString&) override { }
    void showNextPageButton(bool) override { }
    void showPreviousPageButton(bool) override { }
    void showNoteTip(const QPointer<Stress>&) override { }
    int32_t pageMode() override { return m_options.pageMode; }
    void setPageMode(int32_t) override { }
    QPointer<TextStress> findTextStress(int64_t) override { return nullptr; }
    QPointer<TextStress> findBookMark(int64_t) override { return nullptr; }
    void entryPageByNumber(int64_t) override { }
    QPixmap loadBookPixmap(const QString&) override { return QPixmap(); }
    QString buttonStyleSheet(const QString&, bool, const QString&) override { return QString(); }
    QString iconPath(const QString&, bool, const QString&) override { return QString(); }
    void startChangeConfig(int64_t) override { }
    void setUserSelectedCatalog(bool) override { }
    void makeBookMarkList() override { }
    void showImageMenu(const QPointer<ElementArea>&, const QPointer<Stress>&, int32_t, int32_t) override { }
    void hideImageMenu() override { }
    void makeNoteLists() override { }
    bool isNoteDialogOpen(int64_t) override { return false; }
    void showNoteDialog(const QPointer<Stress>&) override { }
    void hideNotes() override { }
    void hideTypeFaceSettingPanel() override { }
    void hideWordSettingPanel() override { }
    void showAnimation() override { }
    void hideAnimation() override { }
    void hideSelectMenu() override { }
    void clearSelection() override { }
    QPointer<Stress> selectionStress() override { return nullptr; }
    void addTextStress(const QPointer<Stress>&) override { }
    bool isExistStress(const QPointer<Stress>&) override { return false; }
    void removeStressFromMemory(int64_t) override { }
    void uploadStressList(QList<QPointer<Stress>>*, const char*, QObject*) override { }
    void saveStress(const QPointer<Stress>&, const char*, QObject*) override { }
    void updateStress(const QPointer<Stress>&, const char*, QObject*) override { }
    void deleteStress(int64_t, const char*, QObject*) override { }
    void deleteBookMark(int64_t) override { }
    void saveLocalStress(const QPointer<Stress>&) override { }
    void updateLocalStress(const QPointer<Stress>&) override { }
    void deleteLocalStress(int64_t) override { }
    void addStressItem(const QPointer<Stress>&) override { }
    void updateStressItem(const QPointer<Stress>&) override { }
    void removeStressItem(const QPointer<Stress>&) override { }
    QString stressColor(const QPointer<Stress>&) override { return QString(); }
    QPointer<Stress> findTranslateStress(const std::string&) override { return nullptr; }
    void removeTranslateStress(const std::string&) override { }
    void addTranslateStress(const QPointer<Stress>&) override { }
    void clearSeachResult() override { }
    void clearSeachResultUI() override { }
    QString fontName() override { return m_config->getFontName(); }
    void fontNameChanged(const QString&) override { }
    AppConfigProxy* appConfig() override { return nullptr; }
    QThreadPool* threadPool() override { return &m_poolA; }
    BookInfo* bookInfo() override { return &m_book; }
    int64_t bookId() override { return -1; }
    FileEntity* fileEntity() override { return nullptr; }
    QString userId() override { return QStringLiteral("-1"); }
    QString userNickName() override { return QString(); }
    TextPagePair* currentPages() override { return nullptr; }
    QString bookImagePath() override { return QString(); }
    QPoint placeForRange(int32_t, int32_t, const QPointer<ElementArea>&, const QPointer<ElementArea>&) override
    {
        return QPoint();
    }
    QPoint placeForStress(int32_t, int32_t, const QPointer<Stress>&) override { return QPoint(); }
    void updateReaderWindowStyle() override { }
    void updateReader() override { }
    void focusReader() override { }
    void entryPageByCatalog(const Catalog*) override { }
    void showUnLongMessage(const QString&) override { }
    void initReaderProgressData() override { }

private:
    const Options m_options;
    std::string m_bookId; // the book file's name without its extension, for the pictures' names
    int m_shots = 0;
    BookInfo m_book;
    PageStyle* m_style = nullptr;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ConfigCoreService> m_config;
    std::unique_ptr<ReaderAccountInfo> m_account;
    QThreadPool m_poolA;
    QThreadPool m_poolB;
    std::unique_ptr<ReaderService> m_facade;
    AbstractReadPaintService* m_reader = nullptr;
    QImage m_image {m_options.width, m_options.height, QImage::Format_ARGB32_Premultiplied};
    bool m_builderCreated = false; // guarded by the facade's lock
    bool m_pageReady = false; // interface thread
    int m_retried = 0; // turns forward waited for while the parse went on
    std::atomic<bool> m_parseEnded {false};
    std::atomic<int> m_parseCode {0};
    Clock::time_point m_start;
    Clock::time_point m_opened;
    Clock::time_point m_parseStart;
    Clock::time_point m_firstPart;
    Clock::time_point m_parseEndTime;
    // The first preparation's times, written once under the facade's lock before the page is ready.
    bool m_firstPrepareTimed = false;
    Clock::time_point m_firstPrepareStart;
    Clock::time_point m_firstPrepared;
    Clock::time_point m_firstPaintStart;
    Clock::time_point m_firstPainted;
};

std::string statistics(std::vector<double> values)
{
    if (values.empty()) {
        return "{}";
    }
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    const double median = values[values.size() / 2];
    const double p90 = values[std::min(values.size() - 1, values.size() * 9 / 10)];
    return "{\"mean\": " + jsonNumber(sum / static_cast<double>(values.size())) + ", \"median\": " + jsonNumber(median)
        + ", \"p90\": " + jsonNumber(p90) + ", \"max\": " + jsonNumber(values.back()) + "}";
}

bool benchBook(const std::string& book, const Options& options, const fs::path& folder)
{
    fs::create_directories(folder);
    auto area = std::make_unique<BenchArea>(book, QString::fromStdString(folder.string()), options);
    const bool shown = area->openToFirstPage();
    std::vector<double> prepare;
    std::vector<double> painting;
    bool turned = false;
    bool turnedDuringParse = false;
    bool parsed = false;
    if (options.duringParse) {
        // Turns from the first page on while the rest of the book is still laid out (as far as it is, a turn
        // forward waits for the pages after the spread).
        turned = shown && area->turnPages(options.turns, &prepare, &painting);
        turnedDuringParse = !area->parseEnded();
        parsed = shown && area->waitForParse();
    } else {
        parsed = shown && area->waitForParse();
        const int turns = parsed ? std::min(options.turns, std::max(0, area->totalPages() / options.pageMode - 1)) : 0;
        turned = parsed && area->turnPages(turns, &prepare, &painting);
    }
    std::vector<double> total;
    for (std::size_t i = 0; i < prepare.size(); ++i) {
        total.push_back(prepare[i] + painting[i]);
    }
    char line[4096];
    std::snprintf(
        line, sizeof(line),
        "{\"book\": \"%s\", \"width\": %d, \"height\": %d, \"page_mode\": %d, \"result\": %d, \"pages\": %d, "
        "\"open_ms\": %s, \"first_part_ms\": %s, \"first_prepare_ms\": %s, \"first_paint_ms\": %s, "
        "\"first_page_ms\": %s, \"full_parse_ms\": %s, "
        "\"turns\": %d, \"turn_prepare_ms\": %s, \"turn_paint_ms\": %s, \"turn_ms\": %s, \"spreads_laid_out\": %d%s",
        fs::path(book).filename().string().c_str(), options.width, options.height, options.pageMode, area->parseCode(),
        parsed ? area->totalPages() : 0, jsonNumber(shown ? area->openMs() : -1).c_str(),
        jsonNumber(shown ? area->firstPartMs() : -1).c_str(), jsonNumber(shown ? area->firstPrepareMs() : -1).c_str(),
        jsonNumber(shown ? area->firstPaintMs() : -1).c_str(), jsonNumber(shown ? area->firstPageMs() : -1).c_str(),
        jsonNumber(parsed ? area->fullParseMs() : -1).c_str(), static_cast<int>(prepare.size()),
        statistics(prepare).c_str(), statistics(painting).c_str(), statistics(total).c_str(), area->spreadsLaidOut(),
        options.duringParse ? (std::string(", \"turns_waited\": ") + std::to_string(area->retriedTurns())
                               + ", \"all_during_parse\": " + (turnedDuringParse ? "true" : "false"))
                                  .c_str()
                            : "");
    // Closing the book, as the reading area closes it: the engine stopped, the pools waited for, everything freed.
    const Clock::time_point closing = Clock::now();
    area.reset();
    std::printf("%s, \"close_ms\": %s}\n", line, jsonNumber(millisecondsBetween(closing, Clock::now())).c_str());
    std::fflush(stdout);
    return shown && parsed && turned;
}

} // namespace

int main(int argc, char** argv)
{
    // The reader's first step: one heap for all its threads, before any of them starts (ProcessHeap).
    static_cast<void>(ProcessHeap::shareOneArena());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        usage();
        return 2;
    }
    // No engine log producer is installed (the built-in one drops every line) and the reading core's debug lines
    // are dropped: the times leave out logging.
    qInstallMessageHandler(dropMessages);
    EngineSettings::setTxtParseConfig("第", {"节", "章", "篇", "卷", "部"},
                                      {"上卷", "中卷", "下卷", "上篇", "中篇", "下篇"});
    static_cast<void>(QTFSManager::install());
    // Load the font database before any timing: the reader has it loaded long before a book opens.
    static_cast<void>(QFontMetrics(QFont()).horizontalAdvance(QLatin1Char('x')));
    // So is the database driver: the shelf's library is open before the first book is (the facade opens the
    // book's notes table as it is made, which would otherwise load the driver's libraries inside the timing).
    {
        const QString connection = QStringLiteral("reading-bench-driver");
        {
            static_cast<void>(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection));
        }
        QSqlDatabase::removeDatabase(connection);
    }

    char pattern[] = "/tmp/reading-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "reading_bench: cannot make a work folder\n");
        return 2;
    }
    const fs::path work(pattern);
    bool allOk = true;
    int index = 0;
    for (const std::string& book : options.books) {
        const fs::path folder = work / std::to_string(++index);
        allOk = benchBook(book, options, folder) && allOk;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return allOk ? 0 : 1;
}
