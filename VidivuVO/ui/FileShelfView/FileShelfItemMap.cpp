/*
 * A heap-allocated id-to-item table that is never freed, with a lookup that returns null for
 * unknown ids and a removal of entries by item.
 */
#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"

#include <QSet>

QHash<qint64, FileEntity*>& FileShelfItemMap = *new QHash<qint64, FileEntity*>;

FileEntity* shelfItem(qint64 bookId)
{
    return FileShelfItemMap.value(bookId, nullptr);
}

QList<qint64> takeShelfItems(const QList<FileEntity*>& items)
{
    QList<qint64> taken;
    if (items.isEmpty()) {
        return taken;
    }
    // A set, so one pass over the table serves the whole list; duplicate items count once.
    const QSet<FileEntity*> leaving(items.begin(), items.end());
    for (auto it = FileShelfItemMap.begin(); it != FileShelfItemMap.end();) {
        if (leaving.contains(it.value())) {
            taken.append(it.key());
            it = FileShelfItemMap.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}
