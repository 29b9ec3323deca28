#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_QTTIMES_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_QTTIMES_H

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/formats/client/Times.h"

// The engine's millisecond clock on the reader side: wall-clock milliseconds since 1970-01-01 UTC, for the timing
// lines of the engine's log.
//
// Thread-safety: the start time is atomic, so a clock may be read from any thread. Ownership: the engine owns
// every clock it asks for (ReaderClientService::createTimes).
class QTTimes : public Times
{
public:
    QTTimes() = default;
    ~QTTimes() override;

    // Keeps the current time as the start and returns it.
    int64_t start() override;
    // `prefix` directly followed by the milliseconds since start() in decimal ("%lld"), no separator.
    std::string elapsed(const std::string& prefix) override;
    int64_t now() override;

private:
    std::atomic<int64_t> m_start {0};
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_QTTIMES_H
