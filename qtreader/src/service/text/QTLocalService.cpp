#include "qtreader/src/service/text/QTLocalService.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QBuffer>
#include <QByteArray>
#include <QDebug>
#include <QImageReader>
#include <QLatin1String>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include "engine/formats/images/ResourceDataService.h"
#include "qtreader/common/src/ui/SvgPicture.h"
#include "qtreader/src/service/text/BookFontService.h"
#include "qtreader/src/service/text/BookResourceReader.h"
#include "qtreader/src/service/text/PaginationFonts.h"
#include "qtreader/src/service/text/TextAheadQueue.h"

namespace {

// The larger side given to an SVG picture that has only the proportions of its view box: larger than any text
// area, so that the engine, which fits every picture into the text area, draws it as wide as the column (or as
// high as the page) lets it be, as a browser draws such a picture across its box.
constexpr int32_t kProportionsOnlySide = 16384;

// An SVG picture whose root sets no width or height of its own (none, or only a share of a box it cannot know):
// the size of its view box's proportions, its larger side kProportionsOnlySide. None for any other document, for a
// view box without a positive width and height. The caller has found the document can be drawn (headerSize), so
// that a drawing that shows nothing takes no room on the page.
std::optional<ImageSize> viewBoxOnlySize(const char* bytes, int32_t size)
{
    QXmlStreamReader xml(QByteArray::fromRawData(bytes, size));
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) { }
    if (xml.tokenType() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("svg")) {
        return std::nullopt;
    }
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const char* side : {"width", "height"}) {
        const QString length = attributes.value(QLatin1String(side)).trimmed().toString();
        if (!length.isEmpty() && !length.endsWith(QLatin1Char('%'))) {
            return std::nullopt; // a size of its own: the toolkit reads it
        }
    }
    const QStringList box = attributes.value(QLatin1String("viewBox"))
                                .toString()
                                .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    bool wide = false;
    bool high = false;
    const double width = box.size() == 4 ? box.at(2).toDouble(&wide) : 0.0;
    const double height = box.size() == 4 ? box.at(3).toDouble(&high) : 0.0;
    if (!wide || !high || !(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height)) {
        return std::nullopt;
    }
    const double scale = kProportionsOnlySide / std::max(width, height);
    return ImageSize {
        std::max(1, static_cast<int32_t>(std::lround(std::min<double>(width * scale, kProportionsOnlySide)))),
        std::max(1, static_cast<int32_t>(std::lround(std::min<double>(height * scale, kProportionsOnlySide))))};
}

// The image's own size as its header states it; none when the toolkit cannot read one from these bytes.
std::optional<ImageSize> headerSize(const char* bytes, int32_t size)
{
    QByteArray data = QByteArray::fromRawData(bytes, size);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format == "svg" || format == "svgz") {
        // Read as it is drawn, without the pictures it names: the toolkit's reader would open a file a drawing
        // names by its path while it reads it (a named pipe there would hold the pagination for good). A document
        // that cannot be drawn (one not well-formed after its root, or only the first bytes of one) has no size.
        const QSvgRenderer drawing(SvgPicture::drawingOf(data));
        if (!drawing.isValid()) {
            return std::nullopt;
        }
        if (const std::optional<ImageSize> proportions = viewBoxOnlySize(bytes, size)) {
            return proportions;
        }
        const QSize drawingSize = drawing.defaultSize();
        if (!drawingSize.isValid()) {
            return std::nullopt;
        }
        return ImageSize {drawingSize.width(), drawingSize.height()};
    }
    const QSize imageSize = reader.size();
    if (!imageSize.isValid()) {
        return std::nullopt;
    }
    return ImageSize {imageSize.width(), imageSize.height()};
}

} // namespace

QTLocalService::QTLocalService(TextWidthCache* widths, ParseFinishData* parseResults, const QString& defaultFamily,
                               TextAheadQueue* textAhead)
    : m_widths(widths)
    , m_parseResults(parseResults)
    , m_defaultFamily(defaultFamily)
    , m_textAhead(textAhead)
{
    // The engine measures through this object on its pagination threads, which keep the fonts they load.
    PaginationFonts::releaseWithApplication();
}

bool QTLocalService::wantsTextAhead()
{
    return m_textAhead != nullptr && m_textAhead->wanted();
}

void QTLocalService::textAhead(int32_t fontSize, const std::string& text, const std::string& fontFamily, bool bold,
                               bool italic)
{
    if (m_textAhead == nullptr) {
        return;
    }
    m_textAhead->add(fontSize, BookFontService::fontFamilyOf(fontFamily, m_parseResults, bold, italic), bold, italic,
                     text);
}

QTLocalService::~QTLocalService() = default;

std::optional<ImageSize> QTLocalService::getImageSize(const BookInfo& book, const std::string& archivePath,
                                                      const std::string& memberPath)
{
    // The size stands in the first bytes of nearly every picture; the whole member (a large photograph) is read
    // only when they do not hold it.
    constexpr int32_t kHeadBytes = 64 * 1024;
    int32_t read = 0;
    const std::unique_ptr<char[]> head = ResourceDataService(book).getData1(kHeadBytes, archivePath, memberPath, &read);
    if (!head || read <= 0) {
        return std::nullopt;
    }
    if (const std::optional<ImageSize> size = headerSize(head.get(), read)) {
        return size;
    }
    if (read < kHeadBytes) {
        return std::nullopt; // that was the whole member
    }
    int32_t size = 0;
    const std::unique_ptr<char[]> bytes = BookResourceReader(book).getData2(&size, archivePath, memberPath);
    return bytes && size > 0 ? headerSize(bytes.get(), size) : std::nullopt;
}

int32_t QTLocalService::measureText(int32_t fontSize, const std::string& text, const std::string& fontFamily, bool bold,
                                    bool italic, bool latinFace)
{
    return TextWidthCache::textWidth(fontOf(fontSize, fontFamily, bold, italic, latinFace), text);
}

int32_t QTLocalService::measureTextAfter(int32_t fontSize, const std::string& previous, const std::string& text,
                                         const std::string& fontFamily, bool bold, bool italic, bool latinFace)
{
    return TextWidthCache::textWidthAfter(fontOf(fontSize, fontFamily, bold, italic, latinFace), previous, text);
}

TextWidthCache::Font* QTLocalService::fontOf(int32_t fontSize, const std::string& fontFamily, bool bold, bool italic,
                                             bool latin)
{
    if (fontSize < 1) {
        qDebug().noquote().nospace() << "QTLocalService::measureText fontSize : " << fontSize;
    }
    // Looked up at every measuring, not kept per style: the book may register a font under a CSS name while it
    // paginates (a style element of a content file), and the pagination keeps every width it is given for the rest
    // of the content file; a width measured in the font the name stood for before would be kept with it.
    const QString named = BookFontService::fontFamilyOf(fontFamily, m_parseResults, bold, italic);
    const QString& family = named.isEmpty() ? m_defaultFamily : named;
    const auto holds = [&](const RecentFont& recent) {
        return recent.size == fontSize && recent.bold == bold && recent.italic == italic
            && recent.cssFamily == fontFamily && recent.family == family;
    };
    std::size_t at = m_latest;
    if (at >= m_recentCount || !holds(m_recent[at])) {
        at = 0;
        while (at < m_recentCount && !holds(m_recent[at])) {
            ++at;
        }
        if (at == m_recentCount) {
            // A style not among the recent ones takes the next place, in turn.
            at = m_recentCount < kRecentFonts ? m_recentCount++ : m_nextPlace;
            m_nextPlace = (at + 1) % kRecentFonts;
            RecentFont& made = m_recent[at];
            made.size = fontSize;
            made.cssFamily = fontFamily;
            made.bold = bold;
            made.italic = italic;
            made.family = family;
            made.font = m_widths->font(fontSize, family, bold, italic);
            made.latinFont = nullptr;
        }
        m_latest = at;
    }
    RecentFont& recent = m_recent[at];
    if (!latin) {
        return recent.font;
    }
    if (recent.latinFont == nullptr) {
        recent.latinFont = m_widths->font(fontSize, TextWidthCache::latinPartnerOf(recent.family), bold, italic);
    }
    return recent.latinFont;
}
