/*
 * Prepares a cache folder and engine settings so the engine's book data service can parse one book
 * file, then runs that parse and reads the contents. The constructor copies the TXT style sheet
 * into the cache folder and sets the TXT chapter words. It also wires a recording client service
 * and the data service to the book's `BookInfo` and to a string that receives parse errors.
 * `paginate()` calls the service's `init`, `initParseInfo`, `initParseComponent` and `startParse`
 * in that order and stops at the first failure.
 */
#include "tests/qtreader/service/text/PaginatedBook.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/EngineSettings.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/foundation/text/BookModel.h"
#include "tests/support/RecordingClientService.h"
#include "tests/support/TestFiles.h"

namespace {

std::string resourcePath(const std::string& name)
{
    // Resources come from the source tree, whose root the `LUMIVEL_SOURCE_DIR` macro gives at
    // compile time.
    return std::string(LUMIVEL_SOURCE_DIR) + "/engine/formats/txt/resources/" + name;
}

std::string withSlash(const std::string& folder)
{
    // File names are appended directly to the folder, so it must end in a slash: "cache" becomes
    // "cache/", and "cache/" is kept as it is.
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

} // namespace

PaginatedBook::PaginatedBook(const std::string& bookPath, const std::string& cacheFolder, const ReadAreaConfig& config,
                             const std::string& bookId)
    : m_cacheFolder(withSlash(cacheFolder))
{
    std::filesystem::create_directories(m_cacheFolder);
    // Without `overwrite_existing`, `copy_file` throws when a reused cache folder already holds
    // the sheet.
    std::filesystem::copy_file(resourcePath("Txt.css"), m_cacheFolder + "Txt.css",
                               std::filesystem::copy_options::overwrite_existing);
    // The chapter words of the program's TXT configuration.
    EngineSettings::setTxtParseConfig("第", {"节", "章", "篇", "卷", "部"},
                                      {"上卷", "中卷", "下卷", "上篇", "中篇", "下篇"});
    m_book.bookId = bookId;
    m_book.bookPath = bookPath;
    m_client = std::make_unique<RecordingClientService>(m_cacheFolder, config, -1, bookId);
    // The client is borrowed by the service, and `m_client` is declared before `m_service`, so it
    // is destroyed after it. The service writes its failure message into `m_parseError`.
    m_service = std::make_unique<BookDataService>(&m_book, resourcePath("xhtml.temp"), m_client.get(),
                                                  PlatformType::Mac, &m_parseError, false);
}

PaginatedBook::~PaginatedBook()
{
    // The service is cleared and destroyed before the book model is cleared.
    m_service->clear();
    m_service.reset();
    clearBookModel(m_book);
}

void PaginatedBook::useLocalServices(std::function<std::unique_ptr<LocalService>()> make)
{
    m_client->setLocalServiceFactory(std::move(make));
}

int32_t PaginatedBook::paginate(std::string* error)
{
    if (!m_service->init(error)) {
        // On this path `init` itself fills `*error`.
        return BookDataService::kParseNoHandler;
    }
    // `error` must not be null, since it is dereferenced on these failure paths.
    if (m_service->initParseInfo() != 0) {
        *error = "initParseInfo failed";
        return BookDataService::kParseFailed;
    }
    m_service->initParseComponent();
    const int32_t result = m_service->startParse(0);
    if (result != BookDataService::kParseSucceeded) {
        *error = m_parseError;
    }
    return result;
}

Catalog* PaginatedBook::readCatalog()
{
    return m_service->readCatalog();
}
