#include "qtreader/src/service/text/BookResourceReader.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "engine/foundation/text/BookInfo.h"

namespace {

// A picture whose size holds more pixels than this is decoded scaled down to this many, its proportions kept: an
// SVG page that declares a size of 20000 by 20000 would take seconds and gigabytes to draw at full size.
constexpr qint64 kMaxPixels = 4096 * 4096;

// The most bytes of the book's members one drawing takes inline: a drawing that names a large picture over and over
// would otherwise grow without bound.
constexpr qint64 kMaxInlinedBytes = 64LL * 1024 * 1024;

const QString kSvgNamespace = QStringLiteral("http://www.w3.org/2000/svg");
const QString kXLinkNamespace = QStringLiteral("http://www.w3.org/1999/xlink");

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

QByteArray BookResourceReader::withPicturesInline(const QByteArray& document, const std::string& archivePath,
                                                  const std::string& entryName)
{
    // The toolkit's drawing reader finds a picture only by an XLink href, and only in a file of its own folder or in
    // a data URL: each picture of the drawing (by href or XLink href) that names a member of the book is handed
    // over as a data URL under an XLink href. A document it cannot read through is left as it is.
    QXmlStreamReader xml(document);
    QByteArray rewritten;
    QXmlStreamWriter writer(&rewritten);
    bool changed = false;
    qint64 inlined = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError()) {
            return document;
        }
        if (xml.isStartElement() && xml.name() == QLatin1String("image") && xml.namespaceUri() == kSvgNamespace) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString reference = attributes.hasAttribute(QStringLiteral("href"))
                ? attributes.value(QStringLiteral("href")).toString()
                : attributes.value(kXLinkNamespace, QStringLiteral("href")).toString();
            QByteArray target;
            if (reference.trimmed().startsWith(QLatin1String("data:"))) {
                target = reference.trimmed().toUtf8();
            } else if (const std::string member = memberOfReference(reference, entryName); !member.empty()) {
                int32_t size = 0;
                const std::unique_ptr<char[]> bytes = getData2(&size, archivePath, member);
                if (bytes && size > 0 && inlined + size <= kMaxInlinedBytes) {
                    inlined += size;
                    target = "data:;base64," + QByteArray(bytes.get(), size).toBase64();
                }
            }
            if (!target.isEmpty()) {
                writer.writeStartElement(xml.namespaceUri().toString(), xml.name().toString());
                for (const QXmlStreamNamespaceDeclaration& declaration : xml.namespaceDeclarations()) {
                    writer.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
                }
                writer.writeNamespace(kXLinkNamespace, QStringLiteral("xlink"));
                for (const QXmlStreamAttribute& attribute : attributes) {
                    if (attribute.name() != QLatin1String("href")) {
                        writer.writeAttribute(attribute);
                    }
                }
                writer.writeAttribute(kXLinkNamespace, QStringLiteral("href"), QString::fromLatin1(target));
                changed = true;
                continue;
            }
        }
        writer.writeCurrentToken(xml);
    }
    return changed ? rewritten : document;
}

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
    {
        QBuffer probe(&data);
        if (QImageReader(&probe).format() == "svg") {
            data = withPicturesInline(data, archivePath.empty() ? bookPath : archivePath, entryName);
        }
    }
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
