// One account's huge note push beside another account's requests: the lumivel-server program runs as a child with
// its state in a temporary folder; one client pushes --marks marks for one account in a single request while
// --others clients of a second account sync its categories and fetch its notes, one request after another, until the
// push is answered.
//
//   note_push_bench [--marks N] [--others C] [--server PATH]
//
// --marks   marks in the push (default 300000)
// --others  clients of the second account at once (default 2)
// --server  the server program to run (default: the one built beside this bench), e.g. an older build to compare
// Prints one JSON object: the push's time and marks stored, and how long the second account's requests waited
// (count, median, p99, the longest). Exits with 1 when the push or any request of the second account failed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "bench/BenchArguments.h"
#include "platform/server/AccountEndpoints.h"
#include "platform/server/LumivelServer.h"

namespace {

const char* const kSalt = "note-push-bench-salt-Wq4Zr8Tn";
const char* const kAppId = "112233";
const char* const kAppKey = "ffeeddccbbaa99887766554433221100";

httplib::Client clientOf(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(3600, 0);
    client.set_connection_timeout(5, 0);
    client.set_tcp_nodelay(true);
    return client;
}

// A signed API envelope of `param` stamped with the current time (a millisecond apart from any other).
std::string envelope(const QJsonObject& param)
{
    static std::atomic<qint64> last {0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 previous = last.load();
    qint64 next = 0;
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    const QJsonObject common {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                              {QStringLiteral("timestamp"), static_cast<double>(next)}};
    return QJsonDocument(QJsonObject {{QStringLiteral("commonData"), common}, {QStringLiteral("param"), param}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

QJsonObject postApi(int port, const char* path, const std::string& body, const std::string& token)
{
    httplib::Headers headers {{"sign", LumivelServer::signatureOf(kSalt, QByteArray::fromStdString(body))}};
    if (!token.empty()) {
        headers.emplace("token", token);
    }
    httplib::Client client = clientOf(port);
    auto result = client.Post(path, headers, body, "application/json");
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
}

// Registers an account for `phone` with the code from the server's outbox; its uid and token (empty on failure).
std::pair<std::string, std::string> registerAccount(int port, const QString& outbox, const char* phone)
{
    const std::string temp
        = postApi(port, "/api/token/v1/temp", envelope({{"data", "1"}}), "").value("data").toString().toStdString();
    postApi(port, "/api/sms/v1/sendrigstersms", envelope({{"countryCode", "0086"}, {"phone", phone}}), temp);
    const QString code = QString::fromStdString(latestOutboxCode(outbox.toStdString(), phone));
    const QJsonObject account = postApi(port, "/api/user/v1/register",
                                        envelope({{"channel", "1"},
                                                  {"countryCode", "0086"},
                                                  {"nickName", "Bench"},
                                                  {"phone", phone},
                                                  {"smsCode", code}}),
                                        temp)
                                    .value("data")
                                    .toObject();
    return {QString::number(account.value("uid").toVariant().toLongLong()).toStdString(),
            account.value("token").toString().toStdString()};
}

std::string noteForm(const std::pair<std::string, std::string>& account, const std::string& extra)
{
    return std::string("appID=") + kAppId + "&appKey=" + kAppKey + "&bookId=42&userId=" + account.first
        + "&token=" + account.second + "&" + extra;
}

long percentile(std::vector<long> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A refused body may be cut off while it is sent: the answer tells, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const BenchArguments arguments(argc, argv);
    const int markCount = arguments.number("--marks", 300000);
    const int others = arguments.number("--others", 2);
    const QString program = QString::fromLocal8Bit(arguments.text("--server", LUMIVEL_SERVER_PATH));

    QTemporaryDir folder;
    QFile config(folder.path() + QStringLiteral("/server.ini"));
    if (!folder.isValid() || !config.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "note_push_bench: no temporary folder\n");
        return 1;
    }
    config.write(QStringLiteral("[server]\nsignSalt=%1\n[note]\nappId=%2\nappKey=%3\n")
                     .arg(QLatin1String(kSalt), QLatin1String(kAppId), QLatin1String(kAppKey))
                     .toUtf8());
    config.close();
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(program,
                 {QStringLiteral("--config"), config.fileName(), QStringLiteral("--port"), QStringLiteral("0"),
                  QStringLiteral("--data"), folder.path() + QStringLiteral("/data")});
    if (!server.waitForStarted(10000) || !server.waitForReadyRead(30000)) {
        std::fprintf(stderr, "note_push_bench: the server did not start\n");
        return 1;
    }
    const int port = QString::fromLocal8Bit(server.readLine()).trimmed().section(QLatin1Char(' '), -1).toInt();
    const QString outbox = folder.path() + QStringLiteral("/data/sms-outbox.txt");
    const auto pusher = registerAccount(port, outbox, "13911110001");
    const auto other = registerAccount(port, outbox, "13911110002");
    if (pusher.second.empty() || other.second.empty()) {
        std::fprintf(stderr, "note_push_bench: no accounts\n");
        return 1;
    }

    // Small marks, so that 300,000 fit in one push (the server takes 16 MiB); their JSON needs no percent-encoding.
    std::string marks = "[";
    for (int i = 0; i < markCount; ++i) {
        marks += (i == 0 ? "" : ",") + std::string(R"({"startNumber":)") + std::to_string(i * 10)
            + R"(,"type":2,"content":"n)" + std::to_string(i) + R"("})";
    }
    marks += "]";
    const std::string pushBody = noteForm(pusher, "marks=" + marks);

    std::atomic<bool> done {false};
    std::mutex waitsGuard;
    std::vector<long> waits;
    std::atomic<long> failures {0};
    std::vector<std::thread> threads;
    for (int c = 0; c < others; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client = clientOf(port);
            std::vector<long> mine;
            for (long n = 0; !done.load(); ++n) {
                const auto asked = std::chrono::steady_clock::now();
                bool ok = false;
                if ((n + c) % 2 == 0) {
                    const std::string body = envelope({{"lastSyncDate", "0"}, {"syncType", "2"}});
                    auto result
                        = client.Post("/api/category/v1/sync",
                                      {{"sign", LumivelServer::signatureOf(kSalt, QByteArray::fromStdString(body))},
                                       {"token", other.second}},
                                      body, "application/json");
                    ok = result && result->status == 200
                        && QJsonDocument::fromJson(QByteArray::fromStdString(result->body))
                                .object()
                                .value("statusCode")
                                .toInt()
                            == 900;
                } else {
                    auto result = client.Post("/reader/bookmark/fetch_new.shtml", noteForm(other, "lastUpdateTimes=0"),
                                              "application/x-www-form-urlencoded");
                    ok = result && result->status == 200
                        && QJsonDocument::fromJson(QByteArray::fromStdString(result->body))
                                .object()
                                .value("code")
                                .toInt()
                            == 200;
                }
                mine.push_back(static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked)
                        .count()));
                failures += ok ? 0 : 1;
            }
            std::lock_guard<std::mutex> guard(waitsGuard);
            waits.insert(waits.end(), mine.begin(), mine.end());
        });
    }

    const auto started = std::chrono::steady_clock::now();
    httplib::Client pushClient = clientOf(port);
    auto pushed = pushClient.Post("/reader/bookmark/pushMark_new.shtml", pushBody, "application/x-www-form-urlencoded");
    const long pushMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    done = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    const QJsonObject answer
        = pushed ? QJsonDocument::fromJson(QByteArray::fromStdString(pushed->body)).object() : QJsonObject();
    const int stored = answer.value("code").toInt() == 200 ? answer.value("data").toArray().size() : 0;
    if (stored != markCount) {
        std::fprintf(stderr, "note_push_bench: the push was answered %s\n",
                     pushed ? (std::to_string(pushed->status) + " " + pushed->body.substr(0, 200)).c_str()
                            : httplib::to_string(pushed.error()).c_str());
    }
    server.terminate();
    server.waitForFinished(30000);

    std::printf("{\"marks\": %d, \"pushBytes\": %zu, \"stored\": %d, \"pushMs\": %ld, \"otherRequests\": %zu, "
                "\"otherFailures\": %ld, \"otherMedianMs\": %ld, \"otherP99Ms\": %ld, \"otherLongestMs\": %ld}\n",
                markCount, pushBody.size(), stored, pushMs, waits.size(), failures.load(), percentile(waits, 0.5),
                percentile(waits, 0.99), waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end()));
    return stored == markCount && failures.load() == 0 ? 0 : 1;
}
