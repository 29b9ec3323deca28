#ifndef READCORE_TESTS_SUPPORT_FAKETIMES_H
#define READCORE_TESTS_SUPPORT_FAKETIMES_H

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/formats/client/Times.h"

// A Times whose clock the test sets: now() is whatever setNow() gave last (0 at first).
class FakeTimes : public Times
{
public:
    void setNow(int64_t milliseconds) { m_now.store(milliseconds); }

    int64_t start() override;
    std::string elapsed(const std::string& prefix) override;
    int64_t now() override { return m_now.load(); }

private:
    std::atomic<int64_t> m_now {0};
    std::atomic<int64_t> m_start {0};
};

#endif // READCORE_TESTS_SUPPORT_FAKETIMES_H
