// The stand-in server under hostile, concurrent and crashing load: the lumivel-server program runs as a child with
// its state in a folder, and the bench speaks to it over loopback as clients, attackers and devices would.
//
//   server_soak_bench [--hostile N] [--clients C] [--requests R] [--slow S] [--writers W] [--devices D]
//                     [--restarts K] [--restart-ms T]
//
// --hostile     malformed, forged, stale, replayed, oversized, wrong-content and abandoned requests (default 20000)
// --clients     clients at once, each with --requests requests (default 64 and 200), while --slow clients send a
//               header line a second on connections of their own (default 192, each reconnecting once cut off)
//               and --attackers clients send requests built to exhaust memory (default 4): 200 MiB chunked bodies,
//               compressed bodies inflating to 128 MiB, 100 MiB of header lines, 2000 overlapping ranges and a
//               64 MiB text to translate
// --writers     devices writing reading positions and new books (default 8) while --devices devices synchronise
//               incrementally (default 4) and the server is killed with SIGKILL and restarted --restarts times
//               (default 5), one kill every --restart-ms (default 1500)
// Prints one JSON object of figures, the server's peak memory (VmHWM) among them. Exits with 1 when any answer was a
// 5xx, an honest request went unanswered, an acknowledged write is missing after the restarts, or a device never
// saw a change.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <httplib.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "bench/BenchArguments.h"
#include "platform/server/AccountEndpoints.h"
#include "platform/server/LumivelServer.h"
#include "platform/upload/UploadLibrary.h"

namespace {

// The salt is written into server.ini by Server's constructor and is also what post signs with
// through LumivelServer::signatureOf, so the bench's signatures match what the child checks;
// change it in one place only and every signed request is refused.
const char* const kSalt = "soak-bench-salt-Rt5Wq9Zm3Lp7";
const char* const kBucket = "soak";
// The bucket and key pair go into the [storage] section of the config and into
// UploadLibrary::putPolicyToken in uploadToken, so the upload tokens the bench builds carry the
// credentials the server was started with.
const char* const kAccessKey = "soak-access-key-Hx2Nd8Vc4Kj6";
const char* const kSecretKey = "soak-secret-key-Bf7Ys1Gm5Tq3";
// The one account's phone: registerAccount asks for a code for it and reads that code back from
// the outbox, and hostile kinds 4 and 5 try to log in with it.
const char* const kPhone = "13811112222";

// What the answers of a phase were.
struct Tally
{
    // Counters are atomic because several threads share one Tally: the eight hostile threads,
    // every concurrent client thread, and every attacker thread for the attack tally.
    std::atomic<long> requests {0};
    std::atomic<long> serverErrors {0}; // HTTP 5xx
    // For hostile and attack traffic a refusal is the expected answer; only the concurrent tally
    // makes main fail on a nonzero count here.
    std::atomic<long> refused {0}; // HTTP 4xx, or an envelope with a code other than 900
    std::atomic<long> transportFailures {0};
    // Set only on the concurrent tally, where a refusal means an honest request was turned away.
    bool reportRefusals = false; // tell each refusal on stderr

    // Adds to requests, then to at most one other counter: no answer at all, a 5xx, or a 4xx. A
    // 2xx or 3xx is judged by its JSON statusCode. Example: a 200 with {"statusCode":900} adds
    // only to requests, while a 200 with statusCode 401 also adds to refused.
    void count(const httplib::Result& result)
    {
        ++requests;
        if (!result) {
            ++transportFailures;
            std::fprintf(stderr, "server_soak_bench: transport failure: %s\n",
                         httplib::to_string(result.error()).c_str());
        } else if (result->status >= 500) {
            ++serverErrors;
            std::fprintf(stderr, "server_soak_bench: HTTP %d\n", result->status);
        } else if (result->status >= 400) {
            ++refused;
        } else {
            // A body that is not JSON, or that has no numeric statusCode, gives a value that is
            // not a double, so the answer counts as accepted rather than refused.
            const QJsonValue code
                = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object().value("statusCode");
            const bool refusedHere = code.isDouble() && code.toInt() != 900;
            refused += refusedHere ? 1 : 0;
            if (refusedHere && reportRefusals) {
                std::fprintf(stderr, "server_soak_bench: refused: %s\n", result->body.c_str());
            }
        }
    }
};

// Owns the child server process. The constructor writes its config once; start and killHard may
// then alternate, and the port the child reports is kept so that a restart asks for the same one.
class Server
{
public:
    Server(const QString& program, const QString& folder)
        : m_program(program)
        , m_folder(folder)
    {
        // Written before any start so the child reads the same salt and storage credentials the
        // bench signs with; if the file cannot be opened, nothing is written.
        QFile config(folder + QStringLiteral("/server.ini"));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(QStringLiteral("[server]\nsignSalt=%1\n[storage]\nbucket=%2\naccessKey=%3\nsecretKey=%4\n")
                             .arg(QLatin1String(kSalt), QLatin1String(kBucket), QLatin1String(kAccessKey),
                                  QLatin1String(kSecretKey))
                             .toUtf8());
        }
    }
    // main declares the server after the temporary folder, so this destructor runs first and the
    // child is killed and reaped before the folder is removed.
    ~Server()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Starts the program (on the port of the first start when there was one); false when it does not come up.
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Only standard output is read, for the port line; standard error goes to the null device
        // so nothing has to drain it.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        // On the first start m_port is still 0, and 0 is what --port receives; after that it holds
        // the port the child reported, so each restart passes that same number.
        m_process.start(m_program,
                        {QStringLiteral("--config"), m_folder + QStringLiteral("/server.ini"), QStringLiteral("--port"),
                         QString::number(m_port), QStringLiteral("--data"), m_folder + QStringLiteral("/data")});
        // Waits up to thirty seconds for the first line of output and takes it as the sign that
        // the server is up.
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(30000)) {
            return false;
        }
        // Takes the last space-separated word of that first line as the port. Example: a line
        // ending in " 43125" gives 43125; a line whose last word is not a number gives 0, and
        // start returns false.
        m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed().section(QLatin1Char(' '), -1).toInt();
        return m_port > 0;
    }

    // SIGKILL: no orderly end, whatever was in flight.
    void killHard()
    {
        // QProcess::kill sends SIGKILL on Unix, so the child cannot flush or close anything; the
        // restart phase relies on this to test which acknowledged writes survive.
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Changes on every restart, so the threads of the restart phase read an atomic copy that main
    // updates after each start, not this getter.
    int port() const { return m_port; }
    // The most memory the program has held at once (VmHWM), in KiB; 0 when it cannot be read.
    long peakKiB() const
    {
        // Reads the status file of the running child by its process id; main calls this right
        // after the concurrent phase and before any kill, so it measures the process that took the
        // attacks.
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly)) {
            return 0;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                // Skips the six characters of "VmHWM:" and takes the first word of the rest.
                // Example: "VmHWM:\t  51234 kB" gives 51234.
                return line.mid(6).trimmed().split(' ').front().toLong();
            }
        }
        return 0;
    }
    // registerAccount reads the latest code for the bench's phone from this file in the data
    // folder the child was started with.
    QString outbox() const { return m_folder + QStringLiteral("/data/sms-outbox.txt"); }

private:
    const QString m_program;
    const QString m_folder;
    QProcess m_process;
    int m_port = 0;
};

// The last timestamp envelope handed out, shared by every thread so that no two envelopes carry
// the same one.
std::atomic<long> g_stamp {0};

// The signed envelope of `param`, stamped with the current time (a millisecond apart from any other).
std::string envelope(const QJsonObject& param, qint64 timestamp = 0)
{
    // Zero means stamp with the current time; hostile kind 4 passes 1 instead, to send a stale
    // timestamp.
    if (timestamp == 0) {
        const long now = static_cast<long>(QDateTime::currentMSecsSinceEpoch());
        long previous = g_stamp.load();
        long next = 0;
        // Compare-and-swap loop: the next stamp is the current time or one past the last stamp,
        // whichever is larger. Example: two threads at now=5000 with previous 5000 get 5001 and
        // 5002; when the exchange fails, previous is reloaded and the max worked out again.
        do {
            next = std::max(now, previous + 1);
        } while (!g_stamp.compare_exchange_weak(previous, next));
        timestamp = next;
    }
    // The timestamp is stored as a double because QJsonObject keeps every number as a double;
    // millisecond epoch values fit in one exactly.
    const QJsonObject common {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                              {QStringLiteral("timestamp"), static_cast<double>(timestamp)}};
    // post signs this exact compact text, so the bytes signed are the bytes sent.
    return QJsonDocument(QJsonObject {{QStringLiteral("commonData"), common}, {QStringLiteral("param"), param}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// Signs the body with the shared salt unless `sign` is given, so hostile kind 0 can send a forged
// signature over an otherwise valid envelope.
httplib::Result post(httplib::Client& client, const std::string& path, const std::string& body,
                     const std::string& token = std::string(), const char* sign = nullptr)
{
    httplib::Headers headers {
        {"sign", sign != nullptr ? sign : LumivelServer::signatureOf(kSalt, QByteArray::fromStdString(body))}};
    // With an empty token no token header is sent at all, which is how the register and login
    // calls go out.
    if (!token.empty()) {
        headers.emplace("token", token);
    }
    return client.Post(path.c_str(), headers, body, "application/json");
}

QJsonObject replyOf(const httplib::Result& result)
{
    // When no answer arrived this gives an empty object, so callers read empty strings and zeros
    // from it instead of failing.
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
}

bool succeeded(const httplib::Result& result)
{
    // Success needs both HTTP 200 and envelope statusCode 900; the writers record a write as
    // acknowledged only on this.
    return result && result->status == 200 && replyOf(result).value(QStringLiteral("statusCode")).toInt() == 900;
}

std::unique_ptr<httplib::Client> clientOf(int port)
{
    // The thirty-second read timeout lets a request wait out a loaded server; the five-second
    // connect timeout bounds each attempt while the server is down between a kill and its restart.
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_read_timeout(30, 0);
    client->set_connection_timeout(5, 0);
    client->set_tcp_nodelay(true);
    return client;
}

// Registers the bench's account with a code from the outbox and sets its password; its token.
std::string registerAccount(int port, const QString& outbox)
{
    auto client = clientOf(port);
    // A temporary token comes first, because the SMS request below is sent with it. If any step
    // fails, the token returned is empty and main exits.
    const std::string temp = replyOf(post(*client, "/api/token/v1/temp", envelope({{"data", "1"}})))
                                 .value(QStringLiteral("data"))
                                 .toString()
                                 .toStdString();
    post(*client, "/api/sms/v1/sendrigstersms", envelope({{"countryCode", "0086"}, {"phone", kPhone}}), temp);
    // Works only because the bench chose the child's data folder and can read the outbox inside
    // it.
    const QString code = QString::fromStdString(latestOutboxCode(outbox.toStdString(), kPhone));
    const std::string token = replyOf(post(*client, "/api/user/v1/register",
                                           envelope({{"channel", "1"},
                                                     {"countryCode", "0086"},
                                                     {"nickName", "Soak"},
                                                     {"phone", kPhone},
                                                     {"smsCode", code}})))
                                  .value(QStringLiteral("data"))
                                  .toObject()
                                  .value(QStringLiteral("token"))
                                  .toString()
                                  .toStdString();
    return token;
}

// Built from the same bucket and key pair as the server's config; the library allocates the
// string, and releaseToken frees it only after it has been copied into `token`.
std::string uploadToken()
{
    char* made = UploadLibrary::putPolicyToken({kBucket, 0}, {kAccessKey, kSecretKey});
    const std::string token = std::string("UpToken ") + made;
    UploadLibrary::releaseToken(made);
    return token;
}

// One hostile request of kind `i` (of twelve kinds); its answer counted.
void hostile(httplib::Client& client, const std::string& token, long i, Tally* tally)
{
    const QString n = QString::number(i);
    // i % 12 picks the kind, so with the default 20000 requests each kind is sent about 1667
    // times, spread over the eight hostile threads.
    switch (i % 12) {
    case 0:
        // Kind 0: a valid envelope under a forged signature.
        tally->count(post(client, "/api/book/v1/sync", envelope({{"lastSyncDate", "0"}, {"syncType", "2"}}), token,
                          "forged-signature"));
        break;
    case 1:
        // Kind 1: a body that is not JSON at all, but correctly signed.
        tally->count(post(client, "/api/book/v1/sync", "<html>" + n.toStdString(), token));
        break;
    case 2:
        tally->count(
            post(client, "/api/book/v1/edit", envelope({{"bookName", QString(2000, 'x')}, {"id", "1"}}), token));
        break;
    case 3:
        // Kind 3: a batch add whose only book has a 64 KiB name.
        tally->count(post(client, "/api/book/v1/add/batch",
                          envelope({{"bookList",
                                     QJsonArray {QJsonObject {{"categoryId", 1},
                                                              {"bookName", QString(64 * 1024, 'y')},
                                                              {"fileType", 5},
                                                              {"bookPath", "/reader/bp/x.epub"},
                                                              {"md5FileName", "x"}}}}}),
                          token));
        break;
    case 4:
        // Kind 4: a login stamped with timestamp 1, far in the past, repeated with the same body
        // each time.
        tally->count(post(client, "/api/user/v1/login",
                          envelope({{"loginType", "1"}, {"phone", kPhone}, {"pwd", "right-or-not"}}, 1)));
        break;
    case 5:
        // Kind 5: password guesses, a different one each time.
        tally->count(post(client, "/api/user/v1/login",
                          envelope({{"loginType", "1"}, {"phone", kPhone}, {"pwd", "guess-" + n}})));
        break;
    case 6:
        // Kind 6: a made-up 64-character token with an unknown param.
        tally->count(post(client, "/api/user/v1/info", envelope({{"nba", "cba"}}), std::string(64, 'f')));
        break;
    case 7:
        // Kind 7: GETs on paths the server has no route for, a new one each time.
        tally->count(client.Get(("/no/such/path/" + n).toStdString().c_str()));
        break;
    case 8: {
        // Other content under a book's digest key: refused, the stored object (if any) untouched.
        const std::string key
            = QCryptographicHash::hash("the soak book", QCryptographicHash::Md5).toHex().toStdString() + ".epub";
        // The block's answer supplies ctx, which becomes the body of /upload/file; if the block is
        // refused, ctx is empty and the file request goes out with an empty body.
        const auto block = client.Post("/upload/block", {{"Authorization", uploadToken()}, {"Block-Size", "5"}},
                                       "bogus", "application/octet-stream");
        tally->count(block);
        const std::string context = replyOf(block).value(QStringLiteral("ctx")).toString().toStdString();
        tally->count(client.Post(
            "/upload/file",
            {{"Authorization", uploadToken()},
             {"File-Size", "5"},
             {"Object-Key", QByteArray::fromStdString(key).toBase64(QByteArray::Base64UrlEncoding).toStdString()}},
            context, "text/plain"));
        break;
    }
    case 9:
        // An abandoned upload: a block started and never finished.
        tally->count(client.Post("/upload/block", {{"Authorization", uploadToken()}, {"Block-Size", "4096"}}, "x",
                                 "application/octet-stream"));
        break;
    case 10:
        // Kind 10: a block declaring about 100 MB that then sends one byte.
        tally->count(client.Post("/upload/block", {{"Authorization", uploadToken()}, {"Block-Size", "99999999"}}, "x",
                                 "application/octet-stream"));
        break;
    default:
        // Kind 11, and only it, lands in default: signed feedback with no token and a junk phone.
        tally->count(post(client, "/api/feedback/v1/add", envelope({{"phone", "x"}, {"problemDesc", "spam " + n}})));
        break;
    }
}

int connectTo(int port)
{
    // Raw sockets let flood and slowClient choose every byte and the pace, which an HTTP client
    // would not.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A socket that cannot connect is closed and -1 is returned.
    if (sock >= 0 && ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(sock);
        return -1;
    }
    // Thirty-second send and receive timeouts make a stalled send or recv return instead of
    // blocking its thread for ever.
    timeval guard {30, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof(guard));
    return sock;
}

bool sendAll(int sock, const std::string& bytes)
{
    // send may take only part of the buffer, so this loops until every byte went; MSG_NOSIGNAL
    // makes writing to a closed connection fail instead of raising SIGPIPE in the bench.
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // Zero, or -1 such as a timeout from SO_SNDTIMEO, is read as the server taking no more.
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Sends `head`, then `filler` until `total` bytes went out or the server stopped taking them, then `tail`; the
// answer's HTTP status, 0 when the server closed without one.
int flood(int port, const std::string& head, const std::string& filler, std::size_t total, const std::string& tail,
          const std::atomic<bool>& stop)
{
    const int sock = connectTo(port);
    if (sock < 0) {
        return 0;
    }
    bool taken = sendAll(sock, head);
    // The count starts at the size of head and grows by one filler per pass. Example: kind 0's
    // filler is 1 MiB plus 10 framing bytes with a total of 200 MiB, so about 200 fillers go out
    // unless the server stops taking them or stop is set.
    for (std::size_t sent = head.size(); taken && sent < total && !stop.load(); sent += filler.size()) {
        taken = sendAll(sock, filler);
    }
    // The tail goes only when the server took everything before it.
    if (taken) {
        sendAll(sock, tail);
    }
    std::string answer;
    char buffer[4096];
    // Reads only as far as the first CRLF, which ends the status line.
    while (answer.find("\r\n") == std::string::npos) {
        const ssize_t got = ::recv(sock, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(sock);
    // Parses the number after "HTTP/1.1 ". Example: "HTTP/1.1 413 Payload Too Large" gives 413; an
    // empty answer or any other start gives 0.
    return answer.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// One request of kind `i` (of five) built to make the server hold far more memory than it should; its status
// counted (0, a connection closed without an answer, counts as refused).
void memoryAttack(int port, long i, const std::string& deflated, const std::atomic<bool>& stop, Tally* tally)
{
    const std::size_t kMiB = 1024 * 1024;
    int status = 0;
    // i % 5 picks the kind, and the shared counter in main rotates the kinds across the attacker
    // threads.
    switch (i % 5) {
    case 0:
        // Kind 0: each chunk declares hexadecimal 100000, which is 1048576 bytes, exactly the kMiB
        // of 'c' that follows it.
        status = flood(port, "POST /nowhere HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n",
                       "100000\r\n" + std::string(kMiB, 'c') + "\r\n", 200 * kMiB, "0\r\n\r\n", stop);
        break;
    case 1:
        // Kind 1: the whole small body is in head, so no filler goes (total 0); it is a zlib
        // stream that inflates to 128 MiB of zeros, labelled gzip.
        status = flood(port,
                       "POST /api/user/v1/login HTTP/1.1\r\nHost: a\r\nContent-Encoding: gzip\r\nContent-Length: "
                           + std::to_string(deflated.size()) + "\r\n\r\n" + deflated,
                       std::string(), 0, std::string(), stop);
        break;
    case 2:
        // Kind 2: header lines of about 1010 bytes each, roughly 100000 of them for 100 MiB,
        // before the blank line.
        status = flood(port, "GET /api/user/v1/info HTTP/1.1\r\nHost: a\r\n",
                       "X-Flood: " + std::string(1000, 'h') + "\r\n", 100 * kMiB, "\r\n", stop);
        break;
    case 3: {
        // "0-" followed by 1999 copies of ",0-" makes 2000 ranges, all covering the whole body.
        std::string ranges = "bytes=0-";
        for (int r = 1; r < 2000; ++r) {
            ranges += ",0-";
        }
        status = flood(port, "GET /api/trans/tts?text=hello HTTP/1.1\r\nHost: a\r\nRange: " + ranges + "\r\n\r\n",
                       std::string(), 0, std::string(), stop);
        break;
    }
    default:
        // Default, kind 4: declares 64 MiB plus the two bytes of "q=", then sends 1 MiB blocks of
        // 't'.
        status = flood(port,
                       "POST /api/trans/vip/translate HTTP/1.1\r\nHost: a\r\nContent-Type: text/plain\r\n"
                       "Content-Length: "
                           + std::to_string(64 * kMiB + 2) + "\r\n\r\nq=",
                       std::string(kMiB, 't'), 64 * kMiB, std::string(), stop);
        break;
    }
    // Any status under 500, including 0 for a connection closed without an answer, counts as
    // refused; the attack tally never counts transport failures.
    ++tally->requests;
    if (status >= 500) {
        ++tally->serverErrors;
        std::fprintf(stderr, "server_soak_bench: HTTP %d to a memory attack\n", status);
    } else {
        ++tally->refused;
    }
}

// A client that sends one header line a second on its own connection until `stop`; true when the server closed
// the connection first.
bool slowClient(int port, const std::atomic<bool>& stop)
{
    const int sock = connectTo(port);
    bool cut = false;
    if (sock >= 0) {
        // The first line is a request line and every later one a header; the blank line that would
        // end the head is never sent.
        std::string line = "GET /api/user/v1/info HTTP/1.1\r\n";
        for (int i = 0; !stop.load() && !cut; ++i) {
            cut = ::send(sock, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size());
            line = "X-Slow-" + std::to_string(i) + ": 1\r\n";
            // Ten polls 100 ms apart set the pace of one line a second; a non-blocking recv
            // returns 0 only on an orderly close, while -1 for no data keeps the loop going.
            for (int t = 0; t < 10 && !stop.load() && !cut; ++t) {
                char buffer[256];
                cut = ::recv(sock, buffer, sizeof(buffer), MSG_DONTWAIT) == 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    if (sock >= 0) {
        ::close(sock);
    }
    // False when stop ended the loop or the connection never opened, so slowCut counts only cuts
    // made by the server.
    return cut;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchArguments arguments(argc, argv);
    const int hostileCount = arguments.number("--hostile", 20000);
    const int clients = arguments.number("--clients", 64);
    const int requestsEach = arguments.number("--requests", 200);
    const int slowCount = arguments.number("--slow", 192);
    const int attackers = arguments.number("--attackers", 4);
    const int writers = arguments.number("--writers", 8);
    const int devices = arguments.number("--devices", 4);
    const int restarts = arguments.number("--restarts", 5);
    const int restartMs = arguments.number("--restart-ms", 1500);

    // Declared before server so that it outlives the child the server destructor kills.
    QTemporaryDir folder;
    Server server(QStringLiteral(LUMIVEL_SERVER_PATH), folder.path());
    if (!folder.isValid() || !server.start()) {
        std::fprintf(stderr, "server_soak_bench: the server did not start\n");
        return 1;
    }
    // Every later phase sends this token; an empty one means registration failed.
    const std::string token = registerAccount(server.port(), server.outbox());
    if (token.empty()) {
        std::fprintf(stderr, "server_soak_bench: no account\n");
        return 1;
    }

    // Hostile requests, from eight clients at once.
    Tally hostileTally;
    {
        // The threads share one counter, so each index below hostileCount is sent once, however
        // fast each thread runs.
        std::atomic<long> next {0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                auto client = clientOf(server.port());
                // next++ on the atomic returns the old value, so no two threads take the same
                // index.
                for (long i = next++; i < hostileCount; i = next++) {
                    hostile(*client, token, i, &hostileTally);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    // Concurrent clients while slow clients hold connections and attackers try to exhaust the server's memory.
    Tally concurrentTally;
    concurrentTally.reportRefusals = true;
    Tally attackTally;
    std::atomic<int> slowCut {0};
    std::atomic<long> slowestMs {0};
    std::atomic<long> honestOverASecond {0};
    // qCompress puts four bytes of the uncompressed length before the zlib stream; mid(4) drops
    // them, leaving the body kind 1 sends. It is compressed once here and shared by every
    // attacker.
    const std::string deflated = qCompress(QByteArray(128 * 1024 * 1024, '\0'), 9).mid(4).toStdString();
    {
        std::atomic<bool> stop {false};
        std::vector<std::thread> slow;
        for (int s = 0; s < slowCount; ++s) {
            // Cut off, a slow client comes back with a new connection.
            slow.emplace_back([&] {
                while (!stop.load()) {
                    // slowClient returns after a cut or on stop; the loop reconnects until stop.
                    slowCut += slowClient(server.port(), stop) ? 1 : 0;
                }
            });
        }
        std::vector<std::thread> attacks;
        std::atomic<long> nextAttack {0};
        for (int a = 0; a < attackers; ++a) {
            attacks.emplace_back([&] {
                while (!stop.load()) {
                    memoryAttack(server.port(), nextAttack++, deflated, stop, &attackTally);
                }
            });
        }
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                auto client = clientOf(server.port());
                for (int r = 0; r < requestsEach; ++r) {
                    // Ids are distinct across clients and requests: client c uses 100000 +
                    // c·requestsEach up to requestsEach − 1 more. Example with defaults: client 3
                    // uses 100600 to 100799.
                    const QString id = QString::number(100000 + c * requestsEach + r);
                    const auto started = std::chrono::steady_clock::now();
                    // Even requests write a reading position, odd ones ask for a full sync.
                    if (r % 2 == 0) {
                        concurrentTally.count(post(*client, "/api/book/v1/savePageIndex",
                                                   envelope({{"bookId", id}, {"pageIndex", id}}), token));
                    } else {
                        concurrentTally.count(post(*client, "/api/book/v1/sync",
                                                   envelope({{"lastSyncDate", "0"}, {"syncType", "2"}}), token));
                    }
                    const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          std::chrono::steady_clock::now() - started)
                                                          .count());
                    // Lock-free maximum: a failed exchange reloads seen, and the loop ends once ms
                    // is no larger or the store succeeds.
                    for (long seen = slowestMs.load(); ms > seen && !slowestMs.compare_exchange_weak(seen, ms);) { }
                    honestOverASecond += ms > 1000 ? 1 : 0;
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // Stop is set only after every honest client is done, so slow clients and attackers load
        // the server for the whole honest phase; flood checks stop between fillers.
        stop = true;
        for (std::thread& thread : slow) {
            thread.join();
        }
        for (std::thread& thread : attacks) {
            thread.join();
        }
    }
    // Read before the kills, because a restarted child is a new process with its own VmHWM.
    const long peakKiB = server.peakKiB();

    // Writers and incremental syncers while the server is killed and restarted.
    std::mutex ackMutex;
    std::map<qint64, qint64> acknowledged; // position book id -> page index; Guarded by ackMutex.
    std::atomic<bool> stop {false};
    std::atomic<long> failedWrites {0};
    // main stores the new port after each restart; writers and devices make a new client per
    // request from it, so they follow the server across restarts.
    std::atomic<int> port {server.port()};
    // Each map belongs to one device thread and is read only after that thread joined, so it needs
    // no lock.
    std::vector<std::map<qint64, qint64>> seen(static_cast<std::size_t>(devices));
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (qint64 n = 0; !stop.load(); ++n) {
                auto client = clientOf(port.load());
                // Each writer uses its own range of book ids, and n is the page index. Example:
                // writer 2 at n 7 writes bookId 1200007 with page 7; no id is ever written twice.
                const qint64 bookId = 1000000 + w * 100000 + n;
                if (succeeded(post(*client, "/api/book/v1/savePageIndex",
                                   envelope({{"bookId", QString::number(bookId)}, {"pageIndex", QString::number(n)}}),
                                   token))) {
                    std::lock_guard<std::mutex> lock(ackMutex);
                    // Only a confirmed write is recorded, so acknowledged holds exactly the writes
                    // the server promised to keep.
                    acknowledged[bookId] = n;
                } else {
                    ++failedWrites;
                    // A failed write, as while the server is down, is counted and retried with a
                    // new id after 20 ms.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    }
    std::atomic<int> writersDone {0};
    for (int d = 0; d < devices; ++d) {
        threads.emplace_back([&, d] {
            // The largest lastSyncDate seen so far; each poll asks only for changes after it.
            qint64 mark = 0;
            bool last = false;
            while (!last) {
                // writersDone is read before the poll, so the pass that sees it set polls once
                // after every writer has joined, and the loop ends only after such a pass
                // succeeds.
                last = writersDone.load() != 0;
                auto client = clientOf(port.load());
                const auto result = post(*client, "/api/book/v1/getPageIndex",
                                         envelope({{"lastSyncDate", QString::number(mark)}}), token);
                if (!succeeded(result)) {
                    // The server is down between a kill and its restart: try again (it is up at the end).
                    last = false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                for (const QJsonValue& row : replyOf(result).value(QStringLiteral("data")).toArray()) {
                    const QJsonObject p = row.toObject();
                    seen[static_cast<std::size_t>(d)][p.value("bookId").toVariant().toLongLong()]
                        = p.value("pageIndex").toVariant().toLongLong();
                    // Advancing mark only from rows received means a failed poll loses nothing;
                    // the next one asks from the same point.
                    mark = std::max(mark, p.value("lastSyncDate").toVariant().toLongLong());
                }
            }
        });
    }
    int restarted = 0;
    for (int k = 0; k < restarts; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(restartMs));
        // If a restart fails the loop stops, restarted stays below restarts, and the run is judged
        // failed.
        server.killHard();
        if (!server.start()) {
            std::fprintf(stderr, "server_soak_bench: the server did not come back\n");
            break;
        }
        port = server.port();
        ++restarted;
    }
    // One more interval of writes after the last restart, against a server that stays up.
    std::this_thread::sleep_for(std::chrono::milliseconds(restartMs));
    stop = true;
    // The writers are the first `writers` entries of threads, because they were started first.
    for (int w = 0; w < writers; ++w) {
        threads[static_cast<std::size_t>(w)].join();
    }
    // Set only after every writer has joined, so each device's last poll comes after the last
    // acknowledged write.
    writersDone = 1;
    for (std::size_t t = static_cast<std::size_t>(writers); t < threads.size(); ++t) {
        threads[t].join();
    }

    // Everything acknowledged is there, and every device saw it.
    std::map<qint64, qint64> stored;
    {
        // A sync from mark 0 returns every stored position, the server's whole state after the
        // kills.
        auto client = clientOf(server.port());
        for (const QJsonValue& row :
             replyOf(post(*client, "/api/book/v1/getPageIndex", envelope({{"lastSyncDate", "0"}}), token))
                 .value(QStringLiteral("data"))
                 .toArray()) {
            const QJsonObject p = row.toObject();
            stored[p.value("bookId").toVariant().toLongLong()] = p.value("pageIndex").toVariant().toLongLong();
        }
    }
    long lost = 0;
    long missed = 0;
    for (const auto& entry : acknowledged) {
        const auto it = stored.find(entry.first);
        // An acknowledged write counts as lost when its book id is missing or holds another page
        // index.
        lost += it == stored.end() || it->second != entry.second ? 1 : 0;
        for (const auto& device : seen) {
            const auto got = device.find(entry.first);
            // Counted per device: one write that none of four devices saw adds 4.
            missed += got == device.end() || got->second != entry.second ? 1 : 0;
        }
    }

    // concurrent_failures adds refusals to transport failures; the memory and slowness figures are
    // reported but not judged.
    std::printf(
        "{\"hostile_requests\": %ld, \"hostile_refused\": %ld, \"hostile_5xx\": %ld, "
        "\"hostile_transport_failures\": %ld, \"concurrent_clients\": %d, \"slow_clients\": %d, "
        "\"slow_clients_cut\": %d, \"concurrent_requests\": %ld, \"concurrent_5xx\": %ld, "
        "\"concurrent_failures\": %ld, \"kill9_restarts\": %d, \"acknowledged_writes\": %zu, "
        "\"writes_refused_while_down\": %ld, \"lost_writes\": %ld, \"devices\": %d, "
        "\"changes_missed_by_devices\": %ld, \"memory_attackers\": %d, \"memory_attacks\": %ld, "
        "\"memory_attacks_5xx\": %ld, \"slowest_concurrent_request_ms\": %ld, \"concurrent_requests_over_1s\": %ld, "
        "\"server_peak_memory_kib\": %ld}\n",
        hostileTally.requests.load(), hostileTally.refused.load(), hostileTally.serverErrors.load(),
        hostileTally.transportFailures.load(), clients, slowCount, slowCut.load(), concurrentTally.requests.load(),
        concurrentTally.serverErrors.load(), concurrentTally.transportFailures.load() + concurrentTally.refused.load(),
        restarted, acknowledged.size(), failedWrites.load(), lost, devices, missed, attackers,
        attackTally.requests.load(), attackTally.serverErrors.load(), slowestMs.load(), honestOverASecond.load(),
        peakKiB);
    // Also requires at least one acknowledged write and every restart completed; slow-client cuts
    // and request times are not part of the verdict.
    const bool sound = hostileTally.serverErrors == 0 && concurrentTally.serverErrors == 0
        && attackTally.serverErrors == 0 && concurrentTally.transportFailures == 0 && concurrentTally.refused == 0
        && lost == 0 && missed == 0 && restarted == restarts && !acknowledged.empty();
    return sound ? 0 : 1;
}
