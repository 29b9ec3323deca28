#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_READERSERVICEFINAL_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_READERSERVICEFINAL_H

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <QPointer>
#include <QString>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"

class PopupCloseService;
class TextParagraphService;

// The concrete reading core of an open EPUB or TXT book: the reading service with the reading area's input on
// top of it. The reading-core facade makes one per open book.
//
// Input: a left-button press starts a gesture; moves with the gesture select (the first move starts the selection
// at the element under the pointer, later moves extend it, ordered by where the two ends lie on the spread);
// a release within 5 px is a click (links, the way back from a link, punctuation spans, the popups, the gutter
// and the side margins that turn pages), a release further away ends a drag (the text goes to the clipboard and,
// in the "Follow" menu mode, the selection popup opens). A double click selects a Latin word or a paragraph of
// wide characters. Moves without a gesture set the cursor, show note tips, the progress panel and the page arrows.
// Coordinates are pixels of the reading area; the right page of a spread starts at x = screenWidth.
//
// Thread-safety: the input operations run on the interface thread. Each takes the reading core's lock
// (getPageMutex) around what it reads or changes of the page state (the selection, the spread, the page index,
// the paragraphs) and releases it before it calls the reading area back, closes popups or uses the clipboard, so
// callers must not hold it. `selecting` and `ctrlHeld` belong to the interface thread.
// Ownership as AbstractReadPaintService; the popup closer is borrowed and outlives the service.
class ReaderServiceFinal : public AbstractReadPaintService
{
    Q_OBJECT
public:
    ReaderServiceFinal(BookInfo* bookInfo, const QString& cacheFolder, ReaderAccountInfo* accountInfo,
                       ReaderHandler* readerHandler, ConfigCoreService* config, PopupCloseService* popupCloser,
                       QThreadPool* readerValue, bool debug, QObject* parent = nullptr);
    ~ReaderServiceFinal() override;

    void setSelecting(bool selecting) override;
    // Control sets ctrlHeld; any other key leaves it.
    void keyPressEvent(QKeyEvent* event) override;
    // Any key clears ctrlHeld.
    void keyReleaseEvent(QKeyEvent* event) override;
    // Left button pressed; `selectionColor` is the decimal palette index the selection is painted in.
    void mousePressEvent(int32_t x, int32_t y, const QString& selectionColor) override;
    // The left button released more than 5 px from where it was pressed.
    void copySelection(int32_t x, int32_t y) override;
    // The pointer moved more than 5 px from the last press point (or hovers).
    void mouseMoveEvent(int32_t x, int32_t y) override;
    // Have no effect.
    void reservedPointerOperation1(int32_t x, int32_t y) override;
    void reservedPointerOperation2(int32_t x, int32_t y) override;
    // A click: the left button released within 5 px of the press point.
    void mouseReleaseEvent(int32_t x, int32_t y) override;
    void mouseDoubleClickEvent(int32_t x, int32_t y) override;
    // The right button pressed outside the top margin band.
    void rightPressEvent(int32_t x, int32_t y) override;
    // Turn to the previous (next) page or spread; nothing while a popup or an unlocked note or translation window
    // is open, or when there is no such page.
    void previousPage() override;
    void nextPage() override;

    // Offers the selection, or what lies at `area`, to the reader: the selection menu or the translation popup
    // (as SelectionShowMode says) for a new record made from an active selection (with the link flag for a text
    // starting with "http://", "https://" or "www."), the hint "Can't select the same position" when a highlight
    // already starts where the selection starts; without a selection the image preview of a picture, or the menu
    // or popup of the highlight covering a word. True when it showed a menu, popup or preview. Takes the lock
    // itself; interface thread.
    bool showSelectionPopup(const QPointer<ElementArea>& area);

    // Whether the Control key is down.
    bool isCtrlHeld() const { return ctrlHeld; }
    // Whether a left-button gesture is in progress.
    bool isSelecting() const { return selecting; }

private:
    bool isPopupOpen() const;
    void closePopups();
    void setCursor(int32_t shape);
    int32_t selectionMenuMode();
    int32_t selectionShowMode();

    // The rest run under the lock.
    void clearSelection(const QString& colour);
    // Moves the ends of an active selection so that it runs from the anchor to `to`, whichever comes first on the
    // spread; nothing when the anchor is not on the spread.
    void extendSelection(const QPointer<ElementArea>& to);
    // Selects the clause or bracketed span a clicked punctuation mark closes or opens.
    void selectPunctuationSpan(const QPointer<ElementArea>& area);
    // Selects the Latin word or the paragraph of wide characters at `area`; false when there is no word to select.
    bool selectWordAt(const QPointer<ElementArea>& area);
    // The first (last) word element of the paragraph at `position`; none when it has no word or cannot be had.
    std::optional<Position> paragraphWordEdge(const Position& position, bool first);
    // For a position in a table row: the first (last) word element of the paragraph of the cell that holds it
    // (a cell's text up to the next paragraph inside the cell or the cell's end), walking no further than a
    // picture. None when the position is in no row or there is no word to take.
    std::optional<Position> cellWordEdge(const Position& position, bool first);
    // The page steps of a margin click and of the page turns; true when the page index moved.
    bool stepForward();
    bool stepBackward();
    // Frees the record last offered for a fresh selection when nobody took it: not stored, and of no kind or of a
    // kind the selection menu commits itself (a guest's, or one closed without a choice). A record given to the
    // note editor or the translation popup stays theirs, and so does one with an owner (a stored mark taken off the
    // page again).
    void releaseOfferedRecord();

    PopupCloseService* const popupCloser; // borrowed
    // The record made for the last fresh selection and offered to a popup; see releaseOfferedRecord.
    QPointer<Stress> offeredRecord;
    bool ctrlHeld = false;
    bool selecting = false;
    // The last press closed the popups that were open: its click does nothing else.
    bool pressClosedPopups = false;
    // Marks that end a clause: a click on a comma, semicolon or exclamation mark selects back to the previous one.
    const std::set<std::string> sentencePunctuation;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_READERSERVICEFINAL_H
