/*
 * Extends the cpp-httplib server so that slow or numerous clients cannot hold worker threads. The
 * library's accept loop hands each socket to `process_and_close_socket`, which only queues it. One
 * reader thread polls every queued socket, gathers bytes until a full head arrives within the head
 * deadline, and refuses oversized heads. When there are too many open connections, it evicts the
 * ones that have waited longest. Complete heads go to worker threads, which run the library's
 * request processing over a `DeadlineStream`, while the pre-routing check refuses bodies by size,
 * encoding or ranges and reserves a shared body budget. Kept-alive connections return to the
 * reader with any bytes already read. The queues, counts, stop flag and budget are shared under
 * `m_mutex`.
 */
#include "platform/server/DeadlineHttpServer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

// The reader's longest poll wait, so it rechecks the stop flag and its deadlines at least this
// often even without a wake byte.
const int kPollSliceMilliseconds = 100;
// Size of every socket read. It is also the slack allowed past the head limit and added to the
// body cap.
const std::size_t kReadBufferBytes = 4096;
// A stated body over its limit but no longer than this is read and dropped before the refusal.
const unsigned long long kDrainedBody = 64ull * 1024 * 1024;

int toMilliseconds(time_t seconds, time_t microseconds)
{
    // The library keeps timeouts as seconds plus microseconds: 5 s and 500000 µs give 5500 ms.
    return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

std::int64_t millisecondsUntil(Clock::time_point deadline)
{
    // Negative once the deadline has passed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

// Waits up to `milliseconds` for `events` on `sock`; true when they came.
bool waitFor(socket_t sock, short events, int milliseconds)
{
    pollfd entry {sock, events, 0};
    int ready = 0;
    do {
        // A negative wait is clamped to 0, so a passed deadline polls without blocking. An
        // interrupted poll is retried with the same wait.
        ready = ::poll(&entry, 1, std::max(milliseconds, 0));
    } while (ready < 0 && errno == EINTR);
    // A hang-up or error also counts as ready, so the following read discovers it and fails
    // instead of the wait timing out.
    return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
}

void addressOf(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    // For any other address family the port is left untouched and `ip` becomes empty.
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

// Sends a short answer without waiting: the connection is closed right after, whether it went out or not.
void sendAndForget(socket_t sock, const char* answer)
{
    (void)::send(sock, answer, std::strlen(answer), MSG_DONTWAIT | MSG_NOSIGNAL);
}

const char* const kTimeoutAnswer = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char* const kHeadTooLargeAnswer
    = "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

std::string lowerCase(std::string text)
{
    // The cast to unsigned char keeps bytes above 127 valid input for tolower.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A connection being served: reads come first from the bytes the head reader gathered, then from the socket,
// each waiting at most the read timeout and never past the request's deadline, and never more body bytes than
// the request's cap.
class DeadlineStream : public httplib::Stream
{
public:
    // `gathered` holds every byte the reader has received so far, of which the first `headBytes`
    // form the head.
    DeadlineStream(socket_t sock, int readMilliseconds, int writeMilliseconds, std::string gathered,
                   std::size_t headBytes, Clock::time_point deadline)
        : m_sock(sock)
        , m_readMilliseconds(readMilliseconds)
        , m_writeMilliseconds(writeMilliseconds)
        , m_buffer(std::move(gathered))
        , m_headBytes(headBytes)
        , m_deadline(deadline)
    { }

    // The request's body may take at most `bytes` bytes as they come over the connection (chunk framing
    // included); reads beyond fail.
    void capBody(std::size_t bytes) { m_bodyCap = bytes; }
    // Set when a read hits the body cap; the error handler turns that into a 413.
    bool overflowed() const { return m_overflowed; }
    // The connection ends after this request's answer: part of its body may be left unread.
    void closeAfterAnswer() { m_closeAfter = true; }
    // An overflow also ends the connection, since the rest of its body was never read.
    bool closesAfterAnswer() const { return m_closeAfter || m_overflowed; }
    Clock::time_point deadline() const { return m_deadline; }
    // The body budget this request reserved; `serve` releases it after the answer.
    void holdBudget(std::size_t bytes) { m_budget = bytes; }
    std::size_t budget() const { return m_budget; }
    // Reads and drops the next `bytes` bytes (or as many as come before a read fails).
    void discard(std::size_t bytes)
    {
        char sink[kReadBufferBytes];
        while (bytes > 0) {
            // Uses `read`, so the deadline and any cap still bound the drain.
            const ssize_t got = read(sink, std::min(bytes, sizeof(sink)));
            if (got <= 0) {
                return;
            }
            bytes -= static_cast<std::size_t>(got);
        }
    }
    // What came after this request: the start of the next one.
    std::string takeRest() { return m_buffer.substr(std::min(m_begin, m_buffer.size())); }

    // Buffered bytes make the stream readable without touching the socket.
    bool is_readable() const override { return m_begin < m_buffer.size() || waitFor(m_sock, POLLIN, readWait()); }
    bool is_writable() const override { return waitFor(m_sock, POLLOUT, m_writeMilliseconds); }

    ssize_t read(char* ptr, size_t size) override
    {
        // The cap applies only once the head has been delivered. With headBytes 200, a cap of 1000
        // and 900 bytes delivered, the body stands at 700 and the read is trimmed to 300. At 1200
        // delivered the stream marks an overflow and fails.
        if (m_delivered >= m_headBytes && m_bodyCap != kNoCap) {
            const std::size_t body = m_delivered - m_headBytes;
            if (body >= m_bodyCap) {
                m_overflowed = true;
                return -1;
            }
            size = std::min(size, m_bodyCap - body);
        }
        if (m_begin >= m_buffer.size()) {
            // Past the deadline reads fail even if data waits, so a client trickling bytes cannot
            // stretch the request.
            if (Clock::now() >= m_deadline || !waitFor(m_sock, POLLIN, readWait())) {
                return -1;
            }
            m_buffer.resize(kReadBufferBytes);
            const ssize_t got = receive(&m_buffer[0], kReadBufferBytes);
            m_begin = 0;
            // On end of stream (0) or an error the buffer is emptied and the result passed up, so
            // the library sees the connection end.
            m_buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            if (got <= 0) {
                return got;
            }
        }
        const std::size_t taken = std::min(size, m_buffer.size() - m_begin);
        std::memcpy(ptr, m_buffer.data() + m_begin, taken);
        m_begin += taken;
        m_delivered += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        // Waits at most the write timeout. The send may take fewer than `size` bytes, and that
        // count is what is returned.
        if (!is_writable()) {
            return -1;
        }
        ssize_t sent = 0;
        do {
            // MSG_NOSIGNAL makes a closed peer give an error instead of raising SIGPIPE.
            sent = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address {};
        socklen_t length = sizeof(address);
        // On failure `ip` and `port` keep the values they had.
        if (::getpeername(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            addressOf(address, ip, port);
        }
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address {};
        socklen_t length = sizeof(address);
        if (::getsockname(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            addressOf(address, ip, port);
        }
    }

    socket_t socket() const override { return m_sock; }

private:
    // The largest size_t stands for "no body cap".
    static constexpr std::size_t kNoCap = static_cast<std::size_t>(-1);

    // The read timeout, cut short by the request's deadline.
    int readWait() const
    {
        // With a 5000 ms read timeout and the deadline 1200 ms away, the wait is 1200. Once the
        // deadline has passed it is 0.
        return static_cast<int>(
            std::min<std::int64_t>(m_readMilliseconds, std::max<std::int64_t>(millisecondsUntil(m_deadline), 0)));
    }

    ssize_t receive(char* buffer, std::size_t size)
    {
        ssize_t got = 0;
        do {
            // Retried only when a signal interrupts it.
            got = ::recv(m_sock, buffer, size, 0);
        } while (got < 0 && errno == EINTR);
        return got;
    }

    const socket_t m_sock;
    const int m_readMilliseconds;
    const int m_writeMilliseconds;
    std::string m_buffer;
    // The next unread position in `m_buffer`.
    std::size_t m_begin = 0;
    const std::size_t m_headBytes;
    // Every byte given to the library, head included; past `m_headBytes` the rest is body.
    std::size_t m_delivered = 0;
    std::size_t m_bodyCap = kNoCap;
    bool m_overflowed = false;
    bool m_closeAfter = false;
    std::size_t m_budget = 0;
    const Clock::time_point m_deadline;
};

// The stream of the request being served on this thread, for the checks the server makes between headers and
// body.
thread_local DeadlineStream* t_stream = nullptr;

// True when the request may go on to have its ranges applied: at most `maxRanges`, and several only when each
// is an explicit "first-last" and they ascend without overlapping.
bool rangesAreModest(const httplib::Ranges& ranges, std::size_t maxRanges)
{
    // With several ranges, "0-99,100-199" passes. "0-99,50-149" (overlap), "100-199,0-99"
    // (descending) and any range with a negative start all fail.
    if (ranges.size() > maxRanges) {
        return false;
    }
    if (ranges.size() <= 1) {
        return true;
    }
    ssize_t end = -1;
    for (const auto& range : ranges) {
        if (range.first < 0 || range.second < range.first || range.first <= end) {
            return false;
        }
        end = range.second;
    }
    return true;
}

bool expectsBody(const std::string& method)
{
    // Only these methods get the body checks; all others pass through after the ranges check.
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

} // namespace

// The accept loop's task queue: runs each new connection's task at once on the accept thread (the task only
// hands the connection to the head reader) and stops the server's own threads at the end.
class DeadlineHttpServer::Workers : public httplib::TaskQueue
{
public:
    // Built by the library when listening starts, so the reader and workers live exactly as long
    // as the listen.
    explicit Workers(DeadlineHttpServer* server)
        : m_server(server)
    {
        m_server->startThreads();
    }

    // Runs on the accept thread; it returns at once because `process_and_close_socket` only queues
    // the socket.
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { m_server->stopThreads(); }

private:
    DeadlineHttpServer* const m_server;
};

DeadlineHttpServer::DeadlineHttpServer(Limits limits, BodyLimit bodyLimit)
    : m_limits(limits)
    , m_bodyLimit(std::move(bodyLimit))
{
    // Replaces the library's thread pool with the reader and workers.
    new_task_queue = [this] { return new Workers(this); };
    // Runs after the head is parsed and before the body is read, so a refusal costs no body bytes.
    set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return checkBeforeBody(request, response);
    });
    set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
        // A chunked or unstated body cut off at its cap: the library calls it a bad request.
        if (t_stream != nullptr && t_stream->overflowed()) {
            response.status = 413;
            response.set_content("request body too large", "text/plain");
            return HandlerResponse::Handled;
        }
        return HandlerResponse::Unhandled;
    }));
}

DeadlineHttpServer::~DeadlineHttpServer()
{
    // A second stop after the library's own finds no threads to join and no pipe ends to close.
    stopThreads();
}

bool DeadlineHttpServer::setBacklog(int connections)
{
    // Calls listen again on the bound socket to change its backlog. False before the socket
    // exists.
    const socket_t sock = svr_sock_;
    return sock != INVALID_SOCKET && ::listen(sock, connections) == 0;
}

std::chrono::milliseconds DeadlineHttpServer::headTime() const
{
    // The head is part of the request: it never has longer than the whole request.
    return std::chrono::milliseconds(std::min(m_limits.headMilliseconds, m_limits.requestMilliseconds));
}

bool DeadlineHttpServer::process_and_close_socket(socket_t sock)
{
    Connection connection;
    connection.sock = sock;
    connection.opened = Clock::now();
    connection.firstByte = connection.opened;
    // Counts from acceptance, so a client sending nothing is dropped once the head time passes.
    connection.deadline = connection.opened + headTime();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted before the reader sees it, so eviction counts every connection, including those
        // being served.
        ++m_open;
    }
    handOver(std::move(connection));
    return true;
}

void DeadlineHttpServer::startThreads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
    // Without the pipe, both ends are -1; poll ignores a negative descriptor, and the reader falls
    // back to its 100 ms slice.
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_wake[0] = m_wake[1] = -1;
    }
    m_reader = std::thread([this] { readHeads(); });
    // At least one worker, even when `workers` is 0.
    for (std::size_t i = 0; i < std::max<std::size_t>(m_limits.workers, 1); ++i) {
        m_workers.emplace_back([this] { serveRequests(); });
    }
}

void DeadlineHttpServer::stopThreads()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    // Wakes workers waiting for connections and requests waiting for budget, so every thread can
    // see the stop.
    m_ready.notify_all();
    m_budgetFreed.notify_all();
    if (m_wake[1] >= 0) {
        (void)::write(m_wake[1], "x", 1);
    }
    if (m_reader.joinable()) {
        m_reader.join();
    }
    for (std::thread& worker : m_workers) {
        worker.join();
    }
    m_workers.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Connections still queued were never served and are closed here. The reader closes the ones
    // it was gathering as it exits.
    for (auto* queue : {&m_incoming, &m_waiting}) {
        for (Connection& connection : *queue) {
            ::close(connection.sock);
        }
        queue->clear();
    }
    // Reset rather than decremented, since the reader closes its own connections without counting
    // them down.
    m_open = 0;
    for (int& end : m_wake) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

void DeadlineHttpServer::handOver(Connection connection)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After a stop the connection is closed instead of queued, so nothing is left behind in a
        // queue.
        if (m_stopping) {
            ::close(connection.sock);
            --m_open;
            return;
        }
        m_incoming.push_back(std::move(connection));
    }
    // Wakes the reader's poll so it takes the new connection without waiting out its slice.
    if (m_wake[1] >= 0) {
        (void)::write(m_wake[1], "x", 1);
    }
}

void DeadlineHttpServer::closeConnection(Connection& connection)
{
    ::shutdown(connection.sock, SHUT_RDWR);
    ::close(connection.sock);
    // The reader's sweep removes connections marked invalid.
    connection.sock = INVALID_SOCKET;
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_open;
}

void DeadlineHttpServer::readHeads()
{
    // Owned by the reader thread alone, so it needs no lock.
    std::vector<Connection> gathering; // waiting for their heads, oldest first
    std::vector<pollfd> entries;
    while (true) {
        std::deque<Connection> arrived;
        std::size_t open = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) {
                break;
            }
            // Takes every new arrival at once under the lock.
            arrived.swap(m_incoming);
            open = m_open;
        }
        for (Connection& connection : arrived) {
            // A kept-alive connection may have sent its next request with the last one.
            if (!connection.bytes.empty() && !checkHead(connection)) {
                closeConnection(connection);
                --open;
            } else {
                gathering.push_back(std::move(connection));
            }
        }
        // Too many open: the connections that have waited longest for their headers make room.
        while (open > m_limits.maxConnections && !gathering.empty()) {
            auto oldest
                = std::min_element(gathering.begin(), gathering.end(),
                                   [](const Connection& a, const Connection& b) { return a.opened < b.opened; });
            closeConnection(*oldest);
            gathering.erase(oldest);
            --open;
        }

        std::vector<Connection> ready;
        const Clock::time_point now = Clock::now();
        std::vector<Connection> kept;
        for (Connection& connection : gathering) {
            if (connection.headBytes > 0) {
                ready.push_back(std::move(connection));
            } else if (now >= connection.deadline) {
                // An idle kept-alive connection that sent nothing is closed silently; a partial
                // head gets a 408 first.
                if (!connection.idle) {
                    sendAndForget(connection.sock, kTimeoutAnswer);
                }
                closeConnection(connection);
            } else {
                kept.push_back(std::move(connection));
            }
        }
        gathering.swap(kept);
        if (!ready.empty()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (Connection& connection : ready) {
                    m_waiting.push_back(std::move(connection));
                }
            }
            m_ready.notify_all();
        }

        // Entry 0 is the wake pipe, so poll entry i belongs to `gathering[i - 1]`. The wait
        // shrinks to the nearest head deadline.
        entries.assign(1, pollfd {m_wake[0], POLLIN, 0});
        std::int64_t wait = kPollSliceMilliseconds;
        for (const Connection& connection : gathering) {
            entries.push_back(pollfd {connection.sock, POLLIN, 0});
            wait = std::min(wait, std::max<std::int64_t>(millisecondsUntil(connection.deadline), 0));
        }
        const int count = ::poll(entries.data(), entries.size(), static_cast<int>(wait));
        // A timeout or error just starts a new round, and passed deadlines are handled there.
        if (count <= 0) {
            continue;
        }
        if (entries[0].revents != 0) {
            char drain[64];
            // The read end is non-blocking, so this drains every queued wake byte and stops.
            while (::read(m_wake[0], drain, sizeof(drain)) > 0) { }
        }
        for (std::size_t i = 1; i < entries.size(); ++i) {
            Connection& connection = gathering[i - 1];
            // `receive` fails on end of stream or a real error; `checkHead` fails after sending a
            // 431.
            if (entries[i].revents != 0 && (!receive(connection) || !checkHead(connection))) {
                closeConnection(connection);
            }
        }
        gathering.erase(std::remove_if(gathering.begin(), gathering.end(),
                                       [](const Connection& c) { return c.sock == INVALID_SOCKET; }),
                        gathering.end());
    }
    // Closed without adjusting `m_open`, which `stopThreads` resets.
    for (Connection& connection : gathering) {
        ::close(connection.sock);
    }
}

bool DeadlineHttpServer::receive(Connection& connection)
{
    char buffer[kReadBufferBytes];
    // Never more than the longest head and one read beyond it.
    const std::size_t room
        = m_limits.maxHeadBytes + kReadBufferBytes - std::min(connection.bytes.size(), m_limits.maxHeadBytes);
    ssize_t got = 0;
    do {
        got = ::recv(connection.sock, buffer, std::min(room, sizeof(buffer)), MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // No data yet is not a failure; the connection keeps waiting.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (got == 0) {
        return false;
    }
    // The first byte on an idle kept-alive connection starts its head clock and moves `opened`, so
    // eviction counts from that byte.
    if (connection.idle) {
        const Clock::time_point now = Clock::now();
        connection.idle = false;
        connection.opened = now;
        connection.firstByte = now;
        connection.deadline = now + headTime();
    }
    connection.bytes.append(buffer, static_cast<std::size_t>(got));
    return true;
}

bool DeadlineHttpServer::checkHead(Connection& connection)
{
    // Split as the library reads: lines end at "\n"; after the request line, a line "\r\n" ends the head.
    const std::string& bytes = connection.bytes;
    std::size_t lines = 0;
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
        // A line "\r\n" after the request line ends the head.
        const bool blank = end == start + 1 && bytes[start] == '\r';
        start = end + 1;
        if (lines > 0 && blank) {
            // A head that ends beyond the limit falls through to the 431 below.
            if (start > m_limits.maxHeadBytes) {
                break;
            }
            // Everything up to and including the blank line; the bytes after it belong to the body
            // or the next request.
            connection.headBytes = start;
            return true;
        }
        // Counts the request line plus header lines: with maxHeaderLines 2, a request line and two
        // headers pass, and a third header line is refused.
        if (++lines > m_limits.maxHeaderLines + 1) {
            sendAndForget(connection.sock, kHeadTooLargeAnswer);
            return false;
        }
    }
    // Still no blank line but already too long, so the 431 goes out now instead of waiting for the
    // deadline.
    if (start > m_limits.maxHeadBytes || bytes.size() > m_limits.maxHeadBytes) {
        sendAndForget(connection.sock, kHeadTooLargeAnswer);
        return false;
    }
    return true;
}

void DeadlineHttpServer::serveRequests()
{
    while (true) {
        Connection connection;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A stop leaves queued connections unserved for `stopThreads` to close.
            m_ready.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping) {
                return;
            }
            connection = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        serve(std::move(connection));
    }
}

void DeadlineHttpServer::serve(Connection connection)
{
    DeadlineStream stream(connection.sock, toMilliseconds(read_timeout_sec_, read_timeout_usec_),
                          toMilliseconds(write_timeout_sec_, write_timeout_usec_), std::move(connection.bytes),
                          connection.headBytes,
                          connection.firstByte + std::chrono::milliseconds(m_limits.requestMilliseconds));
    ++connection.served;
    bool stopping = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stopping = m_stopping;
    }
    // On the last request the library answers with "Connection: close".
    const bool last = stopping || connection.served >= keep_alive_max_count_;
    bool closed = false;
    // Lets the pre-routing and error handlers, which run on this thread during `process_request`,
    // reach this stream.
    t_stream = &stream;
    const bool ok = process_request(stream, last, closed, [&stream](httplib::Request& request) {
        stream.get_remote_ip_and_port(request.remote_addr, request.remote_port);
        stream.get_local_ip_and_port(request.local_addr, request.local_port);
    });
    t_stream = nullptr;
    // Released whatever the outcome, so the budget cannot leak.
    releaseBudget(stream.budget());
    if (!ok || closed || last || stream.closesAfterAnswer()) {
        closeConnection(connection);
        return;
    }
    // Kept alive: the head reader waits for the next request.
    const Clock::time_point now = Clock::now();
    connection.bytes = stream.takeRest();
    connection.headBytes = 0;
    // No leftover bytes means the client is idle and gets the keep-alive timeout. Leftover bytes
    // mean a request has begun, so the head time applies.
    connection.idle = connection.bytes.empty();
    connection.opened = now;
    connection.firstByte = now;
    connection.deadline
        = now + (connection.idle ? std::chrono::milliseconds(keep_alive_timeout_sec_ * 1000) : headTime());
    handOver(std::move(connection));
}

httplib::Server::HandlerResponse DeadlineHttpServer::checkBeforeBody(const httplib::Request& request,
                                                                     httplib::Response& response)
{
    DeadlineStream* const stream = t_stream;
    const auto refuse = [&](int status, const char* reason) {
        response.status = status;
        if (reason != nullptr) {
            response.set_content(reason, "text/plain");
        }
        response.set_header("Connection", "close");
        if (stream != nullptr) {
            stream->closeAfterAnswer();
        }
        return HandlerResponse::Handled;
    };
    if (!rangesAreModest(request.ranges, m_limits.maxRanges)) {
        // No body: the library would cut the ranges out of it.
        return refuse(416, nullptr);
    }
    if (!expectsBody(request.method)) {
        return HandlerResponse::Unhandled;
    }
    const std::string encoding = lowerCase(request.get_header_value("Content-Encoding"));
    // Compressed bodies are refused so the library never inflates one beyond the size checked
    // here.
    if (!encoding.empty() && encoding != "identity") {
        return refuse(415, "compressed request bodies are not accepted");
    }
    // Without a limit callback, every body gets `kSmallBody`.
    const std::size_t limit = m_bodyLimit ? m_bodyLimit(request) : kSmallBody;
    std::size_t reserve = limit;
    if (request.has_header("Content-Length")) {
        const std::string text = request.get_header_value("Content-Length");
        char* end = nullptr;
        errno = 0;
        const unsigned long long length = std::strtoull(text.c_str(), &end, 10);
        // strtoull accepts leading spaces and a sign, so the first character must be a digit. The
        // end and errno checks reject trailing text and overflow: "+5", " 5" and "5x" all get 400.
        if (text.empty() || *end != '\0' || errno != 0 || !std::isdigit(static_cast<unsigned char>(text[0]))) {
            return refuse(400, "bad Content-Length");
        }
        if (length > limit) {
            // A client that sends its whole body before it reads gets the answer: a body of no unusual length is
            // read and dropped first (a few KiB at a time).
            if (stream != nullptr && length <= kDrainedBody) {
                // Bodies larger than 64 MiB are not drained; the connection closes after the 413,
                // since the body was refused.
                stream->discard(static_cast<std::size_t>(length));
            }
            return refuse(413, "request body too large");
        }
        // A stated length reserves only what it states; chunked or unstated bodies reserve the
        // full limit.
        reserve = static_cast<std::size_t>(length);
    }
    if (stream == nullptr) {
        return HandlerResponse::Unhandled;
    }
    // Chunk framing comes on top of the body's own bytes.
    stream->capBody(limit + limit / 2 + kReadBufferBytes);
    // Small bodies are served without touching the shared budget.
    if (reserve <= kSmallBody) {
        return HandlerResponse::Unhandled;
    }
    // Clamped so one request never asks for more than the whole budget and can always fit once the
    // others release theirs.
    reserve = std::min(reserve, m_limits.bodyBudgetBytes);
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits for other requests to free budget, but never past this request's deadline; otherwise
    // the answer is 503.
    const bool room = m_budgetFreed.wait_until(
        lock, stream->deadline(), [&] { return m_stopping || m_budgetUsed + reserve <= m_limits.bodyBudgetBytes; });
    if (!room || m_stopping) {
        lock.unlock();
        return refuse(503, "busy, try again");
    }
    m_budgetUsed += reserve;
    stream->holdBudget(reserve);
    return HandlerResponse::Unhandled;
}

void DeadlineHttpServer::releaseBudget(std::size_t bytes)
{
    if (bytes == 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_budgetUsed -= bytes;
    }
    // Wakes requests waiting in `checkBeforeBody` to test whether their reservation now fits.
    m_budgetFreed.notify_all();
}
