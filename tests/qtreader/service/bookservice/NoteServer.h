#ifndef READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_NOTESERVER_H
#define READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_NOTESERVER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include "platform/server/LumivelServer.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/Stress.h"
#include "tests/support/TestFiles.h"

// The test's own note-service credentials (the server accepts these, not the app's defaults).
inline constexpr const char* kNoteAppId = "654321";
inline constexpr const char* kNoteAppKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// The stand-in server with its note endpoints on 127.0.0.1 port 0, its state in a file that survives a stop and a
// new start, and the app's note-service address pointed at it. Requests are recorded.
class NoteServer
{
public:
    NoteServer();
    ~NoteServer();
    NoteServer(const NoteServer&) = delete;
    NoteServer& operator=(const NoteServer&) = delete;

    LumivelServer& server() { return *m_server; }
    // Stops the server: requests are refused from now on (the app's address still names its port).
    void stop();
    // Starts it again on a new port with the same state, and points the app at it.
    void start();
    // Restarts the server (as stop() and start()) refusing push bodies longer than `bytes` rather than the
    // service's own limit, so that a small push exceeds it.
    void limitPushBody(std::size_t bytes);

    // The account of user "7" with the test credentials and a session token of user 7 on the running server.
    static ReaderAccountInfo account();
    // A new session token of `userId` on this server.
    QString tokenOf(const std::string& userId);

    // Puts a mark straight into the server's state, with the given update time; returns its id.
    int64_t seed(const std::string& bookId, int32_t type, int64_t start, int64_t end, int64_t updateTime,
                 const std::string& content = "x", int32_t deleted = 0, const std::string& extension = "",
                 const std::string& ext1 = "", const std::string& userId = "7");
    // The marks the server holds for the user and book: "startNumber|content|deleted" by start.
    QStringList marks(const std::string& bookId, const std::string& userId = "7");
    // The form fields of the last request to `path` as "key=value" in body order (values decoded).
    QStringList lastFields(const std::string& path);

private:
    TempFolder m_folder;
    std::unique_ptr<LumivelServer> m_server;
    std::size_t m_maxPushBody;
    // The token account() hands out: a session of user 7 on the server started last.
    inline static QString s_token;
};

// What a service reported through its signal, received on the test thread (queued, as the interface thread
// receives it).
class ServiceReport : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString kind; // "success", "fail" or "finish"
        qint64 latest = 0;
        bool ok = false;
        QString message;
        QPointer<Stress> mark;
        void* list = nullptr;
    };

    // Waits (running this thread's events) until `count` reports arrived; false on the generous time limit.
    bool waitFor(int count = 1);
    const QVector<Entry>& entries() const { return m_entries; }
    const Entry& only() const { return m_entries.front(); }

public slots:
    void onSuccess(qlonglong latest);
    void onFail(const QString& message);
    void onFinishMark(const QPointer<Stress>& mark, bool ok, const QString& message);
    void onFinishList(QList<QPointer<Stress>>* list, bool ok, const QString& message);

private:
    QVector<Entry> m_entries;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_NOTESERVER_H
