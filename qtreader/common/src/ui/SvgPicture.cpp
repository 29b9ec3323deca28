#include "qtreader/common/src/ui/SvgPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <zlib.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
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

// The bytes of a compressed drawing (a gzip file, as an .svgz is written) unpacked, at most `limit`; empty when they
// cannot be unpacked, would be more, or are no XML: a drawing's text begins with markup, so one whose first bytes
// hold none is not unpacked further (a few kilobytes may unpack to megabytes of blanks).
QByteArray unpacked(const QByteArray& packed, QString* error, qint64 limit = SvgPicture::kMaxUnpackedBytes)
{
    constexpr int kMarkupWithin = 64; // bytes: room for a byte order mark and blanks before the first '<'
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
        if (bytes.size() >= limit) {
            setError(error, QStringLiteral("unpacks to more than %1 bytes").arg(limit));
            inflateEnd(&stream);
            return QByteArray();
        }
        const int had = bytes.size();
        bytes.resize(had + 64 * 1024);
        stream.next_out = reinterpret_cast<Bytef*>(bytes.data() + had);
        stream.avail_out = 64 * 1024;
        status = inflate(&stream, Z_NO_FLUSH);
        bytes.resize(bytes.size() - static_cast<int>(stream.avail_out));
        if (had == 0 && !bytes.left(kMarkupWithin).contains('<')) {
            setError(error, QStringLiteral("unpacks to no XML"));
            inflateEnd(&stream);
            return QByteArray();
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        setError(error, QStringLiteral("cannot be unpacked"));
        return QByteArray();
    }
    if (bytes.size() > limit) {
        setError(error, QStringLiteral("unpacks to more than %1 bytes").arg(limit));
        return QByteArray();
    }
    return bytes;
}

// The most pixels the pictures of one drawing take together (those of the drawings it shows as pictures included):
// the toolkit holds every one of them decoded while the drawing is drawn.
constexpr qint64 kMaxDrawingPixels = 4 * SvgPicture::kMaxPixels;
// How deeply drawings shown as pictures of a drawing may nest; a drawing deeper down is left out.
constexpr int kMaxNestedDrawings = 2;

// The bytes of a base64 data URL ("data:[type][;parameters];base64,..."); empty for another data URL, for one whose
// text is not base64 (blanks, which a line break in an attribute becomes, aside) and for one that holds more than
// kMaxUnpackedBytes. Checked here, at once: the toolkit would take seconds over a long text that is not base64.
QByteArray dataUrlBytes(const QString& reference)
{
    const int comma = reference.indexOf(QLatin1Char(','));
    if (comma < 0 || !reference.leftRef(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        return QByteArray();
    }
    if (static_cast<qint64>(reference.size() - comma - 1) / 4 * 3 > SvgPicture::kMaxUnpackedBytes) {
        return QByteArray();
    }
    QByteArray text;
    text.reserve(reference.size() - comma - 1);
    for (int at = comma + 1; at < reference.size(); ++at) {
        const ushort c = reference.at(at).unicode();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        if (c > 0x7f) {
            return QByteArray();
        }
        text.append(static_cast<char>(c));
    }
    if (text.contains('%')) {
        text = QByteArray::fromPercentEncoding(text);
    }
    QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::move(*decoded) : QByteArray();
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isBase64Letter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
        || c == '=';
}

int hexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0'
        : c >= 'a' && c <= 'f'  ? c - 'a' + 10
        : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                : -1;
}

// The character the reference at `*at` (just after its '&', before `end`) stands for, `*at` moved past its ';': a
// reference to a character by its number or one of the five entities every document has. -1 for any other (an
// entity the document declares itself).
long referencedCharacter(const char** at, const char* end)
{
    constexpr std::ptrdiff_t kLongestReference = 10; // "#x10FFFF;" and a spare
    const char* const name = *at;
    const auto* semicolon = static_cast<const char*>(
        std::memchr(name, ';', static_cast<std::size_t>(std::min(end - name, kLongestReference))));
    if (semicolon == nullptr) {
        return -1;
    }
    *at = semicolon + 1;
    const QLatin1String entity(name, static_cast<int>(semicolon - name));
    const struct
    {
        const char* name;
        char character;
    } entities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& known : entities) {
        if (entity == QLatin1String(known.name)) {
            return known.character;
        }
    }
    const bool hex = entity.startsWith(QLatin1String("#x"));
    if (!entity.startsWith(QLatin1Char('#')) || entity.size() < (hex ? 3 : 2)) {
        return -1;
    }
    long code = 0;
    for (const char* digit = name + (hex ? 2 : 1); digit < semicolon; ++digit) {
        const int value = hexDigit(*digit);
        if (value < 0 || (!hex && value > 9)) {
            return -1;
        }
        code = code * (hex ? 16 : 10) + value;
    }
    return code;
}

// Whether the data URL `value` (`size` bytes as the document holds them) can give no picture: not base64, not
// base64 text (blanks aside), or more than kMaxUnpackedBytes; as dataUrlBytes() would find it once the value is
// read, its references to characters and its percent escapes read here as they are met. A reference this cannot
// read (an entity the document declares) counts as a fault: no picture is written so.
bool isBrokenDataUrl(const char* value, int size)
{
    const char* const end = value + size;
    const auto* comma = static_cast<const char*>(std::memchr(value, ',', static_cast<std::size_t>(size)));
    const QByteArray type = comma != nullptr ? QByteArray(value, static_cast<int>(comma - value)) : QByteArray();
    // (Only "data:" as it is spelt here names inline bytes; dataUrlBytes() and the toolkit take no other spelling.)
    if (comma == nullptr || !type.startsWith("data:") || !type.toLower().endsWith(";base64")) {
        return true;
    }
    qint64 letters = 0;
    for (const char* at = comma + 1; at < end;) {
        long c = static_cast<unsigned char>(*at++);
        if (c == '&') {
            c = referencedCharacter(&at, end);
        }
        if (c == '%') {
            // A percent escape stands for one letter (blanks are taken out before the escapes are read).
            if (end - at < 2 || hexDigit(at[0]) < 0 || hexDigit(at[1]) < 0) {
                return true;
            }
            c = hexDigit(at[0]) * 16 + hexDigit(at[1]);
            at += 2;
            if (!isBase64Letter(static_cast<int>(c))) {
                return true;
            }
        }
        if (isBase64Letter(static_cast<int>(c))) {
            ++letters;
        } else if (!(c >= 0 && c < 0x80 && isBlank(static_cast<char>(c)))) {
            return true;
        }
    }
    return letters / 4 * 3 > SvgPicture::kMaxUnpackedBytes;
}

// Where "data:", in any case, is next found in `text` from `from` on; -1 where it is not.
int indexOfDataScheme(const QByteArray& text, int from)
{
    for (int colon = text.indexOf(':', from + 4); colon >= 0; colon = text.indexOf(':', colon + 1)) {
        if (qstrnicmp(text.constData() + colon - 4, "data", 4) == 0) {
            return colon - 4;
        }
    }
    return -1;
}

// `plain` with each long data URL among its attribute values that can give no picture (isBrokenDataUrl) emptied.
// An XML reader, ours as the toolkit's, takes seconds over one attribute value of tens of megabytes; this pass
// takes milliseconds, so that such a picture is left out at once.
QByteArray withoutBrokenDataUrls(const QByteArray& plain)
{
    constexpr int kLongValue = 64 * 1024; // shorter values cost the reader nothing to speak of: checked once read
    QByteArray kept;
    int copied = 0; // the bytes of `plain` before it that are in `kept` (or that were cut)
    int at = 0;
    while ((at = indexOfDataScheme(plain, at)) >= 0) {
        // A value that begins with it: an equals sign, a quote, then the URL (blanks allowed between them).
        int quoteAt = at - 1;
        while (quoteAt >= 0 && isBlank(plain.at(quoteAt))) {
            --quoteAt;
        }
        int equalsAt = quoteAt - 1;
        while (equalsAt >= 0 && isBlank(plain.at(equalsAt))) {
            --equalsAt;
        }
        if (equalsAt < 0 || plain.at(equalsAt) != '=' || (plain.at(quoteAt) != '"' && plain.at(quoteAt) != '\'')) {
            at += 5;
            continue;
        }
        const int end = plain.indexOf(plain.at(quoteAt), at);
        if (end < 0) {
            break; // not well-formed: the reader says so
        }
        if (end - at >= kLongValue && isBrokenDataUrl(plain.constData() + at, end - at)) {
            kept.append(plain.constData() + copied, at - copied);
            copied = end;
        }
        at = end;
    }
    if (copied == 0) {
        return plain;
    }
    kept.append(plain.constData() + copied, plain.size() - copied);
    return kept;
}

// Whether the toolkit reads the text an element named `name` holds: that of a text (and all within it), and a
// style sheet.
bool holdsText(const QStringRef& name)
{
    return name == QLatin1String("text") || name == QLatin1String("textArea") || name == QLatin1String("style");
}

struct Cleaning
{
    int depth = 0; // how many drawings shown as pictures the drawing being cleaned stands in
    qint64 pixels = 0; // the pixels of the pictures handed over so far, those of nested drawings included
    // The bytes of the pictures read so far (a compressed drawing's unpacked too), those of nested drawings
    // included: at most kMaxUnpackedBytes, so that a drawing that shows a compressed drawing over and over (each
    // one small, unpacked large) takes no more than one drawing unpacked.
    qint64 bytes = 0;
};

QByteArray cleanDrawing(const QByteArray& document, const SvgPicture::PictureResolver& resolver, QString* error,
                        Cleaning* cleaning);

// `bytes` as a picture the toolkit may decode: a picture whose size is known and within kMaxPixels (and within what
// the drawing has left of kMaxDrawingPixels), or a drawing, cleaned as the drawing that shows it is (without the
// resolver: a drawing shown as a picture draws only the pictures it carries inline) and sized alike. Empty otherwise:
// the toolkit decodes a picture at its full size, however large.
QByteArray drawablePicture(const QByteArray& bytes, Cleaning* cleaning)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QByteArray picture = bytes;
    QSize size;
    if (format == "svg" || format == "svgz") {
        if (cleaning->depth >= kMaxNestedDrawings) {
            return QByteArray();
        }
        ++cleaning->depth;
        picture = cleanDrawing(bytes, SvgPicture::PictureResolver(), nullptr, cleaning);
        --cleaning->depth;
        // (The toolkit draws a drawing decoded as a picture at the size it gives itself.)
        size = picture.isEmpty() ? QSize() : QSvgRenderer(picture).defaultSize();
    } else {
        size = reader.size();
        // A JPEG photo of more pixels than the bound (a cover kept at print size) is handed over scaled down, as it
        // is shown outside a drawing: JPEG decodes at a fraction of its size. A picture of another format would be
        // decoded whole first, so it is left out.
        if (const QSize scaled = SvgPicture::bounded(size); scaled != size && format == "jpeg") {
            reader.setScaledSize(scaled);
            const QImage image = reader.read();
            QBuffer encoded;
            encoded.open(QIODevice::WriteOnly);
            if (image.isNull() || !image.save(&encoded, "JPEG", 90)) {
                return QByteArray();
            }
            picture = encoded.data();
            size = image.size();
        }
    }
    const qint64 pixels = static_cast<qint64>(size.width()) * size.height();
    if (size.isEmpty() || pixels > SvgPicture::kMaxPixels || cleaning->pixels + pixels > kMaxDrawingPixels) {
        return QByteArray();
    }
    cleaning->pixels += pixels;
    return picture;
}

} // namespace

QByteArray SvgPicture::drawingOf(const QByteArray& document, const PictureResolver& resolver, QString* error)
{
    Cleaning cleaning;
    return cleanDrawing(document, resolver, error, &cleaning);
}

namespace {

QByteArray cleanDrawing(const QByteArray& document, const SvgPicture::PictureResolver& resolver, QString* error,
                        Cleaning* cleaning)
{
    const bool packed = document.startsWith("\x1f\x8b");
    const bool nested = cleaning->depth > 0;
    const QByteArray plain = !packed ? document
        : nested                     ? unpacked(document, error, SvgPicture::kMaxUnpackedBytes - cleaning->bytes)
                                     : unpacked(document, error);
    if (packed && plain.isEmpty()) {
        return QByteArray();
    }
    if (packed && nested) {
        cleaning->bytes += plain.size();
    }
    QXmlStreamReader xml(withoutBrokenDataUrls(plain));
    QByteArray drawing;
    QXmlStreamWriter writer(&drawing);
    int depth = 0; // the drawing's elements open
    // The elements open whose text is drawn or read (text, and a style sheet): text elsewhere, blanks between
    // elements mostly, draws nothing and is not handed on (a drawing padded with megabytes of blanks would be read
    // again by the toolkit, and again for each drawing that shows it as a picture).
    int textDepth = 0;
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
            textDepth += holdsText(xml.name()) || textDepth > 0 ? 1 : 0;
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
            // Each picture is decoded and checked here first, inline or from the book alike.
            const QString trimmed = reference.trimmed();
            QByteArray bytes;
            if (trimmed.startsWith(QLatin1String("data:"))) {
                bytes = dataUrlBytes(trimmed);
            } else if (resolver && !trimmed.isEmpty()) {
                bytes = resolver(reference);
            }
            if (!bytes.isEmpty() && cleaning->bytes + bytes.size() <= SvgPicture::kMaxUnpackedBytes) {
                cleaning->bytes += bytes.size();
                bytes = drawablePicture(bytes, cleaning);
            } else {
                bytes.clear();
            }
            if (!bytes.isEmpty()) {
                writer.writeAttribute(kXLinkNamespace, QStringLiteral("href"),
                                      QString::fromLatin1("data:;base64," + bytes.toBase64()));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            textDepth -= textDepth > 0 ? 1 : 0;
            writer.writeEndElement();
            if (--depth == 0) {
                writer.writeEndDocument();
                return drawing;
            }
            break;
        case QXmlStreamReader::Characters:
            if (textDepth == 0) {
                break;
            }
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

// Where the view box of `drawing` is drawn within a picture of `size`, as its root's preserveAspectRatio asks: fitted
// in its proportions ("meet", the default) or filling the picture, cropped ("slice"), and placed by its alignment
// (its middle by default); the whole picture for "none", for a drawing without a view box, and where the two differ
// by less than a pixel (the size was rounded from the drawing's own proportions). (The toolkit itself stretches the
// view box over the picture.)
QRectF viewBoxTarget(const QByteArray& drawing, const QRectF& viewBox, const QSize& size)
{
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    QXmlStreamReader xml(drawing);
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) { }
    if (!xml.isStartElement() || !xml.attributes().hasAttribute(QLatin1String("viewBox")) || viewBox.isEmpty()) {
        return whole;
    }
    const QStringList aspect = xml.attributes()
                                   .value(QLatin1String("preserveAspectRatio"))
                                   .toString()
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int at = !aspect.isEmpty() && aspect.front() == QLatin1String("defer") ? 1 : 0;
    const QString align = at < aspect.size() ? aspect.at(at++) : QStringLiteral("xMidYMid");
    if (align == QLatin1String("none")) {
        return whole;
    }
    const bool slice = at < aspect.size() && aspect.at(at) == QLatin1String("slice");
    const double scaleX = size.width() / viewBox.width();
    const double scaleY = size.height() / viewBox.height();
    const double scale = slice ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
    const QSizeF drawn = viewBox.size() * scale;
    if (std::abs(drawn.width() - size.width()) < 1.0 && std::abs(drawn.height() - size.height()) < 1.0) {
        return whole;
    }
    // The share of the room left over that goes before the view box: none for xMin/YMin, half for xMid/YMid, all
    // for xMax/YMax.
    const auto share = [&align](int from) {
        const QStringRef part = align.midRef(from + 1, 3);
        return part == QLatin1String("Min") ? 0.0 : part == QLatin1String("Max") ? 1.0 : 0.5;
    };
    return QRectF(QPointF((size.width() - drawn.width()) * share(0), (size.height() - drawn.height()) * share(4)),
                  drawn);
}

} // namespace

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
    renderer.render(&painter, viewBoxTarget(drawing, renderer.viewBoxF(), drawn));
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
