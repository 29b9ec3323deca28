#ifndef READCORE_QTREADER_SRC_PAGE_WIDGET_READERWINDOWHANDLER_H
#define READCORE_QTREADER_SRC_PAGE_WIDGET_READERWINDOWHANDLER_H

#include <QList>
#include <QtGlobal>

class AppConfigService;
class FileEntity;
class User;
struct PageStyle;

// What the reader window asks of the application's main controller: the current user, the application settings,
// the shelf's theme, reading positions and the recent-reading list. The shelf's controller is reached through an
// adapter that the start-up installs; tests hand the window a fake.
//
// Thread-safety: interface thread only.
// Ownership: everything returned is borrowed from the controller and outlives the window.
class ReaderWindowHandler
{
public:
    virtual ~ReaderWindowHandler() = default;

    // The current user; never null.
    virtual User* currentUser() const = 0;
    // The application settings; null when there are none (the window then uses its defaults).
    virtual AppConfigService* appConfig() const = 0;
    // The shelf's theme ("day" or "night").
    virtual PageStyle* currentPageStyle() const = 0;
    // The position a book opens at (the user's synchronised one).
    virtual qint64 readPosition(qint64 bookId) const = 0;
    // The position kept on this computer.
    virtual qint64 localReadPosition(qint64 bookId) const = 0;
    // Stores the position locally and with the user's synchronised data.
    virtual void saveReadPosition(qint64 bookId, qint64 position) = 0;
    // Stores the position on this computer only.
    virtual void saveLocalReadPosition(qint64 bookId, qint64 position) = 0;
    // The recent-reading list (its books belong to the library); null when there is none.
    virtual QList<FileEntity*>* recentReadList() = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_WIDGET_READERWINDOWHANDLER_H
