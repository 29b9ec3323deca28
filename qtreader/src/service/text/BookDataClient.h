#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_BOOKDATACLIENT_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_BOOKDATACLIENT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BookDataService;
class ClientService;
struct BookInfo;

// The reading core's hold on the engine's service of one open book: it makes the service for the desktop
// platform and forwards the parse calls and the engine's process-wide settings to it.
//
// Thread-safety: as BookDataService (parses on the parse task's thread, cancel and clear on the interface thread).
// Ownership: owns the engine's service; the destructor cancels a parse that still runs and waits for it. The book
// record, the client service and the error text are borrowed and must outlive this object.
class BookDataClient
{
public:
    // `templatePath`: the XHTML template of TXT chapters (UTF-8). `errorMessage`: where the engine copies the
    // forward pagination's error message.
    BookDataClient(BookInfo* book, const std::string& templatePath, ClientService* clientService,
                   std::string* errorMessage, bool debug);
    ~BookDataClient();
    BookDataClient(const BookDataClient&) = delete;
    BookDataClient& operator=(const BookDataClient&) = delete;

    BookDataService* service() { return m_service.get(); }

    // The engine's layout trace, process-wide: paragraphs [from, to) of `block` are traced.
    static void setDebugTrace(int32_t block, int32_t from, int32_t to, int32_t verbose);
    // The engine's process-wide lists of characters that may not begin, and may not end, a line (UTF-8, one
    // character each). The counts are those of the lists; the engine copies the lists.
    static void setLineBreakPunctuation(const std::vector<std::string>& lineStart, int32_t lineStartCount,
                                        const std::vector<std::string>& lineEnd, int32_t lineEndCount);

    // Parses from a position number, or from an XHTML file name with an optional "#anchor"; `ticket` is the
    // engine's ticket taken when the parse was queued. The engine's result code.
    int32_t startParse(int64_t number, int64_t ticket);
    int32_t startParseByFileName(const std::string& address, int64_t ticket);

private:
    const std::unique_ptr<BookDataService> m_service;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_BOOKDATACLIENT_H
