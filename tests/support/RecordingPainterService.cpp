/*
 * Wraps each PainterService state and drawing call: it forwards to the base so that the painter
 * really paints, then appends a Call through record(), which also takes the painter's pen, brush
 * and font as they are at that moment. Values that belong to one operation, such as the colour,
 * text, point, path, pixmap size or hints, are set on the reference that record() returns. The
 * query methods filter the recorded list by operation name or by drawn text.
 */
#include "tests/support/RecordingPainterService.h"

#include <cmath>
#include <utility>

#include <QPainter>
#include <QPixmap>
#include <QStringList>

RecordingPainterService::RecordingPainterService(QPainter* painter)
    : PainterService(painter)
    , m_painter(painter)
{ }

// Returns a reference into m_calls that holds only until the next push_back, so each caller fills
// it in before anything else is recorded.
RecordingPainterService::Call& RecordingPainterService::record(const QString& name, std::vector<int> numbers)
{
    Call call;
    call.name = name;
    call.numbers = std::move(numbers);
    call.pen = m_painter->pen();
    call.brush = m_painter->brush();
    call.font = m_painter->font();
    m_calls.push_back(call);
    return m_calls.back();
}

void RecordingPainterService::setPen(const QPen& pen)
{
    PainterService::setPen(pen);
    record(QStringLiteral("setPen"));
}

void RecordingPainterService::setPenColor(const QColor& color)
{
    PainterService::setPenColor(color);
    record(QStringLiteral("setPenColor")).colour = color;
}

void RecordingPainterService::setBrushColor(const QColor& color)
{
    PainterService::setBrushColor(color);
    record(QStringLiteral("setBrushColor")).colour = color;
}

void RecordingPainterService::setFont(int pixelSize, bool bold, bool underline, int style, bool strikeOut,
                                      const QString* family)
{
    PainterService::setFont(pixelSize, bold, underline, style, strikeOut, family);
    Call& call
        = record(QStringLiteral("setFont"), {pixelSize, bold ? 1 : 0, underline ? 1 : 0, style, strikeOut ? 1 : 0});
    if (family != nullptr) {
        call.text = *family;
    }
}

void RecordingPainterService::drawText(const QPointF& point, const QString& text)
{
    PainterService::drawText(point, text);
    Call& call = record(QStringLiteral("drawText"),
                        {static_cast<int>(std::lround(point.x())), static_cast<int>(std::lround(point.y()))});
    call.text = text;
    call.point = point;
}

void RecordingPainterService::drawTextBetween(const QPointF& point, const QString& text, int left, int right)
{
    // Unlike the other methods it records before forwarding, so its entry comes ahead of any call
    // the base makes through this recorder, and it carries the pen, brush and font from before the
    // drawing.
    Call& call = record(QStringLiteral("drawTextBetween"), {left, right});
    call.text = text;
    call.point = point;
    PainterService::drawTextBetween(point, text, left, right);
}

void RecordingPainterService::drawLine(int x1, int y1, int x2, int y2)
{
    PainterService::drawLine(x1, y1, x2, y2);
    record(QStringLiteral("drawLine"), {x1, y1, x2, y2});
}

void RecordingPainterService::drawRect(int x, int y, int width, int height)
{
    PainterService::drawRect(x, y, width, height);
    record(QStringLiteral("drawRect"), {x, y, width, height});
}

void RecordingPainterService::drawEllipse(int x, int y, int width, int height)
{
    PainterService::drawEllipse(x, y, width, height);
    record(QStringLiteral("drawEllipse"), {x, y, width, height});
}

void RecordingPainterService::drawPixmap(int x, int y, int width, int height, const QPixmap& pixmap)
{
    PainterService::drawPixmap(x, y, width, height, pixmap);
    record(QStringLiteral("drawPixmap"), {x, y, width, height}).pixmapSize = pixmap.size();
}

void RecordingPainterService::drawPixmap(int x, int y, const QPixmap& pixmap, const QRect& source)
{
    PainterService::drawPixmap(x, y, pixmap, source);
    // Named "drawPixmapPart" to tell it apart from the scaled overload; the numbers are the target
    // point followed by the source rectangle.
    record(QStringLiteral("drawPixmapPart"), {x, y, source.x(), source.y(), source.width(), source.height()}).pixmapSize
        = pixmap.size();
}

void RecordingPainterService::setBrush(const QBrush& brush)
{
    PainterService::setBrush(brush);
    record(QStringLiteral("setBrush"));
}

void RecordingPainterService::setRenderHints(QPainter::RenderHints hints, bool on)
{
    PainterService::setRenderHints(hints, on);
    // The hint flags are kept as their integer value; numbers holds only whether they were
    // switched on.
    record(QStringLiteral("setRenderHints"), {on ? 1 : 0}).renderHints = static_cast<int>(hints);
}

void RecordingPainterService::drawPath(const QPainterPath& path)
{
    PainterService::drawPath(path);
    record(QStringLiteral("drawPath")).path = path;
}

std::vector<RecordingPainterService::Call> RecordingPainterService::callsNamed(const QString& name) const
{
    std::vector<Call> found;
    for (const Call& call : m_calls) {
        if (call.name == name) {
            found.push_back(call);
        }
    }
    return found;
}

std::vector<RecordingPainterService::Call> RecordingPainterService::textsDrawn(const QString& text) const
{
    std::vector<Call> found;
    for (const Call& call : m_calls) {
        // drawTextBetween entries are not matched here, even when their text is the same.
        if (call.name == QLatin1String("drawText") && call.text == text) {
            found.push_back(call);
        }
    }
    return found;
}

QStringList RecordingPainterService::drawnTexts() const
{
    QStringList texts;
    for (const Call& call : m_calls) {
        if (call.name == QLatin1String("drawText")) {
            texts.append(call.text);
        }
    }
    return texts;
}
