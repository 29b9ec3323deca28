#include "qtreader/common/src/ui/SvgPicture.h"

#include <algorithm>
#include <cmath>
#include <zlib.h>

#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QSvgRenderer>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kSvgNamespace = QStringLiteral("http://www.w3.org/2000/svg");
const QString kXLinkNamespace = QStringLiteral("http://www.w3.org/1999/xlink");

void setError(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
}

// A drawing's own elements are in the drawing namespace; those of a drawing a page sets without declaring it (in
// no namespace, or in the page's own) are taken as in it, as the page's reader takes them.
QString elementNamespace(const QXmlStreamReader& xml, const QString& drawingSpace)
{
    const QString space = xml.namespaceUri().toString();
    return space.isEmpty() || space == drawingSpace ? kSvgNamespace : space;
}

// The bytes of a compressed drawing (a gzip file, as an .svgz is written) unpacked, at most kMaxUnpackedBytes; empty
// when they cannot be unpacked or would be more.
QByteArray unpacked(const QByteArray& packed, QString* error)
{
    z_stream stream {};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        setError(error, QStringLiteral("cannot be unpacked"));
        return QByteArray();
    }
    QByteArray bytes;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (bytes.size() >= SvgPicture::kMaxUnpackedBytes) {
            setError(error, QStringLiteral("unpacks to more than %1 bytes").arg(SvgPicture::kMaxUnpackedBytes));
            inflateEnd(&stream);
            return QByteArray();
        }
        const int had = bytes.size();
        bytes.resize(had + 64 * 1024);
        stream.next_out = reinterpret_cast<Bytef*>(bytes.data() + had);
        stream.avail_out = 64 * 1024;
        status = inflate(&stream, Z_NO_FLUSH);
        bytes.resize(bytes.size() - static_cast<int>(stream.avail_out));
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        setError(error, QStringLiteral("cannot be unpacked"));
        return QByteArray();
    }
    return bytes;
}

} // namespace

QByteArray SvgPicture::drawingOf(const QByteArray& document, const PictureResolver& resolver, QString* error)
{
    const bool packed = document.startsWith("\x1f\x8b");
    const QByteArray plain = packed ? unpacked(document, error) : document;
    if (packed && plain.isEmpty()) {
        return QByteArray();
    }
    QXmlStreamReader xml(plain);
    QByteArray drawing;
    QXmlStreamWriter writer(&drawing);
    int depth = 0; // the drawing's elements open
    QString drawingSpace; // the namespace the drawing's root is in
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError()) {
            break;
        }
        if (depth == 0) {
            if (xml.isStartElement() && xml.name() == QLatin1String("svg")) {
                drawingSpace = xml.namespaceUri().toString();
                writer.writeStartDocument();
                writer.writeDefaultNamespace(kSvgNamespace);
                writer.writeNamespace(kXLinkNamespace, QStringLiteral("xlink"));
                writer.writeStartElement(kSvgNamespace, QStringLiteral("svg"));
                writer.writeAttributes(xml.attributes());
                depth = 1;
            }
            continue;
        }
        switch (xml.tokenType()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QString space = elementNamespace(xml, drawingSpace);
            writer.writeStartElement(space, xml.name().toString());
            const QXmlStreamAttributes attributes = xml.attributes();
            // (The toolkit's reader takes an element by its name alone, whatever its namespace.)
            if (xml.name() != QLatin1String("image")) {
                writer.writeAttributes(attributes);
                break;
            }
            // A picture is named by its href, else by XLink's; the toolkit reads only XLink's, and reads a file
            // named there from the disk: only a data URL or the bytes the caller resolves are handed on.
            const QString reference = attributes.hasAttribute(QStringLiteral("href"))
                ? attributes.value(QStringLiteral("href")).toString()
                : attributes.value(kXLinkNamespace, QStringLiteral("href")).toString();
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (attribute.name() != QLatin1String("href")) {
                    writer.writeAttribute(attribute);
                }
            }
            QByteArray target;
            if (reference.trimmed().startsWith(QLatin1String("data:"))) {
                target = reference.trimmed().toUtf8();
            } else if (resolver && !reference.trimmed().isEmpty()) {
                const QByteArray bytes = resolver(reference);
                if (!bytes.isEmpty()) {
                    target = "data:;base64," + bytes.toBase64();
                }
            }
            if (!target.isEmpty()) {
                writer.writeAttribute(kXLinkNamespace, QStringLiteral("href"), QString::fromLatin1(target));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            if (--depth == 0) {
                writer.writeEndDocument();
                return drawing;
            }
            break;
        case QXmlStreamReader::Characters:
            if (xml.isCDATA()) {
                writer.writeCDATA(xml.text().toString());
            } else {
                writer.writeCharacters(xml.text().toString());
            }
            break;
        default:
            break; // comments, processing instructions and references to entities draw nothing
        }
    }
    if (xml.hasError()) {
        setError(error, QStringLiteral("not well-formed at line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    } else {
        setError(error, QStringLiteral("holds no drawing"));
    }
    return QByteArray();
}

QImage SvgPicture::render(const QByteArray& drawing, const QSize& size, QString* error)
{
    if (size.isEmpty()) {
        setError(error, QStringLiteral("no size to draw at"));
        return QImage();
    }
    QSvgRenderer renderer(drawing);
    if (!renderer.isValid()) {
        setError(error, QStringLiteral("not a drawing that can be read"));
        return QImage();
    }
    const QSize drawn = bounded(size);
    QImage picture(drawn, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        setError(error, QStringLiteral("no memory for %1 x %2 pixels").arg(drawn.width()).arg(drawn.height()));
        return QImage();
    }
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return picture;
}

namespace {

QSizeF ownSize(const QByteArray& drawing)
{
    const QSvgRenderer renderer(drawing);
    if (!renderer.isValid()) {
        return QSizeF();
    }
    const QSizeF size(renderer.defaultSize());
    // (A view box of a fraction of a pixel gives no whole default size.)
    return size.isEmpty() ? renderer.viewBoxF().size() : size;
}

} // namespace

QSize SvgPicture::declaredSize(const QByteArray& drawing)
{
    const QSizeF own = ownSize(drawing);
    if (own.isEmpty()) {
        return QSize();
    }
    return QSize(std::max(1, static_cast<int>(std::lround(own.width()))),
                 std::max(1, static_cast<int>(std::lround(own.height()))));
}

QSize SvgPicture::fittedSize(const QByteArray& drawing, const QSize& bounds)
{
    const QSizeF own = ownSize(drawing);
    if (own.isEmpty() || bounds.isEmpty()) {
        return bounds;
    }
    const QSizeF fitted = own.scaled(QSizeF(bounds), Qt::KeepAspectRatio);
    return QSize(std::max(1, static_cast<int>(std::lround(fitted.width()))),
                 std::max(1, static_cast<int>(std::lround(fitted.height()))));
}

QSize SvgPicture::bounded(const QSize& size)
{
    const qint64 pixels = static_cast<qint64>(size.width()) * size.height();
    if (!size.isValid() || pixels <= kMaxPixels) {
        return size;
    }
    const double scale = std::sqrt(static_cast<double>(kMaxPixels) / static_cast<double>(pixels));
    return QSize(std::max(1, static_cast<int>(size.width() * scale)),
                 std::max(1, static_cast<int>(size.height() * scale)));
}
