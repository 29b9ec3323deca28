/*
 * Gives frameless top-level windows a draggable caption and resizable borders by watching left
 * presses application-wide. installOn() registers the object as both native and ordinary filter.
 * The native filter declines everything, and eventFilter() does the work through frameHitTest().
 */
#include "qtreader/common/src/ui/WinMsgFilter.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include "qtreader/common/src/ui/FramelessWindow.h"

WinMsgFilter::WinMsgFilter(QObject* parent)
    : QObject(parent)
{ }

WinMsgFilter::~WinMsgFilter()
{
    // The native filter is removed only while the application still exists. The ordinary event
    // filter needs no removal, because Qt drops it when this object is destroyed.
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr) {
        application->removeNativeEventFilter(this);
    }
}

bool WinMsgFilter::nativeEventFilter(const QByteArray& eventType, void* message, long* result)
{
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    Q_UNUSED(result)
    return false;
}

void WinMsgFilter::installOn(QCoreApplication* application)
{
    application->installNativeEventFilter(this);
    application->installEventFilter(this);
}

bool WinMsgFilter::eventFilter(QObject* watched, QEvent* event)
{
    // isWindowType() makes the later cast to QWindow valid, so presses on widgets are ignored.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWindowType()) {
        return false;
    }
    auto* mouseEvent = static_cast<QMouseEvent*>(event);
    if (mouseEvent->button() != Qt::LeftButton) {
        return false;
    }
    auto* window = static_cast<QWindow*>(watched);
    const Qt::WindowFlags flags = window->flags();
    // Masking out the window type leaves only plain windows; a frameless dialog, popup or tool
    // window fails this test.
    if (!flags.testFlag(Qt::FramelessWindowHint) || (flags & Qt::WindowType_Mask) != Qt::Window) {
        return false;
    }
    if (window->windowStates().testFlag(Qt::WindowFullScreen)) {
        return false;
    }
    const int code = frameHitTest(window->frameGeometry(), mouseEvent->globalPos());
    if (code == FrameHitCaption) {
        // The call returns true only when the platform started the move, and that consumes the
        // press; false lets the press reach the window.
        return window->startSystemMove();
    }
    // A maximised window has no borders to resize.
    const Qt::Edges edges = frameEdgesOfHitCode(code);
    if (edges != Qt::Edges() && !window->windowStates().testFlag(Qt::WindowMaximized)) {
        return window->startSystemResize(edges);
    }
    return false;
}
