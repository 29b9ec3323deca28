#include "qtreader/src/service/text/BookResourceReader.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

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

QPixmap BookResourceReader::loadPixmap(const std::string& archivePath, const std::string& entryName)
{
    int32_t size = 0;
    const std::unique_ptr<char[]> bytes = getData2(&size, archivePath.empty() ? bookPath : archivePath, entryName);
    if (!bytes || size <= 0) {
        return QPixmap();
    }
    QByteArray data = QByteArray::fromRawData(bytes.get(), size);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    const qint64 pixels = static_cast<qint64>(declared.width()) * declared.height();
    if (declared.isValid() && pixels > kMaxPixels) {
        const double scale = std::sqrt(static_cast<double>(kMaxPixels) / static_cast<double>(pixels));
        reader.setScaledSize(QSize(std::max(1, static_cast<int>(declared.width() * scale)),
                                   std::max(1, static_cast<int>(declared.height() * scale))));
    }
    return QPixmap::fromImage(reader.read());
}

QPixmap BookResourceReader::loadBookPixmap(const std::string& entryName)
{
    return loadPixmap(std::string(), entryName);
}
