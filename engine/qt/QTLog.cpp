/*
 * Turns every logger call into one qDebug line. Engine texts are converted from UTF-8 and written
 * alone, as tag and message, or as tag, message and value, with fixed gap items between them.
 * Debug, info, warn and error all share the same writers, so the level never appears in the
 * output, and nothing is kept between calls.
 */
#include "engine/qt/QTLog.h"

#include <QDebug>
#include <QString>

namespace {

// Written as separate items, so qDebug quotes each gap and adds its own blanks around it, as in
// the header's sample lines.
const QString kTagGap = QStringLiteral("    ");
const QString kValueGap = QStringLiteral("   ");

QString fromEngine(const std::string& text)
{
    // The explicit length keeps embedded NUL bytes instead of ending the text at the first one.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QString fromEngine(const char* text)
{
    // A null pointer becomes an empty QString instead of being read.
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

void writeMessage(const QString& message)
{
    qDebug() << message;
}

void writeLine(const QString& tag, const QString& message)
{
    qDebug() << tag << kTagGap << message;
}

void writeLine(const QString& tag, const QString& message, int32_t value)
{
    qDebug() << tag << kTagGap << message << kValueGap << value;
}

} // namespace

void QTLog::debug(const std::string& message)
{
    writeMessage(fromEngine(message));
}

void QTLog::info(const std::string& message)
{
    writeMessage(fromEngine(message));
}

void QTLog::debug(const std::string& tag, const std::string& message, int32_t value)
{
    writeLine(fromEngine(tag), fromEngine(message), value);
}

void QTLog::info(const std::string& tag, const std::string& message, int32_t value)
{
    writeLine(fromEngine(tag), fromEngine(message), value);
}

// The const char* overloads go through the null-tolerant conversion, so a null text logs as an
// empty item.
void QTLog::info(const std::string& tag, const char* text, int32_t value)
{
    writeLine(fromEngine(tag), fromEngine(text), value);
}

void QTLog::info(const std::string& tag, const char* text)
{
    writeLine(fromEngine(tag), fromEngine(text));
}

void QTLog::info(const std::string& tag, const std::string& message)
{
    writeLine(fromEngine(tag), fromEngine(message));
}

void QTLog::error(const std::string& tag, const std::string& message)
{
    writeLine(fromEngine(tag), fromEngine(message));
}

void QTLog::warn(const std::string& tag, const std::string& message)
{
    writeLine(fromEngine(tag), fromEngine(message));
}

void QTLog::debug(const std::string& tag, const std::string& message)
{
    writeLine(fromEngine(tag), fromEngine(message));
}
