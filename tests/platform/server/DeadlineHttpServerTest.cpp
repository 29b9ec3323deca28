#include "platform/server/DeadlineHttpServer.h"

#include <atomic>
#include <httplib.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "platform/server/LumivelServer.h"

namespace {

// A socket connected to `port` on the loopback address; -1 when it could not connect.
int connectToLoopback(int port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (sock >= 0 && ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

// A client that sends a request's headers one line at a time, a line every `pauseMilliseconds` (well within the
// read timeout), for at most `lines` lines. True when the server closed the connection before the client was
// done.
bool sendSlowly(int port, int lines, int pauseMilliseconds, std::atomic<int>* started)
{
    const int sock = connectToLoopback(port);
    bool cut = false;
    if (sock >= 0) {
        std::string line = "GET /ping HTTP/1.1\r\n";
        ++*started;
        for (int i = 0; i < lines && !cut; ++i) {
            if (::send(sock, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
                cut = true;
                break;
            }
            // The pause between lines doubles as the watch for the server's closing.
            pollfd entry {sock, POLLIN, 0};
            if (::poll(&entry, 1, pauseMilliseconds) > 0) {
                char buffer[512];
                cut = ::recv(sock, buffer, sizeof(buffer), 0) >= 0;
            }
            line = "X-Slow-" + std::to_string(i) + ": still sending\r\n";
        }
        ::close(sock);
    } else {
        ++*started;
    }
    return cut;
}

// More slow clients than the server has workers, each keeping every single read within its timeout: the server
// closes each once its request has taken longer than the request time, and a client that sends its request at
// once is answered meanwhile.
TEST(DeadlineHttpServerTest, SlowClientsAreCutOffAndOthersAreServed)
{
    ServerConfig config;
    config.signSalt = "deadline-test-salt";
    config.workerThreads = 4;
    config.requestMilliseconds = 1000;
    config.readTimeoutSeconds = 2;
    LumivelServer server(config);
    server.addPlainEndpoint("/ping", [](const PlainRequest&) { return PlainReply(200, "text/plain", "pong"); });
    ASSERT_TRUE(server.start(0));

    const int kSlowClients = 8;
    const int kLines = 25;
    const int kPauseMilliseconds = 200;
    std::atomic<int> started {0};
    std::vector<char> cut(kSlowClients, 0);
    std::vector<std::thread> clients;
    for (int i = 0; i < kSlowClients; ++i) {
        clients.emplace_back([&, i] { cut[i] = sendSlowly(server.port(), kLines, kPauseMilliseconds, &started); });
    }
    while (started.load() < kSlowClients) {
        std::this_thread::yield();
    }

    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(kLines * kPauseMilliseconds / 1000 + 5, 0);
    const auto answer = client.Get("/ping");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "pong");

    for (std::thread& thread : clients) {
        thread.join();
    }
    for (int i = 0; i < kSlowClients; ++i) {
        EXPECT_TRUE(cut[i]) << "slow client " << i << " was still being read when it gave up";
    }
    // The server goes on serving.
    const auto again = client.Get("/ping");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "pong");
}

// A client may send its next request before the answer to the last (pipelining): the bytes of the second request
// that arrived with the first are served, not left waiting for more bytes on the socket until the connection is
// dropped.
TEST(DeadlineHttpServerTest, RequestsSentTogetherOnOneConnectionAreAllAnswered)
{
    ServerConfig config;
    config.signSalt = "deadline-test-salt";
    LumivelServer server(config);
    server.addPlainEndpoint("/ping", [](const PlainRequest&) { return PlainReply(200, "text/plain", "pong"); });
    ASSERT_TRUE(server.start(0));

    const int sock = connectToLoopback(server.port());
    ASSERT_GE(sock, 0);
    // A guard against a server that never closes; the assertions below do not depend on it.
    timeval guard {30, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
    const std::string requests = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                 "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(sock, requests.data(), requests.size(), MSG_NOSIGNAL), static_cast<ssize_t>(requests.size()));
    std::string answers;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::recv(sock, buffer, sizeof(buffer), 0)) > 0;) {
        answers.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(sock);

    std::size_t count = 0;
    for (std::size_t at = answers.find("pong"); at != std::string::npos; at = answers.find("pong", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 2u) << answers;
}

} // namespace
