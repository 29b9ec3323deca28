#ifndef READCORE_ENGINE_FORMATS_BOOK_BOOKMODELHANDLER_H
#define READCORE_ENGINE_FORMATS_BOOK_BOOKMODELHANDLER_H

#include <cstdint>
#include <string>

class Catalog;

// The book services behind BookDataService: one opened book's opening, metadata, contents, pagination and
// cancelling. BookModelService implements it over the format handler of the book's type.
// Thread-safety: as BookDataService documents for the operations it forwards.
class BookModelHandler
{
public:
    BookModelHandler() = default;
    virtual ~BookModelHandler() = default;
    BookModelHandler(const BookModelHandler&) = delete;
    BookModelHandler& operator=(const BookModelHandler&) = delete;

    // Drops the book's engine state; nothing without a format handler.
    virtual void clear() = 0;
    // Opens the book; false with *error set ("Book is null", "Can't find parser", or the handler's text).
    virtual bool init(std::string* error) = 0;
    virtual bool readMetainfo() = 0;
    virtual std::string getCoverPath() = 0;
    // The contents root (owned by the book model), or null.
    virtual Catalog* readCatalog() = 0;
    // Sets the book model's cancel flag.
    virtual void cancelReadModel() = 0;
    // The book model's cancel flag.
    virtual bool isOver() = 0;
    // 1 when the handler's preparation returned non-zero, else 0.
    virtual int32_t initParseInfo() = 0;
    virtual void initParseComponent() = 0;
    // Paginates to a link or contents address ("file" or "file#anchor"); a parse result code, or -1.
    virtual int32_t startParse(const std::string& address) = 0;
    // Paginates from a position number; a parse result code, or -1.
    virtual int32_t startParse(int64_t number) = 0;
};

#endif // READCORE_ENGINE_FORMATS_BOOK_BOOKMODELHANDLER_H
