#ifndef READCORE_ENGINE_FOUNDATION_BASE_APPLOGGER_H
#define READCORE_ENGINE_FOUNDATION_BASE_APPLOGGER_H

#include <cstdint>
#include <string>

// The engine's diagnostics sink. Engine code never writes log files: every line goes through the AppLogger that
// the process-wide LogInstanceProducer hands out. Each line is a tag (usually the class name, or
// "Class::method " for one-off lines; trailing blanks are part of the tag) plus a message, and sometimes a
// number. Tags, messages and C texts are UTF-8 byte strings; a null C text counts as empty.
//
// The level of a call decides nothing in the implementations we ship; it is kept so the engine's call sites
// say what kind of line they write.
//
// Thread-safety: every implementation must accept calls from any thread at the same time.
// Lifetime: a logger lives until the process ends; callers keep the pointer without owning it.
class AppLogger
{
public:
    AppLogger() = default;
    virtual ~AppLogger() = default;
    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    virtual void debug(const std::string& message) = 0;
    virtual void info(const std::string& message) = 0;
    virtual void debug(const std::string& tag, const std::string& message, int32_t value) = 0;
    virtual void info(const std::string& tag, const std::string& message, int32_t value) = 0;
    virtual void info(const std::string& tag, const char* text, int32_t value) = 0;
    virtual void info(const std::string& tag, const char* text) = 0;
    virtual void info(const std::string& tag, const std::string& message) = 0;
    virtual void error(const std::string& tag, const std::string& message) = 0;
    virtual void warn(const std::string& tag, const std::string& message) = 0;
    virtual void debug(const std::string& tag, const std::string& message) = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_APPLOGGER_H
