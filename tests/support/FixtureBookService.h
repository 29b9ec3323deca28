#ifndef READCORE_TESTS_SUPPORT_FIXTUREBOOKSERVICE_H
#define READCORE_TESTS_SUPPORT_FIXTUREBOOKSERVICE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/formats/book/AbstractBookStructHandler.h"
#include "engine/formats/pagination/BookParseWorkService.h"

class AbstractBookFile;
class ClientService;
class TempFolder;
struct BookInfo;

// A minimal format service for engine tests of the book services and of pagination: the "book" is a list file,
// one XHTML chapter file name per line (blank lines are skipped), and the chapters lie beside it as plain files.
// Each chapter is one block; the contents have one entry per chapter (id i + 1, href the file name, title the
// file name). Pagination goes through BookParseWorkService exactly as for a real format.
//
//     TempFolder folder;
//     const std::string book = FixtureBookService::writeBook(folder, {chapter(...), chapter(...)});
//     FixtureBookService::install();            // BookStructService makes it for TXT books
//     BookInfo info; info.bookId = "fixture"; info.bookPath = book;  // a ".txt" list file
//     BookDataService service(&info, "", &client, PlatformType::Mac, &error, false);
//
// Thread-safety: as a format service (see AbstractBookStructHandler).
class FixtureBookService : public AbstractBookStructHandler
{
public:
    // `book`, `clientService` and `chapterMaker` (may be null) are borrowed and must outlive the service.
    FixtureBookService(BookInfo* book, ClientService* clientService, int32_t platformType, std::string* errorMessage,
                       AbstractBookFile* chapterMaker = nullptr);
    ~FixtureBookService() override;

    // Makes BookStructService create a FixtureBookService for books of `bookType` (TXT by default), handing it
    // `chapterMaker` (may be null). Call before the book services are made.
    static void install(int32_t bookType = 2, AbstractBookFile* chapterMaker = nullptr);
    // Puts the engine's own service of `bookType` back.
    static void uninstall(int32_t bookType = 2);

    // Writes chapter files "ch0.xhtml", "ch1.xhtml", ... with the given documents and a list file `listName`
    // naming them into `folder`; returns the list file's path.
    static std::string writeBook(const TempFolder& folder, const std::vector<std::string>& chapters,
                                 const std::string& listName = "book.txt");
    // An XHTML document whose body holds one p element per paragraph (texts are inserted as they are, so they may
    // hold markup such as an anchor).
    static std::string chapter(const std::vector<std::string>& paragraphs);

    BookParseWorkService& workService() { return *m_workService; }

    void clear() override;
    // Reads the list file; false with *error set when there is no book or the list cannot be read.
    bool init(std::string* error) override;
    bool readMetainfo() override { return true; }
    std::string getCoverPath() override { return std::string(); }
    Catalog* readCatalog() override;
    // Fills the book model's content file list and the per-block entries; 0.
    int32_t initParseInfo() override;
    void initParseComponent() override;
    int32_t cancelReadModel() override;
    // Block: the first chapter whose name `fileName` contains (0 when none).
    int32_t startParse(std::string fileName, std::string anchor, std::string address) override;
    int32_t readModel(int64_t number) override;

private:
    BookInfo* const m_book; // borrowed
    std::string m_filePrefix; // the list file's folder and "/"
    std::vector<std::string> m_names;
    const std::unique_ptr<BookParseWorkService> m_workService;
};

#endif // READCORE_TESTS_SUPPORT_FIXTUREBOOKSERVICE_H
