#ifndef READCORE_QTREADER_COMMON_SRC_UI_SVGWIDGET_H
#define READCORE_QTREADER_COMMON_SRC_UI_SVGWIDGET_H

#include <QCursor>
#include <QString>
#include <QSvgWidget>
#include <QVariant>

class QEvent;
class QMouseEvent;

// A clickable SVG icon that swaps to its hover picture and shows the pointing-hand cursor while the pointer is
// over it. A press followed by a release within 4 pixels in both directions is a click: clicked() and then
// clicked(data, this), so that one slot can serve a whole row of icons. Presses and releases do not reach the
// parent.
//
// A missing SVG file shows nothing; the toolkit logs it.
// Thread-safety: interface thread only.
class SvgWidget : public QSvgWidget
{
    Q_OBJECT
public:
    explicit SvgWidget(QWidget* parent = nullptr);
    // Loads the normal file only when a file of that name exists.
    SvgWidget(const QVariant& data, const QString& normalFile, const QString& hoverFile, QWidget* parent = nullptr);

    // Stores both files and loads the normal one at once, without an existence test (the theme switch).
    void setSvgFiles(const QString& normalFile, const QString& hoverFile);
    void setData(const QVariant& data);
    QVariant getData() const { return data; }
    QString getNormalFile() const { return normalFile; }
    QString getHoverFile() const { return hoverFile; }

signals:
    void clicked();
    void clicked(QVariant data, SvgWidget* widget);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QVariant data;
    QString normalFile;
    QString hoverFile;
    int pressX = 0;
    int pressY = 0;
    QCursor savedCursor;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_SVGWIDGET_H
