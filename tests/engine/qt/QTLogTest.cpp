/*
 * Checks the exact text QTLog hands to Qt's message logger for each of its logging calls.
 * MessageCapture swaps in its own handler for its lifetime and collects debug messages in a static
 * list; each case creates a fresh capture, so it sees exactly the one line its call produced. A
 * tagged message comes out as the quoted tag, a quoted four-space gap and the quoted text, then,
 * when a number is given, a quoted three-space gap and the bare number.
 */
#include "engine/qt/QTLog.h"

#include <string>

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

// Collects the messages Qt's message logger receives while it exists.
class MessageCapture
{
public:
    // Clears messages left by an earlier capture before installing the handler, so counts start at
    // zero.
    MessageCapture()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    // Restores whatever handler was installed before; copying is disabled so the restore happens
    // only once.
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    static const QStringList& messages() { return s_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtDebugMsg) {
            s_messages.append(message);
        }
    }

    // Static because the Qt handler is a plain function pointer with no context that could reach
    // an instance.
    static QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

QStringList MessageCapture::s_messages;

TEST(QTLogTest, EveryOperationWritesOneDebugLineInItsFormat)
{
    QTLog log;
    const char* cText = "C text";
    // Each case is a captureless lambda stored as a plain function pointer; cText is passed in
    // because such a lambda cannot capture it.
    struct Case
    {
        const char* name;
        void (*call)(QTLog&, const char*);
        QString expected;
    };
    // Only debug-type messages are collected, so the error and warn cases also expect one line:
    // they must arrive as debug messages too.
    const Case cases[] = {
        {"slot 1", [](QTLog& l, const char*) { l.debug(std::string("just a message")); },
         QStringLiteral("\"just a message\"")},
        {"slot 2", [](QTLog& l, const char*) { l.info(std::string("just a message")); },
         QStringLiteral("\"just a message\"")},
        {"slot 3", [](QTLog& l, const char*) { l.debug("Tag", std::string("count : "), -17); },
         QStringLiteral("\"Tag\" \"    \" \"count : \" \"   \" -17")},
        {"slot 4", [](QTLog& l, const char*) { l.info("Tag", std::string("count : "), 42); },
         QStringLiteral("\"Tag\" \"    \" \"count : \" \"   \" 42")},
        {"slot 5", [](QTLog& l, const char* c) { l.info("Tag", c, 3); },
         QStringLiteral("\"Tag\" \"    \" \"C text\" \"   \" 3")},
        {"slot 6", [](QTLog& l, const char* c) { l.info("Tag", c); }, QStringLiteral("\"Tag\" \"    \" \"C text\"")},
        {"slot 7", [](QTLog& l, const char*) { l.info("XMLParser::readDocument", std::string("inputStream == 0")); },
         QStringLiteral("\"XMLParser::readDocument\" \"    \" \"inputStream == 0\"")},
        {"slot 8", [](QTLog& l, const char*) { l.error("Tag", std::string("failed")); },
         QStringLiteral("\"Tag\" \"    \" \"failed\"")},
        {"slot 9", [](QTLog& l, const char*) { l.warn("Tag", std::string("failed")); },
         QStringLiteral("\"Tag\" \"    \" \"failed\"")},
        {"slot 10", [](QTLog& l, const char*) { l.debug("Tag", std::string("failed")); },
         QStringLiteral("\"Tag\" \"    \" \"failed\"")},
        {"trailing blanks of a tag are kept",
         [](QTLog& l, const char*) { l.info("Builder::build ", std::string("x")); },
         QStringLiteral("\"Builder::build \" \"    \" \"x\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so each case installs, clears and restores the handler on its
        // own.
        MessageCapture capture;
        c.call(log, cText);
        ASSERT_EQ(MessageCapture::messages().size(), 1);
        EXPECT_EQ(MessageCapture::messages().front().toStdString(), c.expected.toStdString());
    }
}

TEST(QTLogTest, NonAsciiTextArrivesAsTheSameCharacters)
{
    QTLog log;
    MessageCapture capture;
    // The UTF-8 bytes must come back as the same characters when the expected text is built with
    // fromUtf8.
    log.info("BookParser", std::string("\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 caf\xC3\xA9")); // 第一章 café
    ASSERT_EQ(MessageCapture::messages().size(), 1);
    EXPECT_EQ(MessageCapture::messages().front(), QString::fromUtf8("\"BookParser\" \"    \" \"第一章 café\""));
}

TEST(QTLogTest, NullCTextIsWrittenAsEmpty)
{
    QTLog log;
    MessageCapture capture;
    // A null C string must not fail; it is written as an empty quoted text.
    log.info("Tag", static_cast<const char*>(nullptr));
    ASSERT_EQ(MessageCapture::messages().size(), 1);
    EXPECT_EQ(MessageCapture::messages().front(), QStringLiteral("\"Tag\" \"    \" \"\""));
}

} // namespace
