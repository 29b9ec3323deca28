#ifndef READCORE_TESTS_QTREADER_COMMON_SERVICE_MESSAGECAPTURE_H
#define READCORE_TESTS_QTREADER_COMMON_SERVICE_MESSAGECAPTURE_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects what is written to the debug stream while it lives, for the tests of the database classes. The list
// starts empty with each capture. Thread-safety: the tests' thread only.
class MessageCapture
{
public:
    MessageCapture()
    {
        messages().clear();
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { messages().append(text); }
    QtMessageHandler m_previous;
};

#endif // READCORE_TESTS_QTREADER_COMMON_SERVICE_MESSAGECAPTURE_H
