#ifndef READCORE_QTREADER_COMMON_SRC_UI_FRAMELESSWINDOW_H
#define READCORE_QTREADER_COMMON_SRC_UI_FRAMELESSWINDOW_H

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

class QGraphicsDropShadowEffect;
class QWidget;

// Helpers of the frameless windows: the caption zone and resize borders of the hit test, drop shadows and the
// placement of windows on the primary screen. Interface thread only; the caption insets are plain process-wide
// integers written and read on that thread.

// Hit-test results, with the values the window managers of the desktop use for them.
enum FrameHitCode : int {
    FrameHitClient = 1,
    FrameHitCaption = 2,
    FrameHitLeft = 10,
    FrameHitRight = 11,
    FrameHitTop = 12,
    FrameHitTopLeft = 13,
    FrameHitTopRight = 14,
    FrameHitBottom = 15,
    FrameHitBottomLeft = 16,
    FrameHitBottomRight = 17,
};

// The caption zone's left and right insets in pixels (initially 0 and 300); the caption height is 60. The
// window activated or resized last sets them; they apply to every window.
void setTitleBarLeftMargin(int margin);
void setTitleBarRightMargin(int margin);
int titleBarLeftMargin();
int titleBarRightMargin();

// Where `point` (global) lies in a window whose frame covers `windowRect` (global; right and bottom exclusive at
// x + width and y + height): FrameHitCaption when left + left inset <= x <= right - right inset and
// top + 3 <= y <= top + 63 (tested first); otherwise the border cell of the 5-pixel top and bottom rows and the
// 10-pixel left and right columns; otherwise FrameHitClient (not a border: the point is client area).
int frameHitTest(const QRect& windowRect, const QPoint& point);

// The window edges a border code resizes; none for FrameHitClient and FrameHitCaption.
Qt::Edges frameEdgesOfHitCode(int code);

// A new drop shadow effect with offset (0, 0), the colour and the blur radius, set on (and owned by) the widget.
QGraphicsDropShadowEffect* addShadow(int blurRadius, const QColor& color, QWidget* widget);
// addShadow(5, "#414141", widget).
QGraphicsDropShadowEffect* addDefaultShadow(QWidget* widget);

// The widget's geometry (x, y, w, h) less the system frame: (x + 6, y + t + 4, w - 13, h - t - 10), t being the
// style's title-bar height. The shelf window stores it as its saved position and size.
QRect clientRectOfFrame(QWidget* widget);

// Places `widget` at (x, y) with `size`, fitted to the width and height of the primary screen's available
// area A (its origin is not used): when the size fits in A, a width that would pass A's width from x becomes
// A.width - (x + 10), the height likewise with y; when the size does not fit, the geometry becomes
// (100, 100, A.width - 200, A.height - 200).
void setGeometryInScreen(int x, int y, const QSize& size, QWidget* widget);

// True when the size's width or height exceeds the primary screen's available area.
bool isLargerThanScreen(const QSize& size);

// Sets the minimum size, then the saved geometry when there is one; otherwise the size of the available area
// less 100 in each direction, centred in it (integer division).
void initWindowGeometry(QWidget* widget, const QSize& minimumSize, const QRect* savedGeometry);

#endif // READCORE_QTREADER_COMMON_SRC_UI_FRAMELESSWINDOW_H
