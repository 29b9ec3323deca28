/*
 * Each AppLogger overload forwards to record() with a fixed slot number, the tag (empty for the
 * untagged overloads), the message and, for the overloads that take a value, that value with
 * hasValue set. record() builds the line outside the lock and appends it under the mutex. lines(),
 * linesWithTag() and clear() take the same mutex, so the readers return copies made at one moment.
 */
#include "tests/support/CapturingLogger.h"

#include "engine/foundation/base/MutexLock.h"

namespace {

std::string fromCText(const char* text)
{
    // A null C text is recorded as an empty message.
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

void CapturingLogger::debug(const std::string& message)
{
    record(1, std::string(), message, false, 0);
}

void CapturingLogger::info(const std::string& message)
{
    record(2, std::string(), message, false, 0);
}

void CapturingLogger::debug(const std::string& tag, const std::string& message, int32_t value)
{
    record(3, tag, message, true, value);
}

void CapturingLogger::info(const std::string& tag, const std::string& message, int32_t value)
{
    record(4, tag, message, true, value);
}

void CapturingLogger::info(const std::string& tag, const char* text, int32_t value)
{
    record(5, tag, fromCText(text), true, value);
}

void CapturingLogger::info(const std::string& tag, const char* text)
{
    record(6, tag, fromCText(text), false, 0);
}

void CapturingLogger::info(const std::string& tag, const std::string& message)
{
    record(7, tag, message, false, 0);
}

void CapturingLogger::error(const std::string& tag, const std::string& message)
{
    record(8, tag, message, false, 0);
}

void CapturingLogger::warn(const std::string& tag, const std::string& message)
{
    record(9, tag, message, false, 0);
}

void CapturingLogger::debug(const std::string& tag, const std::string& message)
{
    record(10, tag, message, false, 0);
}

std::vector<LogLine> CapturingLogger::lines() const
{
    MutexLock lock(&m_mutex);
    return m_lines;
}

std::vector<LogLine> CapturingLogger::linesWithTag(const std::string& tag) const
{
    MutexLock lock(&m_mutex);
    std::vector<LogLine> matching;
    for (const LogLine& line : m_lines) {
        // Tags are compared exactly, so untagged lines match only an empty tag.
        if (line.tag == tag) {
            matching.push_back(line);
        }
    }
    return matching;
}

void CapturingLogger::clear()
{
    MutexLock lock(&m_mutex);
    m_lines.clear();
}

void CapturingLogger::record(int slot, const std::string& tag, const std::string& message, bool hasValue, int32_t value)
{
    // Building the line before locking keeps the string copies out of the time the mutex is held.
    LogLine line;
    line.slot = slot;
    line.tag = tag;
    line.message = message;
    line.hasValue = hasValue;
    line.value = value;
    MutexLock lock(&m_mutex);
    m_lines.push_back(std::move(line));
}
