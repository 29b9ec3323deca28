#ifndef READCORE_ENGINE_FORMATS_BOOK_BOOKMODELSERVICE_H
#define READCORE_ENGINE_FORMATS_BOOK_BOOKMODELSERVICE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/formats/book/BookModelHandler.h"

class AppLogger;
class BookStructService;
class Catalog;
class ClientService;
struct BookInfo;

// The book services of one opened book behind BookDataService: forwards to its BookStructService (owned) and
// carries the engine-wide settings operations (line-break punctuation and the layout trace).
// Thread-safety: as BookDataService documents; the static settings operations may run on any thread.
class BookModelService : public BookModelHandler
{
public:
    // The arguments go to the BookStructService; see there.
    BookModelService(BookInfo* book, const std::string& xhtmlTemplatePath, ClientService* clientService,
                     int32_t platformType, std::string* errorMessage, bool verbose);
    ~BookModelService() override;

    void clear() override;
    bool init(std::string* error) override;
    bool readMetainfo() override;
    std::string getCoverPath() override;
    Catalog* readCatalog() override;
    void cancelReadModel() override;
    bool isOver() override;
    int32_t initParseInfo() override;
    void initParseComponent() override;
    // A parse started here clears the cancel flag of earlier cancels first (a cancel stops the parse it was
    // meant for, not every later one); a cancel issued while it runs stops it with 1000.
    int32_t startParse(const std::string& address) override;
    int32_t startParse(int64_t number) override;

    // The same parses without touching the cancel flag, for BookDataService, which clears the flag itself under
    // its own lock together with its check for cancels issued before the parse began.
    int32_t parseAddressKeepingCancel(const std::string& address);
    int32_t parseNumberKeepingCancel(int64_t number);

    // Replaces the engine-wide lists of characters that may not begin a line (`noLineStart`) and may not end
    // one (`noLineEnd`).
    static void setLineBreakPunctuation(const std::vector<std::string>& noLineStart,
                                        const std::vector<std::string>& noLineEnd);
    // Replaces the layout trace settings (block, first paragraph, end paragraph, verbose).
    static void setDebugTrace(int32_t block, int32_t from, int32_t to, int32_t verbose);

private:
    void clearCancel();

    AppLogger* const m_logger;
    const std::string m_tag;
    BookInfo* const m_book; // borrowed
    const std::unique_ptr<BookStructService> m_structService;
};

#endif // READCORE_ENGINE_FORMATS_BOOK_BOOKMODELSERVICE_H
