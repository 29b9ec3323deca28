#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_READERHANDLER_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_READERHANDLER_H

#include <cstdint>

#include <QPointer>
#include <QString>

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/text/PageAddress.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/Stress.h"

class Catalog;
class ConfigCoreService;
class TextHyperlink;
struct PageStyle;

// What the reading core of an EPUB or TXT book asks of the reading area that shows it: the theme and the page
// geometry to paint with, repaints, popups, page arrows, the progress panel, the selection menu and hints. The
// reading area implements it and hands itself to the reading core when it builds it.
//
// Thread-safety: every operation is called on the interface thread, except finishPart and parseFinished, which
// the engine calls from its pagination and parse threads.
// Ownership: objects handed out belong to the reading area and stay valid while it lives; arguments are
// borrowed for the call.
class ReaderHandler
{
public:
    virtual ~ReaderHandler() = default;

    // Closes the popups and shows page `pageNumber` (from 1), repainting when there is one.
    virtual void entryPageByPageIndex(int32_t pageNumber) = 0;
    // Closes the popups and shows the page holding position `number` (block * 10^11 + paragraph * 10^5 +
    // element), repainting when there is one.
    virtual void entryPageByNumber(int64_t number) = 0;
    // Shows the page where the contents entry starts (borrowed for the call).
    virtual void entryPageByCatalog(const Catalog* entry) = 0;
    // Closes every open note window that is not locked; true when it closed at least one.
    virtual bool hideNoteDialog() = 0;
    // Whether an open note or translation window is not locked.
    virtual bool hasUnlockedPopup() = 0;
    // Shows `text` (a footnote) in the note popup, which keeps the area and the link for its forward button.
    virtual void showNotes(const QString& text, const QPointer<ElementArea>& area, TextHyperlink* link) = 0;
    // Closes every open translation window that is not locked; true when it closed at least one.
    virtual bool hideTranslateDialog() = 0;
    // Whether the selection menu is shown.
    virtual bool isShowSelectMenu() = 0;
    // Shows the selection menu for a record (`link`: the record lies on a link).
    virtual void showSelectMenu(const QPointer<Stress>& stress, bool link) = 0;
    // Opens the image preview of image `number` (block * 100000 + image index).
    virtual void showImagePreview(int64_t number) = 0;
    // Refreshes and shows, or hides, the reading-progress panel.
    virtual void showProgress() = 0;
    virtual void hideProgress() = 0;
    // Shows the translation popup for a record.
    virtual void showTranslate(const QPointer<Stress>& stress) = 0;
    // The current theme; never null once the reading area shows a book.
    virtual PageStyle* pageStyle() = 0;
    // The page geometry of the reader configuration, computed now.
    virtual ReadAreaConfig pageGeometry() = 0;
    // The translated hint shown in the bookmark band.
    virtual QString bookMarkHelpText() = 0;
    virtual ConfigCoreService* configCoreService() = 0;
    // Cursor shapes: 0 arrow, 4 text, 13 pointing hand.
    virtual void setReaderCursor(int32_t shape) = 0;
    // Schedules a repaint of the reading area (never paints inside the call).
    virtual void repaintReader() = 0;
    // The running parse has laid out its target page `page`: the reading area makes the reading core's paragraph
    // builder the first time, marks the part finished (both under the reading core's lock) and queues the
    // preparation of that page. Called on the engine's forward pagination thread; returns without waiting for the
    // preparation.
    virtual void finishPart(const PageAddress& page) = 0;
    // A start-parse operation ended with `code`. Called on the parse task's thread.
    virtual void parseFinished(int32_t code) = 0;
    // Marks a contents entry (may be null) as the current one in the contents panel.
    virtual void selectCatalogItem(Catalog* catalog) = 0;
    // A short hint message.
    virtual void showMessage(const QString& text) = 0;
    // Shows or hides the page arrow at the right edge, or at the left edge.
    virtual void showNextPageButton(bool show) = 0;
    virtual void showPreviousPageButton(bool show) = 0;
    // Shows the note text of a record next to it.
    virtual void showNoteTip(const QPointer<Stress>& stress) = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_READERHANDLER_H
