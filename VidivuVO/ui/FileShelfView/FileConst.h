#ifndef READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILECONST_H
#define READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILECONST_H

#include <QRect>
#include <QSize>
#include <QString>

// The fixed measures of a shelf item and its hot zones, given the item's visual rectangle in the list view, and
// the mime type of shelf drags. Pure functions; any thread.
class FileConst
{
public:
    // One item: its picture (cover, badge, marks) above the name and the progress bar.
    static constexpr int kItemWidth = 150;
    static constexpr int kItemHeight = 280;
    // The cover inside the picture: at ((150 - width) / 2, 8), scaled to this size.
    static constexpr int kCoverWidth = 134;
    static constexpr int kCoverHeight = 184;
    static constexpr int kCoverTop = 8;

    // "image/x-file-book-icon": the dragged items' book ids, signed 64-bit, big-endian, in drag order.
    static const QString FILE_ICON_MIME_TYPES;

    static QSize itemSize() { return QSize(kItemWidth, kItemHeight); }
    // The name below the cover: x + 10, y + h - 75, w - 20, 70.
    static QRect BookTitleRect(const QRect& item);
    // The delete mark at the top right: x + w - 16, y, 16 x 16.
    static QRect DeleteMarkRect(const QRect& item);
    // The select mark near the cover's bottom right: x + w - 27, y + h - 107, 16 x 16.
    static QRect SelectMarkRect(const QRect& item);
    // The transfer badge on the cover's top left: x + 8, y + 8, 30 x 30.
    static QRect BadgeRect(const QRect& item);
    // The cover zone framed for a selected or hovered item: x, y, w, h - 80.
    static QRect CoverRect(const QRect& item);
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILECONST_H
