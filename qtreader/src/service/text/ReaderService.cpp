#include "qtreader/src/service/text/ReaderService.h"

#include <vector>

#include <QDebug>
#include <QMutexLocker>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/base/ProcessHeap.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/BookDataClient.h"
#include "qtreader/src/service/text/BookFontService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderClientService.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"

namespace {

// The engine's layout trace stays off: no block has a negative index.
constexpr int32_t kTraceBlock = -18;
constexpr int32_t kTraceFrom = 30;
constexpr int32_t kTraceTo = 33;
constexpr int32_t kTraceVerbose = 0;

} // namespace

class ReaderService::EngineCall
{
public:
    explicit EngineCall(ReaderService* facade)
        : m_facade(facade)
    {
        QMutexLocker lock(&m_facade->m_callsMutex);
        if (m_facade->m_runningCalls == 0) {
            m_facade->m_clientService->refreshReadAreaConfig();
        }
        ++m_facade->m_runningCalls;
    }
    ~EngineCall()
    {
        QMutexLocker lock(&m_facade->m_callsMutex);
        --m_facade->m_runningCalls;
    }
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;

private:
    ReaderService* const m_facade;
};

ReaderService::ReaderService(ReaderHandler* readerHandler, BookInfo* book, const QString& cacheFolder,
                             const QString& templatePath, ReaderAccountInfo* accountInfo, ConfigCoreService* config,
                             PopupCloseService* popupCloser, QThreadPool* readerValue, bool debug)
    : m_config(config)
{
    // This opening's model is its own: another tab of the same book lays it out at its own size, cancels its own
    // parses and drops its own model when it closes. Set before any part of the reading core copies the record.
    if (book != nullptr) {
        book->modelKey = newBookModelKey(book->bookId);
    }
    m_readService = std::make_unique<ReaderServiceFinal>(book, cacheFolder, accountInfo, readerHandler, config,
                                                         popupCloser, readerValue, debug);
    // The pointer handling and the search take the page lock for their changes and paragraph decoding; changes
    // the note service makes to the highlight store on the interface thread hold it too.
    m_readService->setPageMutex(&mutex);
    m_readService->getStressService()->setPageMutex(&mutex);
    m_fontService = std::make_unique<BookFontService>(book);
    m_clientService = std::make_unique<ReaderClientService>(book, m_readService.get(), m_fontService.get(),
                                                            cacheFolder.toStdString());
    m_bookData = std::make_unique<BookDataClient>(book, templatePath.toStdString(), m_clientService.get(),
                                                  &errorMessage, debug);
    BookDataClient::setDebugTrace(kTraceBlock, kTraceFrom, kTraceTo, kTraceVerbose);
}

ReaderService::~ReaderService()
{
    close();
    // The engine's service goes first: its local services borrow the reading service's widths and parse results,
    // and it keeps a pointer to the bridge, which goes last.
    m_bookData.reset();
    m_fontService.reset();
    m_readService.reset();
    m_clientService.reset();
    // Only now is the whole book gone: the engine's parse objects, and the reading service's pages and paragraphs,
    // which are most of what an opened book holds. The pages they used go back instead of staying with the process.
    ProcessHeap::releaseFreePages();
}

ReaderServiceFinal* ReaderService::getReaderServiceFinal()
{
    return m_readService.get();
}

bool ReaderService::init(std::string* error)
{
    EngineCall call(this);
    return m_bookData->service()->init(error);
}

int32_t ReaderService::initParseInfo()
{
    EngineCall call(this);
    const int32_t result = m_bookData->service()->initParseInfo();
    m_bookData->service()->initParseComponent();
    return result;
}

bool ReaderService::open(std::string* error)
{
    if (!init(error)) {
        return false;
    }
    if (initParseInfo() == 0 || m_readService->getParseFinishData()->getHtmlFileCount() > 0) {
        return true;
    }
    // Pages could only come out empty: the reader is told why instead.
    if (error != nullptr) {
        *error = errorMessage.empty() ? std::string("the book has no content file") : errorMessage;
    }
    return false;
}

Catalog* ReaderService::readCatalog()
{
    return m_bookData->service()->readCatalog();
}

int64_t ReaderService::newParseTicket()
{
    return m_bookData->service()->newParseTicket();
}

int32_t ReaderService::startParse(int64_t number, int64_t ticket)
{
    dropDecodedParagraphs();
    errorMessage.clear(); // a parse that fails before the engine says why must not show an earlier parse's words
    EngineCall call(this);
    return m_bookData->startParse(number, ticket);
}

int32_t ReaderService::startParseByFileName(const std::string& address, int64_t ticket)
{
    dropDecodedParagraphs();
    errorMessage.clear();
    EngineCall call(this);
    return m_bookData->startParseByFileName(address, ticket);
}

void ReaderService::dropDecodedParagraphs()
{
    // Paragraphs were decoded for the earlier layout (the words' sizes in it); the engine may also write the
    // block files again. Taken before the engine runs: its part-finished call takes the lock on this thread.
    QMutexLocker lock(&mutex);
    if (ReaderServiceFinal* reading = getReaderServiceFinal()) {
        reading->clearParagraphCache();
    }
}

int32_t ReaderService::cancel()
{
    m_bookData->service()->cancel();
    return 0;
}

void ReaderService::setCancelRequested(bool requested)
{
    m_bookData->service()->setStopParse(requested);
}

bool ReaderService::isParseFinished()
{
    return m_bookData->service()->isParseWorkFinish();
}

bool ReaderService::isOver()
{
    return m_bookData->service()->isOver();
}

void ReaderService::clear()
{
    // The engine first: a parse still running may be registering the book's fonts, whose buffers go afterwards.
    m_bookData->service()->clear();
    m_fontService->releaseFonts();
}

std::string ReaderService::getCachePath()
{
    return m_clientService->getCachePath();
}

void ReaderService::setLineBreakPunctuation()
{
    if (m_config == nullptr) {
        return;
    }
    const std::vector<std::string>& lineStart = m_config->getLineStartPunctuation();
    const std::vector<std::string>& lineEnd = m_config->getLineEndPunctuation();
    BookDataClient::setLineBreakPunctuation(lineStart, static_cast<int32_t>(lineStart.size()), lineEnd,
                                            static_cast<int32_t>(lineEnd.size()));
}

void ReaderService::close()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    cancel();
    setCancelRequested(true);
    cancel();
    clear();
    qDebug().noquote() << QStringLiteral("closeReaderWindow handleBookParseWork finish ");
}
