#include "VidivuVO/service/BookMetaService.h"

#include <cstdint>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QDebug>
#include <QImageReader>
#include <QSize>

#include "engine/formats/epub/BookMetaCoreService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/ui/SvgPicture.h"

namespace {

// The box a cover drawn in vectors is fitted into: the size of the largest cover the shelf shows, twice over for
// screens of two device pixels to a point.
const QSize kCoverSize(600, 800);

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

BookInfo makeBookInfo(FileEntity* book, const QString& absolutePath)
{
    BookInfo info;
    info.bookId = utf8(QString::number(book->bookId));
    info.bookPath = utf8(absolutePath);
    info.bookTitle = utf8(book->bookName);
    info.bookType = BookInfo::kEpubBook;
    return info;
}

} // namespace

BookMetaService::BookMetaService(FileEntity* book, const QString& absolutePath)
    : m_book(makeBookInfo(book, absolutePath))
    , m_reader(std::make_unique<BookMetaCoreService>(&m_book))
{ }

BookMetaService::~BookMetaService() = default;

bool BookMetaService::init()
{
    return m_reader->init();
}

int BookMetaService::getBookInfo(FileEntity* book)
{
    qDebug() << "BookMetaService::getBookInfo ";
    const int32_t result = m_reader->readMetainfo();
    if (result != 0) {
        return result;
    }
    QString title = fromUtf8(m_book.bookTitle);
    title.remove(QLatin1Char('\n'));
    title.remove(QLatin1Char('\r'));
    book->bookName = title;
    book->author = fromUtf8(m_book.author);
    book->publisher = fromUtf8(m_book.publisher);
    return 0;
}

QString BookMetaService::getBookCoverPath()
{
    qDebug() << "BookMetaService::getBookCoverPath ";
    const QString path = fromUtf8(m_reader->getCoverPath());
    qDebug().noquote() << "BookMetaService::getBookCoverPath path : " + path;
    return path;
}

QImage BookMetaService::coverPixmap(const QString& memberPath, const QString& archivePath)
{
    int32_t size = 0;
    const std::unique_ptr<char[]> data = m_reader->getCoverData(&size, utf8(archivePath), utf8(memberPath));
    if (data == nullptr || size <= 0) {
        return QImage();
    }
    QByteArray bytes = QByteArray::fromRawData(data.get(), size);
    QByteArray format;
    {
        QBuffer probe(&bytes);
        format = QImageReader(&probe).format();
    }
    if (format.isEmpty() || format == "svg" || format == "svgz") {
        // A cover drawn in vectors (a drawing, or the page that sets it) is drawn here, at the size of a cover: the
        // toolkit's own reader would draw it at whatever size it declares, or at none.
        QString error;
        const QByteArray drawing = SvgPicture::drawingOf(bytes, SvgPicture::PictureResolver(), &error);
        const QImage picture = drawing.isEmpty()
            ? QImage()
            : SvgPicture::render(drawing, SvgPicture::fittedSize(drawing, kCoverSize), &error);
        if (picture.isNull()) {
            qDebug().noquote() << "BookMetaService cover not drawn : " + memberPath + " " + error;
        }
        return picture;
    }
    return QImage::fromData(bytes);
}

void BookMetaService::clear()
{
    m_reader->clear();
}
