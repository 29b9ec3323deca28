#ifndef READCORE_TESTS_QTREADER_COMMON_SERVICE_MESSAGECAPTURE_H
#define READCORE_TESTS_QTREADER_COMMON_SERVICE_MESSAGECAPTURE_H

#include <mutex>

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects what is written to the debug stream while it lives, for the tests of the database classes. The list
// starts empty with each capture. Thread-safety: messages may come from any thread (a service's worker threads log
// while a test runs); messages() hands out a copy taken under the capture's lock. Captures are made and ended on the
// tests' thread only.
class MessageCapture
{
public:
    MessageCapture()
    {
        clear();
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // What was written so far.
    static QStringList messages()
    {
        const std::lock_guard<std::mutex> lock(mutex());
        return list();
    }
    static void clear()
    {
        const std::lock_guard<std::mutex> lock(mutex());
        list().clear();
    }

private:
    static QStringList& list()
    {
        static QStringList written;
        return written;
    }
    static std::mutex& mutex()
    {
        static std::mutex lock;
        return lock;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        list().append(text);
    }
    QtMessageHandler m_previous;
};

#endif // READCORE_TESTS_QTREADER_COMMON_SERVICE_MESSAGECAPTURE_H
