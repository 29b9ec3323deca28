#ifndef READCORE_VIDIVUVO_UI_QRCODESERVICE_H
#define READCORE_VIDIVUVO_UI_QRCODESERVICE_H

#include <QImage>
#include <QObject>
#include <QString>

// Makes the QR code of a text on this machine (libqrencode): error correction level H, black modules on white,
// 240 px square with a quiet zone of at least 20 px, and the program's icon (":/icon/icon/systemIconMobile.png")
// 50 px wide in the middle. The encoded text travels with the picture as its PNG text "QRCodeText", so that a
// stored picture tells which text it encodes.
//
// Used like a request: connect success(), call requestQRCode(); success() follows from the event loop with the
// picture as PNG in Base64. A text that cannot be encoded (longer than a QR code holds) is only logged; fail() is
// never emitted.
// Thread-safety: interface thread; makeImage() may run on any thread.
class QRCodeService : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kTextKey = "QRCodeText";
    static constexpr int kImageSize = 240;
    static constexpr int kMargin = 20;
    static constexpr int kLogoWidth = 50;

    explicit QRCodeService(const QString& text, QObject* parent = nullptr);
    Q_DISABLE_COPY(QRCodeService)

    void requestQRCode();

    // The QR-code picture of `text` (its UTF-8 bytes); a null image when the text cannot be encoded.
    static QImage makeImage(const QString& text);

signals:
    void success(const QString& base64Png);
    void fail(const QString& message);

private:
    const QString m_text;
};

#endif // READCORE_VIDIVUVO_UI_QRCODESERVICE_H
