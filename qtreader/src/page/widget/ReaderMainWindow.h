#ifndef READCORE_QTREADER_SRC_PAGE_WIDGET_READERMAINWINDOW_H
#define READCORE_QTREADER_SRC_PAGE_WIDGET_READERMAINWINDOW_H

#include <QString>
#include <QtGlobal>

class ConfigCoreService;
struct PageStyle;

// What every reading area, panel and dialog of the reader asks of the reader window: its settings and theme,
// the application settings the panels need, the storage folders, the reading positions of books, the loading
// animation and the message dialog.
//
// Folder paths are absolute and have no trailing "/". Positions are text position numbers (block * 10^11 +
// paragraph * 10^5 + element) keyed by the shelf's book id.
// Thread-safety: interface thread only.
// Ownership: the window outlives every tab, panel and dialog it holds; the configuration and the page style it
// hands out are borrowed and must not be freed.
class ReaderMainWindow
{
public:
    virtual ~ReaderMainWindow() = default;

    // Re-applies every style sheet and icon of the window itself from the current page style.
    virtual void updateWindowStyle() = 0;
    // Re-applies the current page style to every open reading area and repaints it.
    virtual void changeReaderStyle() = 0;
    // The window's reader settings.
    virtual ConfigCoreService* configCoreService() = 0;
    // The current reading page style ("1" to "4").
    virtual PageStyle* pageStyle() = 0;
    // Makes `style` current, restyles the reading areas, then the window.
    virtual void setPageStyle(PageStyle* style) = 0;
    // The application's scroll-bar width in pixels.
    virtual int scrollBarWidth() = 0;
    // True when side-panel scroll bars always show.
    virtual bool scrollBarIsShow() = 0;
    // The interface font family.
    virtual QString fontFamily() = 0;
    // The storage folder, "/" and `name`.
    virtual QString storageFilePath(const QString& name) = 0;
    // The storage folder of books, covers, sounds and book data.
    virtual QString storageLocation() = 0;
    // The folder of book pictures and of the mind maps of a book's contents and notes.
    virtual QString bookImagePath() = 0;
    // The folder of downloaded sounds.
    virtual QString audioPath() = 0;
    // The folder of per-book reading data.
    virtual QString bookDataPath() = 0;
    // Stores the position locally and with the user's synchronised data.
    virtual void saveReadPosition(qint64 bookId, qint64 position) = 0;
    // The position kept with the user's synchronised data; 0 when there is none.
    virtual qint64 readPosition(qint64 bookId) = 0;
    // The position kept on this computer.
    virtual qint64 localReadPosition(qint64 bookId) = 0;
    // Starts the modal loading animation.
    virtual void startLoading() = 0;
    // Ends the loading animation.
    virtual void stopLoading() = 0;
    // Shows `text` in the window's message dialog.
    virtual void showMessage(const QString& text) = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_WIDGET_READERMAINWINDOW_H
