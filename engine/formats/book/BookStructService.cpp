/*
 * Picks and drives the format handler of one opened book. A process-wide table maps book types to
 * handler factories; it starts with the engine's EPUB and TXT services, and setHandlerFactory can
 * replace or remove entries. The constructor looks up the factory once, so the handler is fixed
 * for the service's lifetime. It is null when there is no book, when the type is neither EPUB nor
 * TXT, or when the table has no entry. Each operation checks the book, the path, the handler and,
 * for pagination, the client's layout settings before forwarding to the handler and logging around
 * the call.
 */
#include "engine/formats/book/BookStructService.h"

#include <map>
#include <utility>
#include <vector>

#include "engine/formats/book/AbstractBookStructHandler.h"
#include "engine/formats/book/FormatUtil.h"
#include "engine/formats/client/ClientService.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/epub/EpubService.h"
#include "engine/formats/txt/TxtService.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Catalog.h"

namespace {

const std::string kRule(60, '=');

// The factory table with its own lock, so registrations and lookups from different threads do not
// overlap.
struct FactoryTable
{
    Mutex mutex;
    std::map<int32_t, BookStructService::HandlerFactory> factories GUARDED_BY(mutex);
};

// EPUB books take no XHTML template; the verbose flag goes to the service as 1 or 0.
std::unique_ptr<AbstractBookStructHandler> makeEpubService(BookInfo* book, const std::string& /*xhtmlTemplatePath*/,
                                                           ClientService* clientService, int32_t platformType,
                                                           std::string* errorMessage, bool verbose)
{
    return std::make_unique<EpubService>(book, clientService, platformType, errorMessage,
                                         static_cast<uint8_t>(verbose));
}

std::unique_ptr<AbstractBookStructHandler> makeTxtService(BookInfo* book, const std::string& xhtmlTemplatePath,
                                                          ClientService* clientService, int32_t platformType,
                                                          std::string* errorMessage, bool verbose)
{
    return std::make_unique<TxtService>(book, xhtmlTemplatePath, clientService, platformType, errorMessage,
                                        static_cast<uint8_t>(verbose));
}

// The factory of the engine's own service for `bookType`; empty for types the engine has none for.
BookStructService::HandlerFactory builtInFactory(int32_t bookType)
{
    switch (bookType) {
    case BookInfo::kEpubBook:
        return makeEpubService;
    case BookInfo::kTxtBook:
        return makeTxtService;
    default:
        return BookStructService::HandlerFactory();
    }
}

FactoryTable& factoryTable()
{
    // Never destroyed: book services may still be made while the process ends.
    static FactoryTable* const table = [] {
        FactoryTable* const built = new FactoryTable();
        MutexLock lock(&built->mutex);
        // Seeding under the lock keeps the table's guard rule even though no other thread can see
        // the table yet.
        for (const int32_t bookType : {BookInfo::kEpubBook, BookInfo::kTxtBook}) {
            built->factories[bookType] = builtInFactory(bookType);
        }
        return built;
    }();
    return *table;
}

// Returns a copy of the factory, so the handler is built after the table lock is released and a
// concurrent setHandlerFactory cannot change the function while it runs.
BookStructService::HandlerFactory factoryFor(int32_t bookType)
{
    FactoryTable& table = factoryTable();
    MutexLock lock(&table.mutex);
    const auto entry = table.factories.find(bookType);
    return entry == table.factories.end() ? BookStructService::HandlerFactory() : entry->second;
}

// REQUIRES: `root` is not null; both callers check it first.
int32_t childCount(const Catalog* root)
{
    return static_cast<int32_t>(root->getChildCount());
}

} // namespace

BookStructService::BookStructService(BookInfo* book, const std::string& xhtmlTemplatePath, ClientService* clientService,
                                     int32_t platformType, std::string* errorMessage, bool verbose)
    : m_verbose(verbose)
    , m_errorMessage(errorMessage)
    , m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("BookParser")
    , m_book(book)
    , m_xhtmlTemplatePath(xhtmlTemplatePath)
    , m_clientService(clientService)
    , m_platformType(platformType)
{
    if (m_book == nullptr) {
        return;
    }
    // Only EPUB and TXT books get a handler, even when the table holds a factory for another type.
    if (m_book->bookType != BookInfo::kEpubBook && m_book->bookType != BookInfo::kTxtBook) {
        return;
    }
    // The lookup happens once here; a later setHandlerFactory does not affect a service that
    // already exists.
    const HandlerFactory factory = factoryFor(m_book->bookType);
    if (factory) {
        m_handler = factory(m_book, m_xhtmlTemplatePath, m_clientService, m_platformType, m_errorMessage, m_verbose);
    }
}

BookStructService::~BookStructService() = default;

void BookStructService::setHandlerFactory(int32_t bookType, HandlerFactory factory)
{
    // An empty factory restores the engine's own one: for EPUB or TXT the built-in comes back, and
    // for any other type the entry is erased. For example, an empty factory for a PDF book removes
    // that entry.
    if (!factory) {
        factory = builtInFactory(bookType);
    }
    FactoryTable& table = factoryTable();
    MutexLock lock(&table.mutex);
    if (factory) {
        table.factories[bookType] = std::move(factory);
    } else {
        table.factories.erase(bookType);
    }
}

bool BookStructService::readMetainfo()
{
    if (m_book == nullptr || m_book->bookPath.empty()) {
        m_logger->info(m_tag, "BookStructService::readMetainfo path is null !!");
        return false;
    }
    if (!m_handler) {
        return false;
    }
    return m_handler->readMetainfo();
}

Catalog* BookStructService::readCatalog()
{
    if (m_book == nullptr || m_book->bookPath.empty()) {
        const std::string text = "Book path is null !! ";
        // The text goes to the owner's error message only when one was given; the path check comes
        // before the handler check.
        if (m_errorMessage != nullptr) {
            *m_errorMessage = text;
        }
        m_logger->info(m_tag, " BookStructService::readCatalog : " + text);
        return nullptr;
    }
    if (!m_handler) {
        return nullptr;
    }
    Catalog* root = m_handler->readCatalog();
    if (root != nullptr) {
        m_logger->info(m_tag,
                       "BookStructService::readCatalog catalotRoot title : " + root->getTitle() + " children size : ",
                       childCount(root));
    }
    return root;
}

int32_t BookStructService::cancelReadModel()
{
    m_logger->info(m_tag, "BookStructService::cancelReadModel() : bookModel->setOver(true)");
    if (m_book != nullptr) {
        getBookModel(*m_book)->setOver(true);
    }
    // Returns 0 whether or not a book was there to flag.
    return 0;
}

const ReadAreaConfig* BookStructService::layoutSettings()
{
    // The layout settings are fetched from the client service for each parse rather than kept.
    const ReadAreaConfig* config = m_clientService != nullptr ? m_clientService->getReadAreaConfig() : nullptr;
    if (config == nullptr) {
        m_logger->info(m_tag, "BookStructService no client service or layout settings : nothing can be paginated");
    }
    return config;
}

int32_t BookStructService::startParseByAddress(const std::string& address)
{
    // Splits at "#": "ch1.xhtml#sec2" gives file "ch1.xhtml" and anchor "sec2", while "ch1.xhtml"
    // alone gives an empty anchor. Any count of parts other than two also leaves the anchor empty.
    const std::vector<std::string> parts = splitString(address, "#", true);
    if (parts.empty()) {
        return -1;
    }
    const std::string anchor = parts.size() == 2 ? parts[1] : std::string();
    // The whole address goes along as well, so the handler sees both the pieces and the original
    // text.
    return startParse(parts[0], anchor, address);
}

int32_t BookStructService::startParse(const std::string& fileName, const std::string& anchor,
                                      const std::string& address)
{
    const ReadAreaConfig* config = layoutSettings();
    // Without a handler or layout settings nothing can be laid out, so the result is -1 before the
    // handler is called.
    if (!m_handler || config == nullptr) {
        return -1;
    }
    m_logger->info(m_tag, "BookStructService::readModel readAreaConfig->wordSpace : ", config->wordSpace);
    m_logger->info(m_tag, "BookStructService::readModel readAreaConfig->readWidth : ", config->readWidth);
    m_logger->info(m_tag, "BookStructService::readModel readAreaConfig->screenWidth : ", config->screenWidth);
    m_logger->info(m_tag, "BookStructService::startParse strNumber : " + fileName + " anchor : " + anchor);
    const int32_t result = m_handler->startParse(fileName, anchor, address);
    m_logger->info(m_tag, "BookStructService::startParse end");
    return result;
}

int32_t BookStructService::readModel(int64_t number)
{
    const ReadAreaConfig* config = layoutSettings();
    if (!m_handler || config == nullptr) {
        return -1;
    }
    // Three rule lines before and after the settings block set each position parse apart in the
    // log.
    for (int i = 0; i < 3; ++i) {
        m_logger->info(m_tag, kRule);
    }
    m_logger->info(m_tag, "BookStructService::readModel readAreaConfig->wordSpace    : ", config->wordSpace);
    m_logger->info(m_tag, "BookStructService::readModel readAreaConfig->readWidth    : ", config->readWidth);
    m_logger->info(m_tag, "BookStructService::readModel readAreaConfig->readHeight   : ", config->readHeight);
    m_logger->info(m_tag, "BookStructService::readModel readAreaConfig->screenWidth  : ", config->screenWidth);
    m_logger->info(m_tag, "BookStructService::readModel readAreaConfig->screenHeight : ", config->screenHeight);
    m_logger->info(m_tag, "BookStructService::readModel readAreaConfig->textSize     : ", config->textSize);
    for (int i = 0; i < 3; ++i) {
        m_logger->info(m_tag, kRule);
    }
    m_logger->info(m_tag, "BookStructService::readModel strNumber : " + longLongToString(number));
    m_logger->info(m_tag, "BookStructService::readModel start");
    // The handler's result code passes through unchanged.
    const int32_t result = m_handler->readModel(number);
    m_logger->info(m_tag, "BookStructService::readModel end");
    return result;
}
