/*
 * Tests LumivelServer both in process and as the built server program. The fixture starts a server
 * on a free loopback port with an echo endpoint and one that needs a session, and checks signing,
 * envelope checks, text limits, plain endpoints, injected faults, tables, stopping and file
 * serving. ServerProcess starts the program from an ini file, reads its port from the first output
 * line and can register accounts through its SMS outbox; RawConnection and flood send requests no
 * ordinary client would. The process tests check the app settings it writes, its file modes and
 * output, and how it bears oversized or slow requests, a connection limit, a taken port and a long
 * note push.
 */
#include "platform/server/LumivelServer.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <httplib.h>
#include <memory>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "platform/server/AccountEndpoints.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Made-up values for these tests only; the process test checks that the program never prints them.
const char* const kSalt = "server-test-salt-4hQ2xV9mLp";
const char* const kAccessKey = "server-test-access-Qm2Zx8Lw4Np6";
const char* const kSecretKey = "server-test-secret-Hc5Vt1Kj9Rb3";

class LumivelServerTest : public ::testing::Test
{
protected:
    // m_files is declared before m_server, so the folder exists when config builds the server's
    // files path from it.
    LumivelServerTest()
        : m_server(config(m_files.path()))
    { }

    // Endpoints are added after start, so a running server takes new endpoints.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.start(0, &error)) << error;
        // No session needed; the reply echoes the param, the terminal from commonData and the user
        // id, to show what the server handed its endpoint.
        m_server.addApiEndpoint("/api/echo", false, [this](const ApiRequest& request) {
            // Counted so tests can show a refused request never reached a handler.
            ++m_calls;
            ApiReply reply;
            reply.data
                = QJsonObject {{QStringLiteral("param"), request.param},
                               {QStringLiteral("terminal"), request.commonData.value(QStringLiteral("terminal"))},
                               {QStringLiteral("userId"), QString::fromStdString(request.userId)}};
            return reply;
        });
        // true: a valid session token is required, and the data is the user id it maps to.
        m_server.addApiEndpoint("/api/private", true, [this](const ApiRequest& request) {
            ++m_calls;
            ApiReply reply;
            reply.data = QString::fromStdString(request.userId);
            return reply;
        });
    }

    static ServerConfig config(const std::string& filesRoot)
    {
        ServerConfig c;
        c.signSalt = kSalt;
        // Served files sit in a files subfolder, so a file written beside it, such as secret.ini
        // below, lies outside the served folder.
        c.filesRoot = filesRoot + "/files";
        c.recordRequests = true;
        fs::create_directories(c.filesRoot);
        return c;
    }

    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", m_server.port());
        c.set_read_timeout(30, 0);
        return c;
    }

    // POSTs `body` signed with `salt` (no "sign" header when `salt` is null) and returns the parsed reply.
    QJsonObject postApi(const std::string& path, const std::string& body, const char* salt = kSalt,
                        const std::string& token = std::string())
    {
        httplib::Headers headers;
        // A null salt leaves out the sign header, which the "no signature" case needs.
        if (salt != nullptr) {
            headers.emplace("sign", LumivelServer::signatureOf(salt, QByteArray::fromStdString(body)));
        }
        if (!token.empty()) {
            headers.emplace("token", token);
        }
        auto result = client().Post(path.c_str(), headers, body, "application/json");
        EXPECT_TRUE(result);
        if (!result) {
            return QJsonObject();
        }
        // Refusals still come as HTTP 200; what went wrong is in the envelope's statusCode.
        EXPECT_EQ(result->status, 200);
        return QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
    }

    static int statusOf(const QJsonObject& reply) { return reply.value(QStringLiteral("statusCode")).toInt(-1); }

    TempFolder m_files;
    LumivelServer m_server;
    std::atomic<int> m_calls {0};
};

// A non-ASCII letter and escaped quotes in the param check that text reaches the endpoint
// unchanged; the raw bytes are also compared with the recorded request.
const std::string kEnvelope = R"({"commonData": {"terminal":"UnKnow","timestamp":1700000000000},)"
                              R"("param": {"bookId":"12","name":"é \"x\""}})";

TEST_F(LumivelServerTest, ListensOnLoopbackOnly)
{
    EXPECT_GT(m_server.port(), 0);
    // Port 0 at start asks the system for a free port; the base URL must name the loopback address
    // with it.
    EXPECT_EQ(m_server.baseUrl(), "http://127.0.0.1:" + std::to_string(m_server.port()));
}

TEST_F(LumivelServerTest, ASignedEnvelopeReachesItsEndpointAndGetsTheReplyEnvelope)
{
    const QJsonObject reply = postApi("/api/echo", kEnvelope);
    EXPECT_EQ(statusOf(reply), 900);
    EXPECT_EQ(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("success"));
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("terminal")).toString(), QStringLiteral("UnKnow"));
    EXPECT_EQ(data.value(QStringLiteral("param")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("é \"x\""));
    EXPECT_EQ(m_calls.load(), 1);
    // With recordRequests on, lastRequest keeps the body exactly as received.
    EXPECT_EQ(m_server.lastRequest("/api/echo").body, kEnvelope);
}

TEST_F(LumivelServerTest, BadSignaturesBodiesAndTokensNeverReachTheEndpoint)
{
    const std::string token = m_server.createSession("7");
    ASSERT_EQ(token.size(), 64u);
    // The unknown token has a real token's 64 characters, so its length alone does not tell it
    // apart.
    const struct
    {
        const char* name;
        std::string path;
        std::string body;
        const char* salt;
        std::string token;
        int status;
    } cases[] = {
        {"wrong salt", "/api/echo", kEnvelope, "other-salt", "", 901},
        {"no signature", "/api/echo", kEnvelope, nullptr, "", 901},
        {"not JSON", "/api/echo", "<html></html>", kSalt, "", 902},
        {"not an object", "/api/echo", "[1,2]", kSalt, "", 902},
        {"no token", "/api/private", kEnvelope, kSalt, "", 905},
        {"unknown token", "/api/private", kEnvelope, kSalt, std::string(64, 'a'), 905},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusOf(postApi(c.path, c.body, c.salt, c.token)), c.status);
    }
    EXPECT_EQ(m_calls.load(), 0);

    const QJsonObject reply = postApi("/api/private", kEnvelope, kSalt, token);
    EXPECT_EQ(statusOf(reply), 900);
    EXPECT_EQ(reply.value(QStringLiteral("data")).toString(), QStringLiteral("7"));
    // userIdForToken maps the session back to the user it was created for.
    EXPECT_EQ(m_server.userIdForToken(token), "7");
}

// Every text of an envelope has a limit, so no request can make the server store (and hand out in every later
// reply) text without bound; the refusal names the member and its limit.
TEST_F(LumivelServerTest, TextsBeyondTheirLimitAreRefusedWithTheirName)
{
    const auto envelope = [](const QJsonObject& param) {
        return QJsonDocument(QJsonObject {{QStringLiteral("commonData"),
                                           QJsonObject {{QStringLiteral("terminal"), QStringLiteral("UnKnow")}}},
                                          {QStringLiteral("param"), param}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    };
    const auto text = [](int size) { return QString(size, QLatin1Char('x')); };
    // `count` ids from `first` on, joined with "," as the app sends a selection.
    const auto ids = [](int first, int count) {
        QStringList list;
        for (int id = first; id < first + count; ++id) {
            list << QString::number(id);
        }
        return list.join(QLatin1Char(','));
    };
    const QJsonObject book {{QStringLiteral("bookName"), text(1025)}};
    // Per the expected replies, limits count characters: bookName and any member without its own
    // limit 1024, nickName 64 (so 64 CJK characters pass), problemDesc 5000, and data and bookIds
    // 1048576, which is (1 << 20). Twelve thousand six-digit ids joined by commas make 12000 * 7 -
    // 1 = 83999 characters, well past 1024. A member name is checked too, and the refusal shows it
    // shortened.
    const struct
    {
        const char* name;
        QJsonObject param;
        int status;
        const char* msg;
    } cases[] = {
        // A book's name is its EPUB title, as long as the book's maker wrote it: full titles with their subtitles
        // run past 255 characters.
        {"a long title", {{QStringLiteral("bookName"), text(300)}}, 900, "success"},
        {"a book name at its limit", {{QStringLiteral("bookName"), text(1024)}}, 900, "success"},
        {"a book name beyond it",
         {{QStringLiteral("bookName"), text(1025)}},
         906,
         "text too long: bookName (at most 1024 characters)"},
        {"a book name inside a list",
         {{QStringLiteral("bookList"),
           QJsonArray {QJsonObject {{QStringLiteral("bookName"), QStringLiteral("A")}}, book}}},
         906,
         "text too long: bookName (at most 1024 characters)"},
        {"a CJK name counts characters", {{QStringLiteral("nickName"), QString(64, QChar(0x4e66))}}, 900, "success"},
        {"a nick name beyond its limit",
         {{QStringLiteral("nickName"), text(65)}},
         906,
         "text too long: nickName (at most 64 characters)"},
        {"feedback beyond its limit",
         {{QStringLiteral("problemDesc"), text(5001)}},
         906,
         "text too long: problemDesc (at most 5000 characters)"},
        {"a member without a limit of its own",
         {{QStringLiteral("anything"), text(1025)}},
         906,
         "text too long: anything (at most 1024 characters)"},
        {"a long list of ids", {{QStringLiteral("data"), text(20000)}}, 900, "success"},
        {"twelve thousand selected books", {{QStringLiteral("bookIds"), ids(100000, 12000)}}, 900, "success"},
        {"a list of ids beyond its limit",
         {{QStringLiteral("data"), text((1 << 20) + 1)}},
         906,
         "text too long: data (at most 1048576 characters)"},
        {"a member name beyond the limit",
         {{text(2000), QStringLiteral("x")}},
         906,
         "text too long: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx (at most 1024 characters)"},
    };
    int reached = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject reply = postApi("/api/echo", envelope(c.param));
        EXPECT_EQ(statusOf(reply), c.status);
        EXPECT_EQ(reply.value(QStringLiteral("msg")).toString().toStdString(), c.msg);
        // Only accepted envelopes reach the echo handler, so the call count must equal their
        // number.
        reached += c.status == 900 ? 1 : 0;
    }
    EXPECT_EQ(m_calls.load(), reached) << "a refused envelope never reaches its endpoint";
}

TEST_F(LumivelServerTest, PlainEndpointsAndUnknownPathsAnswerAsHttp)
{
    // A plain endpoint gets the raw method and body and answers as plain HTTP, with no envelope or
    // signature.
    m_server.addPlainEndpoint("/reader/bookmark/fetch_new.shtml", [](const PlainRequest& request) {
        return PlainReply {200, "text/plain", request.method + " " + request.body};
    });
    auto plain = client().Post("/reader/bookmark/fetch_new.shtml", "a=1&", "application/x-www-form-urlencoded");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body, "POST a=1&");
    // An unknown path gets a plain 404 and is still counted by the request recording.
    auto unknown = client().Post("/api/none", kEnvelope, "application/json");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(m_server.requestCount("/api/none"), 1);
}

TEST_F(LumivelServerTest, FaultsReplaceTheAnswerOfTheirPath)
{
    // A status fault answers with its own status and body in place of the endpoint.
    m_server.setFault("/api/echo", ServerFault::status(503, "busy"));
    auto failing = client().Post("/api/echo", kEnvelope, "application/json");
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 503);
    EXPECT_EQ(failing->body, "busy");

    // A raw fault answers 200 with its own content type and body.
    m_server.setFault("/api/echo", ServerFault::raw("text/html", "<html>gateway</html>"));
    auto html = client().Post("/api/echo", kEnvelope, "application/json");
    ASSERT_TRUE(html);
    EXPECT_EQ(html->status, 200);
    EXPECT_EQ(html->body, "<html>gateway</html>");

    m_server.setFault("/api/echo", ServerFault::closeAfter(5));
    // Signed, so a missing answer can only come from the fault and not from a refused signature.
    httplib::Headers signedHeaders {{"sign", LumivelServer::signatureOf(kSalt, QByteArray::fromStdString(kEnvelope))}};
    auto cut = client().Post("/api/echo", signedHeaders, kEnvelope, "application/json");
    EXPECT_FALSE(cut);

    // A short stall is followed by the normal answer.
    m_server.setFault("/api/echo", ServerFault::stall(20));
    EXPECT_EQ(statusOf(postApi("/api/echo", kEnvelope)), 900);

    // A fault may let the first requests pass.
    ServerFault second = ServerFault::status(500, "second");
    // passFirst = 1: the first request after setFault gets the normal answer, the second the 500.
    second.passFirst = 1;
    m_server.setFault("/api/echo", second);
    EXPECT_EQ(statusOf(postApi("/api/echo", kEnvelope)), 900);
    auto broken = client().Post("/api/echo", kEnvelope, "application/json");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);

    m_server.clearFault("/api/echo");
    EXPECT_EQ(statusOf(postApi("/api/echo", kEnvelope)), 900);
    EXPECT_EQ(m_calls.load(), 4);
}

TEST_F(LumivelServerTest, AHeldRequestIsAnsweredOnceReleased)
{
    // hold keeps the request inside the server until releaseHeld.
    m_server.setFault("/api/echo", ServerFault::hold());
    auto answer = std::async(std::launch::async, [this] { return statusOf(postApi("/api/echo", kEnvelope)); });
    // Polls until the server has recorded the request, failing at once if the answer comes first.
    while (m_server.requestCount("/api/echo") == 0) {
        ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout);
    }
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "still held";
    m_server.releaseHeld();
    EXPECT_EQ(answer.get(), 900);
    EXPECT_EQ(m_calls.load(), 1);
}

TEST_F(LumivelServerTest, TablesOfAFamilyExistOnceTheServerRuns)
{
    const std::string create = "CREATE TABLE IF NOT EXISTS family (id INTEGER PRIMARY KEY)";
    LumivelServer later(config(m_files.path()));
    // Tables given before start exist once start returns.
    later.addTables({create});
    ASSERT_TRUE(later.start(0));
    EXPECT_TRUE(later.database().run("INSERT INTO family (id) VALUES (1)"));

    // Added to a running server, they are created at once.
    m_server.addTables({create});
    EXPECT_TRUE(m_server.database().run("INSERT INTO family (id) VALUES (1)"));
}

TEST_F(LumivelServerTest, StoppingEndsAStallAtOnce)
{
    // A 60 s stall on a path without an endpoint; the fault alone holds the request.
    m_server.setFault("/api/slow", ServerFault::stall(60000));
    auto pending = std::async(std::launch::async, [this] {
        auto c = client();
        return static_cast<bool>(c.Post("/api/slow", kEnvelope, "application/json"));
    });
    // Wait (bounded) until the request is inside the server, then stop it.
    for (int i = 0; i < 30000 && m_server.requestCount("/api/slow") == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(m_server.requestCount("/api/slow"), 1);
    m_server.stop();
    // The request ends within 30 s, far short of its 60 s stall, so stop cut it short.
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

// Only files under files/ are served: a link to a file inside is served whole, while a link
// pointing outside, a path with "..", a folder, a missing file and the bare folder all get 404.
TEST_F(LumivelServerTest, FilesAreOfferedOnlyFromBelowTheirFolder)
{
    const std::string root = m_files.path() + "/files";
    const std::string content(100000, 'x');
    m_files.writeFile("files/books/a.epub", content);
    m_files.writeFile("secret.ini", "signSalt=...");
    fs::create_symlink(m_files.filePath("secret.ini"), root + "/escape.ini");
    fs::create_symlink(root + "/books/a.epub", root + "/alias.epub");
    const struct
    {
        std::string path;
        int status;
    } cases[] = {
        {"/files/books/a.epub", 200},
        {"/files/alias.epub", 200},
        {"/files/escape.ini", 404},
        {"/files/../secret.ini", 404},
        {"/files/books", 404},
        {"/files/none.epub", 404},
        {"/files/", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto result = client().Get(c.path.c_str());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(result->body, content);
            EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(content.size()));
        }
    }

    // closeAfter(1000) on a 100000-byte file leaves the client with no result.
    m_server.setFault("/files/books/a.epub", ServerFault::closeAfter(1000));
    EXPECT_FALSE(client().Get("/files/books/a.epub"));
}

TEST(LumivelServerProcessTest, TheProgramServesUntilTerminatedAndHandsItsAddressToTheApp)
{
    TempFolder folder;
    // The ini carries the salt and storage account; the program takes its port and data folder
    // from the command line.
    const std::string configPath
        = folder.writeFile("server.ini",
                           std::string("[server]\nsignSalt=") + kSalt + "\n[storage]\nbucket=books\n"
                               + "accessKey=" + kAccessKey + "\nsecretKey=" + kSecretKey + "\n");
    folder.writeFile("data/files/hello.txt", "hello");
    const QString appSettings = QString::fromStdString(folder.filePath("app/config/AppConfig.ini"));

    QProcess server;
    // --port 0 lets the program choose; --app-settings names the app's ini file the program fills
    // in with its address and keys.
    server.start(QStringLiteral(LUMIVEL_SERVER_PATH),
                 {QStringLiteral("--config"), QString::fromStdString(configPath), QStringLiteral("--port"),
                  QStringLiteral("0"), QStringLiteral("--data"), QString::fromStdString(folder.filePath("data")),
                  QStringLiteral("--app-settings"), appSettings});
    ASSERT_TRUE(server.waitForStarted(30000));
    ASSERT_TRUE(server.waitForReadyRead(30000));
    // The first line ends with the port: section(' ', -1) takes its last space-separated word.
    const QString line = QString::fromLocal8Bit(server.readLine()).trimmed();
    const int port = line.section(QLatin1Char(' '), -1).toInt();
    ASSERT_GT(port, 0) << line.toStdString();

    httplib::Client client("127.0.0.1", port);
    auto hello = client.Get("/files/hello.txt");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->body, "hello");
    EXPECT_TRUE(fs::exists(folder.filePath("data/server.db")));
    // The state is its owner's only: the folder 0700, the database 0600.
    EXPECT_EQ(fs::status(folder.filePath("data")).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder.filePath("data/server.db")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    QSettings app(appSettings, QSettings::IniFormat);
    // The written address carries the port the program actually chose, not 0.
    EXPECT_EQ(app.value(QStringLiteral("app/ApiBaseUrl")).toString(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(app.value(QStringLiteral("app/ApiSignSalt")).toString(), QString::fromLatin1(kSalt));
    // The server is the upload host of the storage account it was given.
    EXPECT_EQ(app.value(QStringLiteral("app/UploadHost")).toString(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(app.value(QStringLiteral("app/UploadBucket")).toString(), QStringLiteral("books"));
    EXPECT_EQ(app.value(QStringLiteral("app/UploadAccessKey")).toString(), QString::fromLatin1(kAccessKey));
    EXPECT_EQ(app.value(QStringLiteral("app/UploadSecretKey")).toString(), QString::fromLatin1(kSecretKey));
    // The app settings hold the storage keys, so neither group nor others may read the file.
    EXPECT_EQ(QFile::permissions(appSettings) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // terminate sends SIGTERM; the program must end normally with exit code 0.
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    // Both streams together, for the check that no secret was printed.
    const QByteArray output = server.readAllStandardOutput() + server.readAllStandardError();
    EXPECT_FALSE(output.contains(kSalt));
    EXPECT_FALSE(output.contains(kAccessKey));
    EXPECT_FALSE(output.contains(kSecretKey));
}

TEST(LumivelServerProcessTest, TheProgramRefusesToStartWithoutASalt)
{
    TempFolder folder;
    const std::string configPath = folder.writeFile("server.ini", "[server]\n");
    QProcess server;
    server.start(QStringLiteral(LUMIVEL_SERVER_PATH), {QStringLiteral("--config"), QString::fromStdString(configPath)});
    ASSERT_TRUE(server.waitForFinished(30000));
    // Exit code 1 with signSalt named on standard error.
    EXPECT_EQ(server.exitCode(), 1);
    EXPECT_TRUE(server.readAllStandardError().contains("signSalt"));
}

} // namespace

namespace {

// The server program as a child process, on a port of its own choosing (or the one given), with a data folder
// holding "files/hello.txt".
class ServerProcess
{
public:
    // Starts the program with `serverSettings` added to its "[server]" group; false when it did not report that
    // it listens (its exit code and output then tell why).
    bool start(const std::string& serverSettings, int port = 0)
    {
        // serverSettings follows signSalt inside [server], so it may also open groups of its own,
        // as the note test's "[note]" does.
        const std::string configPath
            = m_folder.writeFile("server.ini",
                                 std::string("[server]\nsignSalt=") + kSalt + "\n" + serverSettings
                                     + "[storage]\nbucket=books\naccessKey=" + kAccessKey + "\nsecretKey=" + kSecretKey
                                     + "\n[translate]\nappId=20240101000000001\nsecret=abcdefghij0123456789\n");
        m_folder.writeFile("data/files/hello.txt", "hello");
        m_process.start(QStringLiteral(LUMIVEL_SERVER_PATH),
                        {QStringLiteral("--config"), QString::fromStdString(configPath), QStringLiteral("--port"),
                         QString::number(port), QStringLiteral("--data"),
                         QString::fromStdString(m_folder.filePath("data"))});
        // False when the program never starts or ends without printing a line first.
        if (!m_process.waitForStarted(30000) || !m_process.waitForReadyRead(30000)) {
            return false;
        }
        const QString line = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        // Only a line starting "lumivel-server listening" gives a port; any other first line
        // leaves 0, so start returns false.
        m_port = line.startsWith(QStringLiteral("lumivel-server listening"))
            ? line.section(QLatin1Char(' '), -1).toInt()
            : 0;
        return m_port > 0;
    }

    ~ServerProcess()
    {
        // A program still running is terminated, with a bounded wait, so no child outlives its
        // test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(30000);
        }
    }

    int port() const { return m_port; }
    QProcess& process() { return m_process; }

    // The most memory the program has held at once (VmHWM), in KiB; 0 when it cannot be read.
    long peakKiB() const
    {
        // /proc/<pid>/status has a line such as "VmHWM:  12345 kB"; mid(6) drops the label and the
        // first word is the number.
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly)) {
            return 0;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return line.mid(6).trimmed().split(' ').front().toLong();
            }
        }
        return 0;
    }

    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", m_port);
        c.set_read_timeout(30, 0);
        return c;
    }

    // Registers an account for `phone` with the code the program wrote to its outbox; its uid and session token
    // (empty when registering failed).
    std::pair<std::string, std::string> registerAccount(const std::string& phone)
    {
        const auto envelope = [](const QJsonObject& param) {
            // Shared by every call, so timestamps rise strictly across calls and threads: each
            // takes the larger of now and the last one plus 1, e.g. a last of 1000 and a now of
            // 1000 give 1001.
            static std::atomic<qint64> last {0};
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            qint64 previous = last.load();
            // compare_exchange_weak refreshes previous on failure, so the loop retries against the
            // value another call stored.
            while (!last.compare_exchange_weak(previous, std::max(now, previous + 1))) { }
            const QJsonObject common {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                                      {QStringLiteral("timestamp"), static_cast<double>(std::max(now, previous + 1))}};
            return QJsonDocument(QJsonObject {{QStringLiteral("commonData"), common}, {QStringLiteral("param"), param}})
                .toJson(QJsonDocument::Compact)
                .toStdString();
        };
        // Signs each body with kSalt, adds the token when one is given, and gives an empty object
        // when no answer came.
        const auto post = [this](const char* path, const std::string& body, const std::string& token) {
            httplib::Headers headers {{"sign", LumivelServer::signatureOf(kSalt, QByteArray::fromStdString(body))}};
            if (!token.empty()) {
                headers.emplace("token", token);
            }
            auto result = client().Post(path, headers, body, "application/json");
            return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
        };
        const QString number = QString::fromStdString(phone);
        // A temporary token from /api/token/v1/temp authorizes the SMS and register requests that
        // follow.
        const std::string temp
            = post("/api/token/v1/temp", envelope({{"data", "1"}}), "").value("data").toString().toStdString();
        post("/api/sms/v1/sendrigstersms", envelope({{"countryCode", "0086"}, {"phone", number}}), temp);
        // The program writes sent codes to data/sms-outbox.txt; latestOutboxCode takes the one for
        // this phone from it.
        const QString code = QString::fromStdString(latestOutboxCode(m_folder.filePath("data/sms-outbox.txt"), phone));
        const QJsonObject account = post("/api/user/v1/register",
                                         envelope({{"channel", "1"},
                                                   {"countryCode", "0086"},
                                                   {"nickName", "Reader"},
                                                   {"phone", number},
                                                   {"smsCode", code}}),
                                         temp)
                                        .value("data")
                                        .toObject();
        // The uid is read as a 64-bit number through a variant and handed back as decimal text.
        return {QString::number(account.value("uid").toVariant().toLongLong()).toStdString(),
                account.value("token").toString().toStdString()};
    }

private:
    TempFolder m_folder;
    QProcess m_process;
    int m_port = 0;
};

// A raw connection to the loopback port, for requests no well-behaved client would send.
class RawConnection
{
public:
    // A failed connect leaves m_sock at -1, which socket() and connected() report.
    explicit RawConnection(int port)
        : m_sock(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_sock >= 0 && ::connect(m_sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(m_sock);
            m_sock = -1;
        }
        // A guard against a server that never answers; no assertion depends on it.
        timeval guard {20, 0};
        ::setsockopt(m_sock, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
        ::setsockopt(m_sock, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof(guard));
    }
    ~RawConnection()
    {
        if (m_sock >= 0) {
            ::close(m_sock);
        }
    }
    // Not copyable: one object owns and closes the socket.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    int socket() const { return m_sock; }
    bool connected() const { return m_sock >= 0; }

    // Sends all of `bytes`; false once the server no longer takes them.
    bool send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // Loops over partial sends; MSG_NOSIGNAL turns a closed peer into an error return
            // instead of a SIGPIPE that would end the test program.
            const ssize_t n = ::send(m_sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The status of the answer that comes next; 0 when the connection ends without one.
    int answerStatus()
    {
        // Reads until the first CRLF, enough for the status line; the rest of what arrived is
        // discarded.
        std::string answer;
        char buffer[4096];
        while (answer.find("\r\n") == std::string::npos) {
            const ssize_t got = ::recv(m_sock, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                return 0;
            }
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        // "HTTP/1.1 408 Request Timeout" gives 408; an answer of any other form gives 0.
        return answer.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(answer.c_str() + 9) : 0;
    }

private:
    int m_sock = -1;
};

// Sends `head`, then `filler` again and again until `total` bytes went out or the server stopped taking them,
// and reads the answer's status (0 when the server closed without one).
int flood(int port, const std::string& head, const std::string& filler, std::size_t total,
          const std::string& tail = std::string())
{
    RawConnection connection(port);
    if (!connection.connected()) {
        // -1 matches no expected status, so a failed connection fails the checks.
        return -1;
    }
    bool taken = connection.send(head);
    // sent counts the head and each filler, so it may pass total by less than one filler; the
    // first refused send ends the flood.
    for (std::size_t sent = head.size(); taken && sent < total; sent += filler.size()) {
        taken = connection.send(filler);
    }
    if (taken) {
        // The tail goes out only when all else was taken; a server that stopped reading is sent
        // nothing more.
        connection.send(tail);
    }
    return connection.answerStatus();
}

// Requests built to make the server hold far more memory than they carry, or to hold all they send: each is
// refused before its body is read whole or inflated, and the program's peak memory stays close to where it was.
TEST(LumivelServerProcessTest, HostileRequestsDoNotGrowTheProgramsMemory)
{
    ServerProcess server;
    // Eight workers; standard error explains a failed start.
    ASSERT_TRUE(server.start("workerThreads=8\n")) << server.process().readAllStandardError().toStdString();
    const int port = server.port();
    // A first request, so the baseline peak already includes serving an ordinary file.
    auto hello = server.client().Get("/files/hello.txt");
    ASSERT_TRUE(hello);
    const long before = server.peakKiB();
    ASSERT_GT(before, 0);

    const std::size_t kMiB = 1024 * 1024;
    // A chunked body of 48 MiB to a path that takes none.
    const std::string chunk = "100000\r\n" + std::string(kMiB, 'c') + "\r\n";
    // Each chunk announces hex 100000, which is 1048576 bytes, one MiB, and carries that many; 48
    // of them make 48 MiB to a path without an endpoint.
    const int chunked = flood(port, "POST /nowhere HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", chunk,
                              48 * kMiB, "0\r\n\r\n");
    // 40 MiB of zeros, deflated to a few dozen KiB.
    const QByteArray zeros(40 * static_cast<int>(kMiB), '\0');
    // qCompress puts a 4-byte length before the zlib stream; mid(4) leaves the stream, sent as a
    // deflate-encoded login body that must be refused with 415.
    const std::string deflated = qCompress(zeros, 9).mid(4).toStdString();
    const int compressed = flood(port,
                                 "POST /api/user/v1/login HTTP/1.1\r\nHost: a\r\nContent-Encoding: deflate\r\n"
                                 "Content-Type: application/json\r\nContent-Length: "
                                     + std::to_string(deflated.size()) + "\r\n\r\n" + deflated,
                                 std::string(), 0);
    // 24 MiB of header lines.
    const int headers = flood(port, "GET /files/hello.txt HTTP/1.1\r\nHost: a\r\n",
                              "X-Flood: " + std::string(1000, 'h') + "\r\n", 24 * kMiB, "\r\n");
    // A text to translate of 24 MiB.
    const int translation
        = flood(port,
                "POST /api/trans/vip/translate HTTP/1.1\r\nHost: a\r\nContent-Type: text/plain\r\nContent-Length: "
                    + std::to_string(24 * kMiB + 2) + "\r\n\r\nq=",
                std::string(kMiB, 't'), 24 * kMiB);
    // Two thousand ranges, each the whole of a sound clip, asked again and again.
    std::string ranges = "bytes=0-";
    // Two thousand ranges, each "0-", the whole clip, in a header of about 6000 characters; each
    // of the three requests must get 416.
    for (int i = 1; i < 2000; ++i) {
        ranges += ",0-";
    }
    std::vector<int> rangeStatuses;
    for (int i = 0; i < 3; ++i) {
        auto clip = server.client().Get("/api/trans/tts?text=hello", {{"Range", ranges}});
        rangeStatuses.push_back(clip ? clip->status : 0);
    }
    // Peak after every oversized request, recorded with the baseline as test properties.
    const long after = server.peakKiB();
    ::testing::Test::RecordProperty("peakBeforeKiB", std::to_string(before));
    ::testing::Test::RecordProperty("peakAfterKiB", std::to_string(after));

    // Chunks, deflated body, header lines and the translation text, whose Content-Length counts
    // "q=" plus 24 MiB: each must be refused with a 4xx or closed with no answer, which
    // answerStatus gives as 0.
    for (const int status : {chunked, compressed, headers, translation}) {
        EXPECT_TRUE(status == 0 || (status >= 400 && status < 500)) << status;
    }
    EXPECT_EQ(compressed, 415);
    for (const int status : rangeStatuses) {
        EXPECT_EQ(status, 416);
    }
    // A request may still ask for a few ranges apart from each other.
    auto few = server.client().Get("/api/trans/tts?text=hello", {{"Range", "bytes=0-9,20-29"}});
    ASSERT_TRUE(few);
    EXPECT_EQ(few->status, 206);
    // The peak may rise by under 32 * 1024 KiB, 32 MiB, less than the 48 MiB of chunks or the 40
    // MiB the deflated body would inflate to.
    EXPECT_LT(after - before, 32L * 1024) << "peak before the attacks " << before << " KiB, after " << after << " KiB";
    auto again = server.client().Get("/files/hello.txt");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "hello");
}

// Senders that dribble their headers a byte at a time hold no worker: with far more of them than the program has
// workers, a request sent whole is answered while every one of them is still connected, and each of them is
// answered 408 and closed once the few seconds for its request line and headers are over.
TEST(LumivelServerProcessTest, SlowSendersHoldNoWorkerAndAreCutOffAfterAFewSeconds)
{
    ServerProcess server;
    // Four workers, 20 s for a whole request but only 3 s for its request line and headers.
    ASSERT_TRUE(server.start("workerThreads=4\nrequestMilliseconds=20000\nheadMilliseconds=3000\n"));
    // 192 senders, 48 for each worker.
    const int kSlowSenders = 192;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kSlowSenders; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(slow.back()->connected());
        // An unfinished header line, so the server waits for more of it.
        ASSERT_TRUE(slow.back()->send("GET /files/hello.txt HTTP/1.1\r\nX-Slow: "));
    }
    auto honest = std::async(std::launch::async, [&server] {
        httplib::Client client = server.client();
        // 8 s bounds the wait, longer than the 3 s after which slow senders are cut off.
        client.set_read_timeout(8, 0);
        auto answer = client.Get("/files/hello.txt");
        return answer && answer->body == "hello";
    });
    // Every slow sender goes on sending, a byte at a time, until the honest request has its answer.
    int cutBeforeTheAnswer = 0;
    std::vector<bool> cut(kSlowSenders, false);
    // Every 200 ms each slow sender still open sends one more byte.
    while (honest.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
        for (int i = 0; i < kSlowSenders; ++i) {
            pollfd entry {slow[i]->socket(), POLLIN, 0};
            // A sender counts as cut when its socket turns readable, with an answer or a close, or
            // when a send fails.
            if (!cut[i] && (::poll(&entry, 1, 0) > 0 || !slow[i]->send("a"))) {
                cut[i] = true;
                ++cutBeforeTheAnswer;
            }
        }
    }
    ASSERT_TRUE(honest.get());
    ASSERT_EQ(cutBeforeTheAnswer, 0) << "the request waited until slow senders were cut off";
    int timedOut = 0;
    for (const auto& connection : slow) {
        // answerStatus reads each one's answer; all must be 408.
        timedOut += connection->answerStatus() == 408 ? 1 : 0;
    }
    EXPECT_EQ(timedOut, kSlowSenders);
}

// At the set number of open connections, a new one makes room by closing the one that has waited longest for its
// request line and headers: the request sent whole is answered, the oldest header reader is closed without an
// answer, and the others stay open.
TEST(LumivelServerProcessTest, AtMostTheSetNumberOfConnectionsStayOpenTheLongestWaitingHeaderReaderMakesRoom)
{
    ServerProcess server;
    const int kMaxConnections = 8;
    // Two workers, 60 s for headers so no reader times out during the test, and at most 8 open
    // connections.
    ASSERT_TRUE(server.start(
        "workerThreads=2\nheadMilliseconds=60000\nmaxConnections=" + std::to_string(kMaxConnections) + "\n"));
    std::vector<std::unique_ptr<RawConnection>> waiting;
    for (int i = 0; i < kMaxConnections; ++i) {
        waiting.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(waiting.back()->connected());
        ASSERT_TRUE(waiting.back()->send("GET /files/hello.txt HTTP/1.1\r\nX-Slow: "));
    }
    httplib::Client client = server.client();
    // Without keep-alive the client's connection ends with its answer.
    client.set_keep_alive(false);
    auto answer = client.Get("/files/hello.txt");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "hello");

    // The first opened is the longest waiting; within 20 s it must turn readable, as a closed
    // socket does.
    pollfd oldest {waiting.front()->socket(), POLLIN, 0};
    ASSERT_EQ(::poll(&oldest, 1, 20000), 1) << "the oldest header reader is still open";
    EXPECT_EQ(waiting.front()->answerStatus(), 0) << "closed without an answer";
    for (int i = 1; i < kMaxConnections; ++i) {
        SCOPED_TRACE(i);
        pollfd entry {waiting[static_cast<std::size_t>(i)]->socket(), POLLIN, 0};
        // A zero timeout: 0 means nothing arrived and the connection is still open.
        EXPECT_EQ(::poll(&entry, 1, 0), 0) << "a younger header reader was closed";
    }
    // The ones still open finish their requests and are answered.
    for (int i = 1; i < kMaxConnections; ++i) {
        SCOPED_TRACE(i);
        // Finishes the "X-Slow: a" header line and the headers; Connection: close ends the
        // connection after the answer.
        ASSERT_TRUE(waiting[static_cast<std::size_t>(i)]->send("a\r\nConnection: close\r\n\r\n"));
        EXPECT_EQ(waiting[static_cast<std::size_t>(i)]->answerStatus(), 200);
    }
}

// A port in use is not shared: a second program asked for it stops at once and says why, and the first goes on.
TEST(LumivelServerProcessTest, ASecondProgramOnATakenPortStopsWithAClearMessage)
{
    ServerProcess first;
    ASSERT_TRUE(first.start(std::string()));
    ServerProcess second;
    // Started on the first one's port, it must not report that it listens.
    EXPECT_FALSE(second.start(std::string(), first.port()));
    // It has either exited already or must within 30 s.
    ASSERT_TRUE(second.process().state() == QProcess::NotRunning || second.process().waitForFinished(30000));
    EXPECT_EQ(second.process().exitCode(), 1);
    const QByteArray message = second.process().readAllStandardError();
    EXPECT_TRUE(message.contains("already in use")) << message.toStdString();
    auto hello = first.client().Get("/files/hello.txt");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->body, "hello");
}

// One account's push of many marks is stored in short transactions, and the database serves the requests waiting for
// it in turn: another account's category syncs and note fetches sent throughout the push are each answered, and the
// push is stored whole. (How long they wait is note_push_bench's figure.)
TEST(LumivelServerProcessTest, AnotherAccountIsServedWhileAHugeNotePushIsStored)
{
    ServerProcess server;
    // The [note] group follows the [server] settings; the appID and appKey of each note form must
    // match it.
    ASSERT_TRUE(server.start("[note]\nappId=112233\nappKey=ffeeddccbbaa99887766554433221100\n"))
        << server.process().readAllStandardError().toStdString();
    const auto [pusher, pusherToken] = server.registerAccount("13900000001");
    const auto [other, otherToken] = server.registerAccount("13900000002");
    ASSERT_FALSE(pusherToken.empty());
    ASSERT_FALSE(otherToken.empty());
    // Form body of a note request for one account and book 42, with the extra fields last.
    const auto noteForm = [](const std::string& userId, const std::string& token, const std::string& extra) {
        return "appID=112233&appKey=ffeeddccbbaa99887766554433221100&bookId=42&userId=" + userId + "&token=" + token
            + "&" + extra;
    };
    // Posts a note fetch, stores its "code" (-1 without an answer) and gives the number of marks
    // in "data".
    const auto noteCount = [&server](const std::string& body, int* code) {
        httplib::Client client = server.client();
        client.set_read_timeout(120, 0);
        auto reply = client.Post("/reader/bookmark/fetch_new.shtml", body, "application/x-www-form-urlencoded");
        const QJsonObject answer
            = reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object() : QJsonObject();
        *code = answer.value("code").toInt(-1);
        return answer.value("data").toArray().size();
    };

    const int kMarks = 101; // two transactions
    std::string marks;
    // Builds a JSON array of 101 marks, startNumber 0 to 100, each with content "note i".
    for (int i = 0; i < kMarks; ++i) {
        marks += (marks.empty() ? "[" : ",") + std::string(R"({"startNumber":)") + std::to_string(i)
            + R"(,"type":2,"content":"note )" + std::to_string(i) + "\"}";
    }
    marks += "]";
    // The marks array is percent-encoded as one form field.
    const std::string pushBody = noteForm(
        pusher, pusherToken, "marks=" + QUrl::toPercentEncoding(QString::fromStdString(marks)).toStdString());
    // The push runs in the background; its result is the number of marks in the reply's data, or
    // -1 without an answer.
    std::future<int> pushed = std::async(std::launch::async, [&server, &pushBody] {
        httplib::Client client = server.client();
        client.set_read_timeout(120, 0);
        auto reply = client.Post("/reader/bookmark/pushMark_new.shtml", pushBody, "application/x-www-form-urlencoded");
        return reply
            ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object().value("data").toArray().size()
            : -1;
    });

    // A signed category sync from mark 0 with a fixed timestamp, reused for every request of the
    // other account.
    const std::string syncBody = [&] {
        const QJsonObject common {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                                  {QStringLiteral("timestamp"), 1700000000000.0}};
        const QJsonObject param {{QStringLiteral("lastSyncDate"), "0"}, {QStringLiteral("syncType"), "2"}};
        return QJsonDocument(QJsonObject {{QStringLiteral("commonData"), common}, {QStringLiteral("param"), param}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    }();
    int answered = 0;
    // While the push is pending, the other account's sync and note fetch alternate; each must
    // succeed, and answered counts them.
    while (pushed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        httplib::Client client = server.client();
        client.set_read_timeout(120, 0);
        auto synced = client.Post(
            "/api/category/v1/sync",
            {{"sign", LumivelServer::signatureOf(kSalt, QByteArray::fromStdString(syncBody))}, {"token", otherToken}},
            syncBody, "application/json");
        ASSERT_TRUE(synced);
        ASSERT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(synced->body)).object().value("statusCode").toInt(),
                  900)
            << synced->body;
        int code = 0;
        // The other account has no notes, so its fetch from 0 returns none with code 200.
        EXPECT_EQ(noteCount(noteForm(other, otherToken, "lastUpdateTimes=0"), &code), 0);
        ASSERT_EQ(code, 200);
        answered += 2;
    }
    // All 101 marks came back in the push's reply.
    EXPECT_EQ(pushed.get(), kMarks);
    EXPECT_GT(answered, 0) << "no request of another account was sent while the push was stored";
    int code = 0;
    // A fetch from 0 returns all 101, so the push was stored whole.
    EXPECT_EQ(noteCount(noteForm(pusher, pusherToken, "lastUpdateTimes=0"), &code), kMarks);
}

} // namespace
