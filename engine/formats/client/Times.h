#ifndef READCORE_ENGINE_FORMATS_CLIENT_TIMES_H
#define READCORE_ENGINE_FORMATS_CLIENT_TIMES_H

#include <cstdint>
#include <string>

// A millisecond clock the reader side provides (ClientService::createTimes); the engine uses it for the timing
// lines of its log. Thread-safety: one clock per user.
class Times
{
public:
    Times() = default;
    virtual ~Times() = default;
    Times(const Times&) = delete;
    Times& operator=(const Times&) = delete;

    // Reads the clock (milliseconds since the epoch), keeps it as the start and returns it.
    virtual int64_t start() = 0;
    // `prefix` followed by the milliseconds since the start, in decimal.
    virtual std::string elapsed(const std::string& prefix) = 0;
    // Milliseconds since the epoch.
    virtual int64_t now() = 0;
};

#endif // READCORE_ENGINE_FORMATS_CLIENT_TIMES_H
