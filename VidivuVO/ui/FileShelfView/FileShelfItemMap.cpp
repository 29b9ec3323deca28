#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"

QHash<qint64, FileEntity*>& FileShelfItemMap = *new QHash<qint64, FileEntity*>;

FileEntity* shelfItem(qint64 bookId)
{
    return FileShelfItemMap.value(bookId, nullptr);
}
