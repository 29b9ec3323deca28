#ifndef READCORE_VIDIVUVO_SERVICE_BOOKMETALOCALSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKMETALOCALSERVICE_H

#include <memory>

#include <QImage>
#include <QString>

class BookMetaService;
class FileEntity;

// Applies an EPUB book's metadata and cover to its shelf record. Made on the stack for one book.
//
// The cover file is kept below the storage folder at "/reader/btp/" + the book file's name without its suffix
// (for a stored book the digest of its content, so one cover serves every record of that content) + the cover
// member's own suffix (".png" when its file name has none or names a format that cannot be written, such as a
// drawing's), in the format that suffix names. It is written under
// a temporary name and renamed when complete; an existing cover file is trusted and not read again.
// Use: construct, init(); only when it succeeded loadBookInfo() and loadAndSaveCover(); then clear(), destroy.
// Thread-safety: one object per thread; the storage location must be set.
// Ownership: the entity is borrowed and must outlive the helper; the metadata reader is owned.
class BookMetaLocalService
{
public:
    // `book`'s bookPath names the stored file (its relative path); `absolutePath` is where that file is.
    BookMetaLocalService(FileEntity* book, const QString& absolutePath);
    ~BookMetaLocalService();
    BookMetaLocalService(const BookMetaLocalService&) = delete;
    BookMetaLocalService& operator=(const BookMetaLocalService&) = delete;

    // False when the book cannot be opened; the entity is then left as it was.
    bool init();
    // The entity's bookName (without line breaks), author and publisher from the metadata; unchanged when the
    // metadata cannot be read.
    void loadBookInfo();
    // Makes sure the cover file exists and sets the entity's coverPath to its relative path; the empty text
    // when the book has no cover, the cover cannot be read or the file cannot be written.
    void loadAndSaveCover();
    // The picture of a cover path "archive?member"; a null image for any other form or an unreadable member.
    QImage coverPixmap(const QString& coverPath);
    // The cover file's path relative to the storage folder for the cover path "archive?member".
    QString coverFileName(const QString& coverPath) const;
    void clear();

private:
    FileEntity* const m_book;
    const std::unique_ptr<BookMetaService> m_meta;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKMETALOCALSERVICE_H
