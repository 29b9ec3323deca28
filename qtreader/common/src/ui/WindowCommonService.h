#ifndef READCORE_QTREADER_COMMON_SRC_UI_WINDOWCOMMONSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_WINDOWCOMMONSERVICE_H

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QMouseEvent;
class QWidget;

// Lets a widget be dragged by a horizontal band: a press with bandTop < y < bandBottom (widget coordinates)
// starts a drag; while dragging, mouse moves move the widget (when moveOnMouseMove is set); the release ends it
// and emits windowChangePosOver(). Presses, releases, double clicks and hover moves on the widget are consumed.
//
// Thread-safety: interface thread only.
// Ownership: the widget is not owned; the service lives as long as its creator keeps it (usually as a child of
// the widget).
class WindowCommonService : public QObject
{
    Q_OBJECT
public:
    // `unusedFlag` is accepted for the callers and not used; `size` is kept.
    WindowCommonService(QWidget* widget, int bandBottom, int bandTop, bool moveOnMouseMove, bool unusedFlag,
                        const QSize& size, QObject* parent = nullptr);

    bool isDragging() const { return dragging; }

signals:
    // Declared for the users; only windowChangePosOver() is emitted.
    void windowChangeSizeOver();
    void windowChangePosOver();
    void windowMax();
    void windowNormal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveWindow(QMouseEvent* event);

    QPointer<QWidget> widget;
    QRect screenArea;
    int bandBottom;
    int bandTop;
    QSize size;
    QPoint dragOrigin {-1, -1};
    QPoint pressPosition;
    bool dragging = false;
    bool moveOnMouseMove;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_WINDOWCOMMONSERVICE_H
