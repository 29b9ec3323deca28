#ifndef READCORE_ENGINE_FORMATS_EPUB_EPUBSERVICE_H
#define READCORE_ENGINE_FORMATS_EPUB_EPUBSERVICE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/formats/book/AbstractBookStructHandler.h"
#include "engine/foundation/base/Mutex.h"

class AppLogger;
class BookModel;
class BookParseWorkService;
class ClientService;
class File;
struct NavPoint;
struct BookInfo;

// The EPUB format service: opens an EPUB (its zip table and package document), reads its metadata, cover and
// contents, prepares pagination (reading order, style sheets, fonts) and paginates through its
// BookParseWorkService. It keeps everything it learns in the book's model, looked up in the registry by the
// book record's id whenever needed; the record's bookPath names the archive.
//
// Two uses:
// - reading (with a client service): init, initParseInfo, initParseComponent, then readCatalog beside
//   startParse/readModel, cancelReadModel at any time, clear when the book is closed;
// - the metadata of a book without reading it (no client service: no pagination worker is made): init, then
//   readMetainfo and getCoverPath, then clear. getCoverPath needs nothing before it.
//
// Contents entries and link targets find their block by an exact match of the target's file part among the
// content files first; only when there is none does a content file name contained in the target count.
// Preparing (initParseInfo) and the contents (readCatalog) are done once per book model: later calls find
// them done and add nothing.
//
// The zip table of the archive (ZipEntryCache) is dropped by clear() only when no other EpubService still
// holds the same archive open, so a metadata read never drops the table of a book a reader has open.
//
// Log tag "BookParser". Thread-safety: init, initParseInfo, initParseComponent and the parses run one after
// another on the reader's parse thread; readCatalog on a pool thread beside a parse; cancelReadModel from any
// thread. The book record and the client service are borrowed and must outlive the service.
class EpubService : public AbstractBookStructHandler
{
public:
    static constexpr int32_t kCatalogDone = 0;
    static constexpr int32_t kCatalogNoNcx = 420;
    static constexpr int32_t kCatalogNcxUnreadable = 421;
    static constexpr int32_t kCssFailed = 404;
    static constexpr int32_t kNoContent = 405;

    // `book` (borrowed; may be null: init then fails). `clientService` (borrowed; null for a metadata read, which
    // makes no pagination worker). `errorMessage` (may be null): the owner's error text, where the package
    // lookup writes its failure. `traceFlag` 1 adds a layout line to readModel's log.
    EpubService(BookInfo* book, ClientService* clientService, int32_t platformType, std::string* errorMessage,
                uint8_t traceFlag);
    ~EpubService() override;

    // Drops the book's model from the registry and, when no other service holds the archive, its zip table.
    void clear() override;
    // Builds the archive's zip table and finds the package document. False with *message set: "Epub init error,
    // book is null", "EpubService init error, can't read the epub archive", "EpubService init error, can't find
    // opf file in the epub" (the owner's error text then holds the lookup's own text). A package outside an archive
    // (no file prefix can be made from it) fails with *message as it was. A package the container names but the
    // archive lacks counts as not found.
    bool init(std::string* message) override;
    // Title, author, publisher, language and cover id into the book record. REQUIRES: init succeeded.
    bool readMetainfo() override;
    // The cover image's engine path ("/b/a.epub?OEBPS/Images/cover.jpg"); empty when there is none.
    std::string getCoverPath() override;
    // The contents root of the book model (never null); without contents in an NCX or the navigation document,
    // the root has no children. REQUIRES: initParseInfo ran.
    Catalog* readCatalog() override;
    // 0; 404 when the style sheets failed; 405 when the book has no content file to show (the spine names none,
    // the package cannot be read, or the archive lacks every document the spine names), with the owner's error
    // text starting "EpubService parse error, the book has no content file" and saying which. REQUIRES: init
    // succeeded.
    int32_t initParseInfo() override;
    void initParseComponent() override;
    // Sets the book model's cancel flag: 0; -1 without a book record.
    int32_t cancelReadModel() override;
    // A parse result code (0, 402, 1000); -1 without a pagination worker. A book without any content file gives
    // 402 with the owner's error text "EpubService parse error, the book has no content file", followed by why
    // when initParseInfo found it (as initParseInfo set it).
    int32_t startParse(std::string fileName, std::string anchor, std::string address) override;
    // As startParse.
    int32_t readModel(int64_t number) override;

    // The package document of the book `book`: its File, or a File with an empty path when there is none
    // (*failureText, when not null, then says why). A book with the extension "opf" is its own package. Forces
    // the archive type of `book` to zip.
    File getOPFFileService(File& book, std::string* failureText);

    // Builds the book model's contents from its NCX: 0, 420 without an NCX name, 421 when the NCX cannot be
    // read (the contents are then untouched). A book whose spine names no NCX has the file prefix alone as its
    // NCX name (see initParseInfo). Where the NCX is missing, cannot be read or has no entries, the contents come
    // from the EPUB 3 navigation document's contents list instead (same records, ids and blocks as an NCX with
    // those entries gives), and the result is 0. Appends to the contents: run once per model.
    int32_t makeCatalog(BookModel& bookModel);

    // The block of a contents or link target (an entry name, with or without "#fragment") in `bookModel`: the
    // content file whose name equals the target's file part; else the first file from `start` on whose name the
    // target contains; 0 when there is none.
    static int32_t findHtmlIndex(BookModel& bookModel, const std::string& href, int32_t start);

private:
    // Makes the contents entries of `points` (the root's children, in document order) under the model's root.
    void buildCatalog(BookModel& bookModel, const std::vector<NavPoint*>& points);
    // False, with the owner's error text set, for a book without any content file to paginate.
    bool hasContent(BookModel& bookModel);
    // Sets the owner's error text for a book whose package gave no content file: why (`packageRead` false: the
    // package could not be read; else the spine's documents the archive lacks, or none named).
    void reportNoContent(bool packageRead, const std::vector<std::string>& missing);
    // Counts this service as holding the book's archive open (once per service).
    void holdArchive();
    // Ends the hold; with `dropTable`, drops the archive's zip table when no other service holds it.
    void releaseArchive(bool dropTable);

    const uint8_t traceFlag;
    AppLogger* const m_logger; // process-wide, not owned
    const std::string m_tag;
    std::string* const errorText; // the owner's; may be null
    // Why the book has no content file, as reportNoContent() said it; empty until it did.
    std::string m_noContentText;
    const std::unique_ptr<BookParseWorkService> m_workService; // null for a metadata read
    BookInfo* const m_book; // borrowed; may be null
    ClientService* const clientService; // borrowed; may be null

    Mutex m_catalogMutex; // one contents build at a time
    Mutex m_archiveMutex;
    std::string m_heldArchive GUARDED_BY(m_archiveMutex); // the archive this service holds; empty for none
};

#endif // READCORE_ENGINE_FORMATS_EPUB_EPUBSERVICE_H
