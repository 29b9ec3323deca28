#ifndef READCORE_QTREADER_COMMON_SRC_UI_WINMSGFILTER_H
#define READCORE_QTREADER_COMMON_SRC_UI_WINMSGFILTER_H

#include <QAbstractNativeEventFilter>
#include <QObject>

class QCoreApplication;

// The application-wide filter that gives frameless windows their caption and resize borders.
//
// The desktop's frame messages do not exist on this platform, so nativeEventFilter() handles nothing. Instead,
// a left press in a frameless top-level window (not a dialog or popup, which drag themselves through
// WindowCommonService) is hit-tested with frameHitTest(): in the caption zone it starts the window manager's
// move, on a border its resize (QWindow::startSystemMove and startSystemResize). When the platform cannot do
// that, the press goes on to the window as usual.
//
// Thread-safety: interface thread only. Create it before the first window and keep it until the application
// ends.
class WinMsgFilter : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit WinMsgFilter(QObject* parent = nullptr);
    ~WinMsgFilter() override;
    Q_DISABLE_COPY(WinMsgFilter)

    // Always false here: there are no native frame messages to handle.
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

    // Installs this object as the application's native event filter and as its event filter.
    void installOn(QCoreApplication* application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_WINMSGFILTER_H
