#ifndef READCORE_VIDIVUVO_SERVICE_BOOKMETASERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKMETASERVICE_H

#include <memory>

#include <QImage>
#include <QObject>
#include <QString>

#include "engine/foundation/text/BookInfo.h"

class BookMetaCoreService;
class FileEntity;

// Reads an EPUB book's title, author, publisher and cover through the engine's metadata reader, without
// paginating it.
//
// The engine works on a private copy of the book record, so metadata reads of books that carry the same id
// (every unregistered book has -1) never share an engine book model, and a reader that has the book open is not
// disturbed. The engine's platform objects (file-system manager, logger) must be installed.
// Use: construct, init(), then getBookInfo(), getBookCoverPath() and coverPixmap() as needed, clear(), destroy.
// Thread-safety: one object is used by one thread; several objects may run at once on any threads.
class BookMetaService : public QObject
{
    Q_OBJECT
public:
    // The engine's record of the book: bookId = the entity's bookId in decimal, bookPath = `absolutePath`,
    // bookTitle = the entity's bookName, EPUB. The entity is only read here.
    BookMetaService(FileEntity* book, const QString& absolutePath);
    ~BookMetaService() override;
    Q_DISABLE_COPY(BookMetaService)

    // Opens the book's container and package; false when the book cannot be opened.
    bool init();
    // Reads the metadata. 0: `book` gets bookName = the title without line breaks, author = the creator and
    // publisher = the publisher; -1: the metadata could not be read and `book` is unchanged.
    int getBookInfo(FileEntity* book);
    // The cover image inside the book as archive path + "?" + member path; empty when the book names none.
    QString getBookCoverPath();
    // The picture of member `memberPath` of the archive `archivePath`; a null image when the member cannot be
    // read or is no picture. A drawing (an SVG document, or a page that sets one) is drawn fitted into 600 x 800
    // pixels, its proportions kept. An image rather than a pixmap, so that the pool threads that add books may load it.
    QImage coverPixmap(const QString& memberPath, const QString& archivePath);
    // Drops the engine's book model.
    void clear();

private:
    BookInfo m_book;
    const std::unique_ptr<BookMetaCoreService> m_reader; // reads into m_book
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKMETASERVICE_H
