#include "qtreader/common/src/ui/PainterService.h"

#include <QPainterPath>
#include <QPixmap>

PainterService::PainterService(QPainter* painter)
    : painter(painter)
{
    painter->setRenderHints(
        QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform | QPainter::Qt4CompatiblePainting, true);
}

PainterService::~PainterService() = default;

void PainterService::setPen(const QPen& pen)
{
    painter->setPen(pen);
}

void PainterService::setPenColor(const QColor& color)
{
    pen.setColor(color);
    painter->setPen(color);
}

void PainterService::setBrushColor(const QColor& color)
{
    if (!color.isValid()) {
        return;
    }
    painter->setBrush(QBrush(color, Qt::SolidPattern));
}

void PainterService::setFont(int pixelSize, bool bold, bool underline, int style, bool strikeOut, const QString* family)
{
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
    if (family != nullptr && !family->isEmpty()) {
        font.setFamily(*family);
    }
    // Handing the painter the font it has already would make it resolve a new one for the next text all the same.
    if (painter->font() == font) {
        return;
    }
    painter->setFont(font);
}

void PainterService::drawText(const QPointF& point, const QString& text)
{
    constexpr QPainter::RenderHints kTextHints = QPainter::Antialiasing | QPainter::TextAntialiasing;
    if ((painter->renderHints() & kTextHints) != kTextHints) {
        painter->setRenderHints(kTextHints, true);
    }
    painter->drawText(point, text);
}

void PainterService::drawLine(int x1, int y1, int x2, int y2)
{
    painter->drawLine(x1, y1, x2, y2);
}

void PainterService::drawRect(int x, int y, int width, int height)
{
    painter->drawRect(x, y, width, height);
}

void PainterService::drawEllipse(int x, int y, int width, int height)
{
    painter->drawEllipse(x, y, width, height);
}

void PainterService::drawPixmap(int x, int y, int width, int height, const QPixmap& pixmap)
{
    painter->drawPixmap(QRect(x, y, width, height), pixmap);
}

void PainterService::drawPixmap(int x, int y, const QPixmap& pixmap, const QRect& source)
{
    painter->drawPixmap(QPointF(x, y), pixmap, QRectF(source));
}

void PainterService::setBrush(const QBrush& brush)
{
    painter->setBrush(brush);
}

void PainterService::setRenderHints(QPainter::RenderHints hints, bool on)
{
    painter->setRenderHints(hints, on);
}

void PainterService::drawPath(const QPainterPath& path)
{
    painter->drawPath(path);
}

QFontMetrics PainterService::fontMetrics() const
{
    return painter->fontMetrics();
}
