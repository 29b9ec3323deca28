#include "qtreader/src/service/bookservice/NoteClock.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>

#include <QDateTime>

#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/src/service/bookservice/NoteClockDBService.h"

namespace {

// A kept offset is written again only when a reply measures one this much apart: replies come often, the offset
// moves little.
constexpr qint64 kRewriteMilliseconds = 1000;
// The largest offset a reply can measure: a reply's time and a device's clock are both below 10^14 ms. A kept one
// beyond (a damaged reader database) is no offset.
constexpr qint64 kLargestOffset = 200000000000000LL;

std::atomic<qint64 (*)()> s_deviceClock {nullptr};
std::atomic<qint64> s_offset {0};
// Whether this process knows the offset: measured from a reply, or read from the table (or found missing there).
std::atomic<bool> s_known {false};
std::mutex s_knowing; // orders the reading of the kept offset against a reply's measuring
std::atomic<bool> s_kept {false}; // whether s_keptOffset is what the table holds
std::atomic<qint64> s_keptOffset {0};

qint64 deviceNow()
{
    qint64 (*clock)() = s_deviceClock.load();
    return clock != nullptr ? clock() : QDateTime::currentMSecsSinceEpoch();
}

// Before the first reply of this run: the offset kept from an earlier one, for the note service configured now.
void readKeptOffset()
{
    std::lock_guard<std::mutex> knowing(s_knowing);
    if (s_known.load()) {
        return;
    }
    const std::optional<qint64> kept = NoteClockDBService().loadOffset(WebServiceConfig::noteBaseUrl());
    if (kept && *kept > -kLargestOffset && *kept < kLargestOffset) {
        s_offset.store(*kept);
        s_keptOffset.store(*kept);
        s_kept.store(true);
    }
    s_known.store(true);
}

} // namespace

qint64 NoteClock::now()
{
    if (!s_known.load()) {
        readKeptOffset();
    }
    return deviceNow() + s_offset.load();
}

qint64 NoteClock::stampAfter(qint64 previous)
{
    const qint64 next = previous < std::numeric_limits<qint64>::max() ? previous + 1 : previous;
    return std::max(now(), next);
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
    const qint64 offset = static_cast<qint64>(value) - deviceNow();
    {
        std::lock_guard<std::mutex> knowing(s_knowing);
        s_offset.store(offset);
        s_known.store(true);
    }
    // Kept for the next start of the program, which stamps in the service's time before its first reply.
    if (!s_kept.load() || std::llabs(offset - s_keptOffset.load()) >= kRewriteMilliseconds) {
        if (NoteClockDBService().saveOffset(WebServiceConfig::noteBaseUrl(), offset)) {
            s_keptOffset.store(offset);
            s_kept.store(true);
        }
    }
}

void NoteClock::setDeviceClockForTest(qint64 (*clock)())
{
    s_deviceClock.store(clock);
}

void NoteClock::resetForTest()
{
    std::lock_guard<std::mutex> knowing(s_knowing);
    s_offset.store(0);
    s_known.store(false);
    s_kept.store(false);
    s_keptOffset.store(0);
}
