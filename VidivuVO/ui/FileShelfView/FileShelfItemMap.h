#ifndef READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFITEMMAP_H
#define READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFITEMMAP_H

#include <QHash>
#include <QList>

class FileEntity;

// The shelf items shown now, by book id: the shelf page rebuilds it before every model reset and empties it when
// the user changes. The model, the list view, the delegate and the icon maker find items only through it.
// Thread-safety: interface thread only (the icon workers get copies of what they need, never the items).
// Ownership: borrows the items; the in-memory library owns them. Never destroyed.
extern QHash<qint64, FileEntity*>& FileShelfItemMap;

// The item shown for `bookId`, or null.
FileEntity* shelfItem(qint64 bookId);
// Removes every entry that holds one of `items` (books about to be freed); returns the ids removed, in no order.
QList<qint64> takeShelfItems(const QList<FileEntity*>& items);

#endif // READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFITEMMAP_H
