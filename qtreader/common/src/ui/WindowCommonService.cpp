/*
 * Implements band dragging as an event filter on one widget. A press records its position, and
 * inside the band it also records the global origin and sets the dragging flag. Moves shift the
 * widget by the pointer's travel, and the release clears the flag.
 */
#include "qtreader/common/src/ui/WindowCommonService.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

WindowCommonService::WindowCommonService(QWidget* widget, int bandBottom, int bandTop, bool moveOnMouseMove,
                                         bool unusedFlag, const QSize& size, QObject* parent)
    : QObject(parent)
    , widget(widget)
    , bandBottom(bandBottom)
    , bandTop(bandTop)
    , size(size)
    , moveOnMouseMove(moveOnMouseMove)
{
    Q_UNUSED(unusedFlag)
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // screenArea stays an empty rectangle when there is no primary screen.
        screenArea = screen->availableGeometry();
    }
    if (widget != nullptr) {
        // With mouse tracking, moves arrive even with no button held; moveWindow() ignores them
        // unless a drag is active.
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
}

bool WindowCommonService::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouseEvent = static_cast<QMouseEvent*>(event);
        pressPosition = mouseEvent->pos();
        // Both bounds are exclusive: with bandTop 5 and bandBottom 30, y values 6 to 29 start a
        // drag, while 5 and 30 do not. The press is consumed either way.
        if (bandTop < pressPosition.y() && pressPosition.y() < bandBottom) {
            qDebug() << widget->objectName() << " mousePressEvent pointMoveQ : " << mouseEvent->globalPos();
            dragOrigin = mouseEvent->globalPos();
            dragging = true;
        }
        return true;
    }
    case QEvent::MouseMove:
        if (moveOnMouseMove) {
            moveWindow(static_cast<QMouseEvent*>(event));
            return true;
        }
        return false;
    case QEvent::HoverMove:
        return true;
    case QEvent::MouseButtonRelease:
        if (dragging) {
            emit windowChangePosOver();
        }
        dragging = false;
        return true;
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

void WindowCommonService::moveWindow(QMouseEvent* event)
{
    if (!dragging || widget == nullptr) {
        return;
    }
    const QPoint global = event->globalPos();
    if (dragOrigin == QPoint(-1, -1)) {
        dragOrigin = global;
        return;
    }
    // Example: a widget at (100,100) with origin (500,20) and the pointer at (510,25) moves to
    // (110,105). The origin then becomes (510,25), so each move adds only the new travel.
    widget->move(widget->pos() + (global - dragOrigin));
    dragOrigin = global;
}
