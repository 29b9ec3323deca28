#ifndef READCORE_TESTS_QTREADER_SERVICE_TEXT_PAGINATEDBOOK_H
#define READCORE_TESTS_QTREADER_SERVICE_TEXT_PAGINATEDBOOK_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/text/BookInfo.h"

class BookDataService;
class Catalog;
class LocalService;
class RecordingClientService;

// A book paginated from its start by the engine's book data service, the way the reader opens it: for the tests
// of decoding and layout over real books. The cache folder is prepared as the reader prepares it (with the TXT
// chapter style sheet) and TXT books use the program's own chapter template and chapter words. Characters
// measure half the font size wide. The book's engine state is cleared on destruction.
//
//     PaginatedBook book(folder.copyTestBook("epub/wasteland.epub"), folder.filePath("cache"), config, "id");
//     ASSERT_EQ(book.paginate(&error), 0) << error;
//     QTBookParseFinishData results(book.book());
class PaginatedBook
{
public:
    // `bookPath`: the book file (a copy; EPUB or TXT, or a FixtureBookService list while that is installed);
    // `cacheFolder`: created when missing; `bookId`: unique in the process.
    PaginatedBook(const std::string& bookPath, const std::string& cacheFolder, const ReadAreaConfig& config,
                  const std::string& bookId);
    ~PaginatedBook();
    PaginatedBook(const PaginatedBook&) = delete;
    PaginatedBook& operator=(const PaginatedBook&) = delete;

    // Opens the book and paginates it from the start: the parse result code (0 on success); *error receives
    // the engine's message when opening fails.
    int32_t paginate(std::string* error);
    // Measures with the services `make` makes (real fonts) instead of half the font size. Call before paginate().
    void useLocalServices(std::function<std::unique_ptr<LocalService>()> make);
    // Reads the book's contents, as the reader does beside the parse; the root (owned by the book model) or null.
    Catalog* readCatalog();

    const BookInfo& book() const { return m_book; }
    // The cache folder, ending with "/".
    const std::string& cacheFolder() const { return m_cacheFolder; }

private:
    BookInfo m_book;
    const std::string m_cacheFolder;
    std::string m_parseError;
    std::unique_ptr<RecordingClientService> m_client;
    std::unique_ptr<BookDataService> m_service;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_TEXT_PAGINATEDBOOK_H
