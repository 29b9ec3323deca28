#ifndef READCORE_VIDIVUVO_UI_SHELFREADERWINDOW_H
#define READCORE_VIDIVUVO_UI_SHELFREADERWINDOW_H

#include <functional>

#include <QList>
#include <QObject>
#include <QString>

class AppConfigService;
class FileEntity;
class MainWindowHandler;
struct PageStyle;

// The reader window as the shelf page uses it: the shelf creates one, shows it, opens items in it and makes a
// new one after each close. The reader window itself lives above the shelf's target; it is plugged in at
// start-up through setFactory(), and tests plug in a recording fake.
//
// Thread-safety: interface thread only.
// Ownership: the shelf page owns the window it was given and deletes it (deleteLater) after its close().
class ShelfReaderWindow : public QObject
{
    Q_OBJECT
public:
    // Makes a reader window for the controller, the application settings and the current shelf theme; null when
    // no reader window can be made.
    using Factory = std::function<ShelfReaderWindow*(MainWindowHandler* controller, AppConfigService* appConfig,
                                                     PageStyle* style)>;

    explicit ShelfReaderWindow(QObject* parent = nullptr)
        : QObject(parent)
    { }

    // Builds the tab area, the navigation column and the title-bar buttons; called once after construction.
    virtual void initTabWidget() = 0;
    // Shows the window (maximised when its stored state says so) and raises it.
    virtual void showReaderWindow() = 0;
    // Brings the item's tab to the front when it is open, else opens it in a new tab at the position the
    // controller's readPosition() gives. The item stays the library's (a new mind map's item is this window's
    // child: see FileShelfUIService::newMind).
    virtual void openBook(FileEntity* item) = 0;
    // The items are about to be freed (deleted, synchronised away, or the user changes): every tab showing one of
    // them closes first, saving what it holds. Called on the interface thread before the items are deleted.
    virtual void closeBooks(const QList<FileEntity*>& items) = 0;

    // What makes reader windows for every shelf page of the process; none by default.
    static void setFactory(Factory factory);
    // A new reader window from the installed factory, or null when none is installed or it made none.
    static ShelfReaderWindow* create(MainWindowHandler* controller, AppConfigService* appConfig, PageStyle* style);

public slots:
    // The shelf's day or night theme changed.
    virtual void followMainBookShelfTheme(PageStyle* style) = 0;

signals:
    // The window was closed.
    void close();
    // The user asked for the shelf.
    void bookShelf();
    // An item was read.
    void updateRecentReader(FileEntity* item);
    // An item's name was changed in the reader.
    void updateBookName(const QString& name, FileEntity* item);
};

#endif // READCORE_VIDIVUVO_UI_SHELFREADERWINDOW_H
