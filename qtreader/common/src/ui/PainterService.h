#ifndef READCORE_QTREADER_COMMON_SRC_UI_PAINTERSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_PAINTERSERVICE_H

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>

class QPainterPath;
class QPixmap;

// The painter adapter through which page painting draws: made on the stack around the widget's QPainter for one
// paint pass, it keeps a current pen and font and turns plain arguments (integers, colours, flags) into painter
// calls. All coordinates are device pixels.
//
// The operations are virtual so that a test can watch every call the page painting makes (and still paint).
//
// Thread-safety: the thread that owns the painter (the interface thread for widgets).
// Ownership: the painter is borrowed and must outlive the adapter; the adapter never ends or frees it.
class PainterService
{
public:
    // Keeps the painter and turns its render hints TextAntialiasing, SmoothPixmapTransform and
    // Qt4CompatiblePainting on.
    explicit PainterService(QPainter* painter);
    virtual ~PainterService();
    PainterService(const PainterService&) = delete;
    PainterService& operator=(const PainterService&) = delete;

    // The painter's pen becomes `pen`; the adapter's own pen does not change.
    virtual void setPen(const QPen& pen);
    // The adapter's pen takes the colour; the painter gets a solid pen of width 1 in that colour alone.
    virtual void setPenColor(const QColor& color);
    // A valid colour becomes the painter's solid brush; an invalid colour leaves the brush unchanged.
    virtual void setBrushColor(const QColor& color);
    // On the adapter's font, in this order: pixel size, weight (75 bold, else 50), underline, strike-out, style
    // (0 normal, 1 italic, 2 oblique) and the family when `family` is neither null nor empty (otherwise the
    // previous family stays); then the painter's font becomes that font (unless it is that font already).
    virtual void setFont(int pixelSize, bool bold, bool underline, int style, bool strikeOut, const QString* family);
    // Turns Antialiasing and TextAntialiasing on and draws the text with its baseline starting at `point`.
    virtual void drawText(const QPointF& point, const QString& text);
    virtual void drawLine(int x1, int y1, int x2, int y2);
    // Outline with the current pen, filled with the current brush.
    virtual void drawRect(int x, int y, int width, int height);
    virtual void drawEllipse(int x, int y, int width, int height);
    // The whole pixmap scaled into the target rectangle.
    virtual void drawPixmap(int x, int y, int width, int height, const QPixmap& pixmap);
    // The source rectangle of the pixmap, unscaled, with its top-left corner at (x, y).
    virtual void drawPixmap(int x, int y, const QPixmap& pixmap, const QRect& source);
    // The painter's brush becomes `brush` (Qt::NoBrush included).
    virtual void setBrush(const QBrush& brush);
    // Turns the painter's render hints `hints` on (or off).
    virtual void setRenderHints(QPainter::RenderHints hints, bool on = true);
    // The path outlined with the current pen and filled with the current brush.
    virtual void drawPath(const QPainterPath& path);
    // The metrics of the painter's current font.
    virtual QFontMetrics fontMetrics() const;

private:
    QPen pen;
    QFont font;
    QPainter* painter;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_PAINTERSERVICE_H
