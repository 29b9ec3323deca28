#ifndef READCORE_ENGINE_FORMATS_BOOK_ABSTRACTBOOKSTRUCTHANDLER_H
#define READCORE_ENGINE_FORMATS_BOOK_ABSTRACTBOOKSTRUCTHANDLER_H

#include <cstdint>
#include <string>

class Catalog;

// One book format (EPUB, TXT) as the book services drive it: open the book, read its metadata, cover and
// contents, prepare pagination and paginate. BookStructService makes one per opened book from the book type and
// owns it. Every format service keeps its state in the book's model (looked up in the registry), owns its
// pagination worker and ends every parse in BookParseWorkService::readBookByFileName.
//
// Order of use for reading: init, initParseInfo, initParseComponent, then readCatalog beside startParse or
// readModel (one parse at a time), cancelReadModel at any time, clear when the book is closed.
// Thread-safety: see each operation; the book services call them from the threads their own comments name.
class AbstractBookStructHandler
{
public:
    AbstractBookStructHandler() = default;
    // Releases the handler and the pagination worker it owns. REQUIRES: no parse runs.
    virtual ~AbstractBookStructHandler() = default;
    AbstractBookStructHandler(const AbstractBookStructHandler&) = delete;
    AbstractBookStructHandler& operator=(const AbstractBookStructHandler&) = delete;

    // Drops the book's engine state (its model in the registry). REQUIRES: no parse runs.
    virtual void clear() = 0;
    // Opens the book file; false with a text in *error on failure.
    virtual bool init(std::string* error) = 0;
    // Fills the book record's metadata; false on failure.
    virtual bool readMetainfo() = 0;
    // Path of the cover image inside the book; empty when there is none.
    virtual std::string getCoverPath() = 0;
    // The root of the table of contents (belongs to the book model), or null.
    virtual Catalog* readCatalog() = 0;
    // Prepares the book model for pagination; 0 on success.
    virtual int32_t initParseInfo() = 0;
    // Prepares the pagination worker.
    virtual void initParseComponent() = 0;
    // Cancels at the format level; 0, or -1 when there is no book model.
    virtual int32_t cancelReadModel() = 0;
    // Paginates with a link target: content file name, anchor ("" for none) and the whole address. A parse
    // result code (0, 402, 1000), or -1.
    virtual int32_t startParse(std::string fileName, std::string anchor, std::string address) = 0;
    // Paginates from a position number. A parse result code (0, 402, 1000).
    virtual int32_t readModel(int64_t number) = 0;
};

#endif // READCORE_ENGINE_FORMATS_BOOK_ABSTRACTBOOKSTRUCTHANDLER_H
