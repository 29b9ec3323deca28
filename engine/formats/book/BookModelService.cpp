/*
 * Implements the book services of one opened book by forwarding to the BookStructService it builds
 * in its constructor, reaching the format handler through that service's getHandler(). A missing
 * book or handler is answered here with a fixed result (false, an empty path, 1 or no action)
 * instead of a call. The cancel flag lives on the book model found through getBookModel:
 * cancelReadModel sets it via the struct service, and isOver reads it. The two startParse
 * overloads clear the flag before parsing, while the KeepingCancel variants leave it as
 * BookDataService set it.
 */
#include "engine/formats/book/BookModelService.h"

#include "engine/formats/book/AbstractBookStructHandler.h"
#include "engine/formats/book/BookStructService.h"
#include "engine/formats/client/EngineSettings.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Catalog.h"

BookModelService::BookModelService(BookInfo* book, const std::string& xhtmlTemplatePath, ClientService* clientService,
                                   int32_t platformType, std::string* errorMessage, bool verbose)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_book(book)
    , m_structService(std::make_unique<BookStructService>(book, xhtmlTemplatePath, clientService, platformType,
                                                          errorMessage, verbose))
{ }

// Defined here, where BookStructService is a complete type, because the owning unique_ptr needs
// the full type to destroy it.
BookModelService::~BookModelService() = default;

void BookModelService::clear()
{
    if (AbstractBookStructHandler* handler = m_structService->getHandler()) {
        handler->clear();
    }
}

bool BookModelService::init(std::string* error)
{
    // A null book fails before the handler is asked, so "Book is null" takes precedence over
    // "Can't find parser".
    if (m_book == nullptr) {
        if (error != nullptr) {
            *error = "Book is null";
        }
        return false;
    }
    AbstractBookStructHandler* handler = m_structService->getHandler();
    if (handler == nullptr) {
        if (error != nullptr) {
            *error = "Can't find parser";
        }
        return false;
    }
    return handler->init(error);
}

bool BookModelService::readMetainfo()
{
    return m_structService->readMetainfo();
}

std::string BookModelService::getCoverPath()
{
    AbstractBookStructHandler* handler = m_structService->getHandler();
    return handler == nullptr ? std::string() : handler->getCoverPath();
}

Catalog* BookModelService::readCatalog()
{
    Catalog* root = m_structService->readCatalog();
    if (root != nullptr) {
        m_logger->info(m_tag,
                       "BookModelService::readCatalog catalotRoot title : " + root->getTitle() + " children size : ",
                       static_cast<int32_t>(root->getChildCount()));
    }
    return root;
}

void BookModelService::cancelReadModel()
{
    static_cast<void>(m_structService->cancelReadModel()); // always 0
}

bool BookModelService::isOver()
{
    // Without a book there is no model to read, so the flag reads as false.
    return m_book != nullptr && getBookModel(*m_book)->getOver();
}

int32_t BookModelService::initParseInfo()
{
    AbstractBookStructHandler* handler = m_structService->getHandler();
    if (handler == nullptr) {
        return 1; // nothing can be prepared without a format handler
    }
    // Any non-zero preparation code becomes 1, so callers see only 0 or 1; for example, a handler
    // returning -1 gives 1.
    return handler->initParseInfo() != 0 ? 1 : 0;
}

void BookModelService::initParseComponent()
{
    if (AbstractBookStructHandler* handler = m_structService->getHandler()) {
        handler->initParseComponent();
    }
}

void BookModelService::clearCancel()
{
    if (m_book != nullptr) {
        getBookModel(*m_book)->setOver(false);
    }
}

int32_t BookModelService::startParse(const std::string& address)
{
    // Clearing first means a cancel issued before this call does not stop it; one issued while the
    // parse runs still does.
    clearCancel();
    return parseAddressKeepingCancel(address);
}

int32_t BookModelService::startParse(int64_t number)
{
    clearCancel();
    return parseNumberKeepingCancel(number);
}

int32_t BookModelService::parseAddressKeepingCancel(const std::string& address)
{
    return m_structService->startParseByAddress(address);
}

int32_t BookModelService::parseNumberKeepingCancel(int64_t number)
{
    return m_structService->readModel(number);
}

void BookModelService::setLineBreakPunctuation(const std::vector<std::string>& noLineStart,
                                               const std::vector<std::string>& noLineEnd)
{
    EngineSettings::setLineBreakPunctuation(noLineStart, noLineEnd);
}

void BookModelService::setDebugTrace(int32_t block, int32_t from, int32_t to, int32_t verbose)
{
    EngineSettings::setDebugTrace(block, from, to, verbose);
}
