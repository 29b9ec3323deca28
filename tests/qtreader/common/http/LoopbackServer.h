#ifndef READCORE_TESTS_QTREADER_COMMON_HTTP_LOOPBACKSERVER_H
#define READCORE_TESTS_QTREADER_COMMON_HTTP_LOOPBACKSERVER_H

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/server/LumivelServer.h"
#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/http/ResultListener.h"
#include "tests/support/TestFiles.h"

// Helpers shared by the HTTP tests: the stand-in server in-process on 127.0.0.1 port 0, and listeners that record
// what they hear and when they are deleted.

inline constexpr const char* kTestSalt = "test-salt-Zq8WmR1xYc4Kp0Lv7Nd2";
inline constexpr std::chrono::seconds kWait {30};

// The stand-in server with the test salt, its state in memory and its downloads from a temporary folder.
class LoopbackServer
{
public:
    LoopbackServer()
        : m_server(makeConfig(m_files.path()))
    {
        std::string error;
        if (!m_server.start(0, &error)) {
            ADD_FAILURE() << "cannot start the stand-in server: " << error;
        }
    }

    LumivelServer& server() { return m_server; }
    const TempFolder& files() const { return m_files; }
    QString url(const std::string& path) const { return QString::fromStdString(m_server.baseUrl() + path); }

private:
    static ServerConfig makeConfig(const std::string& filesRoot)
    {
        ServerConfig config;
        config.signSalt = kTestSalt;
        config.filesRoot = filesRoot;
        config.recordRequests = true;
        return config;
    }

    TempFolder m_files;
    LumivelServer m_server;
};

// A port on 127.0.0.1 that nothing listens on (taken from a listener that is closed again).
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// What a recording listener heard. Shared with the test, which outlives the listener.
struct ListenerLog
{
    struct Event
    {
        std::string kind; // "success", "fail" or "progress"
        int code = 0;
        QString message;
        QByteArray bytes;
        qint64 done = 0;
        qint64 total = 0;
        QThread* thread = nullptr;
        QString threadName;
    };

    std::mutex mutex;
    std::vector<Event> events; // Guarded by mutex.
    QThread* deletedOn = nullptr; // Guarded by mutex.
    std::promise<void> deleted;
    std::promise<void> reported;

    void add(Event event)
    {
        event.thread = QThread::currentThread();
        event.threadName = event.thread->objectName();
        const bool isResult = event.kind != "progress";
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            first = isResult && results().empty();
            events.push_back(std::move(event));
        }
        if (first) {
            reported.set_value();
        }
    }

    // REQUIRES: mutex held.
    std::vector<Event> results() const
    {
        std::vector<Event> found;
        for (const Event& event : events) {
            if (event.kind != "progress") {
                found.push_back(event);
            }
        }
        return found;
    }

    // Called by the listener's destructor: notes the deleting thread and signals the deletion.
    void markDeleted()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            deletedOn = QThread::currentThread();
        }
        deleted.set_value();
    }

    std::vector<Event> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    std::vector<Event> resultSnapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return results();
    }
};

// A business listener that records every call and signals its deletion.
class RecordingListener : public BusinessResultListener
{
public:
    explicit RecordingListener(std::shared_ptr<ListenerLog> log)
        : m_log(std::move(log))
    { }
    ~RecordingListener() override { m_log->markDeleted(); }

    void onSuccess(const QByteArray& reply) override
    {
        m_log->add({"success", 0, QString(), reply, 0, 0, nullptr, {}});
    }
    void onFail(int code, const QString& message) override
    {
        m_log->add({"fail", code, message, QByteArray(), 0, 0, nullptr, {}});
    }
    void onProgress(qint64 done, qint64 total) override
    {
        m_log->add({"progress", 0, QString(), QByteArray(), done, total, nullptr, {}});
    }

private:
    std::shared_ptr<ListenerLog> m_log;
};

// A raw-result listener that records every call and signals its deletion.
class RecordingRawListener : public ResultListener
{
public:
    explicit RecordingRawListener(std::shared_ptr<ListenerLog> log)
        : m_log(std::move(log))
    { }
    ~RecordingRawListener() override { m_log->markDeleted(); }

    void onSuccess(const QByteArray& reply) override
    {
        m_log->add({"success", 0, QString(), reply, 0, 0, nullptr, {}});
    }
    void onFail(const QByteArray& errorText) override
    {
        m_log->add({"fail", 0, QString::fromUtf8(errorText), errorText, 0, 0, nullptr, {}});
    }
    void onProgress(qint64 done, qint64 total) override
    {
        m_log->add({"progress", 0, QString(), QByteArray(), done, total, nullptr, {}});
    }

private:
    std::shared_ptr<ListenerLog> m_log;
};

// The single result of a finished request; fails the current test when there is not exactly one.
inline ListenerLog::Event onlyResult(ListenerLog& log)
{
    const auto results = log.resultSnapshot();
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? ListenerLog::Event() : results.front();
}

// Waits until the listener behind `log` has been deleted; false on the (generous) time limit.
inline bool waitUntilDeleted(ListenerLog& log)
{
    return log.deleted.get_future().wait_for(kWait) == std::future_status::ready;
}

// Runs this thread's event loop until `done()` holds; false on the (generous) time limit.
template<typename Predicate>
bool processEventsUntil(Predicate done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(std::chrono::milliseconds(kWait).count())) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

#endif // READCORE_TESTS_QTREADER_COMMON_HTTP_LOOPBACKSERVER_H
