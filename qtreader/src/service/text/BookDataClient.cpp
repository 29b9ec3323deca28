/*
 * Builds the engine's book service for the Mac platform and forwards the reading core's parse
 * calls to it; the layout trace and line-break settings go straight to static engine calls,
 * process-wide.
 */
#include "qtreader/src/service/text/BookDataClient.h"

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/book/BookModelService.h"
#include "engine/formats/client/PlatformType.h"

BookDataClient::BookDataClient(BookInfo* book, const std::string& templatePath, ClientService* clientService,
                               std::string* errorMessage, bool debug)
    : m_service(
        std::make_unique<BookDataService>(book, templatePath, clientService, PlatformType::Mac, errorMessage, debug))
{ }

BookDataClient::~BookDataClient() = default;

void BookDataClient::setDebugTrace(int32_t block, int32_t from, int32_t to, int32_t verbose)
{
    BookDataService::setDebugTrace(block, from, to, verbose);
}

void BookDataClient::setLineBreakPunctuation(const std::vector<std::string>& lineStart, int32_t /*lineStartCount*/,
                                             const std::vector<std::string>& lineEnd, int32_t /*lineEndCount*/)
{
    // The count arguments are dropped: the engine takes each list's own size.
    BookModelService::setLineBreakPunctuation(lineStart, lineEnd);
}

int32_t BookDataClient::startParse(int64_t number, int64_t ticket)
{
    // The engine's result code is passed back unchanged, as by the file-name variant below.
    return m_service->startParse(number, ticket);
}

int32_t BookDataClient::startParseByFileName(const std::string& address, int64_t ticket)
{
    return m_service->startParseFromFile(address, ticket);
}
