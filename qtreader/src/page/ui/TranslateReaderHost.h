#ifndef READCORE_QTREADER_SRC_PAGE_UI_TRANSLATEREADERHOST_H
#define READCORE_QTREADER_SRC_PAGE_UI_TRANSLATEREADERHOST_H

#include <cstdint>

#include <QPoint>
#include <QPointer>
#include <QString>

#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextStress.h"

class ConfigCoreService;
class QObject;
struct PageStyle;

// What the translation popup and the new-word panel ask of the EPUB/TXT reading area that shows their book: the
// theme and fonts, the highlight store's memory, repaints, page jumps, the popup placement and hints.
//
// Every operation but the last three has the name and the signature of the reading area's ReaderHandler
// operation of the same name, so the reading area implements this interface with the overrides it already has;
// the last three read the application settings that ReaderHandler reaches through its settings holder.
//
// Marks travel as guarded pointers: the highlight store owns them and may destroy them at any time (a deletion
// from the panel while the mark's popup is open), after which the pointers read as null.
// Thread-safety: interface thread only.
// Ownership: objects handed out belong to the reading area and stay valid while it lives.
class TranslateReaderHost
{
public:
    virtual ~TranslateReaderHost() = default;

    // The current theme; never null once the reading area shows a book.
    virtual PageStyle* pageStyle() = 0;
    // The reader configuration (selection show mode, reading font, custom background).
    virtual ConfigCoreService* configCoreService() = 0;
    // The configuration's reading font family.
    virtual QString fontName() = 0;
    // The signed-in user's id; "-1" for a guest.
    virtual QString userId() = 0;
    // The reader window's folder of book pictures, which also caches pronunciations.
    virtual QString bookImagePath() = 0;
    // The highlight store's overlay of the record starting at `startNumber`; null when there is none.
    virtual QPointer<TextStress> findTextStress(int64_t startNumber) = 0;
    // Puts a record into the highlight store's memory (the store takes it over), so that the page shows it.
    virtual void addTextStress(const QPointer<Stress>& stress) = 0;
    // Whether the highlight store holds a record at the record's start number.
    virtual bool isExistStress(const QPointer<Stress>& stress) = 0;
    // Removes the record starting at `startNumber` from the highlight store's memory (not from its table).
    virtual void removeStressFromMemory(int64_t startNumber) = 0;
    // Drops the current selection and its overlay.
    virtual void clearSelection() = 0;
    // Schedules a repaint of the page.
    virtual void repaintReader() = 0;
    // Where a popup of width x height goes beside a mark, in the coordinates of the popup's parent.
    virtual QPoint placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress) = 0;
    // Closes every open translation popup that is not pinned; true when it closed at least one.
    virtual bool hideTranslateDialog() = 0;
    // A short hint message in the reader window.
    virtual void showMessage(const QString& text) = 0;
    // Closes the popups and shows the page holding position `number`.
    virtual void entryPageByNumber(int64_t number) = 0;
    // Marks the record at `startNumber` deleted, pushes that to the note service and drops it from memory;
    // `slot` on `receiver` gets the push's result (both may be null).
    virtual void deleteStress(int64_t startNumber, const char* slot, QObject* receiver) = 0;

    // The application settings: the interface font family, the width of the popups' scroll bars, and whether the
    // side panels' scroll bars always show.
    virtual QString appFontFamily() = 0;
    virtual int scrollBarWidth() = 0;
    virtual bool scrollBarIsShow() = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_TRANSLATEREADERHOST_H
