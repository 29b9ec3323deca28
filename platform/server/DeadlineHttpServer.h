#ifndef READCORE_PLATFORM_SERVER_DEADLINEHTTPSERVER_H
#define READCORE_PLATFORM_SERVER_DEADLINEHTTPSERVER_H

#include <cstddef>
#include <cstdint>
#include <httplib.h>

// The HTTP server under LumivelServer: cpp-httplib's server, whose connections a slow client cannot hold.
//
// cpp-httplib bounds each single read by the read timeout, so a client that sends one header line just before
// every timeout keeps a worker thread for as long as it likes, and a few dozen such clients stall every worker.
// Here each request must arrive whole (request line, headers and body) within `requestMilliseconds` of its first
// byte; past that the connection is closed. Each read still waits at most the read timeout, each write at most
// the write timeout, and an idle kept-alive connection at most the keep-alive timeout; the time a handler takes
// and the time its answer takes to send are not counted. Workers: set new_task_queue as for any httplib::Server.
//
// Thread-safety: as httplib::Server; connections are served on the task queue's threads.
class DeadlineHttpServer : public httplib::Server
{
public:
    explicit DeadlineHttpServer(std::int64_t requestMilliseconds);

private:
    // Serves the requests of one connection (kept alive up to the keep-alive count), then closes it.
    bool process_and_close_socket(socket_t sock) override;
    // Waits until `sock` has bytes to read, at most the keep-alive timeout; false when it has none in time, the
    // peer is gone or the server stops.
    bool waitForRequest(socket_t sock) const;

    const std::int64_t m_requestMilliseconds;
};

#endif // READCORE_PLATFORM_SERVER_DEADLINEHTTPSERVER_H
