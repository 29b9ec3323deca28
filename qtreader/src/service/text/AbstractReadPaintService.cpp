/*
 * Ties one open book's page turning, spread layout and painting together. The constructor creates
 * the owned helpers (highlight store, resource reader, page painter, parse results, hyperlink
 * handler, progress line), while the paragraph builder and its cache handler come later from
 * createParagraphBuilder. Page turns edit the PageIndexRecord (one page per spread in mode 1, two
 * in mode 2) through setPageIndex and the next and previous handlers, then ask the page painter to
 * show the new spread. prepareSpreadAhead runs the same handlers on the record and puts it back,
 * to lay out a neighbouring spread ahead of time. Painting walks each page in layers: background
 * picture, progress line, line backgrounds, highlights with the selection, page number, text and
 * the bookmark hint.
 */
#include "qtreader/src/service/text/AbstractReadPaintService.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/TextStyle.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/common/src/ui/PixmapService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/BookFontService.h"
#include "qtreader/src/service/text/BookResourceReader.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/HandleHyperlinkServiceImpl.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/PagePaintService.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/ProgressLinePainter.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/ReadingResources.h"
#include "qtreader/src/service/text/TextAheadQueue.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextParagraphServiceHandler.h"
#include "qtreader/src/service/text/TextSelection.h"
#include "qtreader/src/service/text/TextStress.h"
#include "qtreader/src/service/text/TextTraverser.h"
#include "qtreader/src/service/text/TextWidthCache.h"

namespace {

// Values of a record's stressType that the painting branches on; kSelection is the only negative
// one.
constexpr int32_t kSelection = -1;
constexpr int32_t kBookmark = 1;
constexpr int32_t kUnderline = 2;
constexpr int32_t kBackground = 3;
constexpr int32_t kNote = 5;
constexpr int32_t kTranslation = 6;
constexpr int32_t kWave = 10;
constexpr int32_t kSearchHit = 12;
constexpr int32_t kReadAloud = 13;
constexpr int32_t kUnderlineNote = 51;
constexpr int32_t kWaveNote = 52;

// Fills lie under the words of the page; this much of the word stays readable through them.
constexpr int kFillAlpha = 180;
// Pen width of underline, wave-free line kinds and translation marks, set through setLinePen.
constexpr int kLineWidth = 2;
// Labels (translations, search keywords) are this much smaller than the text, but never below the minimum.
constexpr int32_t kLabelShrink = 5;
// Floor for label pixel sizes, and also the smallest size the bookmark hint shrinks to in
// bookMarkHelpPlace.
constexpr int32_t kLabelMinimum = 10;
// The bookmark icon is drawn at a third of its pixel size, hanging from just above the top edge.
constexpr int kBookmarkScale = 3;
constexpr int kBookmarkTop = -7;
// The note icon is rendered 20 px square and placed 10 px left of and 18 px above the first
// rectangle of its mark.
constexpr int kNoteIconSize = 20;
constexpr int kNoteIconLeft = 10;
constexpr int kNoteIconAbove = 18;
// One arc of a wave: it spans 8 px and the next starts 9 px further.
constexpr int kWaveStep = 9;
// The bookmark hint is faint text in the top band.
constexpr int kBookMarkHelpAlpha = 60;
// Added to the text size to give the hint's baseline before bookMarkHelpPlace clamps it into the
// top band.
constexpr int32_t kBookMarkHelpBaseline = 25;

// An address counts as set when either index differs from -1; both at -1 means no page.
bool isValidAddress(const PageAddress& page)
{
    return page.blockIndex != -1 || page.pageIndex != -1;
}

// Kinds painted as translucent filled rectangles without an outline: paintStresses sets the brush
// for them, and drawStress then draws the shapes of those kinds its switch lists.
bool isFillKind(int32_t kind)
{
    switch (kind) {
    case kSelection:
    case kBackground:
    case 4:
    case kNote:
    case 7:
    case 8:
    case 11:
    case kReadAloud:
        return true;
    default:
        return false;
    }
}

// Kinds drawn as a pen line under the text rather than as a fill; each gets setLinePen in
// paintStresses.
bool isLineKind(int32_t kind)
{
    return kind == kUnderline || kind == kTranslation || kind == kWave || kind == kUnderlineNote || kind == kWaveNote;
}

// Kinds that carry a note: drawStress adds the note icon once at the start of their first
// rectangle.
bool hasNoteIcon(int32_t kind)
{
    return kind == kNote || kind == kUnderlineNote || kind == kWaveNote;
}

// Parses a colour name and sets its alpha; an unparsable name gives an invalid QColor. Example:
// withAlpha("#ff0000", 180) is red at about 70% opacity.
QColor withAlpha(const QString& name, int alpha)
{
    QColor colour(name);
    colour.setAlpha(alpha);
    return colour;
}

// Writes unquoted to the debug stream whatever the debug flag; debugLog is the flag-gated variant.
void log(const QString& text)
{
    qDebug().noquote() << text;
}

// The pen and brush of a kind, set before its rectangles are drawn.
void setLinePen(PainterService* painter, const QColor& colour, int32_t kind)
{
    // Translation marks get a dotted line, every other line kind a solid one, all kLineWidth wide.
    painter->setPen(QPen(QBrush(colour), kLineWidth, kind == kTranslation ? Qt::DotLine : Qt::SolidLine));
}

// Example: text size 18 gives 13 px labels; text size 12 gives 7, raised to 10; with no
// configuration 0 - 5 also becomes 10.
int32_t labelPixelSize(ConfigCoreService* config)
{
    const int32_t textSize = config != nullptr ? config->getTextSize() : 0;
    return std::max(kLabelMinimum, textSize - kLabelShrink);
}

// With no configuration the name is empty, which labelFont and the width lookups treat as the
// default family.
QString fontNameOf(ConfigCoreService* config)
{
    return config != nullptr ? config->getFontName() : QString();
}

// Only a non-empty family is set, so an empty name keeps the application's default face.
QFont labelFont(int32_t pixelSize, const QString& family)
{
    QFont font;
    if (!family.isEmpty()) {
        font.setFamily(family);
    }
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

// The book, account, handler, configuration and thread pool are borrowed. The paragraph builder
// and its cache handler are not made here but by createParagraphBuilder.
AbstractReadPaintService::AbstractReadPaintService(BookInfo* book, const QString& folder, ReaderAccountInfo* account,
                                                   ReaderHandler* handler, ConfigCoreService* configuration,
                                                   QThreadPool* value, bool debugFlag, QObject* parent)
    : AbstractReadService(parent)
    , debug(debugFlag)
    , bookInfo(book)
    , readerValue(value)
    , pageIndexRecord(std::make_unique<PageIndexRecord>())
    , config(configuration)
    , readerHandler(handler)
    , cacheFolder(folder)
    , accountInfo(account)
    , widthCache(std::make_unique<TextWidthCache>())
    , textAhead(std::make_unique<TextAheadQueue>())
{
    initReadingResources();
    // A null book yields a default record, so the resource reader and the parse results always get
    // one to copy from.
    const BookInfo record = book != nullptr ? *book : BookInfo();
    // The highlight store gets the book pointer itself, possibly null, and this service as its
    // reading service.
    stressService = std::make_unique<StressServiceImpl>(book, account, this);
    bookResourceReader = std::make_unique<BookResourceReader>(record);
    pagePaintService = std::make_unique<PagePaintService>(book, this, debug);
    parseFinishData = std::make_unique<QTBookParseFinishData>(record);
    hyperlinkService = std::make_unique<HandleHyperlinkServiceImpl>(handler, this);
    progressLine = std::make_unique<ProgressLinePainter>(configuration);
}

AbstractReadPaintService::~AbstractReadPaintService()
{
    // The explicit resets fix the destruction order instead of leaving it to the members'
    // declaration order.
    stressService.reset();
    bookResourceReader.reset();
    // The spread's areas point into the cached paragraphs: the pages go before the cache, the cache before the
    // builder whose blocks it was decoded from, the builder before the parse results it reads.
    pagePaintService.reset();
    paragraphHandler.reset();
    paragraphBuilder.reset();
    parseFinishData.reset();
    hyperlinkService.reset();
    progressLine.reset();
}

// Grey themes use the grey bookmark picture, others the selected one; both are Qt resource paths.
QString AbstractReadPaintService::bookmarkIconPath(bool greyImages)
{
    return greyImages ? QStringLiteral(":/reader/reader/bookmark_add_1.png")
                      : QStringLiteral(":/reader/reader/bookmark_selected.png");
}

// The theme key picks one note icon per theme; a key with no matching resource leaves the renderer
// invalid, and drawStress then skips the icon.
QString AbstractReadPaintService::noteIconPath(const QString& key)
{
    return QStringLiteral(":/newreader/newreader/pen_reader_area_") + key + QStringLiteral(".svg");
}

// Reads the record's background field as a decimal index into the theme palette (the alternate
// palette when highlightPalette is false). Example: "2" with five colours gives the third; "7",
// "-1", a non-number or a null record give the first. No theme or an empty palette give an empty
// string, which makes an invalid colour.
QString AbstractReadPaintService::getStressColor(const QPointer<Stress>& stress, bool highlightPalette)
{
    ReaderHandler* handler = getReaderHandler();
    const PageStyle* theme = handler != nullptr ? handler->pageStyle() : nullptr;
    if (theme == nullptr) {
        return QString();
    }
    const QStringList& palette = highlightPalette ? theme->highlightColors : theme->alternateHighlightColors;
    if (palette.isEmpty()) {
        return QString();
    }
    bool ok = false;
    const int index = stress.isNull() ? -1 : QString::fromStdString(stress->background).toInt(&ok, 10);
    if (!ok || index < 0 || index >= palette.size()) {
        return palette.first();
    }
    return palette.at(index);
}

// Sets the pen or brush of each overlay by its kind, then lets drawStress place the shapes from
// the page's lines. Bookmarks are handled here alone: their icon sits in the top margin with its
// right edge at the text's left edge, and they never reach drawStress. Kinds matched by no branch
// still reach drawStress, whose switch draws nothing for them.
void AbstractReadPaintService::paintStresses(PainterService* painter, TextPage* page, int32_t x0,
                                             const std::vector<QPointer<AbstractTextStressBase>>& stresses)
{
    ReaderHandler* handler = getReaderHandler();
    const PageStyle* theme = handler != nullptr ? handler->pageStyle() : nullptr;
    // Colours come from the theme, so nothing is painted without one.
    if (painter == nullptr || page == nullptr || theme == nullptr) {
        return;
    }
    for (const QPointer<AbstractTextStressBase>& overlay : stresses) {
        if (overlay.isNull()) {
            continue;
        }
        const QPointer<Stress> stress = overlay->getStress();
        if (stress.isNull()) {
            continue;
        }
        const int32_t kind = stress->stressType;
        const QString colour = getStressColor(stress, true);
        if (isFillKind(kind)) {
            // Fills get a transparent pen so that only the translucent brush shows.
            painter->setPenColor(QColor(Qt::transparent));
            painter->setBrushColor(withAlpha(colour, kFillAlpha));
        } else if (isLineKind(kind)) {
            setLinePen(painter, QColor(colour), kind);
            log(QStringLiteral(" StressLine color :") + colour + QStringLiteral(" content : ")
                + QString::fromStdString(stress->content));
        } else if (kind == kSearchHit) {
            painter->setPenColor(QColor(Qt::transparent));
            // Search hits take the theme's own mark colour, not the record's palette index.
            painter->setBrushColor(withAlpha(theme->type12MarkColor, kFillAlpha));
        } else if (kind == kBookmark) {
            log(QStringLiteral("paint BookMark   ") + QString::fromStdString(stress->content)
                + QStringLiteral(" number : ") + QString::number(stress->getStartNumber()));
            TextPagePair* pair = getTextPagePair();
            if (pair == nullptr || pair->findArea(stress->startPosition).isNull()) {
                // A bookmark of a page before this spread (its start lies off the pages): nothing of it shows
                // here, and it must not keep the overlays after it from being painted.
                continue;
            }
            const QPixmap icon(bookmarkIconPath(theme->greyImages));
            if (!icon.isNull()) {
                // Example: a 60×90 px icon is drawn 20×30 from y -7, so it hangs over the page's
                // top edge.
                const int width = icon.width() / kBookmarkScale;
                const int height = icon.height() / kBookmarkScale;
                const int leftRightSpace = handler->pageGeometry().leftRightSpace;
                painter->drawPixmap(x0 + leftRightSpace - width, kBookmarkTop, width, height,
                                    icon.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            }
            continue;
        }
        const std::optional<QVector<QRect>> rectangles = overlay->makeRectangles(page->lines);
        if (!rectangles.has_value()) {
            // The overlay lacks its start or its end: there is nothing to place; the next ones still paint.
            log(QStringLiteral("rectangle == nullptr"));
            continue;
        }
        drawStress(*rectangles, stress, painter);
    }
}

// Draws each rectangle by the record's kind, using the pen and brush paintStresses set, then for
// note kinds a single note icon at the first rectangle. Right and bottom are inclusive, hence the
// -1: a 100×20 rectangle at (10, 40) gives right 109 and bottom 59.
void AbstractReadPaintService::drawStress(const QVector<QRect>& rectangles, const QPointer<Stress>& stress,
                                          PainterService* painter)
{
    if (stress.isNull() || painter == nullptr) {
        return;
    }
    ReaderHandler* handler = getReaderHandler();
    const PageStyle* theme = handler != nullptr ? handler->pageStyle() : nullptr;
    if (theme == nullptr) {
        return;
    }
    ConfigCoreService* config = getConfigCoreService();
    const QString fontName = fontNameOf(config);
    const int32_t kind = stress->stressType;
    // A read-aloud mark whose range produced no rectangle is only logged; the loop below then has
    // nothing to draw.
    if (kind == kReadAloud && rectangles.isEmpty()) {
        log(QStringLiteral("PlayPosition drawStress rectangle->size() ") + QString::number(rectangles.size()));
    }
    const QString colour = getStressColor(stress, true);
    for (const QRect& rectangle : rectangles) {
        const int left = rectangle.left();
        const int top = rectangle.top();
        const int right = rectangle.left() + rectangle.width() - 1;
        const int bottom = rectangle.top() + rectangle.height() - 1;
        switch (kind) {
        case kUnderline:
        case kUnderlineNote:
            // Underlines sit 2 px below the rectangle's last row so they clear the descenders.
            painter->drawLine(left, bottom + 2, right, bottom + 2);
            break;
        case kSelection:
        case kBackground:
        case kNote:
        case 11:
        case kReadAloud:
            // drawRect takes a width and height: for the example above, 99 and 19.
            painter->drawRect(left, top, right - left, bottom - top);
            break;
        case kTranslation: {
            // The translation text below changes the pen: every line of the mark gets the dotted pen again.
            setLinePen(painter, QColor(colour), kind);
            painter->drawLine(left, bottom, right, bottom);
            const int32_t size = labelPixelSize(config);
            // Grey themes draw the translation in the text colour, other themes in the mark
            // colour.
            painter->setPenColor(QColor(theme->greyImages ? theme->textColor : colour));
            painter->setFont(size, true, false, 0, false, &fontName);
            QFont plain;
            plain.setPixelSize(size);
            const int descent = QFontMetrics(plain).descent();
            // The translation stands above the line's rectangle: its baseline is raised by the
            // font's descent so that descenders stay clear of the text below.
            painter->drawText(QPointF(left, top - descent), QString::fromStdString(stress->commentcontent));
            break;
        }
        case kWave:
        case kWaveNote: {
            painter->setFont(bottom - top, false, false, 0, false, nullptr);
            painter->setRenderHints(
                QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::Qt4CompatiblePainting, true);
            // No brush, so each open arc is stroked instead of filled.
            painter->setBrush(Qt::NoBrush);
            // Arcs start every 9 px while more than 3 px of the rectangle remain, each bulging
            // down from bottom+4 to bottom+8. Example: left 10, right 40 gives arcs at 10, 19 and
            // 28; 37 stops because 40 is not below 40.
            for (int x = left; x + 3 < right; x += kWaveStep) {
                QPainterPath arc(QPointF(x, bottom + 4));
                arc.cubicTo(QPointF(x + 3, bottom + 8), QPointF(x + 6, bottom + 8), QPointF(x + 8, bottom + 4));
                painter->drawPath(arc);
            }
            break;
        }
        case kSearchHit: {
            // The hit is filled with the brush paintStresses set; the keyword label then stands on
            // a box just above it.
            painter->drawRect(left, top, right - left, bottom - top);
            const int32_t size = labelPixelSize(config);
            const QString text = QString::fromStdString(stress->content);
            const QFont font = labelFont(size, fontName);
            const QFontMetrics metrics(font);
            const QRect bounds = metrics.boundingRect(text);
            // The label's baseline is one descent above the hit's top, so its box ends at the hit.
            const int baseY = top - metrics.descent();
            painter->setPenColor(QColor(Qt::transparent));
            // The box uses the same brush without an outline and is 3 px wider than the label
            // text.
            painter->drawRect(left, baseY - std::abs(metrics.ascent()), bounds.width() + 3, bounds.height());
            painter->setPenColor(QColor(theme->textColor));
            painter->setFont(size, true, false, 0, false, &fontName);
            painter->drawText(QPointF(left + 1, baseY), text);
            break;
        }
        default:
            break;
        }
    }
    // The icon is drawn once per mark, at its first rectangle, not once per line.
    if (hasNoteIcon(kind) && !rectangles.isEmpty()) {
        // An icon that fails to load ends the call quietly; the rectangles are already drawn.
        QSvgRenderer renderer(noteIconPath(theme->key));
        if (!renderer.isValid()) {
            return;
        }
        QPixmap icon(kNoteIconSize, kNoteIconSize);
        icon.fill(Qt::transparent);
        {
            QPainter iconPainter(&icon);
            iconPainter.setRenderHint(QPainter::Antialiasing, true);
            renderer.render(&iconPainter);
        }
        const QRect& first = rectangles.first();
        painter->drawPixmap(first.left() - kNoteIconLeft, first.top() - kNoteIconAbove, kNoteIconSize, kNoteIconSize,
                            icon);
    }
}

// Logs only when the service was made with the debug flag.
void AbstractReadPaintService::debugLog(const QString& text) const
{
    if (debug) {
        log(text);
    }
}

// Makes the builder and the paragraph cache handler once; later calls keep the existing pair. Both
// borrow the parse results, which is why the destructor frees them before those.
void AbstractReadPaintService::createParagraphBuilder()
{
    if (paragraphBuilder != nullptr) {
        return;
    }
    paragraphBuilder = std::make_unique<ParagraphBuilder>(parseFinishData.get(), cacheFolder);
    paragraphHandler = std::make_unique<TextParagraphServiceHandler>(paragraphBuilder.get(), parseFinishData.get());
}

ParagraphBuilder* AbstractReadPaintService::getParagraphBuilder()
{
    return paragraphBuilder.get();
}

ParseFinishData* AbstractReadPaintService::getParseFinishData()
{
    return parseFinishData.get();
}

void AbstractReadPaintService::clearParagraphCache()
{
    // The spreads laid out ahead point into the cached paragraphs.
    pagePaintService->dropSpreadsAhead();
    // The handler exists only after createParagraphBuilder; before that there is no cache to
    // clear.
    if (paragraphHandler != nullptr) {
        paragraphHandler->clear();
    }
}

// Forwarded to the cache handler; a no-op before createParagraphBuilder, as are the trim and
// lookup calls below.
void AbstractReadPaintService::keepCachedParagraphs(const Position& from, const Position& to)
{
    if (paragraphHandler != nullptr) {
        paragraphHandler->keep(from, to);
    }
}

void AbstractReadPaintService::trimParagraphCache()
{
    if (paragraphHandler != nullptr) {
        paragraphHandler->trim();
    }
}

// Returns a new paragraph service owned by the caller, or null before the builder exists.
std::unique_ptr<TextParagraphService> AbstractReadPaintService::buildTextParagraphService(const Position& position)
{
    return paragraphHandler != nullptr ? paragraphHandler->buildTextParagraphService(position) : nullptr;
}

TextParagraphService* AbstractReadPaintService::getTextParagraphService(const Position& position)
{
    return paragraphHandler != nullptr ? paragraphHandler->getTextParagraphService(position) : nullptr;
}

void AbstractReadPaintService::setParseFinished(bool finished)
{
    parseFinished = finished;
    // Spreads laid out ahead while pagination went on may end where pagination had come then.
    pagePaintService->dropSpreadsAhead();
    // The spread shown while pagination went on was built from the part of its block laid out then: the rest of
    // the block is read now rather than in the next page turn.
    if (finished && paragraphBuilder) {
        paragraphBuilder->readOnLoadedBlocks();
    }
}

bool AbstractReadPaintService::isParseFinished()
{
    return parseFinished;
}

void AbstractReadPaintService::setUserSelectedCatalog(bool selected)
{
    isUserSelectedCatalog = selected;
}

PageIndexRecord* AbstractReadPaintService::getPageIndexRecord()
{
    return pageIndexRecord.get();
}

TextPagePair* AbstractReadPaintService::getTextPagePair()
{
    return pagePaintService->getTextPagePair();
}

void AbstractReadPaintService::preparePageByPageIndex()
{
    pagePaintService->preparePageByPageIndex();
}

// Fills the spread record from a page address. Mode 1: first is the page, second the page after
// it. Mode 2: first and second form the spread, third is the page after it. An unset address, or a
// spread whose last page cannot be shown yet, returns false and leaves the record unchanged; other
// modes change nothing and report success.
bool AbstractReadPaintService::setPageIndex(const PageAddress& page)
{
    if (!isValidAddress(page)) {
        return false;
    }
    PageIndexRecord& record = *pageIndexRecord;
    // A page is laid out up to the start of the page after it. The last page found so far of a block that
    // pagination still lays out has no such start yet: no spread shows it until there is one.
    const auto showable = [this](const PageAddress& shown, bool hasNext) {
        // Example: in mode 2 with pages (0,3) and (0,4) found and block 0 still being laid out,
        // setPageIndex((0,3)) fails because (0,4) has no next page yet; once (0,5) is found or
        // block 0 is done, it succeeds.
        return hasNext || parseFinishData->isBlockLaidOut(shown.blockIndex);
    };
    PageAddress next = page;
    // nextPageAddress advances its argument in place, so each call moves one page further.
    if (record.pageMode == 1) {
        const bool hasNext = parseFinishData->nextPageAddress(&next);
        if (!showable(page, hasNext)) {
            return false;
        }
        record.firstPage = page;
        // With no following page the second address is reset, and a later forward step looks for
        // one again.
        record.secondPage = hasNext ? next : PageAddress();
        return true;
    }
    if (record.pageMode == 2) {
        if (parseFinishData->nextPageAddress(&next)) {
            const PageAddress second = next;
            const bool hasThird = parseFinishData->nextPageAddress(&next);
            if (!showable(second, hasThird)) {
                return false;
            }
            record.firstPage = page;
            record.secondPage = second;
            record.thirdPage = hasThird ? next : PageAddress();
        } else {
            if (!showable(page, false)) {
                return false;
            }
            // The last page of the book on the left: the third address keeps its value.
            record.firstPage = page;
            record.secondPage = PageAddress();
        }
    }
    return true;
}

// Steps forward to the page kept after the spread: second in mode 1, third in mode 2. When none
// was known, it asks again from the spread's last page.
bool AbstractReadPaintService::handleNextPageIndex()
{
    log(QStringLiteral("AbstractReadPaintService::handleNextPageIndex"));
    const PageIndexRecord& record = *pageIndexRecord;
    if (record.pageMode == 1 && isValidAddress(record.secondPage)) {
        return setPageIndex(record.secondPage);
    }
    if (record.pageMode == 2 && isValidAddress(record.thirdPage)) {
        return setPageIndex(record.thirdPage);
    }
    // No page followed when the spread was set; pagination may have found one since.
    PageAddress last = record.pageMode == 2 && isValidAddress(record.secondPage) ? record.secondPage : record.firstPage;
    // The retry asks for the page after the last one shown; setPageIndex still refuses it if it
    // cannot be shown yet.
    if ((record.pageMode == 1 || record.pageMode == 2) && isValidAddress(last)
        && parseFinishData->nextPageAddress(&last)) {
        return setPageIndex(last);
    }
    return false;
}

// Steps back one page in mode 1 and two pages in mode 2, and fails at the book's first page; other
// modes report success without moving.
bool AbstractReadPaintService::handlePreviousPageIndex()
{
    debugLog(QStringLiteral("AbstractReadPaintService::handlePreviousPageIndex"));
    PageIndexRecord& record = *pageIndexRecord;
    // Both indexes at or below zero mean the book's first page is already on the left.
    if (record.firstPage.blockIndex <= 0 && record.firstPage.pageIndex <= 0) {
        debugLog(QStringLiteral(" It's arrived final !!"));
        return false;
    }
    // The record changes only once the step is known to succeed: a failed step leaves the spread as it was, so
    // that the next step forward still starts from it.
    const PageAddress current = record.firstPage;
    PageAddress previous = current;
    if (record.pageMode == 1) {
        if (!parseFinishData->previousPageAddress(&previous)) {
            return false;
        }
        // The old first page becomes the page after the new one, so the next forward step returns
        // to it.
        record.secondPage = current;
        record.firstPage = previous;
        return true;
    }
    if (record.pageMode != 2) {
        return true;
    }
    if (!parseFinishData->previousPageAddress(&previous)) {
        debugLog(QStringLiteral(" It not has previous page !!"));
        return false;
    }
    PageAddress first = previous;
    if (parseFinishData->previousPageAddress(&first)) {
        record.thirdPage = current;
        record.secondPage = previous;
        record.firstPage = first;
        return true;
    }
    // Only one page lies before the spread: the book's first two pages form the new spread.
    debugLog(QStringLiteral(" The last page is half !!") + QStringLiteral(" blockIndex : ")
             + QString::number(previous.blockIndex) + QStringLiteral(" pageIndex : ")
             + QString::number(previous.pageIndex));
    // Example: spread (0,1),(0,2) with only (0,0) before it becomes (0,0),(0,1) with third (0,2).
    PageAddress walk = previous;
    record.firstPage = walk;
    parseFinishData->nextPageAddress(&walk);
    record.secondPage = walk;
    parseFinishData->nextPageAddress(&walk);
    record.thirdPage = walk;
    return true;
}

// Nothing is shown or repainted when the step fails. A successful turn also drops the user's
// contents choice, so the next painting marks the shown entry again.
void AbstractReadPaintService::nextPageAndPrepare()
{
    if (handleNextPageIndex()) {
        showTurnedSpread(true);
        setUserSelectedCatalog(false);
        repaint();
    }
}

void AbstractReadPaintService::previousPageAndPrepare()
{
    if (handlePreviousPageIndex()) {
        showTurnedSpread(false);
        setUserSelectedCatalog(false);
        repaint();
    }
}

// Remembers the direction so that prepareSpreadAhead first lays out the spread the reader is
// likely to turn to next.
void AbstractReadPaintService::showTurnedSpread(bool forward)
{
    lastStepBack = !forward;
    pagePaintService->showTurnedSpread();
}

// One idle step of laying out ahead: at most one neighbouring spread is prepared per call. With no
// builder or no spread, or when both neighbours are already laid out, it returns what
// clearSpreadsLeft reports.
bool AbstractReadPaintService::prepareSpreadAhead()
{
    if (paragraphBuilder == nullptr || !isValidAddress(pageIndexRecord->firstPage)) {
        return pagePaintService->clearSpreadsLeft();
    }
    // Example: after a backward turn lastStepBack is true, so the list is {false, true} and the
    // previous spread is tried first.
    for (const bool forward : {!lastStepBack, lastStepBack}) {
        // The record a step would make, worked out on the record itself and then put back.
        const PageIndexRecord shown = *pageIndexRecord;
        const bool moved = forward ? handleNextPageIndex() : handlePreviousPageIndex();
        const PageIndexRecord step = *pageIndexRecord;
        *pageIndexRecord = shown;
        if (moved && !pagePaintService->hasSpreadAhead(forward, step)) {
            pagePaintService->prepareSpreadAhead(forward, step);
            // (Should the spread still not count as laid out ahead, the idle step ends here rather than lay it
            // out again and again.)
            return pagePaintService->hasSpreadAhead(forward, step);
        }
    }
    return pagePaintService->clearSpreadsLeft();
}

// The address is unused: the spread comes from the record setPageIndex has just filled.
void AbstractReadPaintService::savePositionAndPrepareData(const PageAddress& /*page*/)
{
    preparePageByPageIndex();
}

// Jumps to the page holding a position number. It fails before any page exists or when the number
// maps to no page, and drops the user's contents choice on success.
bool AbstractReadPaintService::entryPageByNumber(int64_t number)
{
    if (parseFinishData->getTotalPageCount() == 0) {
        log(QStringLiteral("totalPageSize == 0"));
        return false;
    }
    PageAddress page;
    getPageAddressOfNumber(number, &page);
    if (!isValidAddress(page)) {
        return false;
    }
    setPageIndex(page);
    setUserSelectedCatalog(false);
    savePositionAndPrepareData(page);
    return true;
}

void AbstractReadPaintService::getPageAddressOfNumber(int64_t number, PageAddress* page)
{
    if (page == nullptr) {
        return;
    }
    parseFinishData->getPageAddressByNumber(pagePaintService->pageLookupNumber(number), page);
}

// As entryPageByNumber, looked up by a global page index.
bool AbstractReadPaintService::entryPageByPageIndex(int32_t pageNumber)
{
    if (parseFinishData->getTotalPageCount() == 0) {
        log(QStringLiteral("totalPageSize == 0"));
        return false;
    }
    PageAddress page;
    parseFinishData->getPageAddressByPageIndex(pageNumber, &page);
    if (!isValidAddress(page)) {
        return false;
    }
    setPageIndex(page);
    setUserSelectedCatalog(false);
    savePositionAndPrepareData(page);
    return true;
}

QPointer<ElementArea> AbstractReadPaintService::getElementAreaAt(bool exact, const QPoint& point)
{
    return pagePaintService->getElementAreaAt(exact, point);
}

bool AbstractReadPaintService::startSelection(const QPointer<ElementArea>& area)
{
    return pagePaintService->startSelection(area);
}

ReaderHandler* AbstractReadPaintService::getReaderHandler()
{
    return readerHandler;
}

ConfigCoreService* AbstractReadPaintService::getConfigCoreService()
{
    return config;
}

HandleHyperlinkService* AbstractReadPaintService::getHyperlinkService()
{
    return hyperlinkService.get();
}

BookResourceReader* AbstractReadPaintService::getBookResourceReader()
{
    return bookResourceReader.get();
}

// Null for a null position, when there is no spread, or when the position lies on neither page.
QPointer<ElementArea> AbstractReadPaintService::spreadArea(const Position* position)
{
    TextPagePair* pair = getTextPagePair();
    if (position == nullptr || pair == nullptr) {
        return QPointer<ElementArea>();
    }
    return pair->findArea(*position);
}

// Finds the record's overlay in the store by start number, bookmarks and other marks looked up
// apart, then the area of the overlay's start on the spread. Null for a null record, an unmapped
// overlay or a start off the spread.
QPointer<ElementArea> AbstractReadPaintService::getStressStartArea(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return QPointer<ElementArea>();
    }
    const QPointer<TextStress> overlay = stress->isBookMark() ? stressService->findBookMark(stress->getStartNumber())
                                                              : stressService->findTextStress(stress->getStartNumber());
    return overlay.isNull() ? QPointer<ElementArea>() : spreadArea(overlay->getStartPosition());
}

// As getStressStartArea, for the overlay's end.
QPointer<ElementArea> AbstractReadPaintService::getStressEndArea(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return QPointer<ElementArea>();
    }
    const QPointer<TextStress> overlay = stress->isBookMark() ? stressService->findBookMark(stress->getStartNumber())
                                                              : stressService->findTextStress(stress->getStartNumber());
    return overlay.isNull() ? QPointer<ElementArea>() : spreadArea(overlay->getEndPosition());
}

bool AbstractReadPaintService::isSelectionActive()
{
    const TextSelection* selection = getTextSelection();
    return selection != nullptr && selection->isActive();
}

TextSelection* AbstractReadPaintService::getTextSelection()
{
    return pagePaintService->getTextSelection();
}

// Collects the text between the selection's two ends by traversing the paragraphs; empty when
// there is no selection or either end is unset.
QString AbstractReadPaintService::getSelectedText()
{
    const TextSelection* selection = getTextSelection();
    if (selection == nullptr || selection->getStartPosition() == nullptr || selection->getEndPosition() == nullptr) {
        return QString();
    }
    TextBuildTraverser traverser(this);
    traverser.traverse(*selection->getStartPosition(), *selection->getEndPosition());
    return traverser.getText();
}

void AbstractReadPaintService::removeSelectionFromPages()
{
    pagePaintService->removeSelectionFromPages();
}

void AbstractReadPaintService::repaint()
{
    if (readerHandler != nullptr) {
        readerHandler->repaintReader();
    }
}

bool AbstractReadPaintService::isInProgressBand(int32_t x, int32_t y) const
{
    return config != nullptr && progressLine->isInProgressBand(x, y);
}

void AbstractReadPaintService::emptyOperation(QPointer<QObject> /*object*/) { }

QThreadPool* AbstractReadPaintService::getReaderValue()
{
    return readerValue;
}

StressServiceImpl* AbstractReadPaintService::getStressService()
{
    return stressService.get();
}

// Widths come from the width cache; an empty family means the configured face.
int32_t AbstractReadPaintService::getTextWidth(int32_t pixelSize, const QString& text, const QString& family, bool bold,
                                               bool italic)
{
    return widthCache->textWidth(pixelSize, text, family.isEmpty() ? fontNameOf(config) : family, bold, italic);
}

int32_t AbstractReadPaintService::getTextWidthAfter(int32_t pixelSize, const QString& previous, const QString& text,
                                                    const QString& family, bool bold, bool italic)
{
    return widthCache->textWidthAfter(pixelSize, previous, text, family.isEmpty() ? fontNameOf(config) : family, bold,
                                      italic);
}

int32_t AbstractReadPaintService::getFontPixelSize(const QPointer<QTTextStyle>& style)
{
    // Every word asks: the reader's size (read under the configuration's lock) only when the style has none.
    const int32_t size = style.isNull() ? 0 : fontSizeToPixel(style->fontSize);
    // Example: a null style, or one whose size maps to 0 or less, gets the configured text size (0
    // without a configuration).
    if (size >= 1) {
        return size;
    }
    return config != nullptr ? config->getTextSize() : 0;
}

QString AbstractReadPaintService::getFontFamily(const QPointer<QTTextStyle>& style)
{
    if (style.isNull()) {
        return QString();
    }
    return BookFontService::fontFamilyOf(style->fontFamily, parseFinishData.get(), style->bold, style->italic);
}

ReaderAccountInfo* AbstractReadPaintService::getReaderAccountInfo()
{
    return accountInfo;
}

CharData* AbstractReadPaintService::getDefaultCharEntry()
{
    return &defaultCharEntry;
}

bool AbstractReadPaintService::isTraditional()
{
    return traditional;
}

void AbstractReadPaintService::setTraditional(bool on)
{
    traditional = on;
}

// Marks the shown contents entry, then paints the left page at x 0 and, in two-page mode with a
// second page, the right page one screen width further. Nothing is painted before the builder
// exists or while the spread address is unset.
void AbstractReadPaintService::paintPage(PainterService* painter, int32_t pageMode)
{
    if (paragraphBuilder == nullptr || parseFinishData == nullptr || painter == nullptr) {
        return;
    }
    const PageIndexRecord& record = *pageIndexRecord;
    if (!isValidAddress(record.firstPage)) {
        return;
    }
    selectShownCatalog(pageMode);
    const PageStyle* theme = readerHandler != nullptr ? readerHandler->pageStyle() : nullptr;
    TextPagePair* pair = getTextPagePair();
    paintOnePage(painter, &pair->leftPage, 0, record.firstPage, theme, true);
    if (pageMode == 1 || !isValidAddress(record.secondPage)) {
        return;
    }
    // The right page's offset is the screen width from the read area configuration; 0 without a
    // configuration.
    const int32_t x = config != nullptr ? config->getReadAreaConfig().screenWidth : 0;
    paintOnePage(painter, &pair->rightPage, x, record.secondPage, theme, false);
}

// A contents entry the user picked stays marked until the next page turn or jump clears the flag.
void AbstractReadPaintService::selectShownCatalog(int32_t pageMode)
{
    if (isUserSelectedCatalog) {
        log(QStringLiteral("this->isUserSelectedCatalog == true"));
        return;
    }
    if (readerHandler == nullptr) {
        return;
    }
    // The contents panel only marks the entry; the entries belong to the book model.
    readerHandler->selectCatalogItem(const_cast<Catalog*>(shownCatalog(pageMode)));
}

// In two-page mode the right page's entry wins when it differs, so a chapter starting on the right
// page is the one marked.
const Catalog* AbstractReadPaintService::shownCatalog(int32_t pageMode)
{
    if (isUserSelectedCatalog || parseFinishData == nullptr) {
        return nullptr;
    }
    const PageIndexRecord& record = *pageIndexRecord;
    if (!isValidAddress(record.firstPage)) {
        return nullptr;
    }
    const Catalog* shown = parseFinishData->getCatalogByPageIndex(record.firstPage);
    if (pageMode != 1) {
        const Catalog* right = parseFinishData->getCatalogByPageIndex(record.secondPage);
        if (right != nullptr && right != shown) {
            shown = right;
        }
    }
    return shown;
}

// The order is the layering: background picture, progress line (left page only), line backgrounds,
// highlights with the selection added to the page's list just before, page number, text over them,
// bookmark hint last.
void AbstractReadPaintService::paintOnePage(PainterService* painter, TextPage* page, int32_t x,
                                            const PageAddress& address, const PageStyle* theme, bool withProgress)
{
    paintPageBackground(x, address, painter);
    if (withProgress) {
        progressLine->setPainter(painter);
        progressLine->drawProgress(parseFinishData->getGlobalPageIndex(address), parseFinishData->getTotalPageCount(),
                                   theme);
    }
    pagePaintService->drawLineBackgrounds(page, painter);
    pagePaintService->addSelectionToPage(page, &page->stresses);
    paintStresses(painter, page, x, page->stresses);
    paintPageNumber(painter, x, address);
    pagePaintService->drawTextLines(page, 0, painter);
    paintBookMarkHelp(x, theme, painter);
}

void AbstractReadPaintService::paintPageNumber(PainterService* painter, int32_t x, const PageAddress& page)
{
    // Page numbers appear only once pagination has finished.
    if (!parseFinished || config == nullptr) {
        return;
    }
    const ReadAreaConfig geometry = config->getReadAreaConfig();
    // The number's baseline sits half the bottom margin above the screen's bottom: height 800 and
    // margin 60 give 770.
    pagePaintService->drawPageNumber(x, geometry.screenHeight - geometry.upDownSpace / 2,
                                     parseFinishData->getGlobalPageIndex(page), parseFinishData->getTotalPageCount(),
                                     painter);
}

// Draws the block's background picture, named as archive and entry joined by the file manager's
// delimiter ("?" without a file manager). Any number of parts other than two, a picture that fails
// to load or no configuration draws nothing.
void AbstractReadPaintService::paintPageBackground(int32_t x, const PageAddress& page, PainterService* painter)
{
    const std::shared_ptr<const TextStyle> style = parseFinishData->getPageStyle(page.blockIndex);
    if (style == nullptr || style->backgroundImage().empty() || config == nullptr) {
        return;
    }
    FSManager* files = FSManager::getInstance();
    const std::string delimiter = files != nullptr ? files->archiveDelimiters() : std::string("?");
    const QStringList parts
        = QString::fromStdString(style->backgroundImage()).split(QString::fromStdString(delimiter), Qt::KeepEmptyParts);
    if (parts.size() != 2) {
        return;
    }
    const ReadAreaConfig geometry = config->getReadAreaConfig();
    QPixmap picture = bookResourceReader->loadFittedPixmap(parts.at(0).toStdString(), parts.at(1).toStdString(),
                                                           QSize(geometry.readWidth, geometry.readHeight));
    if (picture.isNull()) {
        return;
    }
    // The returned size is owned here and freed at the end of the call.
    const std::unique_ptr<QSize> size(
        scaleSizeToMinimum(picture.width(), picture.height(), geometry.readWidth, geometry.readHeight));
    picture = picture.scaled(*size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const PageStyle* theme = readerHandler != nullptr ? readerHandler->pageStyle() : nullptr;
    if (theme != nullptr && theme->greyImages) {
        picture = PixmapService::toGrayPixmap(picture);
    }
    // Only the reading area's readWidth by readHeight part is drawn, placed inside the margins.
    painter->drawPixmap(x + geometry.leftRightSpace, geometry.upDownSpace, picture,
                        QRect(0, 0, geometry.readWidth, geometry.readHeight));
}

// Gives the hint's pixel size and baseline in the top margin band, cached in m_helpPlace; false,
// with the outputs untouched, without a configuration or handler. Example: text size 20 and band
// 40 try sizes from 19 down until the bold font is under 40 px high or the size reaches 10; the
// baseline is 45, clamped to 39 minus the descent.
bool AbstractReadPaintService::bookMarkHelpPlace(int32_t* pixelSize, int32_t* baseline)
{
    if (config == nullptr || readerHandler == nullptr) {
        return false;
    }
    const int32_t textSize = config->getTextSize();
    const QString fontName = config->getFontName();
    const int32_t band = readerHandler->pageGeometry().upDownSpace;
    // Every page of every painting asks: worked out again only when the text size, the face or the band changes.
    if (!m_helpPlace.known || m_helpPlace.textSize != textSize || m_helpPlace.band != band
        || m_helpPlace.fontName != fontName) {
        // The hint stands in the top margin, above the first line: at large text sizes it shrinks until it fits
        // there, and its baseline rises so that nothing of it reaches down to the text.
        int32_t size = std::max(textSize - 1, 1);
        QFont font(fontName);
        font.setBold(true);
        // A text size of 11 or less starts at or below the floor and stops at once, so the loop
        // always ends.
        for (;; --size) {
            font.setPixelSize(size);
            if (size <= kLabelMinimum || QFontMetrics(font).height() < band) {
                break;
            }
        }
        m_helpPlace.pixelSize = size;
        m_helpPlace.baseline = std::min(textSize + kBookMarkHelpBaseline, band - 1 - QFontMetrics(font).descent());
        m_helpPlace.textSize = textSize;
        m_helpPlace.band = band;
        m_helpPlace.fontName = fontName;
        m_helpPlace.known = true;
    }
    *pixelSize = m_helpPlace.pixelSize;
    *baseline = m_helpPlace.baseline;
    return true;
}

// Draws the bookmark hint faintly in the top band of each page when the configuration asks for it.
void AbstractReadPaintService::paintBookMarkHelp(int32_t x, const PageStyle* theme, PainterService* painter)
{
    if (config == nullptr || !config->getIsShowBookMarkHelp() || theme == nullptr || readerHandler == nullptr) {
        return;
    }
    int32_t pixelSize = 0;
    int32_t baseline = 0;
    if (!bookMarkHelpPlace(&pixelSize, &baseline)) {
        return;
    }
    const QString fontName = config->getFontName();
    const ReadAreaConfig geometry = readerHandler->pageGeometry();
    painter->setPenColor(withAlpha(theme->textColor, kBookMarkHelpAlpha));
    painter->setFont(pixelSize, true, false, 0, false, &fontName);
    // The same text at every painting: drawn from the glyphs the page painting keeps, not shaped again.
    painter->setGlyphCache(pagePaintService != nullptr ? pagePaintService->glyphCache() : nullptr);
    painter->drawText(QPointF(x + geometry.leftRightSpace, baseline), readerHandler->bookMarkHelpText());
    // The cache is unset right away, so later text on this painter is not drawn from it.
    painter->setGlyphCache(nullptr);
}
