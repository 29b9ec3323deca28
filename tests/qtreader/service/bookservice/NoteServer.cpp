/*
 * Runs a LumivelServer with the note endpoints for the tests and keeps its database in a file of a
 * temporary folder, so stop() and then start() keep the stored marks. Each start points
 * WebServiceConfig's note service at the new base URL with the test credentials. It also replaces
 * the static s_token with a new session of user "7", so an account() taken before a restart
 * carries the old token. seed, marks and lastFields read and write the server's noteMark table and
 * recorded requests directly. ServiceReport appends one Entry per received signal, in arrival
 * order, and waitFor counts them.
 */
#include "tests/qtreader/service/bookservice/NoteServer.h"

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

#include "platform/server/NoteEndpoints.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "tests/qtreader/common/http/LoopbackServer.h"

// m_maxPushBody is set before start() runs because start() hands it to addNoteEndpoints.
NoteServer::NoteServer()
    : m_maxPushBody(kMaxNotePushBody)
{
    start();
}

NoteServer::~NoteServer()
{
    stop();
}

void NoteServer::stop()
{
    // m_server can be null only if start() never ran; the destructor relies on this check.
    if (m_server != nullptr) {
        m_server->stop();
    }
}

void NoteServer::start()
{
    ServerConfig config;
    config.signSalt = kTestSalt;
    config.noteAppId = kNoteAppId;
    config.noteAppKey = kNoteAppKey;
    config.recordRequests = true;
    // The database lives in the folder, not in the server object, which is why a restart keeps the
    // marks.
    config.databasePath = m_folder.filePath("server.db");
    // The old server is destroyed before the new one is built over the same database file.
    m_server.reset();
    m_server = std::make_unique<LumivelServer>(config);
    addNoteEndpoints(*m_server, m_maxPushBody);
    std::string error;
    // Port 0 lets the system choose a free port. A failure is recorded as a test failure, but the
    // method still goes on to point the app at the server.
    if (!m_server->start(0, &error)) {
        ADD_FAILURE() << "cannot start the stand-in server: " << error;
    }
    WebServiceConfig::setNoteService(QString::fromStdString(m_server->baseUrl()), QString::fromLatin1(kNoteAppId),
                                     QString::fromLatin1(kNoteAppKey));
    // The token is taken after each start, from the server just started.
    s_token = tokenOf("7");
}

// The limit is read only when start() adds the endpoints, so changing it needs a full restart,
// which gives a new port and a new token.
void NoteServer::limitPushBody(std::size_t bytes)
{
    stop();
    m_maxPushBody = bytes;
    start();
}

ReaderAccountInfo NoteServer::account()
{
    // account() is static, so it hands out whatever token the most recent start() stored.
    ReaderAccountInfo account(QStringLiteral("7"), QString::fromLatin1(kNoteAppId), QString::fromLatin1(kNoteAppKey));
    account.token = s_token;
    return account;
}

QString NoteServer::tokenOf(const std::string& userId)
{
    return QString::fromStdString(m_server->createSession(userId));
}

// Columns not given as parameters are fixed: dataType 1, empty color, background '2', and empty
// ext2 and ext3.
int64_t NoteServer::seed(const std::string& bookId, int32_t type, int64_t start, int64_t end, int64_t updateTime,
                         const std::string& content, int32_t deleted, const std::string& extension,
                         const std::string& ext1, const std::string& userId)
{
    std::vector<SqlRow> rows;
    const bool stored = m_server->database().run(
        "INSERT INTO noteMark (userId, bookId, type, dataType, extension, content, color, background, startNumber, "
        "endNumber, deleted, updateTime, ext1, ext2, ext3) VALUES (?, ?, ?, 1, ?, ?, '', '2', ?, ?, ?, ?, ?, '', '') "
        "RETURNING id",
        {userId, bookId, static_cast<int64_t>(type), extension, content, start, end, static_cast<int64_t>(deleted),
         updateTime, ext1},
        &rows);
    EXPECT_TRUE(stored);
    // Returns -1 when the insert failed or returned no row; otherwise the new row's id from
    // RETURNING.
    return stored && !rows.empty() ? std::get<int64_t>(rows.front().front()) : -1;
}

QStringList NoteServer::marks(const std::string& bookId, const std::string& userId)
{
    std::vector<SqlRow> rows;
    EXPECT_TRUE(m_server->database().run(
        "SELECT startNumber, content, deleted FROM noteMark WHERE userId = ? AND bookId = ? ORDER BY startNumber",
        {userId, bookId}, &rows));
    QStringList result;
    // Each row becomes "startNumber|content|deleted", for example "300000700003|x|0".
    for (const SqlRow& row : rows) {
        result.append(QString::fromStdString(sqlText(row[0]) + "|" + sqlText(row[1]) + "|" + sqlText(row[2])));
    }
    return result;
}

QStringList NoteServer::lastFields(const std::string& path)
{
    QStringList fields;
    const QByteArray body = QByteArray::fromStdString(m_server->lastRequest(path).body);
    // The body is split on '&' before decoding, so an encoded '&' or '=' stays inside its value.
    // Empty pieces, such as those from an empty body, are skipped. fromPercentEncoding decodes
    // only %XX sequences and leaves '+' as it is.
    for (const QByteArray& pair : body.split('&')) {
        if (!pair.isEmpty()) {
            fields.append(QString::fromUtf8(QByteArray::fromPercentEncoding(pair)));
        }
    }
    return fields;
}

bool ServiceReport::waitFor(int count)
{
    // Counts every kind of entry, so a failure also ends the wait.
    return processEventsUntil([this, count] { return m_entries.size() >= count; });
}

void ServiceReport::onSuccess(qlonglong latest)
{
    m_entries.append(Entry {QStringLiteral("success"), latest, true, QString(), nullptr, nullptr});
}

void ServiceReport::onFail(const QString& message)
{
    m_entries.append(Entry {QStringLiteral("fail"), 0, false, message, nullptr, nullptr});
}

void ServiceReport::onFinishMark(const QPointer<Stress>& mark, bool ok, const QString& message)
{
    m_entries.append(Entry {QStringLiteral("finish"), 0, ok, message, mark, nullptr});
}

// The list is kept only as a pointer, for tests to compare with the list they passed in.
void ServiceReport::onFinishList(QList<QPointer<Stress>>* list, bool ok, const QString& message)
{
    m_entries.append(Entry {QStringLiteral("finish"), 0, ok, message, nullptr, list});
}
