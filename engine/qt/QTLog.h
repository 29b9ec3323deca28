#ifndef READCORE_ENGINE_QT_QTLOG_H
#define READCORE_ENGINE_QT_QTLOG_H

#include <cstdint>
#include <string>

#include "engine/foundation/base/AppLogger.h"

// The engine's logger on the Qt side: every call, whatever its level, becomes one debug message (qDebug) with
// Qt's default formatting: text items in double quotes, one blank between items. Engine texts are read as
// UTF-8. The lines look like this:
//   message only:              "message"
//   tag and message:           "tag" "    " "message"
//   tag, message and value:    "tag" "    " "message" "   " -17
// Thread-safety: keeps no state; callable from any thread (Qt's message logger is).
class QTLog : public AppLogger
{
public:
    QTLog() = default;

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
};

#endif // READCORE_ENGINE_QT_QTLOG_H
