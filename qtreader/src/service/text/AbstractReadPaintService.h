#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTREADPAINTSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTREADPAINTSERVICE_H

#include <cstdint>
#include <memory>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

#include "engine/foundation/text/PageAddress.h"
#include "qtreader/src/chars/CharData.h"
#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/AbstractTextStressBase.h"
#include "qtreader/src/service/text/Stress.h"

class BookResourceReader;
class Catalog;
class HandleHyperlinkServiceImpl;
class PagePaintService;
class PainterService;
class ParagraphBuilder;
class ProgressLinePainter;
class QMutex;
class QTBookParseFinishData;
class TextPage;
class TextParagraphServiceHandler;
class TextAheadQueue;
class TextWidthCache;
struct BookInfo;
struct PageStyle;

// The reading core of one open EPUB or TXT book, everything of it but the pointer and key handling (which
// ReaderServiceFinal adds): it owns the book's services (the highlight store, page painting with the spread and
// the selection, the parse results, the paragraph builder and cache, the hyperlinks, the pictures of the archive,
// the text widths),
// keeps the page index of the spread on screen, moves it forward and backward, hands out decoded paragraphs from
// the cache, and paints a spread in a fixed order: the chapter's background picture, the reading progress (left
// page only), the line backgrounds, the overlays, the page number, the text and the bookmark hint; then the right
// page one screenWidth to the right.
//
// Kinds of records and what they paint (fills lie under the words, at alpha 180):
//   -1 selection, 3 background, 5 note, 11, 13 read aloud: a filled rectangle (5 adds the note icon);
//   4, 7, 8: the fill is set, nothing is drawn;  12 search hit: a fill and a label with the keyword;
//   2 underline, 51 underline with a note: a line 2 px below each rectangle (51 adds the note icon);
//   10 wave, 52 wave with a note: arcs below each rectangle (52 adds the note icon);
//   6 translation: a dotted base line and the translation above;  1 bookmark: the bookmark icon in the top band.
//
// Page addresses are the engine's {block, page within the block}, {-1, -1} for none; the record keeps the
// spread's left page (first), its right page (second, two-page mode) and the page after the spread (third). The
// theme comes from the reading area (ReaderHandler::pageStyle), the sizes and the font from the reader
// configuration. Coordinates are pixels of the reading area.
//
// Thread-safety: none of its own. The page state (the record, the spread, the builder and cache, the decoded
// paragraphs) is touched only under the reading core's lock, which the callers hold: the part-finished handling
// and the page preparation off the interface thread, painting, page turns, jumps, selection and links on it.
// getTextWidth and the text-width cache may be used from any thread. Ownership: the book record, the account
// record, the reading area and the configuration are borrowed and outlive the service.
class AbstractReadPaintService : public AbstractReadService
{
    Q_OBJECT
public:
    // `cacheFolder`: the book's cache folder, where the block files lie (UTF-16 path). `readerValue`: the reading
    // area's pool, only handed back. `debug` turns the log lines of handlePreviousPageIndex on. A subclass that
    // answers getConfigCoreService and getReaderHandler itself may pass null for `config` and `readerHandler`.
    AbstractReadPaintService(BookInfo* bookInfo, const QString& cacheFolder, ReaderAccountInfo* accountInfo,
                             ReaderHandler* readerHandler, ConfigCoreService* config, QThreadPool* readerValue,
                             bool debug, QObject* parent = nullptr);
    ~AbstractReadPaintService() override;

    // Makes the paragraph builder over the parse results and the cache folder, then the paragraph cache over it.
    // Called once, when the first part of the book is paginated; a second call changes nothing.
    void createParagraphBuilder() override;
    ParagraphBuilder* getParagraphBuilder() override;
    ParseFinishData* getParseFinishData() override;
    // Paints the spread of the record in the order above; nothing without a builder or a first page. Page
    // numbers appear only once the book is parsed completely (setParseFinished). Also tells the reading area
    // which contents entry is shown, unless the user's own choice is to stay (setUserSelectedCatalog).
    void paintPage(PainterService* painter, int32_t pageMode) override;
    // The contents entry that painting marks for the spread of the record: the left page's, or the right page's
    // when it is another (not in one-page mode). Null before the first page, while the contents are still being
    // read, for a page before every entry, and while the user's own choice stays marked (setUserSelectedCatalog).
    // REQUIRES: the facade's mutex held, as for painting. The entry belongs to the book's contents.
    const Catalog* shownCatalog(int32_t pageMode);

    void clearParagraphCache() override;
    // Before a page preparation: the paragraphs of the spread before stay decoded, other ones go beyond the
    // cache's bounds (TextParagraphServiceHandler::trim).
    void trimParagraphCache();
    std::unique_ptr<TextParagraphService> buildTextParagraphService(const Position& position) override;
    TextParagraphService* getTextParagraphService(const Position& position) override;
    void setParseFinished(bool finished) override;
    bool isParseFinished() override;
    void setUserSelectedCatalog(bool selected) override;
    PageIndexRecord* getPageIndexRecord() override;
    TextPagePair* getTextPagePair() override;
    void preparePageByPageIndex() override;
    // One step forward (back) and, when it succeeded, the new spread shown (showTurnedSpread) and a repaint asked
    // for.
    void nextPageAndPrepare() override;
    void previousPageAndPrepare() override;
    // After a step forward (`forward`) or back: shows the new spread of the record, the one laid out ahead for it
    // when there is one (PagePaintService::showTurnedSpread).
    void showTurnedSpread(bool forward);
    // For the reader's idle time: lays out one of the spreads a step from the shown one would show, the one in the
    // direction of the last step first, unless it is laid out already (PagePaintService::prepareSpreadAhead).
    // With both laid out, what the last turn left to clear is cleared (PagePaintService::clearSpreadsLeft). True
    // when it did something (there may be more to do); false when there was nothing to do. Under the reading
    // core's lock, on the thread that paints.
    bool prepareSpreadAhead();
    // Counts the cached paragraphs from `from`'s to `to`'s as used now (TextParagraphServiceHandler::keep).
    void keepCachedParagraphs(const Position& from, const Position& to);
    // The spread before the current one: false, with the record unchanged, at the book's first page or when no
    // page lies before. In two-page mode a spread right after the first page starts at the first page.
    bool handlePreviousPageIndex() override;
    // Shows `page` first and the pages after it second (and third in two-page mode); false, with the record
    // unchanged, for an invalid page and while the spread's last page is the last one pagination has found so far
    // in a block it still lays out (that page's end is not known yet; ParseFinishData::isBlockLaidOut).
    bool setPageIndex(const PageAddress& page) override;
    // The spread after the current one: false, with the record unchanged, when no page follows.
    bool handleNextPageIndex() override;
    // Prepares the spread of the record; `page` has no further effect.
    void savePositionAndPrepareData(const PageAddress& page) override;
    // Jumps (set, prepare, no repaint) to the page holding the position `number`, or to page number `pageNumber`
    // (from 1). False, nothing changed, while no page count is known or when there is no such page.
    bool entryPageByNumber(int64_t number) override;
    // The pagination's page of the position, but for a position inside a table row cut over pages the page of the
    // row's part that shows it (PagePaintService::pageLookupNumber).
    void getPageAddressOfNumber(int64_t number, PageAddress* page) override;
    bool entryPageByPageIndex(int32_t pageNumber) override;
    QPointer<ElementArea> getElementAreaAt(bool exact, const QPoint& point) override;
    bool startSelection(const QPointer<ElementArea>& area) override;
    ReaderHandler* getReaderHandler() override;
    // The pixel size (bold, in the reader's face) and the baseline of the bookmark hint in the top band; false
    // without a configuration or a reading area.
    bool bookMarkHelpPlace(int32_t* pixelSize, int32_t* baseline);
    ConfigCoreService* getConfigCoreService() override;
    HandleHyperlinkService* getHyperlinkService() override;
    BookResourceReader* getBookResourceReader() override;
    // The spread's area at the start (end) of the store's overlay for the record's start number; null when the
    // store has no such overlay or that position is not on the spread.
    QPointer<ElementArea> getStressStartArea(const QPointer<Stress>& stress) override;
    QPointer<ElementArea> getStressEndArea(const QPointer<Stress>& stress) override;
    bool isSelectionActive() override;
    TextSelection* getTextSelection() override;
    // The words from the selection's start to its end in reading order, "\n" after each paragraph when it spans
    // several (blocks included). The selection keeps positions, so its text survives a new preparation.
    QString getSelectedText() override;
    void removeSelectionFromPages() override;
    // Entry i of the theme's highlight palette (`highlightPalette`) or of its alternate palette, i being the
    // record's `background` read as a decimal integer; entry 0 when that is not a valid index (or there is no
    // record). Empty without a theme or with an empty palette.
    QString getStressColor(const QPointer<Stress>& stress, bool highlightPalette) override;
    void repaint() override;
    void emptyOperation(QPointer<QObject> object) override;
    QThreadPool* getReaderValue() override;
    StressServiceImpl* getStressService() override;
    // The width the engine measures too: the font's own advance of the text in `family` (the reader's font when
    // empty) at `pixelSize`, bold and italic as asked (TextWidthCache). Any thread.
    int32_t getTextWidth(int32_t pixelSize, const QString& text, const QString& family, bool bold = false,
                         bool italic = false) override;
    // The same font: the advance of `previous` and `text` less that of `previous`, kerning kept. Any thread.
    int32_t getTextWidthAfter(int32_t pixelSize, const QString& previous, const QString& text, const QString& family,
                              bool bold = false, bool italic = false) override;
    TextWidthCache* getWidthCache() override { return widthCache.get(); }
    int32_t getFontPixelSize(const QPointer<QTTextStyle>& style) override;
    // The family the style's font-family text stands for: the book's embedded font registered for its first name,
    // else that name as written; empty without a family.
    QString getFontFamily(const QPointer<QTTextStyle>& style) override;
    ReaderAccountInfo* getReaderAccountInfo() override;
    CharData* getDefaultCharEntry() override;
    bool isTraditional() override;
    void setTraditional(bool traditional) override;

    // The reading core's lock (the facade's), which guards the page state: set once by the facade right after
    // construction. Null (the default) when nothing else can touch the page state, as in a service used alone.
    void setPageMutex(QMutex* mutex) { pageMutex = mutex; }
    QMutex* getPageMutex() const { return pageMutex; }

    // Whether (x, y) lies in the bottom margin band where the reading progress shows.
    bool isInProgressBand(int32_t x, int32_t y) const;

    // The text widths of this book, shared with the engine's measuring (which borrows them while it paginates).
    TextWidthCache* getTextWidthCache() { return widthCache.get(); }
    // The characters the engine is about to paginate, for the painting to load their glyphs ahead (PagePaintService).
    TextAheadQueue* getTextAheadQueue() { return textAhead.get(); }
    PagePaintService* getPagePaintService() { return pagePaintService.get(); }

    // Paints the overlays of `stresses` (normally the page's own list) over `page`, whose left edge is at `x0`,
    // in list order. An entry that is gone, has no record, or cannot be placed on the page (a bookmark whose start
    // is not on the spread, an overlay without a start or an end) is skipped; the others are still painted.
    void paintStresses(PainterService* painter, TextPage* page, int32_t x0,
                       const std::vector<QPointer<AbstractTextStressBase>>& stresses);
    // Draws the shapes of one overlay's `rectangles` (one per line) and its note icon, with the pen and brush
    // paintStresses set for the record's kind.
    void drawStress(const QVector<QRect>& rectangles, const QPointer<Stress>& stress, PainterService* painter);

    // Icons of the overlays, in the application's resources.
    static QString bookmarkIconPath(bool greyImages);
    // The note icon of theme `key` ("1" to "4").
    static QString noteIconPath(const QString& key);

protected:
    // "page / total" at the bottom of the page whose left edge is `x`, once the book is parsed completely.
    void paintPageNumber(PainterService* painter, int32_t x, const PageAddress& page);
    // The chapter's CSS background picture over the text area of the page whose left edge is `x`.
    void paintPageBackground(int32_t x, const PageAddress& page, PainterService* painter);
    // The reading area's bookmark hint in the top band, when the configuration shows it.
    void paintBookMarkHelp(int32_t x, const PageStyle* theme, PainterService* painter);

private:
    void paintOnePage(PainterService* painter, TextPage* page, int32_t x, const PageAddress& address,
                      const PageStyle* theme, bool withProgress);
    void selectShownCatalog(int32_t pageMode);
    void debugLog(const QString& text) const;

    // The spread's area at `position`; null for none or when it is not on the spread.
    QPointer<ElementArea> spreadArea(const Position* position);

    // The bookmark hint's place as bookMarkHelpPlace() last worked it out, and what for.
    struct HelpPlace
    {
        bool known = false;
        int32_t textSize = 0;
        int32_t band = 0;
        QString fontName;
        int32_t pixelSize = 0;
        int32_t baseline = 0;
    };
    HelpPlace m_helpPlace;

    const bool debug;
    BookInfo* const bookInfo; // borrowed
    bool parseFinished = false;
    bool traditional = false;
    QThreadPool* const readerValue; // borrowed, only handed back
    const std::unique_ptr<PageIndexRecord> pageIndexRecord;
    ConfigCoreService* const config; // borrowed
    std::unique_ptr<BookResourceReader> bookResourceReader;
    ReaderHandler* const readerHandler; // borrowed
    const QString cacheFolder;
    std::unique_ptr<ParagraphBuilder> paragraphBuilder;
    std::unique_ptr<QTBookParseFinishData> parseFinishData;
    ReaderAccountInfo* const accountInfo; // borrowed
    std::unique_ptr<PagePaintService> pagePaintService;
    std::unique_ptr<TextParagraphServiceHandler> paragraphHandler;
    std::unique_ptr<StressServiceImpl> stressService;
    std::unique_ptr<HandleHyperlinkServiceImpl> hyperlinkService;
    std::unique_ptr<ProgressLinePainter> progressLine;
    CharData defaultCharEntry;
    bool isUserSelectedCatalog = false;
    bool lastStepBack = false; // whether the last page turn went back
    const std::unique_ptr<TextWidthCache> widthCache; // thread-safe
    const std::unique_ptr<TextAheadQueue> textAhead; // thread-safe
    QMutex* pageMutex = nullptr; // the facade's; outlives the service
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTREADPAINTSERVICE_H
