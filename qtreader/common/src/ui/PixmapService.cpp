/*
 * Implements the stateless pixmap helpers: loading and scaling files, PNG encoding to Base64, grey
 * conversion, enlarging a size to a minimum and hashing a file. Each function works on its
 * arguments alone. toGrayPixmap goes through toGrayImage, and scaleSizeToMinimum brings its float
 * results into the int range through truncatedInt.
 */
#include "qtreader/common/src/ui/PixmapService.h"

#include <climits>
#include <cmath>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QVector>

namespace {

// A float truncated toward zero, held inside the int range.
int truncatedInt(float value)
{
    // NaN is the only value unequal to itself, so a NaN width or height becomes 0 instead of
    // reaching an undefined conversion.
    if (!(value == value)) {
        return 0;
    }
    // Casting a float at or beyond the int limits is undefined. INT_MAX as a float rounds up to
    // 2^31, so >= also catches that exact value.
    if (value >= static_cast<float>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<float>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

} // namespace

PixmapService::PixmapService(QObject* parent)
    : QObject(parent)
{ }

QByteArray PixmapService::imageFileToBase64(const QString& path)
{
    QImage image;
    if (!image.load(path)) {
        return QByteArray();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Writing PNG into the in-memory buffer fills `bytes`. A failed save gives the same empty
    // result as a failed load.
    if (!image.save(&buffer, "png")) {
        return QByteArray();
    }
    return bytes.toBase64();
}

QPixmap PixmapService::scaledPixmap(const QPixmap& pixmap, const QSize& size)
{
    if (pixmap.isNull()) {
        return pixmap;
    }
    return pixmap.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

QPixmap PixmapService::loadPixmap(const QString& path)
{
    QPixmap pixmap;
    if (!pixmap.load(path)) {
        return QPixmap();
    }
    return pixmap;
}

QPixmap PixmapService::loadScaledPixmap(const QString& path, const QSize& size)
{
    QPixmap pixmap;
    if (!pixmap.load(path)) {
        return QPixmap();
    }
    return pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage PixmapService::toGrayImage(const QImage& image)
{
    if (image.isNull()) {
        return QImage();
    }
    const int width = image.width();
    const int height = image.height();
    QImage grey(width, height, QImage::Format_Indexed8);
    if (grey.isNull()) {
        return QImage();
    }
    // Entry i is the grey (i, i, i), so every output byte is directly its own grey level.
    QVector<QRgb> ramp(256);
    for (int i = 0; i < 256; ++i) {
        ramp[i] = qRgb(i, i, i);
    }
    grey.setColorTable(ramp);

    if (image.format() == QImage::Format_Indexed8) {
        for (int y = 0; y < height; ++y) {
            // The copy takes `width` bytes per row, one index byte per pixel; the source's padding
            // bytes are not copied.
            memcpy(grey.scanLine(y), image.constScanLine(y), static_cast<size_t>(width));
        }
        return grey;
    }
    const bool thirtyTwoBit = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        || image.format() == QImage::Format_ARGB32_Premultiplied;
    // Conversion lets every scanline be read as one QRgb per pixel.
    const QImage source = thirtyTwoBit ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const unsigned int pixel = in[x];
            const unsigned int red = (pixel >> 16) & 0xFF;
            const unsigned int green = (pixel >> 8) & 0xFF;
            const unsigned int blue = pixel & 0xFF;
            // The weights sum to 32, so >> 5 divides by 32. White gives 32 * 255 >> 5 = 255. Pure
            // red (255, 0, 0) gives 2805 >> 5 = 87.
            out[x] = static_cast<uchar>((11 * red + 16 * green + 5 * blue) >> 5);
        }
    }
    return grey;
}

QPixmap PixmapService::toGrayPixmap(const QPixmap& pixmap)
{
    return QPixmap::fromImage(toGrayImage(pixmap.toImage()));
}

QSize* scaleSizeToMinimum(float width, float height, float minimumWidth, float minimumHeight)
{
    if (width > 0 && height > 0) {
        if (minimumWidth > width) {
            // Example: 100 x 50 with a minimum width of 200 gives a height of trunc(200 / 100 *
            // 50) = 100 and a width of 200.
            height = std::trunc(minimumWidth / width * height);
            width = minimumWidth;
        }
        // The width rule can truncate a small height to 0, and this check keeps it from becoming a
        // divisor.
        if (minimumHeight > height && height > 0) {
            width = std::trunc(minimumHeight / height * width);
            height = minimumHeight;
        }
    }
    return new QSize(truncatedInt(width), truncatedInt(height));
}

QString fileMd5(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    // addData reads the open file to its end and returns false when reading fails.
    const bool read = hash.addData(&file);
    file.close();
    if (!read) {
        return QString();
    }
    // toHex writes lower-case digits, two per digest byte.
    return QString::fromLatin1(hash.result().toHex());
}
