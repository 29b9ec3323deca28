#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_BOOKRESOURCEREADER_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_BOOKRESOURCEREADER_H

#include <cstdint>
#include <memory>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>

#include "engine/formats/images/ResourceDataService.h"

struct BookInfo;

// Reads members of the open book's archive (or of another archive) for the reading core: their bytes, and
// pictures decoded by the toolkit. Archive paths and member names are UTF-8; a full member path is the archive's
// path, "?" and the member's name.
//
// Thread-safety: keeps no state besides the book's path; the byte reads may run on any thread, one call at a
// time per object. loadPixmap and loadBookPixmap make pixmaps and belong to the interface thread.
// Ownership: buffers and pixmaps returned belong to the caller.
class BookResourceReader
{
public:
    // Over the book's file (its bookPath).
    explicit BookResourceReader(const BookInfo& book);
    // Over the archive at `path`.
    explicit BookResourceReader(const std::string& path);
    BookResourceReader(const BookResourceReader&) = delete;
    BookResourceReader& operator=(const BookResourceReader&) = delete;

    // The whole member `entryName` of the archive `archivePath`, *size receiving its byte count; null when the
    // member cannot be read.
    std::unique_ptr<char[]> getData2(int32_t* size, const std::string& archivePath, const std::string& entryName);
    // The same for a full member path; null unless the path holds exactly one archive delimiter.
    std::unique_ptr<char[]> getData3(int32_t* size, const std::string& memberPath);

    // The picture of member `entryName` of `archivePath` (empty: the open book), in whatever format its bytes
    // are; a null pixmap when they cannot be read or decoded. A picture of more than 4096 x 4096 pixels comes scaled
    // down to that many, its proportions kept. An SVG picture is drawn at `drawnSize` when that is valid (the size a
    // page shows it at, which one that has only its view box's proportions takes from the column), within the same
    // bound. A drawing shows only the pictures it draws from the archive's members or carries inline; it never reads
    // one from the disk or the network.
    QPixmap loadPixmap(const std::string& archivePath, const std::string& entryName, const QSize& drawnSize = QSize());
    // loadPixmap for a picture shown within `bounds` (the preview, the clipboard, a page's background): a drawing
    // is drawn in its own proportions fitted into `bounds` (larger or smaller than the size it gives itself); any
    // other picture comes at its own size, as from loadPixmap.
    QPixmap loadFittedPixmap(const std::string& archivePath, const std::string& entryName, const QSize& bounds);
    // loadPixmap of a member of the open book.
    QPixmap loadBookPixmap(const std::string& entryName);

    const std::string& getBookPath() const { return bookPath; }

private:
    // The drawing `document` of member `entryName` of `archivePath`, drawn at `drawnSize` (when valid, else at the
    // size it gives itself) with the pictures it draws from the archive's members; a null image when it cannot be
    // read or drawn (logged).
    // `fit`: drawn in its own proportions fitted into `drawnSize` instead.
    QImage loadDrawing(const QByteArray& document, const std::string& archivePath, const std::string& entryName,
                       const QSize& drawnSize, bool fit);
    QPixmap load(const std::string& archivePath, const std::string& entryName, const QSize& drawnSize, bool fit);

    const std::string bookPath;
    ResourceDataService resourceReader;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_BOOKRESOURCEREADER_H
