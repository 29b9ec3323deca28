#ifndef READCORE_TESTS_SUPPORT_CAPTURINGLOGGER_H
#define READCORE_TESTS_SUPPORT_CAPTURINGLOGGER_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/Mutex.h"

// One line the engine logged, as the engine handed it over.
struct LogLine
{
    int slot = 0; // which logger operation wrote it, numbered as AppLogger declares them from 1
    std::string tag;
    std::string message; // the message or C text
    bool hasValue = false;
    int32_t value = 0;
};

// An AppLogger for tests: records every line instead of printing it, so a test can assert the exact lines
// the engine wrote. Thread-safe: engine threads may log while a test reads.
class CapturingLogger : public AppLogger
{
public:
    CapturingLogger() = default;

    void debug(const std::string& message) override;
    void info(const std::string& message) override;
    void debug(const std::string& tag, const std::string& message, int32_t value) override;
    void info(const std::string& tag, const std::string& message, int32_t value) override;
    void info(const std::string& tag, const char* text, int32_t value) override;
    void info(const std::string& tag, const char* text) override;
    void info(const std::string& tag, const std::string& message) override;
    void error(const std::string& tag, const std::string& message) override;
    void warn(const std::string& tag, const std::string& message) override;
    void debug(const std::string& tag, const std::string& message) override;

    // Every line recorded since the last clear(), oldest first.
    std::vector<LogLine> lines() const;
    // The recorded lines with exactly this tag.
    std::vector<LogLine> linesWithTag(const std::string& tag) const;
    void clear();

private:
    void record(int slot, const std::string& tag, const std::string& message, bool hasValue, int32_t value);

    mutable Mutex m_mutex;
    std::vector<LogLine> m_lines GUARDED_BY(m_mutex);
};

#endif // READCORE_TESTS_SUPPORT_CAPTURINGLOGGER_H
