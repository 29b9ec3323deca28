/*
 * Encodes a text's UTF-8 bytes with libqrencode at error correction level H and paints the result
 * as a square image of black modules on white, with the icon drawn over its centre.
 * requestQRCode() turns that image into PNG bytes, then Base64 text, and hands it to success()
 * through a queued call. Because of that call, the signal comes from the event loop after
 * requestQRCode() has returned. The constructor registers the static library's resources so that
 * the icon's path can be found.
 */
#include "VidivuVO/ui/QRCodeService.h"

#include <memory>
#include <qrencode.h>

#include <QBuffer>
#include <QByteArray>
#include <QDebug>
#include <QMetaObject>
#include <QPainter>

// Q_INIT_RESOURCE must be used at global scope: the icon lives in a static library.
static void initQRCodeResources()
{
    Q_INIT_RESOURCE(lumivel_ui);
}

namespace {

// When this resource cannot be loaded, makeImage() draws the code without a logo.
const char* const kLogo = ":/icon/icon/systemIconMobile.png";

// Lets unique_ptr hand libqrencode's result back to QRcode_free on every return path of
// makeImage().
struct QRcodeDeleter
{
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

QRCodeService::QRCodeService(const QString& text, QObject* parent)
    : QObject(parent)
    , m_text(text)
{
    initQRCodeResources();
}

QImage QRCodeService::makeImage(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library choose the smallest version that fits the data. A null result
    // means the bytes do not fit at level H, and the caller gets a null image.
    const std::unique_ptr<QRcode, QRcodeDeleter> code(
        QRcode_encodeData(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_H));
    if (!code) {
        return QImage();
    }
    // Whole pixels per module keep the code sharp for scanners; the quiet zone takes what is left over.
    const int modules = code->width;
    // Example: 33 modules give (240 - 40) / 33 = 6 px per module and a 198 px code. The size is
    // max(240, 198 + 40) = 240 and the origin is (240 - 198) / 2 = 21, so each quiet zone is 21
    // px.
    const int moduleSize = qMax(1, (kImageSize - 2 * kMargin) / modules);
    const int size = qMax(kImageSize, modules * moduleSize + 2 * kMargin);
    const int origin = (size - modules * moduleSize) / 2;

    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // In libqrencode's module bytes, the lowest bit set means a dark module.
            if (code->data[y * modules + x] & 1) {
                painter.fillRect(origin + x * moduleSize, origin + y * moduleSize, moduleSize, moduleSize, Qt::black);
            }
        }
    }
    const QImage logo = QImage(QString::fromLatin1(kLogo));
    if (!logo.isNull()) {
        // The logo is drawn over the modules, and the level-H correction chosen above is what lets
        // a scanner read the covered part.
        const QImage scaled = logo.scaledToWidth(kLogoWidth, Qt::SmoothTransformation);
        painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    }
    // Finishes painting before the image gets its text and is returned by value.
    painter.end();
    image.setText(QString::fromLatin1(kTextKey), text);
    return image;
}

void QRCodeService::requestQRCode()
{
    const QImage image = makeImage(m_text);
    if (image.isNull()) {
        qDebug().noquote() << "QRCodeService::requestQRCode cannot encode a text of " + QString::number(m_text.size())
                + " characters";
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString base64 = QString::fromLatin1(png.toBase64());
    // With this as the context, the queued call is dropped if the service is destroyed before the
    // event loop runs it.
    QMetaObject::invokeMethod(
        this, [this, base64] { emit success(base64); }, Qt::QueuedConnection);
}
