#include "qtreader/src/service/text/BookResourceReader.h"

#include <algorithm>

#include <QBuffer>
#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QUrl>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/common/src/ui/SvgPicture.h"

namespace {

// The most bytes of the book's members one drawing takes inline: a drawing that names a large picture over and over
// would otherwise grow without bound.
constexpr qint64 kMaxInlinedBytes = 64LL * 1024 * 1024;

// The member a drawing's reference names, resolved against the folder of the drawing's member `entryName`; empty
// for a reference with a scheme (a data URL, a web address) and for one that leaves the archive.
std::string memberOfReference(const QString& reference, const std::string& entryName)
{
    const QString decoded = QUrl::fromPercentEncoding(reference.trimmed().toUtf8());
    const int colon = decoded.indexOf(QLatin1Char(':'));
    const int slash = decoded.indexOf(QLatin1Char('/'));
    if (decoded.isEmpty() || (colon >= 0 && (slash < 0 || colon < slash))) {
        return std::string();
    }
    const QString entry = QString::fromStdString(entryName);
    const QString folder = entry.left(std::max(0, static_cast<int>(entry.lastIndexOf(QLatin1Char('/')))));
    const QString path = decoded.startsWith(QLatin1Char('/'))
        ? QDir::cleanPath(decoded.mid(1))
        : QDir::cleanPath(folder.isEmpty() ? decoded : folder + QLatin1Char('/') + decoded);
    if (path.isEmpty() || path == QLatin1String("..") || path.startsWith(QLatin1String("../"))) {
        return std::string();
    }
    return path.toStdString();
}

} // namespace

BookResourceReader::BookResourceReader(const BookInfo& book)
    : BookResourceReader(book.bookPath)
{ }

BookResourceReader::BookResourceReader(const std::string& path)
    : bookPath(path)
    , resourceReader(path)
{ }

std::unique_ptr<char[]> BookResourceReader::getData2(int32_t* size, const std::string& archivePath,
                                                     const std::string& entryName)
{
    return resourceReader.getData2(size, archivePath, entryName);
}

std::unique_ptr<char[]> BookResourceReader::getData3(int32_t* size, const std::string& memberPath)
{
    return resourceReader.getData3(size, memberPath);
}

QImage BookResourceReader::loadDrawing(const QByteArray& document, const std::string& archivePath,
                                       const std::string& entryName, const QSize& drawnSize, bool fit)
{
    // The toolkit's drawing reader finds a picture only by an XLink href, and would read one named by a path from
    // the disk: each picture that names a member of the book is handed over inline, any other left out.
    qint64 inlined = 0;
    const auto member = [&](const QString& reference) {
        const std::string name = memberOfReference(reference, entryName);
        if (name.empty()) {
            return QByteArray();
        }
        int32_t size = 0;
        const std::unique_ptr<char[]> bytes = getData2(&size, archivePath, name);
        if (!bytes || size <= 0 || inlined + size > kMaxInlinedBytes) {
            return QByteArray();
        }
        inlined += size;
        return QByteArray(bytes.get(), size);
    };
    QString error;
    const QByteArray drawing = SvgPicture::drawingOf(document, member, &error);
    const bool sized = drawnSize.isValid() && !drawnSize.isEmpty();
    QSize size;
    if (!drawing.isEmpty()) {
        size = !sized ? SvgPicture::declaredSize(drawing)
            : fit     ? SvgPicture::fittedSize(drawing, drawnSize)
                      : drawnSize;
    }
    const QImage picture = drawing.isEmpty() ? QImage() : SvgPicture::render(drawing, size, &error);
    if (picture.isNull()) {
        qDebug().noquote() << "BookResourceReader drawing not drawn :" << QString::fromStdString(entryName) << error;
    }
    return picture;
}

QPixmap BookResourceReader::loadPixmap(const std::string& archivePath, const std::string& entryName,
                                       const QSize& drawnSize)
{
    return load(archivePath, entryName, drawnSize, false);
}

QPixmap BookResourceReader::loadFittedPixmap(const std::string& archivePath, const std::string& entryName,
                                             const QSize& bounds)
{
    return load(archivePath, entryName, bounds, true);
}

QPixmap BookResourceReader::load(const std::string& archivePath, const std::string& entryName, const QSize& drawnSize,
                                 bool fit)
{
    const std::string archive = archivePath.empty() ? bookPath : archivePath;
    int32_t size = 0;
    const std::unique_ptr<char[]> bytes = getData2(&size, archive, entryName);
    if (!bytes || size <= 0) {
        return QPixmap();
    }
    QByteArray data = QByteArray::fromRawData(bytes.get(), size);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    if (const QByteArray format = reader.format(); format == "svg" || format == "svgz") {
        return QPixmap::fromImage(loadDrawing(data, archive, entryName, drawnSize, fit));
    }
    // A picture whose size holds more pixels than a drawing may is decoded scaled down, as a drawing is drawn: one
    // of 20000 by 20000 pixels would take seconds and gigabytes at full size.
    const QSize declared = reader.size();
    if (const QSize scaled = SvgPicture::bounded(declared); scaled != declared) {
        reader.setScaledSize(scaled);
    }
    return QPixmap::fromImage(reader.read());
}

QPixmap BookResourceReader::loadBookPixmap(const std::string& entryName)
{
    return loadPixmap(std::string(), entryName);
}
