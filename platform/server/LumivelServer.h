#ifndef READCORE_PLATFORM_SERVER_LUMIVELSERVER_H
#define READCORE_PLATFORM_SERVER_LUMIVELSERVER_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "platform/server/ServerConfig.h"
#include "platform/server/ServerDatabase.h"

class DeadlineHttpServer;
namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// One API request whose signature (and, where the endpoint asks for it, token) has been checked.
struct ApiRequest
{
    std::string path;
    QByteArray body; // the body exactly as received
    QJsonDocument document; // the parsed body
    QJsonObject commonData; // the envelope's "commonData"; empty when absent
    QJsonObject param; // the envelope's "param"; empty when absent
    std::string token; // the "token" header; empty when absent
    std::string userId; // the token's user, for endpoints that require a token; else empty
    std::string remoteAddress; // the client's IP address
};

// The answer of an API endpoint, sent as {"statusCode": statusCode, "msg": msg, "data": data, ...members}.
struct ApiReply
{
    int statusCode = 900;
    QString msg = QStringLiteral("success");
    QJsonValue data = QJsonValue(QJsonValue::Undefined); // left out of the reply when undefined
    QJsonObject members; // further top-level members, written after "data"
};

// The answer of a plain (unsigned, non-envelope) endpoint.
struct PlainReply
{
    PlainReply() = default;
    PlainReply(int status, std::string type, std::string content)
        : httpStatus(status)
        , contentType(std::move(type))
        , body(std::move(content))
    { }

    int httpStatus = 200;
    std::string contentType = "application/json;charset=UTF-8";
    std::string body;
    std::multimap<std::string, std::string> headers; // further response headers, such as "Location"
};

// What a plain endpoint receives.
struct PlainRequest
{
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers;
    std::string body;
    std::multimap<std::string, std::string> params; // the query's items, percent-decoded
    std::string remoteAddress; // the peer's IP address
};

// A test-only misbehaviour for one path, applied before the request reaches its endpoint or file.
struct ServerFault
{
    enum class Kind {
        HttpStatus, // answer `httpStatus` with `body` (content type `contentType`)
        RawBody, // answer 200 with `body` as it stands (content type `contentType`)
        CloseConnection, // send the status line, the headers and `bytesBeforeClose` bytes of the normal reply, then
                         // close the connection
        Stall, // wait `stallMilliseconds` (at most 60 s; the server's stop ends it at once), then answer
               // normally
        Hold, // wait until releaseHeld() (or the server's stop, which answers 503), then answer normally
    };
    Kind kind = Kind::HttpStatus;
    int httpStatus = 500;
    std::string body;
    std::string contentType = "text/plain";
    std::size_t bytesBeforeClose = 0;
    int stallMilliseconds = 10000;
    // Requests to the path that pass unharmed before the fault applies (to break, say, only the second of a
    // series of requests to one path).
    int passFirst = 0;

    static ServerFault status(int httpStatus, const std::string& body = std::string());
    static ServerFault raw(const std::string& contentType, const std::string& body);
    static ServerFault closeAfter(std::size_t bytes);
    static ServerFault stall(int milliseconds);
    static ServerFault hold();
};

// The last request a path received, kept for tests when ServerConfig::recordRequests is set (bodies are never
// logged).
struct RecordedRequest
{
    std::string method;
    std::multimap<std::string, std::string> headers; // header names in lower case
    std::string body;
};

// lumivel-server: the local stand-in of the product's web services on 127.0.0.1.
//
// API endpoints take POSTs of the signed JSON envelope: the server checks the "sign" header (MD5 over salt + body +
// salt, 32 lower-case hex digits), parses the envelope, checks the "token" header where the endpoint requires one,
// and answers with the reply envelope. Its own codes: 901 bad signature, 902 body not a JSON object, 905 token
// missing or unknown (the app logs the user out on 905), 906 a text of the envelope longer than its member's limit
// (msg "text too long: <member> (at most <n> characters)"; 255 for names such as "categoryName", 1024 for paths,
// book names and members without a limit of their own, see kTextLimits in LumivelServer.cpp). An unknown path answers
// HTTP 404. Plain endpoints take any request unchecked (the form-posting services). Files below ServerConfig::filesRoot
// are offered by GET under "/files/<relative path>". A request body may hold up to kMaxApiBody bytes for an API
// endpoint, what addPlainEndpoint or addLargeFormEndpoint gave for a plain one and kSmallBody elsewhere; a longer one
// is refused with HTTP 413 before it is read whole (DeadlineHttpServer also refuses compressed bodies, too many or
// overlapping ranges and oversized headers).
//
// Adding an endpoint is one call of addApiEndpoint or addPlainEndpoint (see ServerEndpoints.h).
//
// Thread-safety: all public methods may be called from any thread, also while the server runs; endpoints run on
// the server's worker threads, several at once, and must be thread-safe themselves (database() is).
class LumivelServer
{
public:
    using ApiHandler = std::function<ApiReply(const ApiRequest& request)>;
    using PlainHandler = std::function<PlainReply(const PlainRequest& request)>;

    static constexpr int kStatusSuccess = 900;
    static constexpr int kStatusBadSign = 901;
    static constexpr int kStatusBadEnvelope = 902;
    static constexpr int kStatusBadToken = 905;
    static constexpr int kStatusTooLong = 906;
    // The longest body of a request to a plain endpoint (unless it says otherwise) or to an unknown path, and of
    // an API envelope (lists of ids included).
    static constexpr std::size_t kSmallBody = 64u * 1024u;
    static constexpr std::size_t kMaxApiBody = 2u * 1024u * 1024u;

    explicit LumivelServer(ServerConfig config);
    ~LumivelServer(); // stops the server
    LumivelServer(const LumivelServer&) = delete;
    LumivelServer& operator=(const LumivelServer&) = delete;

    // Opens the database, binds 127.0.0.1:`port` (0 = any free port) and starts serving on a thread of its own.
    // Returns false and fills *error when the database cannot be opened or the port cannot be bound.
    // REQUIRES: not started yet.
    [[nodiscard]] bool start(int port, std::string* error = nullptr);

    // Stops serving, ends every stall and waits for the serving thread. Safe to call more than once.
    void stop();

    // The bound port, 0 before start().
    int port() const;
    // "http://127.0.0.1:<port>".
    std::string baseUrl() const;

    // Registers an API endpoint for POSTs to `path` (exact match), replacing an earlier one.
    void addApiEndpoint(const std::string& path, bool requiresToken, ApiHandler handler);
    // Registers a plain endpoint for any method on `path` (exact match), replacing an earlier one. Its bodies may
    // hold up to `maxBody` bytes; a longer one is refused with HTTP 413 before it is read whole.
    void addPlainEndpoint(const std::string& path, PlainHandler handler, std::size_t maxBody = kSmallBody);
    // The same for an endpoint whose form-encoded POST bodies may hold up to `maxBody` bytes (the HTTP library
    // refuses form bodies beyond 8 KiB by itself); a longer body is refused with HTTP 413 before the handler runs.
    // REQUIRES: called before start().
    void addLargeFormEndpoint(const std::string& path, std::size_t maxBody, PlainHandler handler);
    // Statements (normally "CREATE TABLE IF NOT EXISTS ...") that start() runs in order once the database is
    // open, so that a family of endpoints owns its tables; on a running server they run at once (a failure is
    // logged).
    void addTables(const std::vector<std::string>& statements);

    // Decides a download of "/files/<relative>" with the request's headers (names in lower case): the relative path
    // of the file to send (the one asked for, or another that stands for it), or empty to refuse with the HTTP
    // status it sets in *status.
    using FileGuard = std::function<std::string(const std::string& relative,
                                                const std::multimap<std::string, std::string>& headers, int* status)>;
    // Puts `guard` before every download; without one, every file below ServerConfig::filesRoot is offered.
    void setFileGuard(FileGuard guard);

    // A new random token for `userId`, stored in the session table. Empty when it cannot be stored.
    std::string createSession(const std::string& userId);
    // The user of `token`, empty when the token is unknown or its session has expired: a session not used for
    // ServerConfig::sessionIdleSeconds ends (and is forgotten). Each use starts its idle time again.
    std::string userIdForToken(const std::string& token);

    // Test switches: every later request to `path` misbehaves as `fault` says, until cleared.
    void setFault(const std::string& path, const ServerFault& fault);
    void clearFault(const std::string& path);
    // Lets every request that a Hold fault keeps waiting go on (later ones wait for the next release).
    void releaseHeld();

    // Number of requests `path` received, and the last one (empty when none); kept only when the configuration
    // says recordRequests.
    int requestCount(const std::string& path) const;
    RecordedRequest lastRequest(const std::string& path) const;

    // The server's SQLite state; open from start() on.
    ServerDatabase& database() { return m_database; }
    // What the server was started with.
    const ServerConfig& config() const { return m_config; }
    // The server's clock (ServerConfig::clock, else the system clock) in milliseconds since the epoch.
    std::int64_t nowMilliseconds() const;
    // Forgets `token`: later requests with it answer kStatusBadToken.
    void removeSession(const std::string& token);
    // Forgets every session of `userId` but the one of `keptToken` (empty keeps none); false when the database
    // fails.
    [[nodiscard]] bool removeSessionsOf(const std::string& userId, const std::string& keptToken);

    // MD5(salt + body + salt) as 32 lower-case hex digits: the value of the "sign" header.
    static std::string signatureOf(const std::string& salt, const QByteArray& body);

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    // The longest body a request to `path` may carry.
    std::size_t bodyLimitOf(const std::string& path) const;
    void handleApi(const std::string& path, bool requiresToken, const ApiHandler& handler,
                   const httplib::Request& request, httplib::Response& response);
    void handleFile(const std::string& relative, const httplib::Request& request, std::optional<std::size_t> closeAfter,
                    httplib::Response& response);
    // Waits up to `milliseconds` or until stop(); true when it waited the whole time.
    bool stallFor(int milliseconds);
    // Waits until releaseHeld() has been called since the generation `release` was read, or stop(); true when it
    // was released.
    bool holdUntilReleased(std::uint64_t release);
    static void applyClose(httplib::Response& response, std::size_t bytesBeforeClose);

    struct ApiEndpoint
    {
        bool requiresToken = false;
        ApiHandler handler;
    };

    const ServerConfig m_config; // fixed after construction
    const std::unique_ptr<DeadlineHttpServer> m_http;
    ServerDatabase m_database;
    std::thread m_thread; // the serving thread; touched only by start() and stop()

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped; // notified by stop() and releaseHeld(); waits with m_mutex
    bool m_stopping = false; // Guarded by m_mutex.
    std::uint64_t m_releases = 0; // Guarded by m_mutex.
    int m_port = 0; // Guarded by m_mutex.
    std::map<std::string, ApiEndpoint> m_apiEndpoints; // Guarded by m_mutex.
    std::map<std::string, PlainHandler> m_plainEndpoints; // Guarded by m_mutex.
    FileGuard m_fileGuard; // Guarded by m_mutex.
    std::map<std::string, std::size_t> m_largeForms; // path -> largest body; Guarded by m_mutex.
    std::map<std::string, std::size_t> m_bodyLimits; // plain endpoints' path -> largest body; Guarded by m_mutex.
    std::vector<std::string> m_tables; // Guarded by m_mutex.
    std::map<std::string, ServerFault> m_faults; // Guarded by m_mutex.
    std::map<std::string, int> m_requestCounts; // Guarded by m_mutex.
    std::map<std::string, RecordedRequest> m_lastRequests; // Guarded by m_mutex.
};

#endif // READCORE_PLATFORM_SERVER_LUMIVELSERVER_H
