#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_READERSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_READERSERVICE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <QMutex>
#include <QString>

class BookDataClient;
class BookFontService;
class Catalog;
class ConfigCoreService;
class PopupCloseService;
class QThreadPool;
class ReaderClientService;
class ReaderHandler;
class ReaderServiceFinal;
struct BookInfo;
struct ReaderAccountInfo;

// The reading core of one open EPUB or TXT book, as the reading area holds it: the reading service, the engine's
// service of the book, the book's embedded fonts and the engine bridge, with the lock and the two flags that tell
// whether a page may be prepared and painted.
//
// The lock (`mutex`, not recursive) guards the reading service's page state (page index, prepared spread,
// paragraph builder and cache) and `isParsePartFinish`: the part-finished handling on the parse task's thread,
// the page preparation, a whole paint, and every page move, jump, selection or link made on the interface thread
// hold it. Nothing that holds it waits for a parse or calls a facade operation that reaches the engine's waits
// (close, clear). The two flags are atomic because the parse task writes them without the lock:
// `isParseFinish` says the last parse task has ended, `isParsePartFinish` that the current parse has laid out
// its target page. Neither is isParseFinished() (the engine's own "no start-parse operation runs") nor the
// reading service's isParseFinished() (the whole book is paginated and numbered).
//
// Parse result codes: 0 paginated, 1000 cancelled, 402 a pagination direction failed, -1 no handler or address.
//
// Thread-safety: init, initParseInfo and the parses run on the reading area's parse task (one thread); readCatalog
// on a pool thread; cancel, setCancelRequested, isParseFinished, close and the destructor on the interface thread;
// isOver on the page-preparation task. Closing cancels and waits for the engine with no time limit.
// Ownership: owns the reading service, the engine's service, the font service and the bridge. The reading area,
// the book record, the account record, the configuration, the popup closer and the pool are borrowed and outlive
// the facade. The reading area's own tasks that use the facade must have ended before it is destroyed.
class ReaderService
{
public:
    // `cacheFolder`: the book's parse-data folder, ending with "/"; `templatePath`: the reader's copy of the TXT
    // chapter template; `readerValue`: the reading area's pool, handed to the reading service. The book record gets
    // a model key of this opening's own (newBookModelKey), so two openings of one book never share engine state.
    ReaderService(ReaderHandler* readerHandler, BookInfo* book, const QString& cacheFolder, const QString& templatePath,
                  ReaderAccountInfo* accountInfo, ConfigCoreService* config, PopupCloseService* popupCloser,
                  QThreadPool* readerValue, bool debug);
    // Closes the book unless close() already did; see close(). Once everything of the book is freed, gives the
    // heap's free pages back to the system (ProcessHeap::releaseFreePages()).
    ~ReaderService();
    ReaderService(const ReaderService&) = delete;
    ReaderService& operator=(const ReaderService&) = delete;

    ReaderServiceFinal* getReaderServiceFinal();

    // Opens the book: false with "Book is null", "Can't find parser" or the format's message in *error.
    bool init(std::string* error);
    // Prepares the book model and the pagination; the result of the model's preparation (0 on success) even
    // when the pagination's preparation fails afterwards.
    int32_t initParseInfo();
    // What a reading area's opening task does: init, then initParseInfo. False, with *error set, when the book
    // cannot be opened (init's messages) or its preparation left nothing to show (no content file: the engine's
    // message saying why); a preparation that failed otherwise (its style sheets) still opens the book.
    bool open(std::string* error);
    // The root of the book's contents (owned by the book model); null when there is none or after close().
    Catalog* readCatalog();

    // A ticket for a parse about to be queued: a cancel() (or close()) before the parse starts cancels it too.
    // Interface thread, when the parse task is queued.
    int64_t newParseTicket();
    // Parses and paginates from a position number, or from an XHTML file name with an optional "#anchor";
    // `ticket` is the one taken when the parse was queued (0: none). A parse code; 1000 when cancellation was
    // requested or the parse was cancelled. The paragraphs decoded for the earlier layout are dropped first, under
    // `mutex`: not to be called under it.
    int32_t startParse(int64_t number, int64_t ticket = 0);
    int32_t startParseByFileName(const std::string& address, int64_t ticket = 0);
    // The engine's message about the last parse that failed, empty when the engine gave none (the thread that ran
    // the parse reads it after it).
    const std::string& getErrorMessage() const { return errorMessage; }
    // Asks the engine to stop the running parse and every parse queued before now. Returns at once; 0.
    int32_t cancel();
    // While set, every parse returns 1000 without parsing.
    void setCancelRequested(bool requested);
    // False while a start-parse operation runs in the engine (and before the first one ended).
    bool isParseFinished();
    // The engine's model of the book is cancelled (or closed).
    bool isOver();
    // Waits for every running engine operation of the book (no time limit), drops the engine's state of the book,
    // then the font buffers (the fonts stay registered). Later parses return 1000. Not under `mutex`.
    void clear();
    // The book's cache folder (UTF-8).
    std::string getCachePath();
    // Hands the configuration's line-start and line-end punctuation to the engine (process-wide).
    void setLineBreakPunctuation();

    // Closing the book: cancel, no new parse, cancel again, then clear(), which waits for the engine's parse to
    // end however long that takes. Afterwards no engine thread of the book runs. Interface thread, not under
    // `mutex` (the parse task may be waiting for it). Harmless when repeated.
    void close();

    // See the class comment.
    QMutex mutex;
    std::atomic<bool> isParseFinish {false};
    std::atomic<bool> isParsePartFinish {false};

private:
    // Counts a parse or an opening step of the engine while it runs: the bridge's layout settings are taken anew
    // when the first one starts, never while one runs.
    class EngineCall;

    // Empties the reading core's cache of decoded paragraphs, under `mutex`.
    void dropDecodedParagraphs();

    std::string errorMessage; // the engine copies the forward pagination's error message into it
    ConfigCoreService* const m_config; // borrowed
    std::unique_ptr<ReaderServiceFinal> m_readService;
    std::unique_ptr<BookFontService> m_fontService;
    std::unique_ptr<ReaderClientService> m_clientService;
    std::unique_ptr<BookDataClient> m_bookData;

    QMutex m_callsMutex;
    int32_t m_runningCalls = 0; // Guarded by m_callsMutex.
    bool m_closed = false; // interface thread
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_READERSERVICE_H
