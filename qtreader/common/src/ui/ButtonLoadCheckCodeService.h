#ifndef READCORE_QTREADER_COMMON_SRC_UI_BUTTONLOADCHECKCODESERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_BUTTONLOADCHECKCODESERVICE_H

#include <QObject>
#include <QPointer>

class QPushButton;
class QTimer;

// Turns the button that requests a verification code into a countdown: start() disables the button and shows
// the remaining seconds, one tick every 990 ms; at 0 the button shows tr("loadInvitCode") and is enabled again.
// Starting again while it runs restarts it from the new value.
//
// Thread-safety: interface thread only.
// Ownership: the button is not owned (a deleted button stops the countdown); the timer is a child.
class ButtonLoadCheckCodeService : public QObject
{
    Q_OBJECT
public:
    // The service has no parent; its timer is created and connected, not started.
    explicit ButtonLoadCheckCodeService(QPushButton* button);

    // Counts down from `seconds`, or from 120 when it is below 1.
    void start(int seconds);

    int getRemainingSeconds() const { return remainingSeconds; }
    // Test seam: the tick interval instead of 990 ms.
    void setTickIntervalForTest(int milliseconds);

public slots:
    void updateCheckCodeButtonText();

private:
    int remainingSeconds = 0;
    QPointer<QPushButton> button;
    QTimer* timer;
    int m_tickInterval = 990;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_BUTTONLOADCHECKCODESERVICE_H
