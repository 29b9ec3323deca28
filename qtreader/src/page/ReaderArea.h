#ifndef READCORE_QTREADER_SRC_PAGE_READERAREA_H
#define READCORE_QTREADER_SRC_PAGE_READERAREA_H

#include <QSize>
#include <QtGlobal>

class PanelService;
class QWidget;
struct PageStyle;

// What the reader window asks of the reading area in one of its tabs, whatever the book type: the EPUB/TXT
// area, the PDF area and the mind-map view implement it.
//
// Panel sides (isPanelShow, hidePanel): 0 the left column, 1 the right column; other values name no column.
// Panel types (showPanel): 0 left column, 1 right column, 2 nothing, 3 note panel, 4 bookmark panel, 5 new-word
// panel, 6 search panel, 7 read-aloud bar, 8 simplified/traditional switch, 9 reading settings panel; an area
// that has no such panel does nothing.
//
// Thread-safety: interface thread only.
// Ownership: the reader window's tab owns the area; pointers returned here are borrowed from the area (or, for
// the page style, from the process-wide theme table) and must not be freed.
class ReaderArea
{
public:
    virtual ~ReaderArea() = default;

    // The widget that fills the tab.
    virtual QWidget* widget() = 0;
    // The settings, read-aloud and conversion operations of the area; null when the area has none.
    virtual PanelService* panelService() = 0;
    // The reader window's current theme.
    virtual PageStyle* pageStyle() = 0;
    // Fits the area into a tab of `size` pixels.
    virtual void resizeReaderSize(QSize size) = 0;
    // Re-applies the reader window's current theme to the area and its panels.
    virtual void changeStyle() = 0;
    // Repaints the page.
    virtual void repaintReader() = 0;
    // The reading position as a text position number (block * 10^11 + paragraph * 10^5 + element); for a PDF the
    // block is the 0-based page index.
    virtual qint64 getCurrentReadPosition() = 0;
    // Stops background work before the tab closes.
    virtual void closeReaderWindow() = 0;
    // Releases the book's reading data.
    virtual void clearReader() = 0;
    // True when marks of the open book have not reached the note service yet.
    virtual bool hasUnsavedData() = 0;
    // Pushes the marks that have not reached the note service; does not wait for the answer.
    virtual void saveData() = 0;
    // Closes what the reader is still editing in the area (open popups, note editors), keeping what closing each
    // of them keeps. Asked after saveData() whenever the tab is about to close, also when it cannot stay (the book
    // is about to be freed); before confirmClose() otherwise.
    virtual void closeEditors() { }
    // Asked after closeEditors() when the tab is about to close: false keeps the tab open (an area whose save
    // failed may ask the user first). Areas that lose nothing on closing keep the default.
    virtual bool confirmClose() { return true; }
    // True while the book is shown in traditional characters.
    virtual bool isTraditional() = 0;
    // Whether the column on `side` is shown.
    virtual bool isPanelShow(int side) = 0;
    // Hides the column on `side`.
    virtual void hidePanel(int side) = 0;
    // Shows the panel of `type` (see above).
    virtual void showPanel(int type) = 0;
    // Forwarded from the reader window's start and stop slots.
    virtual void start() = 0;
    virtual void stop() = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_READERAREA_H
