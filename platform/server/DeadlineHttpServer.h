#ifndef READCORE_PLATFORM_SERVER_DEADLINEHTTPSERVER_H
#define READCORE_PLATFORM_SERVER_DEADLINEHTTPSERVER_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The HTTP server under LumivelServer: cpp-httplib's server, whose connections a slow or hostile client can
// neither hold nor use to make the server allocate without bound.
//
// A connection does not take a worker until the request line and headers of its next request have arrived
// whole: one reader thread gathers them for every open connection. A connection whose request line and headers
// have not arrived within `headMilliseconds` (or `requestMilliseconds` if that is shorter; of its opening, or of the
// first byte of a kept-alive connection's next request) is answered 408 and closed; an idle kept-alive connection is
// closed after the keep-alive timeout. Request line and headers longer than `maxHeadBytes` or of more than
// `maxHeaderLines` lines are answered 431. At most `maxConnections` connections are open: beyond that the one that has
// waited longest for its headers is closed to make room (or, when every one is being served, the new one).
//
// Once its headers are in, a request is served on one of `workers` threads, and the whole request (body too)
// must arrive within `requestMilliseconds` of its first byte; each read waits at most the read timeout, each write
// at most the write timeout. Before its body is read a request is checked:
//   - a compressed body (a Content-Encoding other than "identity") is refused with 415, never inflated;
//   - a body longer than the `bodyLimit` of its method and path is refused with 413: a stated Content-Length at
//     once (a body of up to 64 MiB is read and dropped first, so that a client that reads only after sending
//     gets the answer), a chunked or unstated one once it has gone past the limit;
//   - more than `maxRanges` ranges, or several ranges that are not explicit, ascending and apart, are answered
//     416 without a body;
//   - a body that may be longer than kSmallBody reserves its length (stated, else its limit) from a budget of
//     `bodyBudgetBytes` shared by every request, and waits for room until the request's deadline (then 503);
//     the reservation ends with the request.
// A request refused before its body was read closes its connection.
//
// Memory held by requests: at most maxConnections * (maxHeadBytes + 4 KiB) for headers, workers * kSmallBody
// plus bodyBudgetBytes for bodies; what handlers make of a body comes on top.
//
// Thread-safety: as httplib::Server. Do not set new_task_queue: the server keeps its own workers.
class DeadlineHttpServer : public httplib::Server
{
public:
    struct Limits
    {
        std::size_t workers = 64;
        std::int64_t requestMilliseconds = 30000;
        std::int64_t headMilliseconds = 5000;
        std::size_t maxHeadBytes = 64u * 1024u;
        std::size_t maxHeaderLines = 100;
        std::size_t maxConnections = 512;
        std::size_t maxRanges = 4;
        std::size_t bodyBudgetBytes = 128u * 1024u * 1024u;
    };
    // The longest body the request may carry, decided on its request line and headers.
    using BodyLimit = std::function<std::size_t(const httplib::Request& request)>;

    // Bodies up to this length need no reservation from the budget.
    static constexpr std::size_t kSmallBody = 64u * 1024u;

    DeadlineHttpServer(Limits limits, BodyLimit bodyLimit);
    ~DeadlineHttpServer() override;

    // Lets the bound socket queue up to `connections` connections not yet accepted (the library's own backlog
    // is 5: a burst of connections beyond it waits for the client's retries). False when it cannot.
    // REQUIRES: bound, not yet listening.
    bool setBacklog(int connections);

private:
    // A connection whose next request's headers are awaited, or that waits for a worker with them.
    struct Connection
    {
        socket_t sock = INVALID_SOCKET;
        std::string bytes; // received and not yet served: the next request's start
        std::chrono::steady_clock::time_point opened; // when its current wait for headers began
        std::chrono::steady_clock::time_point deadline; // its headers (or, while idle, a first byte) are due
        std::chrono::steady_clock::time_point firstByte; // of the request being gathered
        std::size_t headBytes = 0; // length of the complete head at the start of `bytes`; 0 while incomplete
        std::size_t served = 0; // requests served on the connection
        bool idle = false; // kept alive after an answer, no byte of the next request yet
    };
    class Workers;

    // Called by the accept loop for each new connection: hands it to the head reader.
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds headTime() const;
    void startThreads();
    void stopThreads();
    void readHeads();
    void serveRequests();
    void serve(Connection connection);
    // Moves a connection to the head reader (a new one, or a kept-alive one after its answer).
    void handOver(Connection connection);
    // Reads what `connection` has sent; false when it is to be closed.
    bool receive(Connection& connection);
    // Sets connection.headBytes once its head is complete; false (with an answer sent) when it is too long.
    bool checkHead(Connection& connection);
    void closeConnection(Connection& connection);
    httplib::Server::HandlerResponse checkBeforeBody(const httplib::Request& request, httplib::Response& response);
    void releaseBudget(std::size_t bytes);

    const Limits m_limits;
    const BodyLimit m_bodyLimit;

    std::mutex m_mutex;
    std::condition_variable m_ready; // a connection is ready, or stopping
    std::condition_variable m_budgetFreed;
    bool m_stopping = false; // Guarded by m_mutex.
    std::deque<Connection> m_incoming; // to the head reader; Guarded by m_mutex.
    std::deque<Connection> m_waiting; // heads complete, waiting for a worker; Guarded by m_mutex.
    std::size_t m_open = 0; // connections open, wherever they are; Guarded by m_mutex.
    std::size_t m_budgetUsed = 0; // Guarded by m_mutex.
    int m_wake[2] = {-1, -1}; // a pipe that wakes the head reader
    std::thread m_reader;
    std::vector<std::thread> m_workers;
};

#endif // READCORE_PLATFORM_SERVER_DEADLINEHTTPSERVER_H
