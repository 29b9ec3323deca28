/*
 * Drives the countdown with a repeating timer whose ticks call updateCheckCodeButtonText(), which
 * decrements the count and restores the button at zero.
 */
#include "qtreader/common/src/ui/ButtonLoadCheckCodeService.h"

#include <QPushButton>
#include <QTimer>

ButtonLoadCheckCodeService::ButtonLoadCheckCodeService(QPushButton* button)
    : QObject(nullptr)
    , button(button)
    , timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &ButtonLoadCheckCodeService::updateCheckCodeButtonText);
}

void ButtonLoadCheckCodeService::start(int seconds)
{
    // start(0) or start(-5) counts from 120; start(60) counts from 60.
    remainingSeconds = seconds < 1 ? 120 : seconds;
    if (button != nullptr) {
        // Fixing the current size stops the button from resizing as its text changes.
        button->setFixedSize(button->size());
        button->setText(QString::number(remainingSeconds));
        button->setEnabled(false);
    }
    timer->start(m_tickInterval);
}

void ButtonLoadCheckCodeService::setTickIntervalForTest(int milliseconds)
{
    m_tickInterval = milliseconds;
}

void ButtonLoadCheckCodeService::updateCheckCodeButtonText()
{
    if (button == nullptr) {
        timer->stop();
        return;
    }
    // From start(3): 3 is shown, the next ticks show 2 and 1, and the third tick restores the
    // button.
    remainingSeconds -= 1;
    if (remainingSeconds > 0) {
        button->setText(QString::number(remainingSeconds));
        return;
    }
    timer->stop();
    button->setText(tr("loadInvitCode"));
    button->setEnabled(true);
}
