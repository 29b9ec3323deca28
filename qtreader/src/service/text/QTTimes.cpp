/*
 * Measures wall-clock milliseconds with Qt's clock: start() stores the time atomically, and
 * elapsed() appends the difference since then to the caller's prefix.
 */
#include "qtreader/src/service/text/QTTimes.h"

#include <cstdio>

#include <QDateTime>

QTTimes::~QTTimes() = default;

int64_t QTTimes::start()
{
    const int64_t started = now();
    m_start.store(started);
    return started;
}

std::string QTTimes::elapsed(const std::string& prefix)
{
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(now() - m_start.load()));
    return prefix + digits;
}

int64_t QTTimes::now()
{
    return QDateTime::currentMSecsSinceEpoch();
}
