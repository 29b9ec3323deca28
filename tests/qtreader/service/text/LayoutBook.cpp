/*
 * Gives a layout test a book paginated by the engine and attached to a FixedWidthReadService. Each
 * open drops the previous book and makes a fresh file, id and cache folder from a counter. It then
 * builds the parse results and a paragraph builder over the book and hands both to the service.
 * The destructor detaches the service before freeing them.
 */
#include "tests/qtreader/service/text/LayoutBook.h"

#include <QString>
#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"
#include "tests/qtreader/service/text/PaginatedBook.h"
#include "tests/support/FixtureBookService.h"
#include "tests/support/TestFiles.h"

LayoutBook::LayoutBook(const TempFolder& folder, FixedWidthReadService* service)
    : m_folder(folder)
    , m_service(service)
{
    FixtureBookService::install();
}

LayoutBook::~LayoutBook()
{
    // The service holds raw pointers to the results and the builder, so it is detached first; the
    // builder, made from the results, goes before them, and both before the book they read.
    m_service->attachBook(nullptr, nullptr);
    m_builder.reset();
    m_results.reset();
    m_book.reset();
    FixtureBookService::uninstall();
}

bool LayoutBook::openChapters(const std::vector<std::string>& chapters)
{
    // The counter gives each book its own file name, so a second open does not overwrite the first
    // book's file.
    const std::string name = "book" + std::to_string(m_opened) + ".txt";
    return openBook(FixtureBookService::writeBook(m_folder, chapters, name));
}

bool LayoutBook::openBook(const std::string& path)
{
    m_service->attachBook(nullptr, nullptr);
    m_builder.reset();
    m_results.reset();
    m_book.reset();
    const std::string id = "layout-book-" + std::to_string(m_opened);
    // Each open also gets its own id and cache folder, so no cache left by an earlier book is
    // picked up.
    const std::string cache = m_folder.filePath("cache" + std::to_string(m_opened));
    ++m_opened;
    m_book = std::make_unique<PaginatedBook>(path, cache, m_service->config().getReadAreaConfig(), id);
    std::string error;
    const int32_t result = m_book->paginate(&error);
    // A failed pagination is a non-fatal test failure and returns false, with nothing attached to
    // the service.
    EXPECT_EQ(result, BookDataService::kParseSucceeded) << error;
    if (result != BookDataService::kParseSucceeded) {
        return false;
    }
    m_results = std::make_unique<QTBookParseFinishData>(m_book->book());
    m_builder = std::make_unique<ParagraphBuilder>(m_results.get(), QString::fromStdString(m_book->cacheFolder()));
    m_service->attachBook(m_results.get(), m_builder.get());
    return true;
}
