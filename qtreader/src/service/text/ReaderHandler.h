#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_READERHANDLER_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_READERHANDLER_H

#include <cstdint>
#include <string>

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/text/PageAddress.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextStress.h"

class AppConfigProxy;
class Catalog;
class ConfigCoreService;
class FileEntity;
class QObject;
class QThreadPool;
class TextHyperlink;
class TextPagePair;
struct BookInfo;
struct PageStyle;

// What the reading core of an EPUB or TXT book, and the panels and popups of that book, ask of the reading area
// that shows it: the theme and the page geometry to paint with, repaints, page jumps and re-layouts, popups, page
// buttons, the progress panel, the selection menu, the marks and their lists, hints, and the book's records. The
// reading area implements it and hands itself to the reading core and to every panel when it builds them.
//
// Marks travel as guarded pointers to their records; a result slot is a slot signature in the form SLOT() makes,
// with the object that receives it.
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
    // The running parse has laid out its target page `page` and the pages after it that its spread needs (maybe
    // before the content file that holds them is laid out to its end): the reading area makes the reading core's
    // paragraph builder the first time, marks the part finished (both under the reading core's lock) and queues
    // the preparation of that page. Called on the engine's forward pagination thread; returns without waiting for
    // the preparation.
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

    // The configuration's number of pages on screen (1 or 2).
    virtual int32_t pageMode() = 0;
    // Sets the page mode (1 or 2) of the reading core's page record.
    virtual void setPageMode(int32_t mode) = 0;
    // The highlight store's overlay of the record starting at `startNumber` that is not a bookmark; null when there
    // is none.
    virtual QPointer<TextStress> findTextStress(int64_t startNumber) = 0;
    // The highlight store's bookmark overlay at `startNumber` (a bookmark and a highlight may share a start); null
    // when there is none.
    virtual QPointer<TextStress> findBookMark(int64_t startNumber) = 0;
    // Closes the popups and shows the page holding position `number`, repainting when there is one.
    virtual void entryPageByNumber(int64_t number) = 0;
    // A picture of the book's archive by entry name (a drawing drawn fitted into the reading area); a null picture
    // while no book is open.
    virtual QPixmap loadBookPixmap(const QString& name) = 0;
    // The style sheet of an icon button: with `hover` the normal icon and the selected one under the pointer, else
    // the selected icon alone (icons as iconPath gives them).
    virtual QString buttonStyleSheet(const QString& prefix, bool hover, const QString& name) = 0;
    // prefix + "_" + name + ".png", or + "_selected.png" when `selected`.
    virtual QString iconPath(const QString& prefix, bool selected, const QString& name) = 0;
    // Lays the book out anew from position `number`; a negative number means the current reading position.
    virtual void startChangeConfig(int64_t number) = 0;
    // Tells the page painting that the user picked a contents entry, then repaints.
    virtual void setUserSelectedCatalog(bool selected) = 0;
    // Fills the bookmark panel from the highlight store.
    virtual void makeBookMarkList() = 0;
    // The picture menu for a picture (and its note record, if any) at (x, y) of the reading area, or hidden.
    virtual void showImageMenu(const QPointer<ElementArea>& area, const QPointer<Stress>& note, int32_t x, int32_t y)
        = 0;
    virtual void hideImageMenu() = 0;
    // Fills the note and new-word panels from the highlight store.
    virtual void makeNoteLists() = 0;
    // Whether a note window is open for the record starting at `startNumber`.
    virtual bool isNoteDialogOpen(int64_t startNumber) = 0;
    // The note window of a record.
    virtual void showNoteDialog(const QPointer<Stress>& stress) = 0;
    // Hides the footnote popup.
    virtual void hideNotes() = 0;
    // The typeface and reading settings panels closed: the keyboard goes back to the reading area.
    virtual void hideTypeFaceSettingPanel() = 0;
    virtual void hideWordSettingPanel() = 0;
    virtual void showAnimation() = 0;
    virtual void hideAnimation() = 0;
    virtual void hideSelectMenu() = 0;
    // Drops the current selection and its overlay.
    virtual void clearSelection() = 0;
    // The record of the current selection.
    virtual QPointer<Stress> selectionStress() = 0;
    // Puts a record's overlay into the highlight store.
    virtual void addTextStress(const QPointer<Stress>& stress) = 0;
    // Whether the record is a stored mark.
    virtual bool isExistStress(const QPointer<Stress>& stress) = 0;
    // Removes the record starting at `startNumber` from the highlight store's memory (not from its table).
    virtual void removeStressFromMemory(int64_t startNumber) = 0;
    // Marks to the note service and to the local table; `slot` on `receiver` gets the result (both may be null).
    virtual void uploadStressList(QList<QPointer<Stress>>* list, const char* slot, QObject* receiver) = 0;
    virtual void saveStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver) = 0;
    virtual void updateStress(const QPointer<Stress>& stress, const char* slot, QObject* receiver) = 0;
    virtual void deleteStress(int64_t startNumber, const char* slot, QObject* receiver) = 0;
    // Deletes the bookmark at `startNumber` as deleteStress does other marks (a highlight there stays).
    virtual void deleteBookMark(int64_t startNumber) = 0;
    // Marks to the local table only.
    virtual void saveLocalStress(const QPointer<Stress>& stress) = 0;
    virtual void updateLocalStress(const QPointer<Stress>& stress) = 0;
    virtual void deleteLocalStress(int64_t startNumber) = 0;
    // A mark's row in the note panel, or in the new-word panel for a translation (kind 6).
    virtual void addStressItem(const QPointer<Stress>& stress) = 0;
    virtual void updateStressItem(const QPointer<Stress>& stress) = 0;
    virtual void removeStressItem(const QPointer<Stress>& stress) = 0;
    // The colour of a mark from the theme's highlight palette.
    virtual QString stressColor(const QPointer<Stress>& stress) = 0;
    // The highlight store's translation marks by word (UTF-8).
    virtual QPointer<Stress> findTranslateStress(const std::string& word) = 0;
    virtual void removeTranslateStress(const std::string& word) = 0;
    virtual void addTranslateStress(const QPointer<Stress>& stress) = 0;
    // Drops the search hits from the highlight store; the UI form also removes the search panel's results.
    virtual void clearSeachResult() = 0;
    virtual void clearSeachResultUI() = 0;
    // The configuration's font name.
    virtual QString fontName() = 0;
    virtual void fontNameChanged(const QString& name) = 0;
    // The application settings the panels need.
    virtual AppConfigProxy* appConfig() = 0;
    // The reading area's pool for background work of the book (five threads).
    virtual QThreadPool* threadPool() = 0;
    virtual BookInfo* bookInfo() = 0;
    // The book id of the book record, read as a decimal number.
    virtual int64_t bookId() = 0;
    virtual FileEntity* fileEntity() = 0;
    virtual QString userId() = 0;
    virtual QString userNickName() = 0;
    // The spread on screen; null while no book is open.
    virtual TextPagePair* currentPages() = 0;
    // The reader window's folder of book pictures.
    virtual QString bookImagePath() = 0;
    // Where a popup of width x height goes beside a range of the spread (either end may be missing), or beside a
    // mark.
    virtual QPoint placeForRange(int32_t width, int32_t height, const QPointer<ElementArea>& start,
                                 const QPointer<ElementArea>& end)
        = 0;
    virtual QPoint placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress) = 0;
    // Re-applies the current theme to the reader window and every reading area.
    virtual void updateReaderWindowStyle() = 0;
    // The same as repaintReader.
    virtual void updateReader() = 0;
    // The keyboard goes to the reading area's tab.
    virtual void focusReader() = 0;
    // Shows the page where a contents entry starts (entries belong to the book's contents tree).
    virtual void entryPageByCatalog(const Catalog* entry) = 0;
    // A message box with one button.
    virtual void showUnLongMessage(const QString& text) = 0;
    // Gives the progress slider the current page number and the page count, once the book is paginated.
    virtual void initReaderProgressData() = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_READERHANDLER_H
