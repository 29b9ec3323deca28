#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTREADSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTREADSERVICE_H

#include <cstdint>
#include <memory>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/Stress.h"

class BookResourceReader;
class ConfigCoreService;
class HandleHyperlinkService;
class PainterService;
class ParagraphBuilder;
class ParseFinishData;
class QKeyEvent;
class QThreadPool;
class ReaderHandler;
class StressServiceImpl;
class TextPagePair;
class TextParagraphService;
class TextSelection;
class TextWidthCache;
struct CharData;
struct PageIndexRecord;
struct ReaderAccountInfo;

// The reading core of one open EPUB or TXT book, as the reader widget, the panels, the page layout and
// painting, the highlight store and the search reach it. It is declared on its own so that the services the
// reading core owns, and which call back into it, can be built before it.
//
// Coordinates are pixels of the reading area, with the right page of a spread starting at x = screenWidth.
// Page addresses are the engine's {block, page within the block}; page numbers count from 1; position numbers
// are block * 10^11 + paragraph * 10^5 + element.
//
// Ownership: every object handed out belongs to the reading core and stays valid while it lives, unless the
// operation says otherwise. Thread-safety: the reading core's lock guards the page state; callers hold it as
// the implementation documents.
class AbstractReadService : public QObject
{
    Q_OBJECT
public:
    explicit AbstractReadService(QObject* parent = nullptr);
    ~AbstractReadService() override;

    // Makes the paragraph builder and cache once the first part of the book is paginated.
    virtual void createParagraphBuilder() = 0;
    // Null before createParagraphBuilder().
    virtual ParagraphBuilder* getParagraphBuilder() = 0;
    virtual ParseFinishData* getParseFinishData() = 0;
    // Paints the spread on screen; `pageMode` is 1 or 2.
    virtual void paintPage(PainterService* painter, int32_t pageMode) = 0;

    // Pointer and key handling.
    virtual void setSelecting(bool selecting) = 0;
    virtual void keyPressEvent(QKeyEvent* event) = 0;
    virtual void keyReleaseEvent(QKeyEvent* event) = 0;
    // `selectionColor`: the decimal palette index of the selection colour.
    virtual void mousePressEvent(int32_t x, int32_t y, const QString& selectionColor) = 0;
    virtual void copySelection(int32_t x, int32_t y) = 0;
    virtual void mouseMoveEvent(int32_t x, int32_t y) = 0;
    // Two pointer operations that have no effect in the reading core.
    virtual void reservedPointerOperation1(int32_t x, int32_t y) = 0;
    virtual void reservedPointerOperation2(int32_t x, int32_t y) = 0;
    virtual void mouseReleaseEvent(int32_t x, int32_t y) = 0;
    virtual void mouseDoubleClickEvent(int32_t x, int32_t y) = 0;
    virtual void rightPressEvent(int32_t x, int32_t y) = 0;
    virtual void previousPage() = 0;
    virtual void nextPage() = 0;

    // Deletes every cached paragraph.
    virtual void clearParagraphCache() = 0;
    // Decodes the paragraph of `position` without the cache; null when it cannot be built. Owned by the caller.
    virtual std::unique_ptr<TextParagraphService> buildTextParagraphService(const Position& position) = 0;
    // The cached paragraph of `position`, decoded on a miss; null without a paragraph builder. Valid until the
    // cache is cleared.
    virtual TextParagraphService* getTextParagraphService(const Position& position) = 0;
    virtual void setParseFinished(bool finished) = 0;
    virtual bool isParseFinished() = 0;
    virtual void setUserSelectedCatalog(bool selected) = 0;
    virtual PageIndexRecord* getPageIndexRecord() = 0;
    // The spread on screen.
    virtual TextPagePair* getTextPagePair() = 0;
    virtual void preparePageByPageIndex() = 0;
    virtual void nextPageAndPrepare() = 0;
    virtual void previousPageAndPrepare() = 0;
    virtual bool handlePreviousPageIndex() = 0;
    virtual bool setPageIndex(const PageAddress& page) = 0;
    virtual bool handleNextPageIndex() = 0;
    virtual void savePositionAndPrepareData(const PageAddress& page) = 0;
    // Shows the page holding the position `number`; false when there is none.
    virtual bool entryPageByNumber(int64_t number) = 0;
    // The page that shows the position `number` into *page ((-1, -1) when none; nothing for null). Here the
    // pagination's page of the position; a service that lays pages out refines it where its layout knows better.
    virtual void getPageAddressOfNumber(int64_t number, PageAddress* page);
    // Shows page `pageNumber` (from 1); false when there is none.
    virtual bool entryPageByPageIndex(int32_t pageNumber) = 0;
    // The area at `point`; with `exact` false also the last area of a line when the point lies right of it.
    virtual QPointer<ElementArea> getElementAreaAt(bool exact, const QPoint& point) = 0;
    virtual bool startSelection(const QPointer<ElementArea>& area) = 0;
    virtual ReaderHandler* getReaderHandler() = 0;
    virtual ConfigCoreService* getConfigCoreService() = 0;
    virtual HandleHyperlinkService* getHyperlinkService() = 0;
    virtual BookResourceReader* getBookResourceReader() = 0;
    // The spread's areas at the start and end of a stored record; null when not on the spread.
    virtual QPointer<ElementArea> getStressStartArea(const QPointer<Stress>& stress) = 0;
    virtual QPointer<ElementArea> getStressEndArea(const QPointer<Stress>& stress) = 0;
    virtual bool isSelectionActive() = 0;
    virtual TextSelection* getTextSelection() = 0;
    // The selected text; a null text when nothing is selected.
    virtual QString getSelectedText() = 0;
    virtual void removeSelectionFromPages() = 0;
    // The colour of a record's palette index (from the highlight palette when `highlightPalette` is set).
    virtual QString getStressColor(const QPointer<Stress>& stress, bool highlightPalette) = 0;
    virtual void repaint() = 0;
    // Has no effect.
    virtual void emptyOperation(QPointer<QObject> object) = 0;
    // The value the reading area handed over at construction, unchanged.
    virtual QThreadPool* getReaderValue() = 0;
    virtual StressServiceImpl* getStressService() = 0;
    // The width in pixels of `text` (UTF-16) in `family` (the reader's font when empty) at `pixelSize`, in the
    // bold weight and the italic style when asked. Every implementation keeps the same defaults.
    virtual int32_t getTextWidth(int32_t pixelSize, const QString& text, const QString& family, bool bold = false,
                                 bool italic = false)
        = 0;
    // The width of `text` (one character) when it follows `previous` (the character before it in the same run of
    // text) in the same font: implementations that measure in real fonts answer the width of both less that of
    // `previous` (kerning kept); by default the width of `text` alone.
    virtual int32_t getTextWidthAfter(int32_t pixelSize, const QString& previous, const QString& text,
                                      const QString& family, bool bold = false, bool italic = false)
    {
        static_cast<void>(previous); // no kerning by default
        return getTextWidth(pixelSize, text, family, bold, italic);
    }
    // The width cache that getTextWidth and getTextWidthAfter read (a family left empty stands for the reader's
    // font there), for a caller that keeps its fonts instead of naming them at every character; null when the widths
    // come from elsewhere, and those two calls are then the only way to them.
    virtual TextWidthCache* getWidthCache() { return nullptr; }
    // The font size in pixels of `style`; the reader's text size without a style or below 1.
    virtual int32_t getFontPixelSize(const QPointer<QTTextStyle>& style) = 0;
    // The family to measure and paint `style`'s text in, for its weight and style (the book's bold or italic face
    // when it embeds one); empty for the reader's font.
    virtual QString getFontFamily(const QPointer<QTTextStyle>& style) = 0;
    virtual ReaderAccountInfo* getReaderAccountInfo() = 0;
    // The empty character-dictionary entry, which also answers for a character the dictionary lacks.
    virtual CharData* getDefaultCharEntry() = 0;
    // Whether wide characters are shown in their traditional forms.
    virtual bool isTraditional() = 0;
    virtual void setTraditional(bool traditional) = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTREADSERVICE_H
