#include "platform/server/LumivelServer.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <httplib.h>
#include <thread>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

const char* const kSalt = "server-test-salt-4hQ2xV9mLp";
const char* const kAccessKey = "server-test-access-Qm2Zx8Lw4Np6";
const char* const kSecretKey = "server-test-secret-Hc5Vt1Kj9Rb3";

class LumivelServerTest : public ::testing::Test
{
protected:
    LumivelServerTest()
        : m_server(config(m_files.path()))
    { }

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.start(0, &error)) << error;
        m_server.addApiEndpoint("/api/echo", false, [this](const ApiRequest& request) {
            ++m_calls;
            ApiReply reply;
            reply.data
                = QJsonObject {{QStringLiteral("param"), request.param},
                               {QStringLiteral("terminal"), request.commonData.value(QStringLiteral("terminal"))},
                               {QStringLiteral("userId"), QString::fromStdString(request.userId)}};
            return reply;
        });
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
        EXPECT_EQ(result->status, 200);
        return QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
    }

    static int statusOf(const QJsonObject& reply) { return reply.value(QStringLiteral("statusCode")).toInt(-1); }

    TempFolder m_files;
    LumivelServer m_server;
    std::atomic<int> m_calls {0};
};

const std::string kEnvelope = R"({"commonData": {"terminal":"UnKnow","timestamp":1700000000000},)"
                              R"("param": {"bookId":"12","name":"é \"x\""}})";

TEST_F(LumivelServerTest, ListensOnLoopbackOnly)
{
    EXPECT_GT(m_server.port(), 0);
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
    EXPECT_EQ(m_server.lastRequest("/api/echo").body, kEnvelope);
}

TEST_F(LumivelServerTest, BadSignaturesBodiesAndTokensNeverReachTheEndpoint)
{
    const std::string token = m_server.createSession("7");
    ASSERT_EQ(token.size(), 64u);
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
        reached += c.status == 900 ? 1 : 0;
    }
    EXPECT_EQ(m_calls.load(), reached) << "a refused envelope never reaches its endpoint";
}

TEST_F(LumivelServerTest, PlainEndpointsAndUnknownPathsAnswerAsHttp)
{
    m_server.addPlainEndpoint("/reader/bookmark/fetch_new.shtml", [](const PlainRequest& request) {
        return PlainReply {200, "text/plain", request.method + " " + request.body};
    });
    auto plain = client().Post("/reader/bookmark/fetch_new.shtml", "a=1&", "application/x-www-form-urlencoded");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body, "POST a=1&");
    auto unknown = client().Post("/api/none", kEnvelope, "application/json");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(m_server.requestCount("/api/none"), 1);
}

TEST_F(LumivelServerTest, FaultsReplaceTheAnswerOfTheirPath)
{
    m_server.setFault("/api/echo", ServerFault::status(503, "busy"));
    auto failing = client().Post("/api/echo", kEnvelope, "application/json");
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 503);
    EXPECT_EQ(failing->body, "busy");

    m_server.setFault("/api/echo", ServerFault::raw("text/html", "<html>gateway</html>"));
    auto html = client().Post("/api/echo", kEnvelope, "application/json");
    ASSERT_TRUE(html);
    EXPECT_EQ(html->status, 200);
    EXPECT_EQ(html->body, "<html>gateway</html>");

    m_server.setFault("/api/echo", ServerFault::closeAfter(5));
    httplib::Headers signedHeaders {{"sign", LumivelServer::signatureOf(kSalt, QByteArray::fromStdString(kEnvelope))}};
    auto cut = client().Post("/api/echo", signedHeaders, kEnvelope, "application/json");
    EXPECT_FALSE(cut);

    // A short stall is followed by the normal answer.
    m_server.setFault("/api/echo", ServerFault::stall(20));
    EXPECT_EQ(statusOf(postApi("/api/echo", kEnvelope)), 900);

    // A fault may let the first requests pass.
    ServerFault second = ServerFault::status(500, "second");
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
    m_server.setFault("/api/echo", ServerFault::hold());
    auto answer = std::async(std::launch::async, [this] { return statusOf(postApi("/api/echo", kEnvelope)); });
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
    later.addTables({create});
    ASSERT_TRUE(later.start(0));
    EXPECT_TRUE(later.database().run("INSERT INTO family (id) VALUES (1)"));

    // Added to a running server, they are created at once.
    m_server.addTables({create});
    EXPECT_TRUE(m_server.database().run("INSERT INTO family (id) VALUES (1)"));
}

TEST_F(LumivelServerTest, StoppingEndsAStallAtOnce)
{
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
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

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

    m_server.setFault("/files/books/a.epub", ServerFault::closeAfter(1000));
    EXPECT_FALSE(client().Get("/files/books/a.epub"));
}

TEST(LumivelServerProcessTest, TheProgramServesUntilTerminatedAndHandsItsAddressToTheApp)
{
    TempFolder folder;
    const std::string configPath
        = folder.writeFile("server.ini",
                           std::string("[server]\nsignSalt=") + kSalt + "\n[storage]\nbucket=books\n"
                               + "accessKey=" + kAccessKey + "\nsecretKey=" + kSecretKey + "\n");
    folder.writeFile("data/files/hello.txt", "hello");
    const QString appSettings = QString::fromStdString(folder.filePath("app/config/AppConfig.ini"));

    QProcess server;
    server.start(QStringLiteral(LUMIVEL_SERVER_PATH),
                 {QStringLiteral("--config"), QString::fromStdString(configPath), QStringLiteral("--port"),
                  QStringLiteral("0"), QStringLiteral("--data"), QString::fromStdString(folder.filePath("data")),
                  QStringLiteral("--app-settings"), appSettings});
    ASSERT_TRUE(server.waitForStarted(30000));
    ASSERT_TRUE(server.waitForReadyRead(30000));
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
    EXPECT_EQ(app.value(QStringLiteral("app/ApiBaseUrl")).toString(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(app.value(QStringLiteral("app/ApiSignSalt")).toString(), QString::fromLatin1(kSalt));
    // The server is the upload host of the storage account it was given.
    EXPECT_EQ(app.value(QStringLiteral("app/UploadHost")).toString(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(app.value(QStringLiteral("app/UploadBucket")).toString(), QStringLiteral("books"));
    EXPECT_EQ(app.value(QStringLiteral("app/UploadAccessKey")).toString(), QString::fromLatin1(kAccessKey));
    EXPECT_EQ(app.value(QStringLiteral("app/UploadSecretKey")).toString(), QString::fromLatin1(kSecretKey));
    EXPECT_EQ(QFile::permissions(appSettings) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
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
    EXPECT_EQ(server.exitCode(), 1);
    EXPECT_TRUE(server.readAllStandardError().contains("signSalt"));
}

} // namespace
