#include "platform/server/LumivelServer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/server/DeadlineHttpServer.h"

namespace fs = std::filesystem;

namespace {

const char* const kLoopback = "127.0.0.1";
const char* const kFilesPrefix = "/files/";
const char* const kJsonType = "application/json;charset=UTF-8";
// Bodies beyond this are refused, so a client cannot make the server allocate without bound.
const std::size_t kMaxPayload = 64u * 1024u * 1024u;
const int kMaxStallMilliseconds = 60000;
const std::size_t kFileChunk = 64u * 1024u;
const std::int64_t kSessionTouchMilliseconds = 60 * 1000;

std::string lowerCase(std::string text)
{
    // Each byte goes through unsigned char, because std::tolower given a negative char value is
    // undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The request's headers with their names in lower case.
std::multimap<std::string, std::string> lowerCasedHeaders(const httplib::Headers& headers)
{
    // A multimap keeps every value of a repeated header, and names that differ only in case fold
    // into the same key.
    std::multimap<std::string, std::string> result;
    for (const auto& header : headers) {
        result.emplace(lowerCase(header.first), header.second);
    }
    return result;
}

// A regular expression that matches exactly `path`.
std::string regexOfPath(const std::string& path)
{
    std::string pattern;
    // Every character other than a letter, a digit, '/', '_' or '-' is escaped, so
    // "/api/v1.upload" becomes "/api/v1\.upload" and its dot matches only a dot.
    for (const char c : path) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '/' && c != '_' && c != '-') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

// Compares without an early exit, so the time taken tells nothing about how much of a signature was right.
bool sameText(const std::string& a, const std::string& b)
{
    // Texts of different lengths return at once, so timing can reveal the length but not which
    // byte differed.
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Every byte difference is ORed into one value, so the loop always runs to the end and the
        // result is zero only when all bytes match.
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

// A relative path below the files folder: no empty segment tricks, no parent steps, no absolute paths.
bool isSafeRelativePath(const std::string& relative)
{
    // The path is refused when it is empty or absolute, or when it holds a backslash or a NUL
    // byte.
    if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string::npos
        || relative.find('\0') != std::string::npos) {
        return false;
    }
    // The check runs over the path's elements, so "a/../b" is refused while "a..b" passes; escape
    // through symbolic links is checked later against the canonical root.
    for (const auto& part : fs::path(relative)) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

// The longest text, in characters, that a member of a request's envelope may hold, by the member's name (also
// inside arrays and nested objects); a name not listed gets kDefaultTextLimit, and member names themselves are
// held to it too. Lists of ids ("data", "bookIds") are long by nature: the app sends every selected book in one
// list, so they take as many ids as one statement binds (32,766 ids of up to 20 digits and a comma). A book's name
// is its EPUB title as the book's maker wrote it, subtitles and all, so it gets the length of a path.
const int kIdListLimit = 1 << 20;
const struct
{
    const char* name;
    int limit;
} kTextLimits[] = {
    {"author", 255},       {"bookIds", kIdListLimit}, {"bookName", 1024},  {"bookPath", 1024},
    {"categoryName", 255}, {"channel", 64},           {"checkCode", 16},   {"code", 128},
    {"confirmPwd", 128},   {"countryCode", 8},        {"coverPath", 1024}, {"data", kIdListLimit},
    {"md5FileName", 255},  {"nickName", 64},          {"phone", 100},      {"problemDesc", 5000},
    {"pwd", 128},          {"smsCode", 16},           {"uid", 32},         {"userName", 64},
};
const int kDefaultTextLimit = 1024;

// Names match exactly and case-sensitively, by a linear scan of kTextLimits: "BookIds" gets
// kDefaultTextLimit.
int textLimitOf(const QString& name)
{
    for (const auto& entry : kTextLimits) {
        if (name == QLatin1String(entry.name)) {
            return entry.limit;
        }
    }
    return kDefaultTextLimit;
}

// The first member (by name) whose text is longer than its limit, with that limit; nothing when all fit.
std::optional<std::pair<QString, int>> tooLongText(const QJsonValue& value, const QString& name)
{
    // Length is QString::size(), counted in UTF-16 units, so a character outside the Basic
    // Multilingual Plane counts as two.
    if (value.isString()) {
        const int limit = textLimitOf(name);
        if (value.toString().size() > limit) {
            return std::make_pair(name, limit);
        }
    } else if (value.isArray()) {
        // Array elements keep the array's member name, so every id inside "bookIds" is held to
        // kIdListLimit.
        for (const QJsonValue& element : value.toArray()) {
            if (auto found = tooLongText(element, name)) {
                return found;
            }
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // The reported name is cut to its first 32 characters, so the reply never echoes the
            // oversized key whole.
            if (it.key().size() > kDefaultTextLimit) {
                return std::make_pair(it.key().left(32), kDefaultTextLimit);
            }
            if (auto found = tooLongText(it.value(), it.key())) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// statusCode and msg are always written and data only when it is set; reply.members are inserted
// last, so they replace any member of the same name, statusCode included.
QByteArray envelopeOf(const ApiReply& reply)
{
    QJsonObject object;
    object.insert(QStringLiteral("statusCode"), reply.statusCode);
    object.insert(QStringLiteral("msg"), reply.msg);
    if (!reply.data.isUndefined()) {
        object.insert(QStringLiteral("data"), reply.data);
    }
    for (auto it = reply.members.constBegin(); it != reply.members.constEnd(); ++it) {
        object.insert(it.key(), it.value());
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

ServerFault ServerFault::status(int httpStatus, const std::string& body)
{
    ServerFault fault;
    fault.kind = Kind::HttpStatus;
    fault.httpStatus = httpStatus;
    fault.body = body;
    return fault;
}

// The status is always 200: this fault differs from a normal answer only in its body and content
// type.
ServerFault ServerFault::raw(const std::string& contentType, const std::string& body)
{
    ServerFault fault;
    fault.kind = Kind::RawBody;
    fault.httpStatus = 200;
    fault.contentType = contentType;
    fault.body = body;
    return fault;
}

// The cut is applied after the answer is built, by applyClose() in handle(), or by handleFile()
// for files.
ServerFault ServerFault::closeAfter(std::size_t bytes)
{
    ServerFault fault;
    fault.kind = Kind::CloseConnection;
    fault.bytesBeforeClose = bytes;
    return fault;
}

// The handler waits this long before answering; stallFor() clamps the wait to
// 0..kMaxStallMilliseconds.
ServerFault ServerFault::stall(int milliseconds)
{
    ServerFault fault;
    fault.kind = Kind::Stall;
    fault.stallMilliseconds = milliseconds;
    return fault;
}

// The request waits until releaseHeld() is called after the request was counted, or until stop().
ServerFault ServerFault::hold()
{
    ServerFault fault;
    fault.kind = Kind::Hold;
    return fault;
}

namespace {

// Only the worker count, the two deadlines and the connection cap come from the config, and the
// other limits keep their defaults. Counts below 1 become 1, so there is always a worker and room
// for one connection.
DeadlineHttpServer::Limits limitsOf(const ServerConfig& config)
{
    DeadlineHttpServer::Limits limits;
    limits.workers = static_cast<std::size_t>(std::max(config.workerThreads, 1));
    limits.requestMilliseconds = config.requestMilliseconds;
    limits.headMilliseconds = config.headMilliseconds;
    limits.maxConnections = static_cast<std::size_t>(std::max(config.maxConnections, 1));
    return limits;
}

// Listening sockets may take a port whose last connections linger, but never share it with another listener.
void listeningSocketOptions(socket_t sock)
{
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof(yes));
}

// True when another socket listens on 127.0.0.1:`port`.
bool portIsTaken(int port)
{
    // Probes by binding a fresh socket with the listener's options. A failed socket() call, or any
    // bind error other than EADDRINUSE, reads as "not taken".
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) {
        return false;
    }
    listeningSocketOptions(sock);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // errno is read straight after bind(), before close() can overwrite it.
    const bool taken
        = ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 && errno == EADDRINUSE;
    ::close(sock);
    return taken;
}

} // namespace

// The body-limit callback calls bodyLimitOf() for each request, so paths registered after
// construction get their limits in the pre-body checks.
LumivelServer::LumivelServer(ServerConfig config)
    : m_config(std::move(config))
    , m_http(std::make_unique<DeadlineHttpServer>(
          limitsOf(m_config), [this](const httplib::Request& request) { return bodyLimitOf(request.path); }))
{ }

// Ends the accept loop and joins its thread before the members that thread uses are destroyed.
LumivelServer::~LumivelServer()
{
    stop();
}

bool LumivelServer::start(int port, std::string* error)
{
    // On failure, *error is left as the database set it, and nothing is bound.
    if (!m_database.open(m_config.databasePath, error)) {
        return false;
    }
    std::vector<std::string> tables;
    {
        // The statements are copied under the lock and run outside it, so database work never
        // holds m_mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        tables = m_tables;
    }
    for (const std::string& statement : tables) {
        if (!m_database.run(statement, {}, nullptr, error)) {
            return false;
        }
    }
    // kMaxPayload is the library-wide cap; per-path limits from bodyLimitOf() are enforced by
    // DeadlineHttpServer before the body and again in handle().
    m_http->set_payload_max_length(kMaxPayload);
    m_http->set_keep_alive_timeout(2);
    // Read and write timeouts below one second are raised to one second.
    m_http->set_read_timeout(std::max(m_config.readTimeoutSeconds, 1), 0);
    m_http->set_write_timeout(std::max(m_config.writeTimeoutSeconds, 1), 0);
    m_http->set_tcp_nodelay(true);
    m_http->set_socket_options(listeningSocketOptions);
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
        // The library cuts the asked ranges out of the answer: it is partial content.
        if (response.status == 200 && !request.ranges.empty()) {
            response.status = 206;
        }
    };
    // This regex matches every path: routing is by exact path inside handle(), which answers 404
    // for a path it does not know.
    m_http->Get(".*", handler);
    std::map<std::string, std::size_t> largeForms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        largeForms = m_largeForms;
    }
    // Only large forms registered before start() get a content-reader route, and these routes come
    // before the catch-all POST, so the library tries them first.
    for (const auto& [path, maxBody] : largeForms) {
        // Read through a content reader: the library's own form reading stops at 8 KiB.
        const std::size_t limit = maxBody;
        m_http->Post(regexOfPath(path),
                     [handler, limit](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& reader) {
                         std::string body;
                         bool tooLong = false;
                         // reader() returns false both when the callback refuses more data and
                         // when the connection fails; tooLong tells the two cases apart.
                         const bool whole = reader([&](const char* data, std::size_t length) {
                             // With limit 1000, 900 bytes stored and a 200-byte chunk arriving,
                             // 1100 > 1000 refuses the chunk whole, and none of it is appended.
                             if (body.size() + length > limit) {
                                 tooLong = true;
                                 return false;
                             }
                             body.append(data, length);
                             return true;
                         });
                         if (tooLong) {
                             response.status = 413;
                             response.set_content("request body too large", "text/plain");
                             return;
                         }
                         // A sender that dropped part-way: the part that came is not the request, even when it reads as
                         // one.
                         if (!whole) {
                             response.status = 400;
                             response.set_content("request body cut short", "text/plain");
                             return;
                         }
                         // The request is const, so a copy carries the assembled body into the
                         // shared handler.
                         httplib::Request complete = request;
                         complete.body = std::move(body);
                         handler(complete, response);
                     });
    }
    m_http->Post(".*", handler);
    m_http->Put(".*", handler);
    m_http->Delete(".*", handler);
    m_http->set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr exception) {
            // An exception that is not a std::exception leaves "unknown"; the client always gets a
            // fixed 500 text, never the exception's message.
            std::string what = "unknown";
            try {
                if (exception) {
                    std::rethrow_exception(exception);
                }
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) { }
            qWarning().noquote() << "lumivel-server" << QString::fromStdString(request.path)
                                 << "failed:" << QString::fromStdString(what);
            response.status = 500;
            response.set_content("internal error", "text/plain");
        });
    m_http->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        // Path, method and status only: bodies and headers may carry tokens and passwords.
        qInfo().noquote() << "lumivel-server" << QString::fromStdString(request.method)
                          << QString::fromStdString(request.path) << response.status;
    });

    int bound = 0;
    // Port 0 asks the system for a free port; bound then holds the number actually taken.
    if (port == 0) {
        bound = m_http->bind_to_any_port(kLoopback);
    } else if (m_http->bind_to_port(kLoopback, port)) {
        bound = port;
    }
    if (bound <= 0) {
        if (error != nullptr) {
            *error = "cannot listen on " + std::string(kLoopback) + ":" + std::to_string(port);
            // Only a fixed port is probed: when port 0 fails there is no single port to blame.
            if (port != 0 && portIsTaken(port)) {
                *error += ": the port is already in use (another lumivel-server?)";
            }
        }
        return false;
    }
    // A burst of connections queues in the kernel until the accept loop takes them.
    if (!m_http->setBacklog(std::max(m_config.maxConnections, 128))) {
        // Failing to enlarge the queue is not fatal: the server keeps running with the library's
        // backlog.
        qWarning() << "lumivel-server keeps the HTTP library's short listen queue";
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A nonzero m_port is what addTables() reads as "running".
        m_port = bound;
        m_stopping = false;
    }
    // ended is shared with the thread so that an accept loop that returns at once ends the wait
    // below rather than leaving it polling forever.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([this, ended] {
        m_http->listen_after_bind();
        ended->store(true);
    });
    // stop() only reaches a server that has entered its accept loop, so wait until it has (the socket already
    // accepts connections, which queue meanwhile).
    while (!m_http->is_running() && !ended->load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Sets m_stopping and wakes every stalled or held handler, which then answers 503. A second call,
// or a call before start(), only sets the flag, since m_thread is then not joinable.
void LumivelServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    if (m_thread.joinable()) {
        // The server's stop() makes listen_after_bind() return; otherwise the join would wait
        // forever.
        m_http->stop();
        m_thread.join();
    }
}

int LumivelServer::port() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_port;
}

std::int64_t LumivelServer::nowMilliseconds() const
{
    // A configured clock replaces the system clock for every session timestamp and idle check.
    if (m_config.clock) {
        return m_config.clock();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string LumivelServer::baseUrl() const
{
    return "http://" + std::string(kLoopback) + ":" + std::to_string(port());
}

// Registering a path again replaces its handler and its token requirement.
void LumivelServer::addApiEndpoint(const std::string& path, bool requiresToken, ApiHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_apiEndpoints[path] = ApiEndpoint {requiresToken, std::move(handler)};
}

// maxBody becomes the path's limit in bodyLimitOf() and in the pre-body check.
void LumivelServer::addPlainEndpoint(const std::string& path, PlainHandler handler, std::size_t maxBody)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plainEndpoints[path] = std::move(handler);
    m_bodyLimits[path] = maxBody;
}

// Precedence is a large form's limit, then a plain endpoint's, then kMaxApiBody for an API path,
// else kSmallBody; a path registered both as plain and as API takes the plain limit.
std::size_t LumivelServer::bodyLimitOf(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const auto it = m_largeForms.find(path); it != m_largeForms.end()) {
        return it->second;
    }
    if (const auto it = m_bodyLimits.find(path); it != m_bodyLimits.end()) {
        return it->second;
    }
    return m_apiEndpoints.count(path) != 0 ? kMaxApiBody : kSmallBody;
}

// The path is also a plain endpoint, so after the content reader assembles the body, handle()
// passes it to `handler`.
void LumivelServer::addLargeFormEndpoint(const std::string& path, std::size_t maxBody, PlainHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plainEndpoints[path] = std::move(handler);
    m_bodyLimits[path] = maxBody;
    m_largeForms[path] = maxBody;
}

void LumivelServer::addTables(const std::vector<std::string>& statements)
{
    // Statements are kept for every later start(); when the server is already running they also
    // run at once, and failures are logged rather than returned.
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tables.insert(m_tables.end(), statements.begin(), statements.end());
        running = m_port != 0;
    }
    if (running) {
        for (const std::string& statement : statements) {
            std::string error;
            if (!m_database.run(statement, {}, nullptr, &error)) {
                qWarning().noquote() << "lumivel-server cannot create a table:" << QString::fromStdString(error);
            }
        }
    }
}

std::string LumivelServer::createSession(const std::string& userId)
{
    // Eight 32-bit words give 256 random bits, which hex-encode to a 64-character token.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray token = QByteArray(reinterpret_cast<const char*>(words), static_cast<int>(sizeof(words))).toHex();
    const std::int64_t now = nowMilliseconds();
    // A failed insert returns an empty token, and userIdForToken() never accepts an empty token.
    if (!m_database.run("INSERT INTO session (token, userId, created, lastUsed) VALUES (?, ?, ?, ?)",
                        {token.toStdString(), userId, now, now})) {
        return std::string();
    }
    return token.toStdString();
}

std::string LumivelServer::userIdForToken(const std::string& token)
{
    std::vector<SqlRow> rows;
    // An empty token, a failed query, no row, or a row without exactly two columns all yield an
    // empty user id, which handleApi() treats as not logged in.
    if (token.empty() || !m_database.run("SELECT userId, lastUsed FROM session WHERE token = ?", {token}, &rows)
        || rows.empty() || rows.front().size() != 2) {
        return std::string();
    }
    const std::int64_t now = nowMilliseconds();
    const std::int64_t idle = static_cast<std::int64_t>(m_config.sessionIdleSeconds) * 1000;
    const SqlValue& lastUsed = rows.front()[1];
    // A lastUsed that is not an integer counts as 0, so the session is kept and touched now.
    const std::int64_t last = std::holds_alternative<std::int64_t>(lastUsed) ? std::get<std::int64_t>(lastUsed) : 0;
    // With sessionIdleSeconds 3600, idle is 3,600,000 ms; a session last used at 0 and asked for
    // at 3,600,001 is deleted and refused.
    if (last != 0 && now - last > idle) {
        removeSession(token);
        return std::string();
    }
    // The last use is kept to the minute, so that most requests read the session without writing it. A session
    // stored before sessions kept their last use (lastUsed 0) starts its idle time now.
    if (last == 0 || now - last >= kSessionTouchMilliseconds) {
        // A failed touch is ignored: the request is still accepted.
        static_cast<void>(m_database.run("UPDATE session SET lastUsed = ? WHERE token = ?", {now, token}));
    }
    return sqlText(rows.front().front());
}

void LumivelServer::removeSession(const std::string& token)
{
    static_cast<void>(m_database.run("DELETE FROM session WHERE token = ?", {token}));
}

bool LumivelServer::removeSessionsOf(const std::string& userId, const std::string& keptToken)
{
    // Deletes every session of the user except keptToken; the result is whether the statement ran.
    return m_database.run("DELETE FROM session WHERE userId = ? AND token != ?", {userId, keptToken});
}

void LumivelServer::setFault(const std::string& path, const ServerFault& fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new fault replaces the path's previous one, together with its remaining passFirst count.
    m_faults[path] = fault;
}

void LumivelServer::clearFault(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.erase(path);
}

int LumivelServer::requestCount(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_requestCounts.find(path);
    return it == m_requestCounts.end() ? 0 : it->second;
}

RecordedRequest LumivelServer::lastRequest(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_lastRequests.find(path);
    return it == m_lastRequests.end() ? RecordedRequest() : it->second;
}

std::string LumivelServer::signatureOf(const std::string& salt, const QByteArray& body)
{
    // The signature is the hex MD5 of salt, then body, then salt: 32 characters, which handleApi()
    // compares with the "sign" header.
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(salt.data(), static_cast<int>(salt.size()));
    hash.addData(body);
    hash.addData(salt.data(), static_cast<int>(salt.size()));
    return hash.result().toHex().toStdString();
}

void LumivelServer::handle(const httplib::Request& request, httplib::Response& response)
{
    const std::string& path = request.path;
    // The body was cut off at its limit as it came in (chunk framing aside): hold it to the limit exactly.
    if (request.body.size() > bodyLimitOf(path)) {
        response.status = 413;
        response.set_content("request body too large", "text/plain");
        return;
    }
    std::optional<ServerFault> fault;
    std::optional<ApiEndpoint> api;
    PlainHandler plain;
    std::uint64_t releasesSeen = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A held request waits for a release that comes after it was counted: a release between counting and
        // waiting must not be missed.
        releasesSeen = m_releases;
        // Only the latest request per path is kept, its body copied in full.
        if (m_config.recordRequests) {
            ++m_requestCounts[path];
            RecordedRequest& record = m_lastRequests[path];
            record.method = request.method;
            record.headers = lowerCasedHeaders(request.headers);
            record.body = request.body;
        }
        if (const auto it = m_faults.find(path); it != m_faults.end()) {
            // With passFirst 2, the first two requests pass and every later one gets the fault;
            // the decrement happens under m_mutex, so concurrent requests each use up one pass.
            if (it->second.passFirst > 0) {
                --it->second.passFirst;
            } else {
                // The fault is copied, so it applies after the lock is released.
                fault = it->second;
            }
        }
        if (const auto it = m_apiEndpoints.find(path); it != m_apiEndpoints.end()) {
            api = it->second;
        }
        if (const auto it = m_plainEndpoints.find(path); it != m_plainEndpoints.end()) {
            plain = it->second;
        }
    }

    std::optional<std::size_t> closeAfter;
    if (fault) {
        switch (fault->kind) {
        case ServerFault::Kind::HttpStatus:
        // A RawBody fault shares this path with HttpStatus, since both carry a status, a body and
        // a type.
        case ServerFault::Kind::RawBody:
            response.status = fault->httpStatus;
            response.set_content(fault->body, fault->contentType.c_str());
            return;
        case ServerFault::Kind::Stall:
            if (!stallFor(fault->stallMilliseconds)) {
                response.status = 503;
                response.set_content("stopping", "text/plain");
                return;
            }
            break;
        case ServerFault::Kind::Hold:
            if (!holdUntilReleased(releasesSeen)) {
                response.status = 503;
                response.set_content("stopping", "text/plain");
                return;
            }
            break;
        case ServerFault::Kind::CloseConnection:
            // The cut is applied once the answer below is built.
            closeAfter = fault->bytesBeforeClose;
            break;
        }
    }

    // API endpoints answer only POST; any other method on an API path falls through to the plain,
    // file or 404 branches.
    if (api && request.method == "POST") {
        handleApi(path, api->requiresToken, api->handler, request, response);
    } else if (plain) {
        const PlainRequest plainRequest {
            request.method,
            path,
            lowerCasedHeaders(request.headers),
            request.body,
            std::multimap<std::string, std::string>(request.params.begin(), request.params.end()),
            request.remote_addr};
        const PlainReply reply = plain(plainRequest);
        response.status = reply.httpStatus;
        for (const auto& header : reply.headers) {
            response.set_header(header.first.c_str(), header.second);
        }
        response.set_content(reply.body, reply.contentType.c_str());
    } else if (request.method == "GET" && path.rfind(kFilesPrefix, 0) == 0) {
        // Returns before applyClose(): handleFile() applies the cut itself inside its content
        // provider.
        handleFile(path.substr(std::char_traits<char>::length(kFilesPrefix)), request, closeAfter, response);
        return;
    } else {
        response.status = 404;
        response.set_content("not found", "text/plain");
    }

    if (closeAfter) {
        applyClose(response, *closeAfter);
    }
}

void LumivelServer::handleApi(const std::string& path, bool requiresToken, const ApiHandler& handler,
                              const httplib::Request& request, httplib::Response& response)
{
    ApiRequest api;
    api.path = path;
    api.body = QByteArray::fromStdString(request.body);
    api.token = request.get_header_value("token");
    api.remoteAddress = request.remote_addr;

    ApiReply reply;
    QJsonParseError parseError;
    // The checks run in order: signature, then a JSON object, then text lengths, then the token.
    // Each failure still answers HTTP 200 with an envelope whose statusCode tells what failed.
    if (!sameText(request.get_header_value("sign"), signatureOf(m_config.signSalt, api.body))) {
        reply.statusCode = kStatusBadSign;
        reply.msg = QStringLiteral("sign error");
    } else if (api.document = QJsonDocument::fromJson(api.body, &parseError);
               parseError.error != QJsonParseError::NoError || !api.document.isObject()) {
        reply.statusCode = kStatusBadEnvelope;
        reply.msg = QStringLiteral("data format error");
    } else if (const auto tooLong = tooLongText(api.document.object(), QString())) {
        reply.statusCode = kStatusTooLong;
        reply.msg
            = QStringLiteral("text too long: %1 (at most %2 characters)").arg(tooLong->first).arg(tooLong->second);
    } else {
        const QJsonObject envelope = api.document.object();
        api.commonData = envelope.value(QStringLiteral("commonData")).toObject();
        api.param = envelope.value(QStringLiteral("param")).toObject();
        if (requiresToken) {
            // The session is looked up only for requests that passed every earlier check, so the
            // database sees only signed, well-formed envelopes.
            api.userId = userIdForToken(api.token);
        }
        if (requiresToken && api.userId.empty()) {
            reply.statusCode = kStatusBadToken;
            reply.msg = QStringLiteral("login expired, please log in again");
        } else {
            reply = handler(api);
        }
    }
    // Only the path and statusCode are logged, never the body or token.
    qInfo().noquote() << "lumivel-server" << QString::fromStdString(path) << "statusCode" << reply.statusCode;
    response.status = 200;
    response.set_content(envelopeOf(reply).toStdString(), kJsonType);
}

void LumivelServer::setFileGuard(FileGuard guard)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileGuard = std::move(guard);
}

void LumivelServer::handleFile(const std::string& asked, const httplib::Request& request,
                               std::optional<std::size_t> closeAfter, httplib::Response& response)
{
    // The guard is copied under the lock and called outside it.
    FileGuard guard;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        guard = m_fileGuard;
    }
    std::string relative = asked;
    if (guard) {
        // The guard maps the asked path to the file to serve, or returns empty with *status set;
        // the status starts at 404, and only 401 gets its own text.
        int status = 404;
        relative = guard(asked, lowerCasedHeaders(request.headers), &status);
        if (relative.empty()) {
            response.status = status;
            response.set_content(status == 401 ? "log in to download" : "not found", "text/plain");
            return;
        }
    }
    std::error_code error;
    std::optional<fs::path> file;
    // An empty filesRoot serves no file.
    if (!m_config.filesRoot.empty() && isSafeRelativePath(relative)) {
        const fs::path root = fs::canonical(m_config.filesRoot, error);
        // weakly_canonical resolves the symbolic links of the existing part of the path before the
        // prefix check.
        const fs::path candidate = error ? fs::path() : fs::weakly_canonical(root / relative, error);
        // A symbolic link below the root must not lead out of it.
        const std::string rootText = root.string() + "/";
        // rootText ends in '/', so with a root of "/srv/files" the candidate "/srv/files2/x" fails
        // the prefix check.
        if (!error && candidate.string().rfind(rootText, 0) == 0 && fs::is_regular_file(candidate, error)) {
            file = candidate;
        }
    }
    const std::uintmax_t size = file ? fs::file_size(*file, error) : 0;
    // The stream is shared because the provider lambda is copied into the response and outlives
    // this call.
    auto stream = file && !error ? std::make_shared<std::ifstream>(*file, std::ios::binary) : nullptr;
    if (!stream || !*stream) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    // Without a cut the whole file is sent; with one the transfer breaks off after that many bytes.
    const std::size_t limit = closeAfter ? std::min<std::size_t>(*closeAfter, size) : size;
    response.status = 200;
    response.set_content_provider(static_cast<std::size_t>(size), "application/octet-stream",
                                  [stream, limit](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // Returning false ends the transfer before the announced
                                      // length, and the library drops the connection.
                                      if (offset >= limit) {
                                          return false;
                                      }
                                      // With 1000 bytes asked, a limit of 300 and an offset of
                                      // 200, the buffer holds min(1000, 65536, 100) = 100 bytes.
                                      std::vector<char> buffer(std::min({length, kFileChunk, limit - offset}));
                                      // Each call seeks, because the library passes the offset it
                                      // wants rather than relying on the stream's position.
                                      stream->seekg(static_cast<std::streamoff>(offset));
                                      stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                                      const std::streamsize got = stream->gcount();
                                      if (got <= 0) {
                                          return false; // the file shrank under us: end the transfer as broken
                                      }
                                      return sink.write(buffer.data(), static_cast<std::size_t>(got));
                                  });
}

void LumivelServer::applyClose(httplib::Response& response, std::size_t bytesBeforeClose)
{
    // Announces the whole body (at least one byte more than is sent) but stops after `bytesBeforeClose` bytes;
    // the server then drops the connection.
    auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    // The content type moves from the header to the provider, which sets it again; a missing type
    // becomes application/octet-stream.
    std::string type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    if (type.empty()) {
        type = "application/octet-stream";
    }
    response.set_content_provider(
        std::max(body->size(), bytesBeforeClose + 1), type,
        [body, bytesBeforeClose](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // end is the least of the window's end, the cut and the body's length; once offset
            // reaches it the transfer stops short.
            const std::size_t end = std::min({offset + length, bytesBeforeClose, body->size()});
            if (offset >= end) {
                return false;
            }
            return sink.write(body->data() + offset, end - offset);
        });
}

bool LumivelServer::holdUntilReleased(std::uint64_t release)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait ends when m_releases differs from the value seen as the request was counted, or on
    // stop(); true only in the first case.
    m_stopped.wait(lock, [this, release] { return m_stopping || m_releases != release; });
    return !m_stopping;
}

void LumivelServer::releaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_releases;
    }
    m_stopped.notify_all();
}

bool LumivelServer::stallFor(int milliseconds)
{
    // Negative waits become 0 and long ones 60 s; this returns true after the full wait and false
    // when stop() comes first.
    const int bounded = std::clamp(milliseconds, 0, kMaxStallMilliseconds);
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_stopped.wait_for(lock, std::chrono::milliseconds(bounded), [this] { return m_stopping; });
}
