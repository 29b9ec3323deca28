#ifndef READCORE_TESTS_SUPPORT_HEADLESSREADINGAREA_H
#define READCORE_TESTS_SUPPORT_HEADLESSREADINGAREA_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/PageAddress.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "tests/support/RecordingPopupCloser.h"
#include "tests/support/RecordingReaderHandler.h"

class AbstractReadPaintService;
class ConfigCoreService;
class PainterService;
class ReaderService;

// The reading area of an EPUB or TXT book without a window, for the tests of the reading core end to end: it
// builds the reading-core facade, opens the book and parses it on its one-thread pool, answers the engine's
// part-finished call on the forward pagination thread (paragraph builder once, part flag, both under the facade's
// lock) by queueing the page preparation on its five-thread pool, which prepares the target page under the lock
// and reports back to the interface thread; paints under the lock into an image; and closes the book the safe
// way (cancel, no more parses, wait for the engine without a time limit, clear, drain the pools, destroy).
//
// The reading area's other answers (theme, page geometry, popups, hints) are RecordingReaderHandler's, its popup
// closer a RecordingPopupCloser; a jump to a page number takes the lock, jumps and asks for a repaint, as the real
// area does. Records the reading core made for the selection menu are freed when the book closes.
//
//     HeadlessReadingArea area(folder.copyTestBook("txt/sanguo-utf8.txt"), folder.filePath("data"), 1,
//                              QSize(1280, 800));
//     area.openBook();
//     ASSERT_TRUE(area.waitForPages(1));
//     const QImage page = area.paint();
//
// Thread-safety: construct, open, paint, wait and close on the interface thread (the test's), which must run an
// event loop while it waits (the wait helpers do). The engine callbacks are thread-safe. Ownership: owns the
// facade, the configuration and both pools.
class HeadlessReadingArea : public QObject, public RecordingReaderHandler
{
    Q_OBJECT
public:
    // `bookPath`: a copy of the book (UTF-8). `dataFolder`: where the configuration, the cache folder and the
    // template go (created). `pageMode` 1 or 2; `areaSize` the whole reading area (both pages in mode 2).
    // `bookId`: the book's identity, as the shelf gives it (two areas given one id are two tabs of one book);
    // empty: an id of this area's own.
    HeadlessReadingArea(const std::string& bookPath, const QString& dataFolder, int32_t pageMode, const QSize& areaSize,
                        const QString& styleKey = QStringLiteral("2"), const std::string& bookId = std::string());
    // closeReaderWindow() when the facade still exists.
    ~HeadlessReadingArea() override;

    ConfigCoreService& readerConfig() { return *m_config; }
    // Null after closeReaderWindow().
    ReaderService* facade() { return m_facade.get(); }
    AbstractReadPaintService* readService() { return m_readService; }
    // The book the area opened (the handler's bookInfo() answers as RecordingReaderHandler's does).
    const BookInfo& openedBook() const { return m_book; }
    RecordingPopupCloser& popups() { return m_popups; }
    // Runs first when the book closes, while the reading core still exists (a search stops and joins here).
    void setCloseHook(std::function<void()> hook) { m_closeHook = std::move(hook); }
    QSize areaSize() const { return m_areaSize; }

    // Opens the book on the parse pool and, once it is open, parses it from `position`.
    void openBook(int64_t position = 0);
    // A re-parse from a position, or from an XHTML file name (and "#anchor"): clears the part flag, cancels the
    // running parse, drops queued ones and queues the new one with a fresh ticket.
    void startChangeConfig(int64_t position) override;
    void startParseByFileName(const std::string& address);

    // Run the event loop until the opening task has reported (opened() tells how), until `count` prepared pages
    // have been reported in all (updateReaderContent), until the last parse task has ended, or until the engine
    // reported the whole book parsed. False after `timeoutMs`, and at once when the book could not be opened
    // (openError() says why).
    bool waitForOpening(int32_t timeoutMs = 120000);
    bool waitForPages(int32_t count, int32_t timeoutMs = 120000);
    bool waitForParseTask(int32_t timeoutMs = 120000);
    bool waitForBookParsed(int32_t timeoutMs = 120000);

    // The paint pass into a new image of the area's size: the reading area's background in the theme's page
    // colour, then, when the part flag is set, the reading core's page, all under the facade's lock.
    QImage paint();
    // The same through `painter` (an adapter over a painter on an image of the area's size, already filled).
    void paintWith(PainterService* painter);

    // Closes the book: the facade closes (cancel, no more parses, cancel, wait for the engine without a time
    // limit, clear), the parse pool's queue is dropped, both pools are drained, and the facade is destroyed.
    void closeReaderWindow();

    // The page jump of the reading area: closes nothing (no popups here), jumps under the lock and repaints.
    void entryPageByPageIndex(int32_t pageNumber) override;
    // Engine callbacks (forward pagination thread, parse thread).
    void finishPart(const PageAddress& page) override;
    void parseFinished(int32_t code) override;

    // Called on the forward pagination thread at every finishPart, before the part is handled.
    void setFinishPartHook(std::function<void(const PageAddress&)> hook) { m_finishPartHook = std::move(hook); }

    // What happened, readable from the interface thread.
    int32_t pagesReported() const { return m_pagesReported; }
    int32_t builderCreations() const { return m_builderCreations.load(); }
    std::vector<Qt::HANDLE> finishPartThreads() const;
    std::vector<PageAddress> finishedParts() const;
    std::vector<int32_t> parseCodes() const { return m_parseCodes; }
    Qt::HANDLE lastParseThread() const;
    bool opened() const { return m_opened; }
    const std::string& openError() const { return m_openError; }

private:
    class ReaderParseInitThread;
    class ReaderParseThread;
    class UpdateReaderThread;

    void readerParseInitFinish(bool ok, const std::string& error);
    // Runs the event loop until `done` or a failed opening; whether `done`.
    bool waitFor(const std::function<bool()>& done, int32_t timeoutMs);
    void queueParse(int64_t position, const std::string& address);
    void updateReaderContent();
    void parseTaskEnded(int32_t code, Qt::HANDLE thread);

    BookInfo m_book;
    const int32_t m_pageMode;
    const QSize m_areaSize;
    QString m_cacheFolder;
    QString m_templatePath;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ConfigCoreService> m_config;
    std::unique_ptr<ReaderAccountInfo> m_account;
    QThreadPool m_poolA; // contents, page preparation
    QThreadPool m_poolB; // opening and parsing, one at a time
    RecordingPopupCloser m_popups;
    std::unique_ptr<ReaderService> m_facade;
    AbstractReadPaintService* m_readService = nullptr;
    int64_t m_startPosition = 0;

    // Interface thread.
    bool m_openReported = false;
    bool m_opened = false;
    std::string m_openError;
    int32_t m_pagesReported = 0;
    int32_t m_parseTasksEnded = 0;
    int32_t m_parseTasksQueued = 0;
    bool m_bookParsed = false;
    std::vector<int32_t> m_parseCodes;
    Qt::HANDLE m_lastParseThread = nullptr;

    std::function<void(const PageAddress&)> m_finishPartHook; // set before opening
    std::function<void()> m_closeHook;

    // Engine threads; the builder flag is guarded by the facade's lock.
    bool m_builderCreated = false;
    std::atomic<int32_t> m_builderCreations {0};
    mutable QMutex m_recordMutex;
    std::vector<Qt::HANDLE> m_finishPartThreads; // Guarded by m_recordMutex.
    std::vector<PageAddress> m_finishedParts; // Guarded by m_recordMutex.
};

#endif // READCORE_TESTS_SUPPORT_HEADLESSREADINGAREA_H
