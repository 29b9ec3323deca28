/*
 * Serves the shelf's metadata reader by running a BookModelService on a private copy of the
 * borrowed book record, then copying the metadata it reads back into that record. The copy gets
 * its own registry key from privateCopy, and its book type comes from the path's suffix. Cover
 * bytes are read through a ResourceDataService built on the same copy.
 */
#include "engine/formats/epub/BookMetaCoreService.h"

#include <atomic>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/book/BookModelService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/images/ResourceDataService.h"

namespace {

// A registry key no reader uses: the id of the book with a prefix and a number of this process's own.
BookInfo privateCopy(const BookInfo* book)
{
    // Atomic, so services built at the same time on different threads still get distinct numbers.
    static std::atomic<int64_t> counter {0};
    // A null record gives a default one, so the key is then just the prefix and the number.
    BookInfo copy = book != nullptr ? *book : BookInfo();
    // For example, the first service for book id "42" works under "BookMetaCoreService:1:42", and
    // a second one under "BookMetaCoreService:2:42".
    copy.bookId = "BookMetaCoreService:" + std::to_string(++counter) + ":" + copy.bookId;
    copy.bookType = BookDataService::getBookTypeBySuffix(copy.bookPath);
    return copy;
}

} // namespace

BookMetaCoreService::BookMetaCoreService(BookInfo* book)
    : m_book(book)
    , m_privateBook(privateCopy(book))
    , m_modelService(std::make_unique<BookModelService>(book != nullptr ? &m_privateBook : nullptr, std::string(),
                                                        nullptr, PlatformType::Windows, &m_errorText, false))
{ }

BookMetaCoreService::~BookMetaCoreService()
{
    // Skips a second clear when the owner already called clear().
    if (!m_cleared) {
        clear();
    }
}

void BookMetaCoreService::clear()
{
    m_modelService->clear();
    m_cleared = true;
}

bool BookMetaCoreService::init()
{
    std::string message; // the shelf has no place for it
    return m_modelService->init(&message);
}

int32_t BookMetaCoreService::readMetainfo()
{
    // The read fills the private copy; its fields are copied back even when the read failed.
    const bool read = m_modelService->readMetainfo();
    if (m_book != nullptr) {
        m_book->bookTitle = m_privateBook.bookTitle;
        m_book->author = m_privateBook.author;
        m_book->publisher = m_privateBook.publisher;
        m_book->language = m_privateBook.language;
        m_book->coverId = m_privateBook.coverId;
    }
    return read ? 0 : -1;
}

std::string BookMetaCoreService::getCoverPath()
{
    return m_modelService->getCoverPath();
}

std::unique_ptr<char[]> BookMetaCoreService::getCoverData(int32_t* size, const std::string& archivePath,
                                                          const std::string& entryName)
{
    // Reads through the private copy, so the cover lookup uses the private key too.
    ResourceDataService resources(m_privateBook);
    return resources.getData2(size, archivePath, entryName);
}
