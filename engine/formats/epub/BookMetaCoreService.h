#ifndef READCORE_ENGINE_FORMATS_EPUB_BOOKMETACORESERVICE_H
#define READCORE_ENGINE_FORMATS_EPUB_BOOKMETACORESERVICE_H

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/text/BookInfo.h"

class BookModelService;

// The engine side of the shelf's metadata reader: opens a book without paginating it (no client service, so no
// pagination worker and no cache files) and reads its title, author, publisher, language and cover.
//
// A metadata read never touches the engine state of a book that a reader has open: it works on a private copy
// of the book record whose id is a key of its own in the book model registry, and the format service keeps an
// open book's zip table when it is cleared (see EpubService). The book type is taken from the path's suffix,
// as the reader does when it opens the book.
//
// Use: construct, init, then readMetainfo, getCoverPath and getCoverData as needed, clear, destroy.
// Thread-safety: one object is used by one thread; several objects may run at once on any threads.
// The book record is borrowed and must outlive the service.
class BookMetaCoreService
{
public:
    // `book`: the record with at least the book path; readMetainfo writes the metadata into it.
    explicit BookMetaCoreService(BookInfo* book);
    // Clears first when clear() was not called: nobody else can reach the private book model.
    ~BookMetaCoreService();
    BookMetaCoreService(const BookMetaCoreService&) = delete;
    BookMetaCoreService& operator=(const BookMetaCoreService&) = delete;

    // Drops the private book model (and the zip table, unless a reader holds the archive).
    void clear();
    // Opens the book; false when it cannot be opened or its type has no format service.
    bool init();
    // 0 when the metadata was read, -1 otherwise. The title, author, publisher, language and cover id land in
    // the book record either way (the title and publisher are emptied before the read).
    int32_t readMetainfo();
    // The cover image's engine path ("/b/a.epub?OEBPS/cover.jpg"); empty when there is none.
    std::string getCoverPath();
    // The bytes of member `entryName` of `archivePath` (*size receives their number); null for an empty entry
    // name or a member the archive lacks. The caller owns the bytes.
    std::unique_ptr<char[]> getCoverData(int32_t* size, const std::string& archivePath, const std::string& entryName);

private:
    BookInfo* const m_book; // borrowed
    BookInfo m_privateBook; // the copy the engine works on, under a private registry key
    std::string m_errorText; // handed to the book model service; outlives it
    const std::unique_ptr<BookModelService> m_modelService;
    bool m_cleared = false;
};

#endif // READCORE_ENGINE_FORMATS_EPUB_BOOKMETACORESERVICE_H
