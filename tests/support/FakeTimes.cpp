/*
 * start() stores the current set time, and elapsed() appends now minus that start to the prefix.
 */
#include "tests/support/FakeTimes.h"

int64_t FakeTimes::start()
{
    m_start.store(m_now.load());
    return m_start.load();
}

std::string FakeTimes::elapsed(const std::string& prefix)
{
    return prefix + std::to_string(m_now.load() - m_start.load());
}
