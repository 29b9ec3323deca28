#ifndef READCORE_TESTS_SUPPORT_RECORDINGPAINTERSERVICE_H
#define READCORE_TESTS_SUPPORT_RECORDINGPAINTERSERVICE_H

#include <vector>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "qtreader/common/src/ui/PainterService.h"

class QPainter;

// A painter adapter that records every call the page painting makes and still paints (into whatever the painter
// paints on, usually a QImage), so a test can check both the exact calls and the pixels.
//
// Each call records its arguments and the painter's state right after it: the pen, the brush and the font that
// a drawing call used.
//
//     QImage image(800, 600, QImage::Format_ARGB32);
//     QPainter painter(&image);
//     RecordingPainterService recorder(&painter);
//     service.drawPageNumber(0, 100, 7, 120, &recorder);
//     const auto texts = recorder.callsNamed("drawText");
//
// Interface thread only. The painter is borrowed and must outlive the recorder.
class RecordingPainterService : public PainterService
{
public:
    struct Call
    {
        QString name; // the operation: "setPen", "drawLine", "drawText", ...
        std::vector<int> numbers; // integer arguments in order (coordinates, sizes; a drawText point rounded)
        QString text; // drawText's text; setFont's family
        QColor colour; // setPenColor's or setBrushColor's colour
        QPen pen; // the painter's pen after the call
        QBrush brush; // the painter's brush after the call
        QFont font; // the painter's font after the call
        QPainterPath path; // drawPath's path
        QSize pixmapSize; // a drawn pixmap's size
        QPointF point; // drawText's baseline start
        int renderHints = 0; // setRenderHints' hints
    };

    explicit RecordingPainterService(QPainter* painter);

    void setPen(const QPen& pen) override;
    void setPenColor(const QColor& color) override;
    void setBrushColor(const QColor& color) override;
    void setFont(int pixelSize, bool bold, bool underline, int style, bool strikeOut, const QString* family) override;
    void drawText(const QPointF& point, const QString& text) override;
    // Recorded as "drawTextBetween" (numbers: left, right; its text and point), then the drawText it makes.
    void drawTextBetween(const QPointF& point, const QString& text, int left, int right) override;
    void drawLine(int x1, int y1, int x2, int y2) override;
    void drawRect(int x, int y, int width, int height) override;
    void drawEllipse(int x, int y, int width, int height) override;
    void drawPixmap(int x, int y, int width, int height, const QPixmap& pixmap) override;
    void drawPixmap(int x, int y, const QPixmap& pixmap, const QRect& source) override;
    void setBrush(const QBrush& brush) override;
    void setRenderHints(QPainter::RenderHints hints, bool on) override;
    void drawPath(const QPainterPath& path) override;

    const std::vector<Call>& calls() const { return m_calls; }
    // The calls of one operation, in order.
    std::vector<Call> callsNamed(const QString& name) const;
    // The drawText calls whose text is `text`.
    std::vector<Call> textsDrawn(const QString& text) const;
    // The texts drawn, in order.
    QStringList drawnTexts() const;
    void clear() { m_calls.clear(); }

private:
    Call& record(const QString& name, std::vector<int> numbers = {});

    QPainter* const m_painter;
    std::vector<Call> m_calls;
};

#endif // READCORE_TESTS_SUPPORT_RECORDINGPAINTERSERVICE_H
