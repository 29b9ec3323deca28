#include "qtreader/src/service/text/BookResourceReader.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include "engine/foundation/text/BookInfo.h"

namespace {

// A picture whose size holds more pixels than this is decoded scaled down to this many, its proportions kept: an
// SVG page that declares a size of 20000 by 20000 would take seconds and gigabytes to draw at full size.
constexpr qint64 kMaxPixels = 4096 * 4096;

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

QPixmap BookResourceReader::loadPixmap(const std::string& archivePath, const std::string& entryName,
                                       const QSize& drawnSize)
{
    int32_t size = 0;
    const std::unique_ptr<char[]> bytes = getData2(&size, archivePath.empty() ? bookPath : archivePath, entryName);
    if (!bytes || size <= 0) {
        return QPixmap();
    }
    QByteArray data = QByteArray::fromRawData(bytes.get(), size);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const bool drawn = drawnSize.isValid() && !drawnSize.isEmpty() && reader.format() == "svg";
    const QSize declared = drawn ? drawnSize : reader.size();
    const qint64 pixels = static_cast<qint64>(declared.width()) * declared.height();
    QSize scaled = declared;
    if (declared.isValid() && pixels > kMaxPixels) {
        const double scale = std::sqrt(static_cast<double>(kMaxPixels) / static_cast<double>(pixels));
        scaled = QSize(std::max(1, static_cast<int>(declared.width() * scale)),
                       std::max(1, static_cast<int>(declared.height() * scale)));
        reader.setScaledSize(scaled);
    }
    if (drawn) {
        // (The toolkit's reader draws no SVG picture that sets no size of its own, only a view box.)
        QSvgRenderer renderer(data);
        if (!renderer.isValid()) {
            return QPixmap();
        }
        QImage picture(scaled, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.render(&painter);
        painter.end();
        return QPixmap::fromImage(picture);
    }
    return QPixmap::fromImage(reader.read());
}

QPixmap BookResourceReader::loadBookPixmap(const std::string& entryName)
{
    return loadPixmap(std::string(), entryName);
}
