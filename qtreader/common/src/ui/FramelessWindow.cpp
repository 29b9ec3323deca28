/*
 * Holds the helpers that frameless windows share. frameHitTest sorts a global point into caption,
 * border or client zones, and frameEdgesOfHitCode turns a border result into the edges to resize.
 * The caption insets are file-scope integers read by every hit test, so setting them affects every
 * window. The remaining functions add drop shadows and size or place widgets against the primary
 * screen's available area.
 */
#include "qtreader/common/src/ui/FramelessWindow.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

// These are shared by every window; frameHitTest reads them each time it is called.
int s_titleBarLeftMargin = 0;
int s_titleBarRightMargin = 300;

const int kCaptionTop = 3;
const int kCaptionHeight = 60;
const int kBorderRows = 5;
const int kBorderColumns = 10;

// The primary screen's available area; empty without a screen.
QRect availableArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

} // namespace

void setTitleBarLeftMargin(int margin)
{
    s_titleBarLeftMargin = margin;
}

void setTitleBarRightMargin(int margin)
{
    s_titleBarRightMargin = margin;
}

int titleBarLeftMargin()
{
    return s_titleBarLeftMargin;
}

int titleBarRightMargin()
{
    return s_titleBarRightMargin;
}

int frameHitTest(const QRect& windowRect, const QPoint& point)
{
    const int left = windowRect.x();
    const int top = windowRect.y();
    const int right = windowRect.x() + windowRect.width();
    const int bottom = windowRect.y() + windowRect.height();
    const int x = point.x();
    const int y = point.y();

    // Row 1 and column 1 are the middle cells; a point outside every border band stays there and
    // counts as client area.
    int row = 1;
    // The top band is tested before the bottom band, so a window less than 10 pixels tall reports
    // its top row.
    if (top <= y && y < top + kBorderRows) {
        row = 0;
    } else if (bottom - kBorderRows <= y && y < bottom) {
        row = 2;
    }
    int column = 1;
    if (left <= x && x < left + kBorderColumns) {
        column = 0;
    } else if (right - kBorderColumns <= x && x < right) {
        column = 2;
    }

    // The caption test comes before the border cells, so it takes over most of the top band from y
    // = top + 3 on. Example: window (0, 0, 800, 600), right inset 300: the point (400, 2) is
    // FrameHitTop, (400, 3) is FrameHitCaption, and (600, 3) is FrameHitTop, because 600 > 500.
    if (left + s_titleBarLeftMargin <= x && x <= right - s_titleBarRightMargin && top + kCaptionTop <= y
        && y <= top + kCaptionTop + kCaptionHeight) {
        return FrameHitCaption;
    }
    static const int kCells[3][3] = {
        {FrameHitTopLeft, FrameHitTop, FrameHitTopRight},
        {FrameHitLeft, FrameHitClient, FrameHitRight},
        {FrameHitBottomLeft, FrameHitBottom, FrameHitBottomRight},
    };
    // Example: in the same window, the point (795, 598) falls in row 2, column 2, which is
    // FrameHitBottomRight.
    return kCells[row][column];
}

Qt::Edges frameEdgesOfHitCode(int code)
{
    switch (code) {
    case FrameHitLeft:
        return Qt::LeftEdge;
    case FrameHitRight:
        return Qt::RightEdge;
    case FrameHitTop:
        return Qt::TopEdge;
    case FrameHitTopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case FrameHitTopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case FrameHitBottom:
        return Qt::BottomEdge;
    case FrameHitBottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case FrameHitBottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        // FrameHitClient, FrameHitCaption and any unknown code resize nothing.
        return {};
    }
}

QGraphicsDropShadowEffect* addShadow(int blurRadius, const QColor& color, QWidget* widget)
{
    auto* effect = new QGraphicsDropShadowEffect(widget);
    // A zero offset spreads the shadow evenly around all four sides.
    effect->setOffset(0, 0);
    effect->setColor(color);
    effect->setBlurRadius(blurRadius);
    widget->setGraphicsEffect(effect);
    return effect;
}

QGraphicsDropShadowEffect* addDefaultShadow(QWidget* widget)
{
    return addShadow(5, QColor(QStringLiteral("#414141")), widget);
}

QRect clientRectOfFrame(QWidget* widget)
{
    const QRect geometry = widget->geometry();
    const int titleBarHeight = widget->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QRect(geometry.x() + 6, geometry.y() + titleBarHeight + 4, geometry.width() - 13,
                 geometry.height() - titleBarHeight - 10);
}

void setGeometryInScreen(int x, int y, const QSize& size, QWidget* widget)
{
    const QRect area = availableArea();
    // Only the sizes are checked against the area. Example: area 1920 wide, x 1000, width 1000:
    // 2000 > 1920, so the width becomes 1920 - 1010 = 910.
    if (size.width() <= area.width() && size.height() <= area.height()) {
        int width = size.width();
        int height = size.height();
        if (x + width > area.width()) {
            width = area.width() - (x + 10);
        }
        if (y + height > area.height()) {
            height = area.height() - (y + 10);
        }
        widget->setGeometry(x, y, width, height);
        return;
    }
    // When the size does not fit, the requested position is ignored as well.
    widget->setGeometry(100, 100, area.width() - 200, area.height() - 200);
}

bool isLargerThanScreen(const QSize& size)
{
    const QRect area = availableArea();
    return size.width() > area.width() || size.height() > area.height();
}

void initWindowGeometry(QWidget* widget, const QSize& minimumSize, const QRect* savedGeometry)
{
    widget->setMinimumSize(minimumSize);
    if (savedGeometry != nullptr) {
        // The saved geometry is applied as it is, without checking it against the screen.
        widget->setGeometry(*savedGeometry);
        return;
    }
    const QRect area = availableArea();
    widget->resize(area.width() - 100, area.height() - 100);
    // The move reads width() and height() back, because the earlier minimum size can stop resize
    // from going smaller. Example: area 1920 × 1040 gives 1820 × 940 at (50, 50).
    widget->move((area.width() - widget->width()) / 2, (area.height() - widget->height()) / 2);
}
