#ifndef READCORE_QTREADER_COMMON_SRC_UI_PIXMAPSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_PIXMAPSERVICE_H

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

// Pixmap operations of page painting (grey pictures for the grey theme), the picture preview and the shelf and
// account dialogs. Stateless.
//
// Thread-safety: the QImage operations may run on any thread; those that make QPixmaps belong to the interface
// thread.
class PixmapService : public QObject
{
    Q_OBJECT
public:
    explicit PixmapService(QObject* parent = nullptr);

    // The image of the file encoded as PNG, as Base64 bytes; empty when the file cannot be read as an image.
    static QByteArray imageFileToBase64(const QString& path);
    // A null pixmap unchanged; otherwise scaled to cover `size` (aspect ratio kept, may exceed it in one
    // dimension), smoothly.
    static QPixmap scaledPixmap(const QPixmap& pixmap, const QSize& size);
    // The pixmap of the file (format from the data); null when loading fails.
    static QPixmap loadPixmap(const QString& path);
    // The pixmap of the file scaled to exactly `size`, smoothly; null when loading fails.
    static QPixmap loadScaledPixmap(const QString& path, const QSize& size);
    // An 8-bit indexed grey image with a ramp of 256 opaque greys. An indexed source keeps its index bytes; a
    // 32-bit source (RGB32, ARGB32, premultiplied ARGB32) gives (11 red + 16 green + 5 blue) >> 5 per pixel,
    // alpha ignored; any other format is converted to ARGB32 first. A null image gives a null image.
    static QImage toGrayImage(const QImage& image);
    // The pixmap through toGrayImage() and back to a pixmap.
    static QPixmap toGrayPixmap(const QPixmap& pixmap);
};

// The smallest enlargement of width x height, keeping its aspect ratio, that reaches the minimum in both
// directions: first the width rule (height scaled and truncated), then the height rule on the new height. A
// size already at or above both minimums, or with a width or height that is not positive, is returned
// unchanged (truncated). The result is newly allocated; the caller deletes it.
QSize* scaleSizeToMinimum(float width, float height, float minimumWidth, float minimumHeight);

// The lower-case hexadecimal MD5 digest (32 characters) of the whole file; empty when the file does not exist
// or cannot be opened for reading. Any thread.
QString fileMd5(const QString& path);

#endif // READCORE_QTREADER_COMMON_SRC_UI_PIXMAPSERVICE_H
