#include "qtreader/src/service/bookservice/NoteClock.h"

#include <algorithm>
#include <atomic>

#include <QDateTime>

namespace {

std::atomic<qint64 (*)()> s_deviceClock {nullptr};
std::atomic<qint64> s_offset {0};

qint64 deviceNow()
{
    qint64 (*clock)() = s_deviceClock.load();
    return clock != nullptr ? clock() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace

qint64 NoteClock::now()
{
    return deviceNow() + s_offset.load();
}

qint64 NoteClock::stampAfter(qint64 previous)
{
    return std::max(now(), previous + 1);
}

void NoteClock::observeServerTime(const QJsonValue& serverTime)
{
    if (!serverTime.isDouble()) {
        return;
    }
    const double value = serverTime.toDouble();
    // Within a few thousand years of 1970 either way; anything else is no time.
    if (!(value > -1e14 && value < 1e14)) {
        return;
    }
    s_offset.store(static_cast<qint64>(value) - deviceNow());
}

void NoteClock::setDeviceClockForTest(qint64 (*clock)())
{
    s_deviceClock.store(clock);
}

void NoteClock::resetForTest()
{
    s_offset.store(0);
}
