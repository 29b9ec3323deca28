#include "qtreader/common/src/ui/PainterService.h"

#include <algorithm>

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>
#include <QTransform>

#include "qtreader/common/src/ui/GlyphRunCache.h"

PainterService::PainterService(QPainter* painter)
    : painter(painter)
{
    painter->setRenderHints(
        QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform | QPainter::Qt4CompatiblePainting, true);
}

PainterService::~PainterService()
{
    drawGatheredGlyphs();
}

void PainterService::setGlyphCache(GlyphRunCache* cache)
{
    drawGatheredGlyphs();
    m_glyphs = cache;
}

void PainterService::drawGatheredGlyphs()
{
    if (m_gatheredGlyphs.isEmpty()) {
        return;
    }
    if (!painter->isActive()) { // ended before the adapter went: it draws nothing more
        m_gatheredGlyphs.resize(0);
        m_gatheredPositions.resize(0);
        return;
    }
    QGlyphRun run;
    run.setRawFont(m_gatheredFace);
    run.setFlags(m_gatheredFlags);
    run.setRawData(m_gatheredGlyphs.constData(), m_gatheredPositions.constData(), m_gatheredGlyphs.size());
    // A pen set on the painter itself since (not through this adapter) is not theirs.
    const QPen current = painter->pen();
    const bool ownPen = current == m_gatheredPen;
    if (!ownPen) {
        painter->setPen(m_gatheredPen);
    }
    painter->drawGlyphRun(QPointF(0, 0), run);
    if (!ownPen) {
        painter->setPen(current);
    }
    m_gatheredGlyphs.resize(0);
    m_gatheredPositions.resize(0);
}

void PainterService::gatherGlyphs(const QPointF& point, const GlyphRunCache::Piece& piece)
{
    if (!m_gatheredGlyphs.isEmpty()
        && (m_gatheredFlags != piece.flags || !(m_gatheredFace == piece.face) || !(painter->pen() == m_gatheredPen))) {
        drawGatheredGlyphs();
    }
    if (m_gatheredGlyphs.isEmpty()) {
        m_gatheredFace = piece.face;
        m_gatheredFlags = piece.flags;
        m_gatheredPen = painter->pen();
    }
    m_gatheredGlyphs.append(piece.glyphs);
    // The painter puts each glyph at the run's start plus the glyph's position: the same sum here, to the bit.
    for (const QPointF& position : piece.positions) {
        m_gatheredPositions.append(point + position);
    }
}

void PainterService::setPen(const QPen& pen)
{
    drawGatheredGlyphs();
    ++m_stateChanges;
    painter->setPen(pen);
}

void PainterService::setPenColor(const QColor& color)
{
    ++m_stateChanges;
    // Every character of a page sets its colour: a pen that has it already is left alone (setting it anew would
    // make the pen's brush again), and so is a painter that has this pen already.
    if (pen.color() != color) {
        pen.setColor(color);
    }
    if (m_hasSolidPen && m_solidPen.color() == color && painter->pen() == m_solidPen) {
        return;
    }
    drawGatheredGlyphs();
    m_solidPen = QPen(color);
    m_hasSolidPen = true;
    painter->setPen(m_solidPen);
}

void PainterService::setBrushColor(const QColor& color)
{
    drawGatheredGlyphs();
    ++m_stateChanges;
    if (!color.isValid()) {
        return;
    }
    painter->setBrush(QBrush(color, Qt::SolidPattern));
}

QFont PainterService::textFont(int pixelSize, const QString& family, bool bold, QFont::Style style)
{
    // A font made from the family has data of its own; a default-constructed one would share the application
    // font's, which another thread may use at the same time.
    const QString name = family.isEmpty() ? QGuiApplication::font().family() : family;
    QFont made(name);
    // Set, so that a painter never adds the families or the style hint of its device's font.
    made.setFamilies(QStringList(name));
    made.setStyleHint(QFont::AnyStyle);
    if (pixelSize >= 1) {
        made.setPixelSize(pixelSize);
    }
    made.setWeight(bold ? QFont::Bold : QFont::Normal);
    made.setStyle(style);
    return made;
}

void PainterService::setFont(int pixelSize, bool bold, bool underline, int style, bool strikeOut, const QString* family)
{
    ++m_stateChanges;
    // An empty family is the application font's, as textFont() and the measuring read it: never the family of
    // whatever was drawn before.
    if (family != nullptr) {
        const int size = pixelSize > 0 ? pixelSize : font.pixelSize();
        // The words of a page mostly share a font: it is made anew only when it changes.
        if (!m_hasTextFont || size != m_textPixelSize || bold != m_textBold || style != m_textStyle
            || *family != m_textFamily) {
            font = textFont(size, *family, bold,
                            style == 1       ? QFont::StyleItalic
                                : style == 2 ? QFont::StyleOblique
                                             : QFont::StyleNormal);
            m_hasTextFont = true;
            m_textPixelSize = size;
            m_textBold = bold;
            m_textStyle = style;
            m_textFamily = *family;
        }
        font.setUnderline(underline);
        font.setStrikeOut(strikeOut);
    } else {
        m_hasTextFont = false;
        if (pixelSize > 0) {
            font.setPixelSize(pixelSize);
        }
        font.setWeight(bold ? 75 : 50);
        font.setUnderline(underline);
        font.setStrikeOut(strikeOut);
        switch (style) {
        case 1:
            font.setStyle(QFont::StyleItalic);
            break;
        case 2:
            font.setStyle(QFont::StyleOblique);
            break;
        default:
            font.setStyle(QFont::StyleNormal);
            break;
        }
    }
    // Handing the painter the font it has already would make it resolve a new one for the next text all the same.
    // The font handed last, and the painter's own font made of it, compare at a glance while neither changed.
    if ((font == m_handedFont && painter->font() == m_painterFont) || painter->font() == font) {
        return;
    }
    drawGatheredGlyphs();
    painter->setFont(font);
    m_handedFont = font;
    m_painterFont = painter->font();
}

void PainterService::drawText(const QPointF& point, const QString& text)
{
    constexpr QPainter::RenderHints kTextHints = QPainter::Antialiasing | QPainter::TextAntialiasing;
    if ((painter->renderHints() & kTextHints) != kTextHints) {
        drawGatheredGlyphs();
        painter->setRenderHints(kTextHints, true);
    }
    // Only where the kept glyphs are known to give the same pixels: no scaling, rotation or device pixel ratio.
    if (m_glyphs != nullptr && painter->layoutDirection() != Qt::RightToLeft
        && painter->worldTransform().type() <= QTransform::TxTranslate && painter->device() != nullptr
        && painter->device()->devicePixelRatioF() == 1.0) {
        const QFont& current = painter->font();
        if (!current.underline() && !current.strikeOut() && !current.overline()) {
            if (const GlyphRunCache::Kept* kept = m_glyphs->keptOf(current, text)) {
                if (painter->pen().style() == Qt::NoPen) {
                    return; // drawText draws nothing without a pen
                }
                for (const GlyphRunCache::Piece& piece : kept->pieces) {
                    gatherGlyphs(point, piece);
                }
                return;
            }
        }
    }
    drawGatheredGlyphs();
    painter->drawText(point, text);
}

void PainterService::drawLine(int x1, int y1, int x2, int y2)
{
    drawGatheredGlyphs();
    painter->drawLine(x1, y1, x2, y2);
}

void PainterService::drawRect(int x, int y, int width, int height)
{
    drawGatheredGlyphs();
    painter->drawRect(x, y, width, height);
}

void PainterService::clipBelow(int bottom)
{
    // Characters gathered before the clip were meant to be drawn whole.
    drawGatheredGlyphs();
    if (!m_clipped) {
        m_clipped = true;
        m_hadClip = painter->hasClipping();
        m_clipBefore = m_hadClip ? painter->clipRegion() : QRegion();
    }
    // As wide and as high above as any device.
    constexpr int kFar = 1 << 24;
    painter->setClipRect(QRect(QPoint(-kFar, -kFar), QPoint(kFar, bottom - 1)), Qt::IntersectClip);
}

void PainterService::unclip()
{
    if (!m_clipped) {
        return;
    }
    // Characters gathered under the clip are cut by it.
    drawGatheredGlyphs();
    m_clipped = false;
    if (m_hadClip) {
        painter->setClipRegion(m_clipBefore);
    } else {
        painter->setClipping(false);
    }
    m_clipBefore = QRegion();
}

void PainterService::drawTextBetween(const QPointF& point, const QString& text, int left, int right)
{
    // Beyond any device (and QRect's reach) on each side.
    constexpr int kFar = 1 << 24;
    left = std::max(left, -kFar);
    right = std::min(right, kFar);
    if (right <= left) {
        return;
    }
    // Characters gathered before were meant to be drawn whole, and those of this text are cut.
    drawGatheredGlyphs();
    painter->save();
    painter->setClipRect(QRect(QPoint(left, -kFar), QPoint(right - 1, kFar)), Qt::IntersectClip);
    drawText(point, text);
    drawGatheredGlyphs();
    painter->restore();
}

void PainterService::drawEllipse(int x, int y, int width, int height)
{
    drawGatheredGlyphs();
    painter->drawEllipse(x, y, width, height);
}

qreal PainterService::devicePixelRatio() const
{
    const QPaintDevice* device = painter != nullptr ? painter->device() : nullptr;
    return device != nullptr ? device->devicePixelRatioF() : 1.0;
}

void PainterService::drawPixmap(int x, int y, int width, int height, const QPixmap& pixmap)
{
    drawGatheredGlyphs();
    painter->drawPixmap(QRect(x, y, width, height), pixmap);
}

void PainterService::drawPixmap(int x, int y, const QPixmap& pixmap, const QRect& source)
{
    drawGatheredGlyphs();
    painter->drawPixmap(QPointF(x, y), pixmap, QRectF(source));
}

void PainterService::setBrush(const QBrush& brush)
{
    drawGatheredGlyphs();
    ++m_stateChanges;
    painter->setBrush(brush);
}

void PainterService::setRenderHints(QPainter::RenderHints hints, bool on)
{
    drawGatheredGlyphs();
    ++m_stateChanges;
    painter->setRenderHints(hints, on);
}

void PainterService::drawPath(const QPainterPath& path)
{
    drawGatheredGlyphs();
    painter->drawPath(path);
}

QFontMetrics PainterService::fontMetrics() const
{
    return painter->fontMetrics();
}

QFont PainterService::currentFont() const
{
    return painter->font();
}
