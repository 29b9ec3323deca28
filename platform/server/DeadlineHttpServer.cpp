#include "platform/server/DeadlineHttpServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

const int kPollSliceMilliseconds = 100;
const std::size_t kReadBufferBytes = 4096;

int toMilliseconds(time_t seconds, time_t microseconds)
{
    return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

// Waits up to `milliseconds` for `events` on `sock`; true when they came.
bool waitFor(socket_t sock, short events, int milliseconds)
{
    pollfd entry {sock, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, std::max(milliseconds, 0));
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
}

void addressOf(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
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

// A connection whose reads end at a deadline: each read waits at most the read timeout and never past the
// deadline of the request being read.
class DeadlineStream : public httplib::Stream
{
public:
    DeadlineStream(socket_t sock, int readMilliseconds, int writeMilliseconds)
        : m_sock(sock)
        , m_readMilliseconds(readMilliseconds)
        , m_writeMilliseconds(writeMilliseconds)
    { }

    void setDeadline(Clock::time_point deadline) { m_deadline = deadline; }
    // True when bytes already read from the socket are still to be taken: the start of a request sent right
    // behind the last one.
    bool hasBuffered() const { return m_begin < m_end; }

    bool is_readable() const override { return hasBuffered() || waitFor(m_sock, POLLIN, readWait()); }
    bool is_writable() const override { return waitFor(m_sock, POLLOUT, m_writeMilliseconds); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_begin == m_end) {
            if (Clock::now() >= m_deadline || !waitFor(m_sock, POLLIN, readWait())) {
                return -1;
            }
            const ssize_t got = receive(m_buffer, kReadBufferBytes);
            if (got <= 0) {
                return got;
            }
            m_begin = 0;
            m_end = static_cast<std::size_t>(got);
        }
        const std::size_t taken = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer + m_begin, taken);
        m_begin += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) {
            return -1;
        }
        ssize_t sent = 0;
        do {
            sent = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address {};
        socklen_t length = sizeof(address);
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
    // The read timeout, cut short by the request's deadline.
    int readWait() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        return static_cast<int>(std::min<std::int64_t>(m_readMilliseconds, std::max<std::int64_t>(left, 0)));
    }

    ssize_t receive(char* buffer, std::size_t size)
    {
        ssize_t got = 0;
        do {
            got = ::recv(m_sock, buffer, size, 0);
        } while (got < 0 && errno == EINTR);
        return got;
    }

    const socket_t m_sock;
    const int m_readMilliseconds;
    const int m_writeMilliseconds;
    Clock::time_point m_deadline = Clock::now();
    char m_buffer[kReadBufferBytes] = {};
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

} // namespace

DeadlineHttpServer::DeadlineHttpServer(std::int64_t requestMilliseconds)
    : m_requestMilliseconds(requestMilliseconds)
{ }

bool DeadlineHttpServer::process_and_close_socket(socket_t sock)
{
    DeadlineStream stream(sock, toMilliseconds(read_timeout_sec_, read_timeout_usec_),
                          toMilliseconds(write_timeout_sec_, write_timeout_usec_));
    bool ok = true;
    for (std::size_t left = keep_alive_max_count_; left > 0 && (stream.hasBuffered() || waitForRequest(sock));
         --left) {
        stream.setDeadline(Clock::now() + std::chrono::milliseconds(m_requestMilliseconds));
        bool closed = false;
        ok = process_request(stream, left == 1, closed, [&stream](httplib::Request& request) {
            stream.get_remote_ip_and_port(request.remote_addr, request.remote_port);
            stream.get_local_ip_and_port(request.local_addr, request.local_port);
        });
        if (!ok || closed) {
            break;
        }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

bool DeadlineHttpServer::waitForRequest(socket_t sock) const
{
    const auto end = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (svr_sock_ != INVALID_SOCKET) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        if (waitFor(sock, POLLIN, static_cast<int>(std::min<std::int64_t>(left, kPollSliceMilliseconds)))) {
            return true;
        }
    }
    return false;
}
