#include "platform/server/NoteEndpoints.h"

#include <atomic>
#include <chrono>
#include <future>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerDatabase.h"
#include "tests/support/TestFiles.h"

namespace {

const char* const kAppId = "112233";
const char* const kAppKey = "ffeeddccbbaa99887766554433221100";
const char* const kFetch = "/reader/bookmark/fetch_new.shtml";
const char* const kPush = "/reader/bookmark/pushMark_new.shtml";

class NoteEndpointsTest : public ::testing::Test
{
protected:
    NoteEndpointsTest()
        : m_server(config())
    { }

    void SetUp() override
    {
        addNoteEndpoints(m_server);
        std::string error;
        ASSERT_TRUE(m_server.start(0, &error)) << error;
        m_token = m_server.createSession("7");
        m_otherToken = m_server.createSession("8");
    }

    static ServerConfig config()
    {
        ServerConfig c;
        c.signSalt = "note-test-salt";
        c.noteAppId = kAppId;
        c.noteAppKey = kAppKey;
        return c;
    }

    // Posts a form of `fields` (plus the credentials, user 7 with the user's token and book 42 unless given) and
    // returns the reply.
    QJsonObject post(const char* path, std::map<std::string, std::string> fields)
    {
        const std::string body = form(std::move(fields));
        httplib::Client client("127.0.0.1", m_server.port());
        // Pushes of a thousand marks and more take seconds under the sanitizers: the library's 5 s would cut them.
        client.set_read_timeout(60, 0);
        auto reply = client.Post(path, body, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        if (!reply) {
            return QJsonObject();
        }
        EXPECT_EQ(reply->status, 200);
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
    }

    // The form post() sends for `fields`.
    std::string form(std::map<std::string, std::string> fields) const
    {
        fields.emplace("appID", kAppId);
        fields.emplace("appKey", kAppKey);
        fields.emplace("token", fields.count("userId") != 0 && fields.at("userId") == "8" ? m_otherToken : m_token);
        fields.emplace("userId", "7");
        fields.emplace("bookId", "42");
        std::string body;
        for (const auto& field : fields) {
            body += field.first + "=" + QUrl::toPercentEncoding(QString::fromStdString(field.second)).toStdString()
                + "&";
        }
        return body;
    }

    static std::string mark(int64_t id, int64_t start, const char* content, int deleted = 0, int type = 2)
    {
        return QString::fromLatin1(R"({"id" : %1,"content" : "%2","extension" : "note","startNumber" : %3,)"
                                   R"("endNumber" : %4,"type" : %6,"dataType" : 1,"color" : "", "background" : "3", )"
                                   R"("deleted" : %5, "ext1" : "4","ext2" : "","ext3" : ""})")
            .arg(id)
            .arg(QString::fromUtf8(content))
            .arg(start)
            .arg(start + 2)
            .arg(deleted)
            .arg(type)
            .toStdString();
    }

    static int codeOf(const QJsonObject& reply) { return reply.value(QStringLiteral("code")).toInt(-1); }
    static QJsonArray dataOf(const QJsonObject& reply) { return reply.value(QStringLiteral("data")).toArray(); }

    LumivelServer m_server;
    std::string m_token; // user 7's
    std::string m_otherToken; // user 8's
};

TEST_F(NoteEndpointsTest, RefusesRequestsWithoutCredentialsOrFields)
{
    const struct
    {
        const char* name;
        const char* path;
        std::map<std::string, std::string> fields;
        int code;
    } cases[] = {
        {"wrong key", kFetch, {{"appKey", "00"}, {"lastUpdateTimes", "0"}}, 401},
        {"wrong id", kPush, {{"appID", "1"}, {"marks", "[]"}}, 401},
        {"no user", kFetch, {{"userId", ""}, {"lastUpdateTimes", "0"}}, 400},
        {"no book", kPush, {{"bookId", ""}, {"marks", "[]"}}, 400},
        {"time not a number", kFetch, {{"lastUpdateTimes", "soon"}}, 400},
        {"marks not an array", kPush, {{"marks", "{}"}}, 400},
        {"marks not JSON", kPush, {{"marks", "[{"}}, 400},
        {"a mark without a start", kPush, {{"marks", R"([{"id" : -1}])"}}, 400},
        {"a start beyond 64 bits", kPush, {{"marks", R"([{"id" : -1, "startNumber" : 1e300, "type" : 2}])"}}, 400},
        {"an id beyond 64 bits", kPush, {{"marks", R"([{"id" : 9.3e18, "startNumber" : 5, "type" : 2}])"}}, 400},
        {"an end below 64 bits", kPush, {{"marks", R"([{"startNumber" : 5, "endNumber" : -1e19}])"}}, 400},
        {"a kind beyond 64 bits as text",
         kPush,
         {{"marks", R"([{"startNumber" : 5, "type" : "99999999999999999999"}])"}},
         400},
        {"a start that is no whole number", kPush, {{"marks", R"([{"startNumber" : 5.5, "type" : 2}])"}}, 400},
        {"a time beyond 64 bits", kFetch, {{"lastUpdateTimes", "1e300"}}, 400},
        {"no token", kFetch, {{"token", ""}, {"lastUpdateTimes", "0"}}, 905},
        {"an unknown token", kPush, {{"token", "feedface"}, {"marks", "[]"}}, 905},
        {"another user's token: reading", kFetch, {{"userId", "8"}, {"token", "$7"}, {"lastUpdateTimes", "0"}}, 905},
        {"another user's token: deleting",
         kPush,
         {{"userId", "8"}, {"token", "$7"}, {"marks", "[" + mark(-1, 100, "gone", 1) + "]"}},
         905},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::map<std::string, std::string> fields = test.fields;
        if (fields.count("token") != 0 && fields.at("token") == "$7") {
            fields["token"] = m_token;
        }
        const QJsonObject reply = post(test.path, fields);
        EXPECT_EQ(codeOf(reply), test.code);
        EXPECT_FALSE(reply.value(QStringLiteral("errMsg")).toString().isEmpty());
    }
    EXPECT_EQ(dataOf(post(kFetch, {{"lastUpdateTimes", "0"}})).size(), 0) << "nothing refused was stored";
    httplib::Client client("127.0.0.1", m_server.port());
    auto get = client.Get(kFetch);
    ASSERT_TRUE(get);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(get->body)).object().value("code").toInt(), 405);
}

TEST_F(NoteEndpointsTest, StoresPushedMarksByIdOrStartAndAnswersThemAsStored)
{
    const QJsonObject first
        = post(kPush,
               {{"marks",
                 "[" + mark(-1, 300000700003, R"(a \"quoted\" text)") + "," + mark(-1, 300000800000, "second") + "]"}});
    ASSERT_EQ(codeOf(first), 200);
    EXPECT_EQ(first.value(QStringLiteral("errMsg")).toString(), QString());
    const QJsonArray stored = dataOf(first);
    ASSERT_EQ(stored.size(), 2);
    const QJsonObject a = stored[0].toObject();
    EXPECT_GE(a.value("id").toInt(), 1);
    EXPECT_EQ(a.value("content").toString(), QStringLiteral("a \"quoted\" text"));
    EXPECT_EQ(a.value("extension").toString(), QStringLiteral("note"));
    EXPECT_EQ(a.value("userID").toString(), QStringLiteral("7"));
    EXPECT_EQ(a.value("bookID").toString(), QStringLiteral("42"));
    EXPECT_EQ(a.value("startNumber").toDouble(), 300000700003.0);
    EXPECT_EQ(a.value("endNumber").toDouble(), 300000700005.0);
    EXPECT_EQ(a.value("type").toInt(), 2);
    EXPECT_EQ(a.value("background").toString(), QStringLiteral("3"));
    EXPECT_EQ(a.value("ext1").toString(), QStringLiteral("4"));
    const double firstTime = a.value("updateTime").toDouble();
    EXPECT_LT(firstTime, stored[1].toObject().value("updateTime").toDouble());

    // The same id, and then the same start without an id, change that mark; a deletion keeps it, flagged.
    const int id = a.value("id").toInt();
    const QJsonObject byId = post(kPush, {{"marks", "[" + mark(id, 300000700003, "changed") + "]"}});
    EXPECT_EQ(dataOf(byId)[0].toObject().value("id").toInt(), id);
    EXPECT_GT(dataOf(byId)[0].toObject().value("updateTime").toDouble(), firstTime);
    const QJsonObject byStart = post(kPush, {{"marks", "[" + mark(-1, 300000700003, "deleted", 1) + "]"}});
    EXPECT_EQ(dataOf(byStart)[0].toObject().value("id").toInt(), id);
    EXPECT_EQ(dataOf(byStart)[0].toObject().value("deleted").toInt(), 1);

    // Another user's mark at the same start is a mark of its own.
    const QJsonObject other = post(kPush, {{"userId", "8"}, {"marks", "[" + mark(id, 300000700003, "other") + "]"}});
    EXPECT_NE(dataOf(other)[0].toObject().value("id").toInt(), id);
}

// A huge push is stored in transactions of a bounded number of marks, and the database serves whoever waits for it
// in turn: a read waiting while the push stores its first transaction is answered before the push's next one, so it
// sees the push only partly stored; another account's fetches sent throughout the push are each answered. (Two
// transactions show it; note_push_bench times a push of 300,000 marks.)
TEST_F(NoteEndpointsTest, AHugePushLetsAnotherAccountBeServedMeanwhile)
{
    const int count = 101;
    std::string marks;
    for (int i = 0; i < count; ++i) {
        marks += (marks.empty() ? "[" : ",") + std::string(R"({"startNumber" : )") + std::to_string(i) + "}";
    }
    marks += "]";
    const std::string body = form({{"userId", "8"}, {"marks", marks}});
    const std::shared_future<QJsonObject> pushed
        = std::async(std::launch::async, [&] {
              httplib::Client client("127.0.0.1", m_server.port());
              client.set_read_timeout(120, 0);
              auto reply = client.Post(kPush, body, "application/x-www-form-urlencoded");
              return reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object() : QJsonObject();
          }).share();
    // Each thread asks its own copy of the shared state.
    const auto pushing = [](std::shared_future<QJsonObject> push) {
        return push.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    };
    std::future<int> fetched = std::async(std::launch::async, [&, pushed] {
        int answered = 0;
        while (pushing(pushed)) {
            EXPECT_EQ(codeOf(post(kFetch, {{"lastUpdateTimes", "0"}})), 200);
            ++answered;
        }
        return answered;
    });
    bool servedMeanwhile = false;
    while (pushing(pushed)) {
        std::vector<SqlRow> rows;
        ASSERT_TRUE(m_server.database().run("SELECT count(*) FROM noteMark WHERE userId = '8'", {}, &rows));
        const std::string stored = sqlText(rows.front().front());
        servedMeanwhile = servedMeanwhile || (stored != "0" && stored != std::to_string(count));
    }
    EXPECT_TRUE(servedMeanwhile) << "nothing waiting for the database was served while the push was stored";
    EXPECT_EQ(dataOf(pushed.get()).size(), count);
    EXPECT_GT(fetched.get(), 0);
}

// A push that fails in a later transaction puts back every mark it had stored or changed, with update times later
// than what a device may have fetched meanwhile, and leaves nothing to undo.
TEST_F(NoteEndpointsTest, APushFailingInALaterTransactionPutsEveryMarkBack)
{
    const QJsonObject before = dataOf(post(kPush, {{"marks", "[" + mark(-1, 5, "before") + "]"}}))[0].toObject();
    ASSERT_TRUE(m_server.database().run("CREATE TEMP TRIGGER refuseMark BEFORE INSERT ON noteMark"
                                        " WHEN NEW.content = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    std::string marks = "[" + mark(-1, 5, "after");
    // The refused mark is stored in the second transaction.
    for (int i = 0; i < 100; ++i) {
        marks += "," + mark(-1, 1000 + i, i == 99 ? "refused" : "new");
    }
    EXPECT_EQ(codeOf(post(kPush, {{"marks", marks + "]"}})), 500);

    const QJsonArray held = dataOf(post(kFetch, {{"lastUpdateTimes", "0"}}));
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0].toObject().value("content").toString(), QStringLiteral("before"));
    EXPECT_GT(held[0].toObject().value("updateTime").toDouble(), before.value("updateTime").toDouble());
    std::vector<SqlRow> rows;
    ASSERT_TRUE(m_server.database().run("SELECT (SELECT count(*) FROM notePush) + (SELECT count(*) FROM notePushUndo)",
                                        {}, &rows));
    EXPECT_EQ(sqlText(rows.front().front()), "0");
}

// A page bookmark (type 1) starts at a page's first word, where a note may start too: they are two marks, in
// either order, and an id never moves a mark onto the other kind's place.
TEST_F(NoteEndpointsTest, ABookmarkAndANoteAtOneStartAreTwoMarks)
{
    for (const bool bookMarkFirst : {false, true}) {
        SCOPED_TRACE(bookMarkFirst ? "bookmark first" : "note first");
        const int64_t start = bookMarkFirst ? 200 : 100;
        const std::string note = mark(-1, start, "note", 0, 5);
        const std::string bookMark = mark(-1, start, "bookmark", 0, 1);
        const QJsonObject first = post(kPush, {{"marks", "[" + (bookMarkFirst ? bookMark : note) + "]"}});
        const QJsonObject second = post(kPush, {{"marks", "[" + (bookMarkFirst ? note : bookMark) + "]"}});
        ASSERT_EQ(codeOf(second), 200);
        const int firstId = dataOf(first)[0].toObject().value("id").toInt();
        EXPECT_NE(dataOf(second)[0].toObject().value("id").toInt(), firstId);
        // The first mark's id with the other kind changes the other kind's mark, not the first.
        const QJsonObject byId
            = post(kPush, {{"marks", "[" + mark(firstId, start, "changed", 0, bookMarkFirst ? 5 : 1) + "]"}});
        EXPECT_NE(dataOf(byId)[0].toObject().value("id").toInt(), firstId);
    }
    QStringList stored;
    for (const QJsonValue& value : dataOf(post(kFetch, {{"lastUpdateTimes", "0"}}))) {
        const QJsonObject m = value.toObject();
        stored.append(QStringLiteral("%1|%2|%3")
                          .arg(m.value("startNumber").toInt())
                          .arg(m.value("type").toInt())
                          .arg(m.value("content").toString()));
    }
    stored.sort();
    EXPECT_EQ(stored, (QStringList {"100|1|changed", "100|5|note", "200|1|bookmark", "200|5|changed"}));
}

// The note endpoints of a server whose state is a file and whose clock the test sets; stopped and started again
// at will, as the app's run command restarts it.
class RestartedNoteServer
{
public:
    RestartedNoteServer() { start(); }

    void stop() { m_server.reset(); }
    std::string databasePath() const { return m_folder.filePath("server.db"); }

    void start()
    {
        m_server.reset();
        ServerConfig config;
        config.noteAppId = kAppId;
        config.noteAppKey = kAppKey;
        config.databasePath = m_folder.filePath("server.db");
        config.clock = [this] { return clock.load(); };
        m_server = std::make_unique<LumivelServer>(config);
        addNoteEndpoints(*m_server);
        std::string error;
        ASSERT_TRUE(m_server->start(0, &error)) << error;
    }

    // Posts `fields` as user `userId` in book 42 and returns the reply.
    QJsonObject post(const char* path, const std::string& userId, const std::map<std::string, std::string>& fields)
    {
        std::string body = "appID=" + std::string(kAppId) + "&appKey=" + kAppKey
            + "&token=" + m_server->createSession(userId) + "&userId=" + userId + "&bookId=42";
        for (const auto& field : fields) {
            body += "&" + field.first + "="
                + QUrl::toPercentEncoding(QString::fromStdString(field.second)).toStdString();
        }
        httplib::Client client("127.0.0.1", m_server->port());
        // A push of a few hundred marks takes seconds under the sanitizers: the library's 5 s would cut it.
        client.set_read_timeout(60, 0);
        auto reply = client.Post(path, body, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        return reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object() : QJsonObject();
    }

    // Pushes one mark at `start` with `content` as user `userId`; the mark's change time when `changeTime` > 0.
    QJsonObject push(const std::string& userId, int64_t start, const char* content, int deleted = 0,
                     int64_t changeTime = 0)
    {
        QString mark = QStringLiteral(R"({"id" : -1, "startNumber" : %1, "type" : 2, "content" : "%2", "deleted" : %3)")
                           .arg(start)
                           .arg(QString::fromUtf8(content))
                           .arg(deleted);
        if (changeTime > 0) {
            mark += QStringLiteral(R"(, "changeTime" : %1)").arg(changeTime);
        }
        const QJsonObject reply = post(kPush, userId, {{"marks", "[" + mark.toStdString() + "}]"}});
        EXPECT_EQ(reply.value("code").toInt(), 200);
        return reply.value("data").toArray().at(0).toObject();
    }

    // The contents of the marks fetched after `since`.
    QStringList fetch(const std::string& userId, qint64 since)
    {
        QStringList contents;
        const QJsonObject reply = post(kFetch, userId, {{"lastUpdateTimes", std::to_string(since)}});
        for (const QJsonValue& value : reply.value("data").toArray()) {
            contents.append(value.toObject().value("content").toString());
        }
        return contents;
    }

    std::atomic<std::int64_t> clock {1000000};

private:
    TempFolder m_folder;
    std::unique_ptr<LumivelServer> m_server;
};

// A mark's update time comes from the user's own stamp counter in the server's file: another account's big push
// does not move it, and after a restart with the clock where it was, a later change still has a later stamp, so a
// device fetching after the newest stamp it saw gets it.
TEST(NoteEndpointsFileTest, StampsComeFromTheUsersCounterAndGoOnAfterARestart)
{
    RestartedNoteServer server;
    std::string many;
    for (int i = 0; i < 200; ++i) {
        many += (many.empty() ? "[" : ",") + std::string(R"({"startNumber" : )") + std::to_string(1000 + i) + "}";
    }
    ASSERT_EQ(server.post(kPush, "8", {{"marks", many + "]"}}).value("data").toArray().size(), 200);
    const QJsonObject first = server.push("7", 100, "device A");
    EXPECT_EQ(first.value("updateTime").toDouble(), 1000000.0) << "another account's marks moved this one's stamps";
    const qint64 seen = static_cast<qint64>(server.push("7", 200, "device A again").value("updateTime").toDouble());

    server.start();
    EXPECT_GT(server.push("7", 300, "device B").value("updateTime").toDouble(), static_cast<double>(seen));
    EXPECT_EQ(server.fetch("7", seen), QStringList {"device B"});
}

// Two devices change one mark offline, and their pushes come in either order: the later change is held, whatever
// came last, and a push of an older change is answered with the later one.
TEST(NoteEndpointsFileTest, TheLaterChangeWinsWhicheverPushComesLast)
{
    const struct
    {
        const char* name;
        const char* older;
        int olderDeleted;
        const char* later;
        int laterDeleted;
    } cases[] = {
        {"edit then edit", "older edit", 0, "later edit", 0},
        {"edit then delete", "older edit", 0, "later deletion", 1},
        {"delete then edit", "older deletion", 1, "later edit", 0},
    };
    RestartedNoteServer server;
    int64_t start = 100;
    for (const auto& test : cases) {
        for (const bool olderLast : {false, true}) {
            SCOPED_TRACE(std::string(test.name) + (olderLast ? ", older pushed last" : ", later pushed last"));
            start += 100;
            server.push("7", start, "made before", 0, 500);
            const auto pushOlder = [&] { return server.push("7", start, test.older, test.olderDeleted, 1000); };
            const auto pushLater = [&] { return server.push("7", start, test.later, test.laterDeleted, 2000); };
            QJsonObject answer;
            if (olderLast) {
                pushLater();
                answer = pushOlder();
            } else {
                pushOlder();
                answer = pushLater();
            }
            EXPECT_EQ(answer.value("content").toString(), QString::fromUtf8(test.later)) << "the answer";
            EXPECT_EQ(answer.value("deleted").toInt(), test.laterDeleted);
            EXPECT_EQ(answer.value("changeTime").toDouble(), 2000.0);
            const QJsonObject held
                = server.post(kFetch, "7", {{"lastUpdateTimes", "0"}}).value("data").toArray().last().toObject();
            EXPECT_EQ(held.value("startNumber").toInt(), start);
            EXPECT_EQ(held.value("content").toString(), QString::fromUtf8(test.later)) << "what the server holds";
            EXPECT_EQ(held.value("deleted").toInt(), test.laterDeleted);
        }
    }
    // A peer that sends no change time changes at the moment its push is stored.
    const QJsonObject plain = server.push("7", start, "a peer's edit");
    EXPECT_EQ(plain.value("content").toString(), QStringLiteral("a peer's edit"));
    EXPECT_EQ(plain.value("changeTime").toDouble(), plain.value("updateTime").toDouble());
}

// A change time past the moment a push arrives, from a clock far ahead or a hostile peer, counts as that moment: the
// mark is changed again by the next later change instead of being held against every change until that time.
TEST(NoteEndpointsFileTest, AChangeTimeFromTheFutureCountsAsThePushsArrival)
{
    RestartedNoteServer server;
    const int64_t arrival = server.clock.load();
    const QJsonObject hostile = server.push("7", 100, "from the future", 0, 1000000000000000);
    EXPECT_EQ(hostile.value("changeTime").toDouble(), static_cast<double>(arrival));
    server.clock += 1000;
    const QJsonObject later = server.push("7", 100, "later edit", 0, arrival + 500);
    EXPECT_EQ(later.value("content").toString(), QStringLiteral("later edit"));
    EXPECT_EQ(server.fetch("7", 0), QStringList {"later edit"});
    // A change time before any other only loses to them; the mark stays changeable.
    server.push("7", 200, "long ago", 0, 1);
    EXPECT_EQ(server.push("7", 200, "now", 0, arrival + 600).value("content").toString(), QStringLiteral("now"));
}

// A server stopped while it stored a push puts the push's marks back at its next start.
TEST(NoteEndpointsFileTest, APushLeftUnfinishedIsUndoneAtTheNextStart)
{
    RestartedNoteServer server;
    server.push("7", 100, "before");
    const std::string file = server.databasePath();
    server.stop();
    {
        // What a push stopped part-way leaves: its record, the earlier state of the mark it changed, a mark it made.
        ServerDatabase left;
        ASSERT_TRUE(left.open(file));
        ASSERT_TRUE(left.run("INSERT INTO notePush (id, userId) VALUES (9, '7')"));
        ASSERT_TRUE(left.run("INSERT INTO notePushUndo (pushId, markId, existed, type, dataType, extension, content, "
                             "color, background, startNumber, endNumber, deleted, changeTime, ext1, ext2, ext3) "
                             "SELECT 9, id, 1, type, dataType, extension, content, color, background, startNumber, "
                             "endNumber, deleted, updateTime, ext1, ext2, ext3 FROM noteMark"));
        ASSERT_TRUE(left.run("UPDATE noteMark SET content = 'partial', updateTime = updateTime + 5"));
        ASSERT_TRUE(left.run("INSERT INTO noteMark (userId, bookId, type, startNumber, updateTime, content) VALUES "
                             "('7', '42', 2, 200, 1, 'made')"));
        ASSERT_TRUE(left.run("INSERT INTO notePushUndo (pushId, markId, existed) SELECT 9, id, 0 FROM noteMark "
                             "WHERE content = 'made'"));
    }
    server.start();
    EXPECT_EQ(server.fetch("7", 0), QStringList {"before"});
}

// A file of an earlier version (one mark per user, book and start) keeps its marks, and takes a bookmark beside a
// note from then on.
TEST(NoteEndpointsFileTest, AnEarlierFileKeepsItsMarksAndTakesBothKindsAtOneStart)
{
    TempFolder folder;
    const std::string path = folder.filePath("server.db");
    {
        ServerDatabase earlier;
        ASSERT_TRUE(earlier.open(path));
        ASSERT_TRUE(earlier.run("CREATE TABLE noteMark (id INTEGER PRIMARY KEY AUTOINCREMENT, userId TEXT NOT NULL,"
                                " bookId TEXT NOT NULL, type INTEGER NOT NULL DEFAULT 0, dataType INTEGER NOT NULL"
                                " DEFAULT 1, extension TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '',"
                                " color TEXT NOT NULL DEFAULT '', background TEXT NOT NULL DEFAULT '', startNumber"
                                " INTEGER NOT NULL, endNumber INTEGER NOT NULL DEFAULT 0, deleted INTEGER NOT NULL"
                                " DEFAULT 0, updateTime INTEGER NOT NULL, ext1 TEXT NOT NULL DEFAULT '', ext2 TEXT NOT"
                                " NULL DEFAULT '', ext3 TEXT NOT NULL DEFAULT '')"));
        ASSERT_TRUE(earlier.run("CREATE UNIQUE INDEX noteMarkKey ON noteMark (userId, bookId, startNumber)"));
        ASSERT_TRUE(earlier.run("INSERT INTO noteMark (userId, bookId, type, content, startNumber, updateTime) VALUES"
                                " ('7', '42', 5, 'old note', 100, 1000), ('7', '42', 1, 'old bookmark', 200, 2000)"));
    }
    ServerConfig config;
    config.noteAppId = kAppId;
    config.noteAppKey = kAppKey;
    config.databasePath = path;
    LumivelServer server(config);
    addNoteEndpoints(server);
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    const std::string token = server.createSession("7");
    httplib::Client client("127.0.0.1", server.port());
    const auto push = [&](const std::string& marks) {
        const std::string body = "appID=" + std::string(kAppId) + "&appKey=" + kAppKey + "&token=" + token
            + "&userId=7&bookId=42&marks=" + QUrl::toPercentEncoding(QString::fromStdString(marks)).toStdString();
        auto reply = client.Post(kPush, body, "application/x-www-form-urlencoded");
        return reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object() : QJsonObject();
    };
    EXPECT_EQ(push(R"([{"startNumber" : 100, "type" : 1, "content" : "new bookmark"}])").value("code").toInt(), 200);
    EXPECT_EQ(push(R"([{"startNumber" : 200, "type" : 5, "content" : "new note"}])").value("code").toInt(), 200);
    std::vector<SqlRow> rows;
    ASSERT_TRUE(
        server.database().run("SELECT startNumber, type, content FROM noteMark ORDER BY startNumber, type", {}, &rows));
    QStringList stored;
    for (const SqlRow& row : rows) {
        stored.append(QString::fromStdString(sqlText(row[0]) + "|" + sqlText(row[1]) + "|" + sqlText(row[2])));
    }
    EXPECT_EQ(stored, (QStringList {"100|1|new bookmark", "100|5|old note", "200|1|old bookmark", "200|5|new note"}));
}

// A push whose marks cannot all be stored stores none of them: the client, told of the failure, pushes them all
// again, and meanwhile no other device syncs half of them.
TEST_F(NoteEndpointsTest, APushThatFailsPartWayStoresNoneOfItsMarks)
{
    // The database refuses the second mark of the push.
    ASSERT_TRUE(m_server.database().run("CREATE TEMP TRIGGER refuseMark BEFORE INSERT ON noteMark"
                                        " WHEN NEW.content = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QJsonObject reply = post(
        kPush, {{"marks", "[" + mark(-1, 300000700003, "first") + "," + mark(-1, 300000800000, "refused") + "]"}});
    EXPECT_EQ(codeOf(reply), 500);
    std::vector<SqlRow> rows;
    ASSERT_TRUE(m_server.database().run("SELECT count(*) FROM noteMark", {}, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(sqlText(rows.front().front()), "0");
    EXPECT_TRUE(dataOf(post(kFetch, {{"lastUpdateTimes", "0"}})).isEmpty());
}

// A stale or foreign id (a peer's mark re-made at another start, a mark of another book) never clashes with the
// mark that holds the pushed start: the push changes that mark, and every other mark stays as it was.
TEST_F(NoteEndpointsTest, AnIdNamingAnotherMarkChangesTheMarkAtThePushedStart)
{
    const QJsonArray made = dataOf(post(kPush, {{"marks", "[" + mark(-1, 100, "a") + "," + mark(-1, 200, "b") + "]"}}));
    ASSERT_EQ(made.size(), 2);
    const int a = made[0].toObject().value("id").toInt();
    const int b = made[1].toObject().value("id").toInt();
    const int elsewhere = dataOf(post(kPush, {{"bookId", "43"}, {"marks", "[" + mark(-1, 300, "c") + "]"}}))[0]
                              .toObject()
                              .value("id")
                              .toInt();

    const struct
    {
        const char* name;
        int id;
        int64_t start;
        int expectedId;
    } cases[] = {
        {"the id of the mark at another start", a, 200, b},
        {"the id of a mark of another book", elsewhere, 100, a},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QJsonObject reply = post(kPush, {{"marks", "[" + mark(test.id, test.start, test.name) + "]"}});
        ASSERT_EQ(codeOf(reply), 200);
        const QJsonObject stored = dataOf(reply)[0].toObject();
        EXPECT_EQ(stored.value("id").toInt(), test.expectedId);
        EXPECT_EQ(stored.value("startNumber").toInt(), test.start);
        EXPECT_EQ(stored.value("content").toString(), QString::fromUtf8(test.name));
    }
    std::vector<SqlRow> rows;
    ASSERT_TRUE(m_server.database().run("SELECT bookId, startNumber, content FROM noteMark WHERE userId = '7'"
                                        " ORDER BY bookId, startNumber",
                                        {}, &rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(sqlText(rows[0][2]), "the id of a mark of another book");
    EXPECT_EQ(sqlText(rows[1][2]), "the id of the mark at another start");
    EXPECT_EQ(sqlText(rows[2][1]), "300");
    EXPECT_EQ(sqlText(rows[2][2]), "c");
}

// Two devices (or a retried request) push the same new mark at the same moment, round after round.
TEST_F(NoteEndpointsTest, ConcurrentPushesOfOneNewMarkMakeOneMark)
{
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        const std::string marks = "[" + mark(-1, 1000 + round, "same") + "]";
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        std::vector<std::thread> pushers;
        for (int i = 0; i < 2; ++i) {
            pushers.emplace_back([this, marks, started] {
                started.wait();
                post(kPush, {{"marks", marks}});
            });
        }
        go.set_value();
        for (std::thread& pusher : pushers) {
            pusher.join();
        }
    }
    std::vector<SqlRow> rows;
    ASSERT_TRUE(m_server.database().run(
        "SELECT count(*), count(DISTINCT startNumber) FROM noteMark WHERE userId = '7' AND bookId = '42'", {}, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(sqlText(rows[0][0]), std::to_string(rounds));
    EXPECT_EQ(sqlText(rows[0][1]), std::to_string(rounds));
}

// Long notes and big batches: the body may hold up to 16 MiB, far beyond the HTTP library's own 8 KiB for forms.
TEST_F(NoteEndpointsTest, APushBodyMayHoldUpToSixteenMebibytes)
{
    const std::string longNote(3 * 1024 * 1024, 'n');
    std::string marks = mark(-1, 100, "long");
    marks.replace(marks.find("\"note\""), 6, "\"" + longNote + "\"");
    const QJsonObject stored = post(kPush, {{"marks", "[" + marks + "]"}});
    ASSERT_EQ(codeOf(stored), 200);
    EXPECT_EQ(dataOf(stored)[0].toObject().value("extension").toString().size(), static_cast<int>(longNote.size()));

    httplib::Client client("127.0.0.1", m_server.port());
    const std::string tooLong = "marks=" + std::string(16 * 1024 * 1024, 'x');
    auto refused = client.Post(kPush, tooLong, "application/x-www-form-urlencoded");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
}

// A client that drops part-way through sending a push stores nothing: the part that came is not taken for the
// whole, even when it reads as a complete form.
TEST_F(NoteEndpointsTest, APushWhoseSenderDropsPartWayStoresNothing)
{
    const std::string body = form({{"marks", "[" + mark(-1, 100, "cut short") + "]"}});
    const std::string request = std::string("POST ") + kPush + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size() + 100)
        + "\r\n\r\n" + body;
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::send(sock, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    ::shutdown(sock, SHUT_WR);
    // The server is done with the request once it has closed the connection.
    char buffer[4096];
    while (::recv(sock, buffer, sizeof(buffer), 0) > 0) { }
    ::close(sock);

    std::vector<SqlRow> rows;
    ASSERT_TRUE(m_server.database().run("SELECT count(*) FROM noteMark", {}, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(sqlText(rows.front().front()), "0");
}

TEST_F(NoteEndpointsTest, FetchGivesTheBooksMarksChangedAfterTheTimeOldestFirst)
{
    const QJsonArray pushed = dataOf(post(
        kPush,
        {{"marks", "[" + mark(-1, 100, "one") + "," + mark(-1, 200, "two") + "," + mark(-1, 300, "three") + "]"}}));
    ASSERT_EQ(pushed.size(), 3);
    post(kPush, {{"bookId", "43"}, {"marks", "[" + mark(-1, 100, "other book") + "]"}});
    post(kPush, {{"userId", "8"}, {"marks", "[" + mark(-1, 100, "other user") + "]"}});
    post(kPush, {{"marks", "[" + mark(-1, 100, "one again") + "]"}});

    const qint64 after = static_cast<qint64>(pushed[1].toObject().value("updateTime").toDouble());
    const QJsonArray changed = dataOf(post(kFetch, {{"lastUpdateTimes", std::to_string(after)}}));
    QStringList contents;
    for (const QJsonValue& value : changed) {
        contents.append(value.toObject().value("content").toString());
    }
    EXPECT_EQ(contents, (QStringList {"three", "one again"}));
    EXPECT_EQ(dataOf(post(kFetch, {{"lastUpdateTimes", "0"}})).size(), 3);
}

} // namespace
