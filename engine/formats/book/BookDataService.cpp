#include "engine/formats/book/BookDataService.h"

#include <algorithm>
#include <exception>

#include "engine/formats/book/BookModelService.h"
#include "engine/formats/book/FormatUtil.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Catalog.h"

class BookDataService::RunningCall
{
public:
    // Admits the call unless the service has been cleared; the check and the count are one step under the
    // lock, so clear() either waits for the call or the call sees the service cleared.
    explicit RunningCall(BookDataService* service)
        : m_service(service)
    {
        MutexLock lock(&m_service->m_mutex);
        m_admitted = !m_service->m_cleared;
        if (m_admitted) {
            ++m_service->m_runningCalls;
        }
    }
    ~RunningCall()
    {
        if (!m_admitted) {
            return;
        }
        MutexLock lock(&m_service->m_mutex);
        --m_service->m_runningCalls;
        m_service->m_callsEnded.signalAll();
    }
    RunningCall(const RunningCall&) = delete;
    RunningCall& operator=(const RunningCall&) = delete;

    // False once the service has been cleared: the call must do nothing.
    bool admitted() const { return m_admitted; }

private:
    BookDataService* const m_service;
    bool m_admitted = false;
};

BookDataService::BookDataService(BookInfo* book, const std::string& xhtmlTemplatePath, ClientService* clientService,
                                 int32_t platformType, std::string* errorMessage, bool verbose)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("BookDataService")
    , m_book(book)
    , m_modelService([&]() {
        if (book != nullptr) {
            m_logger->info(m_tag, "-----------  Book info ::::::");
            m_logger->info(m_tag, " bookId : " + book->bookId);
            m_logger->info(m_tag, " bookPath : " + book->bookPath);
            m_logger->info(m_tag, " bookType : ", book->bookType);
            m_logger->info(m_tag, " bookTitle : " + book->bookTitle);
            m_logger->info(m_tag, "------------------------------------------");
            book->bookType = getBookTypeBySuffix(book->bookPath);
        }
        return std::make_unique<BookModelService>(book, xhtmlTemplatePath, clientService, platformType, errorMessage,
                                                  verbose);
    }())
{ }

BookDataService::~BookDataService()
{
    MutexLock lock(&m_mutex);
    if (m_runningCalls > 0) {
        cancelLocked();
    }
    waitForCallsLocked();
}

int32_t BookDataService::getBookTypeBySuffix(const std::string& path)
{
    const std::string suffix = getFileSuffix(path);
    if (suffix == "txt" || suffix == "Txt" || suffix == "TXT") {
        return BookInfo::kTxtBook;
    }
    if (suffix == "epub" || suffix == "Epub" || suffix == "EPUB") {
        return BookInfo::kEpubBook;
    }
    if (suffix == "pdf" || suffix == "Pdf" || suffix == "PDF") {
        return BookInfo::kPdfBook;
    }
    return BookInfo::kOtherBook;
}

bool BookDataService::init(std::string* error)
{
    RunningCall call(this);
    if (!call.admitted()) {
        // A late opening must not hold the archive or register the book's model again.
        m_logger->info(m_tag, "BookDataService::init refused, the book is closed");
        if (error != nullptr) {
            *error = "Book is closed";
        }
        return false;
    }
    return m_modelService->init(error);
}

int32_t BookDataService::initParseInfo()
{
    RunningCall call(this);
    if (!call.admitted()) {
        m_logger->info(m_tag, "BookDataService::initParseInfo refused, the book is closed");
        return 1;
    }
    return m_modelService->initParseInfo();
}

void BookDataService::initParseComponent()
{
    RunningCall call(this);
    if (!call.admitted()) {
        m_logger->info(m_tag, "BookDataService::initParseComponent refused, the book is closed");
        return;
    }
    m_modelService->initParseComponent();
}

Catalog* BookDataService::readCatalog()
{
    RunningCall call(this);
    if (!call.admitted()) {
        m_logger->info(m_tag, "BookDataService::readCatalog refused, the book is closed");
        return nullptr;
    }
    Catalog* root = m_modelService->readCatalog();
    if (root != nullptr) {
        m_logger->info(m_tag,
                       "BookDataService::readCatalog catalotRoot title : " + root->getTitle() + " children size : ",
                       static_cast<int32_t>(root->getChildCount()));
    }
    return root;
}

int64_t BookDataService::newParseTicket()
{
    MutexLock lock(&m_mutex);
    return ++m_lastTicket;
}

int32_t BookDataService::startParse(int64_t number, int64_t ticket)
{
    if (m_stopParse.load()) {
        m_logger->info(m_tag, "BookDataService::cancel");
        MutexLock lock(&m_mutex);
        cancelLocked();
        return kParseCancelled;
    }
    m_logger->info(m_tag, "startParse currentNumber : " + longLongToString(number));
    return runParse(ticket, [this, number]() { return m_modelService->parseNumberKeepingCancel(number); });
}

int32_t BookDataService::startParseFromFile(const std::string& address, int64_t ticket)
{
    // A link parse queued before the book was closed must not run after it either.
    if (m_stopParse.load()) {
        m_logger->info(m_tag, "BookDataService::cancel");
        MutexLock lock(&m_mutex);
        cancelLocked();
        return kParseCancelled;
    }
    m_logger->info(m_tag, "startParse fileName : " + address);
    return runParse(ticket, [this, &address]() { return m_modelService->parseAddressKeepingCancel(address); });
}

int32_t BookDataService::runParse(int64_t ticket, const std::function<int32_t()>& parse)
{
    {
        MutexLock lock(&m_mutex);
        m_parseFinished.store(false);
        if (ticket == kNoTicket) {
            ticket = ++m_lastTicket;
        } else {
            m_lastTicket = std::max(m_lastTicket, ticket);
        }
        if (m_cleared || ticket <= m_cancelledThrough) {
            m_logger->info(m_tag, "BookDataService::startParse cancelled before it started");
            m_parseFinished.store(true);
            return kParseCancelled;
        }
        ++m_runningCalls;
        // The cancel flag is cleared here and only here, under the lock that cancel() takes to set it: a cancel
        // either comes before this point (and the check above stops the parse) or after it (and the flag stays
        // set for this parse).
        setModelOver(false);
    }

    int32_t result = kParseFailed;
    try {
        result = parse();
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("BookDataService::startParse exception : ") + e.what());
    } catch (...) {
        m_logger->error(m_tag, "BookDataService::startParse unknown exception");
    }

    MutexLock lock(&m_mutex);
    // A parse cancelled while it ran never reports success (nor a failure the cancel may have caused).
    if (ticket <= m_cancelledThrough && (result == kParseSucceeded || result == kParseFailed)) {
        m_logger->info(m_tag, "BookDataService::startParse cancelled while it ran, result : ", result);
        result = kParseCancelled;
    }
    m_parseFinished.store(true);
    // The last touch of this object: clear() and the destructor may go on as soon as the lock is released.
    --m_runningCalls;
    m_callsEnded.signalAll();
    return result;
}

void BookDataService::setModelOver(bool over)
{
    m_mutex.assertHeld();
    if (m_book != nullptr) {
        getBookModel(*m_book)->setOver(over);
    }
}

void BookDataService::cancelLocked()
{
    m_mutex.assertHeld();
    m_cancelledThrough = m_lastTicket;
    if (!m_cleared) {
        // Under the lock: a parse that is starting cannot clear the flag between the two steps.
        m_modelService->cancelReadModel();
    }
}

void BookDataService::waitForCallsLocked()
{
    m_mutex.assertHeld();
    while (m_runningCalls > 0) {
        m_callsEnded.wait();
    }
}

void BookDataService::cancel()
{
    m_logger->info(m_tag, "BookDataService::cancel");
    MutexLock lock(&m_mutex);
    cancelLocked();
}

void BookDataService::setStopParse(bool stop)
{
    m_stopParse.store(stop);
}

bool BookDataService::isParseWorkFinish() const
{
    return m_parseFinished.load();
}

bool BookDataService::isOver()
{
    {
        MutexLock lock(&m_mutex);
        if (m_cleared) {
            return true;
        }
    }
    return m_modelService->isOver();
}

void BookDataService::clear()
{
    {
        MutexLock lock(&m_mutex);
        cancelLocked();
        // From here on no parse starts; the ones that run end soon, having seen the cancel flag.
        m_cleared = true;
        waitForCallsLocked();
    }
    m_modelService->clear();
}

void BookDataService::setDebugTrace(int32_t block, int32_t from, int32_t to, int32_t verbose)
{
    BookModelService::setDebugTrace(block, from, to, verbose);
}
