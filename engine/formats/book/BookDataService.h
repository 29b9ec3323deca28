#ifndef READCORE_ENGINE_FORMATS_BOOK_BOOKDATASERVICE_H
#define READCORE_ENGINE_FORMATS_BOOK_BOOKDATASERVICE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/foundation/base/CondVar.h"
#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/ThreadAnnotations.h"

class AppLogger;
class BookModelService;
class Catalog;
class ClientService;
struct BookInfo;

// The entrance to the reading engine for one opened EPUB or TXT book: opening, the table of contents,
// pagination from a position or an address, cancelling and closing. The reader side holds one per open book;
// it decides the book type from the file suffix and forwards to a BookModelService (owned).
//
// Parse result codes: 0 paginated, 402 a pagination direction failed, 1000 cancelled, -1 no format handler or
// no address.
//
// Cancelling is per parse. Every parse carries a ticket: the reader takes one with newParseTicket() when it
// queues a parse and hands it to startParse/startParseFromFile (a parse started without one takes a fresh
// ticket as it starts). cancel() cancels the parse that runs and every parse whose ticket was taken before the
// cancel, including parses queued but not yet started; parses queued after it run normally. A cancelled parse
// returns 1000, never 0.
//
// Closing: clear() cancels, waits for every running operation of this service (parse, opening, contents) to
// end, with no time limit (the engine checks its cancel flag at every tag action and block boundary), and only
// then drops the book's engine state. Every operation that comes later (a task queued before the book closed)
// is refused and touches no engine state. The destructor waits the same way.
//
// Thread-safety: init, initParseInfo, initParseComponent and the parses run on the reader's parse worker
// thread, readCatalog on a pool thread, cancel, setStopParse, isParseWorkFinish and clear on the interface
// thread, isOver on the page-preparation task; all may overlap. clear() and the destructor must not be called
// from an engine callback (ClientService) of this book, which would wait for itself.
class BookDataService
{
public:
    static constexpr int32_t kParseSucceeded = 0;
    static constexpr int32_t kParseFailed = 402;
    static constexpr int32_t kParseCancelled = 1000;
    static constexpr int32_t kParseNoHandler = -1;

    // No ticket: the parse takes a fresh one as it starts.
    static constexpr int64_t kNoTicket = 0;

    // `book` (borrowed; must outlive the service): its book type is set here from the path's suffix.
    // `xhtmlTemplatePath`: the XHTML template of TXT chapter files. `clientService` (borrowed; outlives the
    // service). `platformType`: a PlatformType value. `errorMessage` (may be null): the owner's error text.
    BookDataService(BookInfo* book, const std::string& xhtmlTemplatePath, ClientService* clientService,
                    int32_t platformType, std::string* errorMessage, bool verbose);
    // Cancels a parse that still runs and waits for every running operation to end.
    ~BookDataService();
    BookDataService(const BookDataService&) = delete;
    BookDataService& operator=(const BookDataService&) = delete;

    // The book type of a path from the text after its last ".": "txt", "Txt", "TXT" 2; "epub", "Epub", "EPUB" 1;
    // "pdf", "Pdf", "PDF" 3; anything else (other mixtures of case, no suffix) 0.
    static int32_t getBookTypeBySuffix(const std::string& path);

    // Opens the book; false with *error set ("Book is null", "Can't find parser", "Book is closed" after clear(),
    // or the format's text).
    bool init(std::string* error);
    // Prepares the book model for pagination: 0, or 1 when the format's preparation failed or the service has
    // been cleared.
    int32_t initParseInfo();
    // Prepares the pagination worker; nothing after clear().
    void initParseComponent();
    // The root of the table of contents (owned by the book model), or null (also after clear()).
    Catalog* readCatalog();

    // A ticket for a parse about to be queued: a later cancel() cancels that parse even before it starts.
    int64_t newParseTicket();
    // Paginates from a position number. With the stop flag set, or when the parse was cancelled (see above):
    // 1000 without parsing. Otherwise a parse result code.
    int32_t startParse(int64_t number, int64_t ticket = kNoTicket);
    // Paginates to a link or contents address ("file" or "file#anchor"); like startParse, and -1 for an
    // address without any part.
    int32_t startParseFromFile(const std::string& address, int64_t ticket = kNoTicket);

    // Cancels the running parse and every parse whose ticket was taken before now. Returns at once.
    void cancel();
    // Sets the stop flag; while it is on, every parse returns 1000 without parsing (the reader turns it on when
    // it closes the book).
    void setStopParse(bool stop);
    // False while a parse started through this service runs (and before the first one ended).
    bool isParseWorkFinish() const;
    // The book model's cancel flag (true once the service has been cleared).
    bool isOver();
    // Cancels, waits for every running operation to end, then drops the book's engine state. Later parses
    // return 1000.
    void clear();

    // Replaces the engine-wide layout trace settings.
    static void setDebugTrace(int32_t block, int32_t from, int32_t to, int32_t verbose);

private:
    // Counts an operation as running for the lifetime of the object (clear() waits for it).
    class RunningCall;

    int32_t runParse(int64_t ticket, const std::function<int32_t()>& parse);
    void setModelOver(bool over) EXCLUSIVE_LOCKS_REQUIRED(m_mutex);
    void cancelLocked() EXCLUSIVE_LOCKS_REQUIRED(m_mutex);
    void waitForCallsLocked() EXCLUSIVE_LOCKS_REQUIRED(m_mutex);

    AppLogger* const m_logger;
    const std::string m_tag;
    BookInfo* const m_book; // borrowed
    std::atomic<bool> m_parseFinished {false};
    std::atomic<bool> m_stopParse {false};
    const std::unique_ptr<BookModelService> m_modelService;

    mutable Mutex m_mutex;
    CondVar m_callsEnded {&m_mutex};
    int32_t m_runningCalls GUARDED_BY(m_mutex) = 0;
    int64_t m_lastTicket GUARDED_BY(m_mutex) = kNoTicket;
    int64_t m_cancelledThrough GUARDED_BY(m_mutex) = kNoTicket; // tickets up to this one are cancelled
    bool m_cleared GUARDED_BY(m_mutex) = false;
};

#endif // READCORE_ENGINE_FORMATS_BOOK_BOOKDATASERVICE_H
