#ifndef READCORE_ENGINE_FORMATS_BOOK_BOOKSTRUCTSERVICE_H
#define READCORE_ENGINE_FORMATS_BOOK_BOOKSTRUCTSERVICE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class AbstractBookStructHandler;
class AppLogger;
class Catalog;
class ClientService;
struct ReadAreaConfig;
struct BookInfo;

// Picks the format handler for the book type (1 EPUB, 2 TXT; none for anything else, PDF included) and drives
// it, adding the checks and log lines of the book services. Owned by BookModelService.
//
// Format handlers are made by a factory per book type (setHandlerFactory). The EPUB and TXT services register
// theirs in the table of this class; tests may install a factory of their own.
// Thread-safety: as BookDataService documents for the operations it forwards.
class BookStructService
{
public:
    // Makes the format handler of one opened book from the book services' arguments; may return null.
    using HandlerFactory = std::function<std::unique_ptr<AbstractBookStructHandler>(
        BookInfo* book, const std::string& xhtmlTemplatePath, ClientService* clientService, int32_t platformType,
        std::string* errorMessage, bool verbose)>;

    // `book` and `clientService` are borrowed and must outlive the service; `errorMessage` (may be null) is the
    // owner's error text. The handler is made here from book->bookType.
    BookStructService(BookInfo* book, const std::string& xhtmlTemplatePath, ClientService* clientService,
                      int32_t platformType, std::string* errorMessage, bool verbose);
    ~BookStructService();
    BookStructService(const BookStructService&) = delete;
    BookStructService& operator=(const BookStructService&) = delete;

    // Installs the factory used for `bookType` by services made from now on. An empty factory puts the engine's
    // own service of that type back (EPUB, TXT), or leaves the type without one: a test that replaced a format's
    // service and removes its own leaves the process able to open books of that format. Set before books are
    // opened; any thread.
    static void setHandlerFactory(int32_t bookType, HandlerFactory factory);

    // The format handler; null for a book type without one.
    AbstractBookStructHandler* getHandler() { return m_handler.get(); }
    BookInfo* getBook() { return m_book; }

    // False (logged) for an empty book path or without handler; else the handler's result.
    bool readMetainfo();
    // Null for an empty book path (the owner's error text becomes "Book path is null !! ") or without handler;
    // else the handler's root, logged.
    Catalog* readCatalog();
    // Sets the cancel flag of the book's model; 0.
    int32_t cancelReadModel();
    // Splits "file#anchor" at "#": -1 when nothing is left; the anchor only when there are exactly two parts.
    int32_t startParseByAddress(const std::string& address);
    // -1 without handler or without client service (or its layout settings); else the handler's startParse,
    // logged.
    int32_t startParse(const std::string& fileName, const std::string& anchor, const std::string& address);
    // -1 without handler or without client service (or its layout settings); else the handler's readModel,
    // logged.
    int32_t readModel(int64_t number);

private:
    // The client service's layout settings; null (logged) when there is no client service or it has none.
    const ReadAreaConfig* layoutSettings();

    const bool m_verbose;
    std::string* const m_errorMessage; // the owner's; may be null
    AppLogger* const m_logger;
    const std::string m_tag;
    BookInfo* const m_book; // borrowed
    const std::string m_xhtmlTemplatePath;
    ClientService* const m_clientService; // borrowed
    const int32_t m_platformType;
    std::unique_ptr<AbstractBookStructHandler> m_handler;
};

#endif // READCORE_ENGINE_FORMATS_BOOK_BOOKSTRUCTSERVICE_H
