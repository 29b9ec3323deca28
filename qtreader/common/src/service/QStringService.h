#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_QSTRINGSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_QSTRINGSERVICE_H

#include <QFont>
#include <QObject>
#include <QString>

// Text helpers for the interface. Needs a QGuiApplication (font metrics); interface thread only.
class QStringService : public QObject
{
    Q_OBJECT
public:
    explicit QStringService(QObject* parent = nullptr);

    // When the horizontal advance of `text` in `font` is at least `width` pixels: the text elided at its right end
    // to that width (with the ellipsis character); otherwise the text unchanged.
    static QString elidedText(const QFont& font, const QString& text, int width);
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_QSTRINGSERVICE_H
