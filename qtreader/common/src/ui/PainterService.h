#ifndef READCORE_QTREADER_COMMON_SRC_UI_PAINTERSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_PAINTERSERVICE_H

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVector>

#include "qtreader/common/src/ui/GlyphRunCache.h"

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
    // (0 normal, 1 italic, 2 oblique) and the family when `family` is not null (null: the previous family
    // stays); then the painter's font becomes that font (unless it is that font already).
    // A family given makes the font anew as textFont() makes it, so that a family this machine lacks falls back
    // to the face the text was measured in, whatever faces the interface font lists; an empty one is the
    // application font's family, as for textFont().
    virtual void setFont(int pixelSize, bool bold, bool underline, int style, bool strikeOut, const QString* family);
    // Turns Antialiasing and TextAntialiasing on and draws the text with its baseline starting at `point`. With a
    // glyph cache set, a character in a font without underline or strike-out is drawn from its kept glyphs (the
    // same pixels, without shaping it again), unless the painter scales or turns what it draws or its device has
    // a pixel ratio other than 1. Such glyphs reach the painter together with those of the characters drawn after
    // them in the same face and pen, as one run, when the next call of this adapter comes (any call but
    // stateChanges() and fontMetrics()), when the cache is set again or when the adapter goes: in the order drawn,
    // the same pixels, in the pen they were drawn with. Meanwhile the painter's transformation, clip and
    // composition must not change but through this adapter.
    virtual void drawText(const QPointF& point, const QString& text);
    // The cache drawText() keeps the glyphs of characters in (null: none). Borrowed; it must outlive its use here.
    // The glyphs drawn so far reach the painter first.
    void setGlyphCache(GlyphRunCache* cache);
    // How many times the pen, brush, font or render hints were set through this adapter so far: while the count
    // stays the same, the painter draws with the pen and font it was last given here.
    quint64 stateChanges() const { return m_stateChanges; }
    // The device pixels to one of the painter's pixels (2 on most high-density screens); 1 without a device.
    qreal devicePixelRatio() const;

    // The font a text of `pixelSize` pixels (none set below 1) in `family` (empty: the application font's) is
    // measured and painted in, bold (weight 75) and in `style` as asked. It names that family alone, with no
    // style hint: a family this machine lacks becomes the face the font configuration puts in its place, the same
    // for the measuring and the painting, and not one of the interface font's families.
    static QFont textFont(int pixelSize, const QString& family, bool bold, QFont::Style style);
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
    // From now on nothing is drawn on or below the row `bottom`, within the clip the painter had; unclip() gives
    // the painter that clip back (pen, brush and font stay as they are).
    virtual void clipBelow(int bottom);
    virtual void unclip();
    // Draws the text as drawText() does, only what falls in the columns from `left` up to (not including) `right`,
    // within the clip the painter has (a bound beyond 2^24 pixels: none on that side); the painter's clip, pen and
    // font are as before afterwards.
    virtual void drawTextBetween(const QPointF& point, const QString& text, int left, int right);
    // The painter's current font.
    virtual QFont currentFont() const;

private:
    // Adds the glyphs of a kept run, drawn with its start at `point`, to those gathered (handing the painter those
    // first when the run's face or flags differ from theirs).
    void gatherGlyphs(const QPointF& point, const GlyphRunCache::Piece& piece);
    // Hands the painter the glyphs drawText() has gathered, as one run.
    void drawGatheredGlyphs();

    QPen pen;
    QFont font;
    QPainter* painter;
    GlyphRunCache* m_glyphs = nullptr;
    // The painter's clip before clipBelow(), while clipped.
    bool m_clipped = false;
    bool m_hadClip = false;
    QRegion m_clipBefore;
    quint64 m_stateChanges = 0;
    // The font setFont() handed the painter last, and the painter's font right after.
    QFont m_handedFont;
    QFont m_painterFont;
    // The solid pen setPenColor() gave the painter last.
    bool m_hasSolidPen = false;
    QPen m_solidPen;
    // The arguments of the last setFont() that named a family, and whether there was one.
    bool m_hasTextFont = false;
    int m_textPixelSize = 0;
    bool m_textBold = false;
    int m_textStyle = 0;
    QString m_textFamily;
    // Glyphs of characters drawn from the glyph cache and not yet handed to the painter, all in one face and with
    // the same run flags, at their places on the device. Drawing a run costs a fixed setup, and the first drawing
    // of a glyph measures the run's last glyph once more: a line of characters goes as one run, not one run each.
    QRawFont m_gatheredFace;
    QGlyphRun::GlyphRunFlags m_gatheredFlags;
    QPen m_gatheredPen; // the painter's pen when they were drawn
    QVector<quint32> m_gatheredGlyphs;
    QVector<QPointF> m_gatheredPositions;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_PAINTERSERVICE_H
