#ifndef READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_LOGCAPTURE_H
#define READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_LOGCAPTURE_H

#include <mutex>

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every message of the debug stream (of any thread) while it lives, so that tests can look at what was
// logged. One at a time.
class LogCapture
{
public:
    LogCapture()
    {
        clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every message so far, one per entry.
    static QStringList lines()
    {
        std::lock_guard<std::mutex> lock(mutex());
        return messages();
    }
    // Whether a message contains `text`.
    static bool contains(const QString& text)
    {
        for (const QString& line : lines()) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }
    static void clear()
    {
        std::lock_guard<std::mutex> lock(mutex());
        messages().clear();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard<std::mutex> lock(mutex());
        messages().append(message);
    }
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }
    static QStringList& messages()
    {
        static QStringList instance;
        return instance;
    }

    static inline QtMessageHandler s_previous = nullptr;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_LOGCAPTURE_H
