/*
 * Fits text into a pixel width in a given font by eliding its right end when needed.
 */
#include "qtreader/common/src/service/QStringService.h"

#include <QFontMetrics>

QStringService::QStringService(QObject* parent)
    : QObject(parent)
{ }

QString QStringService::elidedText(const QFont& font, const QString& text, int width)
{
    const QFontMetrics metrics(font);
    // A text exactly `width` pixels wide is elided too.
    if (metrics.horizontalAdvance(text) >= width) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    return text;
}
