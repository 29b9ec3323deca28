/*
 * Turns an item's visual rectangle into the rectangles of its parts; every result is offset from
 * the item's own corner, so each part follows the item wherever the view places it.
 */
#include "VidivuVO/ui/FileShelfView/FileConst.h"

const QString FileConst::FILE_ICON_MIME_TYPES = QStringLiteral("image/x-file-book-icon");

QRect FileConst::BookTitleRect(const QRect& item)
{
    return QRect(item.x() + 10, item.y() + item.height() - 75, item.width() - 20, 70);
}

QRect FileConst::DeleteMarkRect(const QRect& item)
{
    return QRect(item.x() + item.width() - 16, item.y(), 16, 16);
}

QRect FileConst::SelectMarkRect(const QRect& item)
{
    // For a 150 x 280 item at (0, 0): x 123, y 173.
    return QRect(item.x() + item.width() - 27, item.y() + item.height() - 107, 16, 16);
}

QRect FileConst::BadgeRect(const QRect& item)
{
    return QRect(item.x() + 8, item.y() + 8, 30, 30);
}

QRect FileConst::CoverRect(const QRect& item)
{
    // On a 280-high item the zone is 200 high, which leaves the bottom 80 for the name and the
    // bar.
    return QRect(item.x(), item.y(), item.width(), item.height() - 80);
}
