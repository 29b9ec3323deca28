#ifndef READCORE_QTREADER_COMMON_SRC_UI_ICONSVGWIDGET_H
#define READCORE_QTREADER_COMMON_SRC_UI_ICONSVGWIDGET_H

#include <QCursor>
#include <QString>
#include <QSvgWidget>

class QEvent;

// An SVG icon that only hovers (hover picture and pointing-hand cursor); presses and releases go on to the
// parent widget, so a click on the icon inside a push button clicks the button.
// Thread-safety: interface thread only.
class IconSvgWidget : public QSvgWidget
{
    Q_OBJECT
public:
    // Loads the normal file only when it exists; the hover file is empty.
    explicit IconSvgWidget(const QString& normalFile = QString(), QWidget* parent = nullptr);

    // Stores both files and loads the normal one at once, without an existence test.
    void setSvgFiles(const QString& normalFile, const QString& hoverFile);
    QString getNormalFile() const { return normalFile; }
    QString getHoverFile() const { return hoverFile; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString normalFile;
    QString hoverFile;
    QCursor savedCursor;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_ICONSVGWIDGET_H
