/*
 * Tests BusinessService in two ways: the static body builders are checked on their own, and
 * postForm, postJson and postText are sent to a loopback server. Each request's one result is read
 * from a recording listener, and the service deletes that listener when the request ends. The
 * fixture gives every test its own loopback server and service. TearDown puts the transfer timeout
 * back to 0, so the short timeout that one case sets does not carry into later tests. One test
 * uses a bare QTcpServer so it can read the request bytes and check the header order on the wire.
 */
#include "qtreader/common/src/http/BusinessService.h"

#include <memory>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "qtreader/common/src/http/DataEncryptionService.h"
#include "qtreader/common/src/http/HttpRequest.h"
#include "qtreader/common/src/http/HttpService.h"
#include "tests/qtreader/common/http/LoopbackServer.h"

namespace {

using Envelope = QMap<QString, QMap<QString, QString>>;

class BusinessServiceTest : public ::testing::Test
{
protected:
    // Setting 0 undoes the 300 ms timeout that the failure test sets; a value of 0 means the whole
    // default timeout applies.
    void TearDown() override { HttpService::setTransferTimeout(0); }

    // Starts one request through `start` with a fresh recording listener and waits until it was deleted.
    template<typename Start>
    std::shared_ptr<ListenerLog> runRequest(Start start)
    {
        // The log is shared so that it outlives the listener, which the service deletes; the test
        // reads the log after that deletion.
        auto log = std::make_shared<ListenerLog>();
        start(new RecordingRawListener(log));
        // EXPECT rather than ASSERT, because this helper must return a value; if the wait times
        // out, the log is still returned and the caller's checks on it fail.
        EXPECT_TRUE(waitUntilDeleted(*log));
        return log;
    }

    LoopbackServer m_loopback;
    BusinessService m_service;
};

// A signer that adds one fixed header, to show where signing happens.
class FixedSigner : public DataEncryptionService
{
public:
    // The signature is just the body copied into a "sign" header, so a test can compare that
    // header with the expected body text.
    void encrypt(HttpRequest& request) override { request.headers.insert(QStringLiteral("sign"), request.body); }
};

// Expected form rules: pairs come out in ascending key order (QMap orders its keys), values are
// percent-encoded as UTF-8 with letters, digits and -._~ kept, and every pair ends with '&', the
// last one too. For example {b:"é", a:"x y"} becomes "a=x%20y&b=%C3%A9&", and an empty map gives
// an empty body.
TEST(BusinessServiceBodyTest, FormBodiesEncodeValuesAndEndEveryPairWithAmpersand)
{
    const struct
    {
        QMap<QString, QString> parameters;
        QString body;
    } cases[] = {
        {{{QStringLiteral("b"), QStringLiteral("é")}, {QStringLiteral("a"), QStringLiteral("x y")}},
         QStringLiteral("a=x%20y&b=%C3%A9&")},
        {{}, QString()},
        {{{QStringLiteral("k"), QStringLiteral("-._~AZaz09+/&=?")}}, QStringLiteral("k=-._~AZaz09%2B%2F%26%3D%3F&")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        HttpRequest request;
        // The URL must be stored unchanged; only the body is built from the parameters.
        BusinessService::makeFormRequest(request, QStringLiteral("http://host/p"), c.parameters);
        EXPECT_EQ(request.url, QStringLiteral("http://host/p"));
        EXPECT_EQ(request.body, c.body);
    }
}

// Expected JSON rules: groups and the keys inside them come out in ascending order, and each group
// is written as "name": {...} with one space after the colon. Inside a group there are no spaces,
// and every value is quoted, except a timestamp made only of decimal digits. An empty group gives
// {} and an empty envelope gives an empty body.
TEST(BusinessServiceBodyTest, JsonBodiesKeepKeyOrderQuoteValuesAndLeaveTheTimestampBare)
{
    const struct
    {
        Envelope envelope;
        QString body;
    } cases[] = {
        {{{QStringLiteral("param"),
           {{QStringLiteral("pageIndex"), QStringLiteral("3")}, {QStringLiteral("bookId"), QStringLiteral("12")}}},
          {QStringLiteral("commonData"),
           {{QStringLiteral("timestamp"), QStringLiteral("1700000000000")},
            {QStringLiteral("terminal"), QStringLiteral("WINDOWS")}}}},
         QStringLiteral(
             R"({"commonData": {"terminal":"WINDOWS","timestamp":1700000000000},"param": {"bookId":"12","pageIndex":"3"}})")},
        {{{QStringLiteral("commonData"), {{QStringLiteral("terminal"), QStringLiteral("UnKnow")}}},
          {QStringLiteral("param"), {}}},
         QStringLiteral(R"({"commonData": {"terminal":"UnKnow"},"param": {}})")},
        {{{QStringLiteral("param"),
           {{QStringLiteral("name"),
             QStringLiteral("a\"b\\c\nd\te\x01"
                            "f é/")}}}},
         QStringLiteral(R"({"param": {"name":"a\"b\\c\nd\te\u0001f é/"}})")},
        // A time stamp that is not decimal digits is quoted, so the body stays valid JSON.
        {{{QStringLiteral("commonData"), {{QStringLiteral("timestamp"), QStringLiteral("1,2")}}}},
         QStringLiteral(R"({"commonData": {"timestamp":"1,2"}})")},
        {{}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        HttpRequest request;
        BusinessService::makeJsonRequest(request, QStringLiteral("http://host/p"), c.envelope);
        EXPECT_EQ(request.body, c.body);
    }
}

// The loopback server records each request, so this test checks what actually arrived. It expects
// POST, the exact body bytes, one form content-type and a content-length equal to the body size;
// an empty parameter map sends length 0.
TEST_F(BusinessServiceTest, FormPostsArriveWithTheFormTypeAndExactBody)
{
    m_loopback.server().addPlainEndpoint("/form", [](const PlainRequest&) {
        return PlainReply {200, "text/plain", "ok"};
    });
    const struct
    {
        QMap<QString, QString> parameters;
        std::string body;
    } cases[] = {
        {{{QStringLiteral("a"), QStringLiteral("x y")}, {QStringLiteral("b"), QStringLiteral("é")}},
         "a=x%20y&b=%C3%A9&"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // runRequest hands a fresh listener to postForm, and the service deletes it after it
        // reports.
        auto log = runRequest([&](ResultListener* listener) {
            m_service.postForm(m_loopback.url("/form"), c.parameters, HttpRequest::kForm, listener);
        });
        // The endpoint's "ok" reply reaches the listener as the bytes of its single result.
        EXPECT_EQ(onlyResult(*log).bytes, QByteArray("ok"));
        const RecordedRequest received = m_loopback.server().lastRequest("/form");
        EXPECT_EQ(received.method, "POST");
        EXPECT_EQ(received.body, c.body);
        // The count is asserted first so that find() below never dereferences end().
        ASSERT_EQ(received.headers.count("content-type"), 1u);
        EXPECT_EQ(received.headers.find("content-type")->second, "application/x-www-form-urlencoded");
        ASSERT_EQ(received.headers.count("content-length"), 1u);
        EXPECT_EQ(received.headers.find("content-length")->second, std::to_string(c.body.size()));
    }
}

// The body on the wire must equal the envelope text exactly. The "sign" header, copied from that
// body by FixedSigner, shows that signing sees the final body, and the extra "token" header is
// passed through.
TEST_F(BusinessServiceTest, JsonPostsCarryTheEnvelopeTextAndTheSignersHeader)
{
    m_loopback.server().addPlainEndpoint("/json", [](const PlainRequest&) { return PlainReply {}; });
    const Envelope envelope {{QStringLiteral("commonData"),
                              {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                               {QStringLiteral("timestamp"), QStringLiteral("1700000000000")}}},
                             {QStringLiteral("param"), {{QStringLiteral("title"), QStringLiteral("Say \"hi\"")}}}};
    auto log = runRequest([&](ResultListener* listener) {
        m_service.postJson(m_loopback.url("/json"), envelope, {{QStringLiteral("token"), QStringLiteral("t")}},
                           HttpRequest::kJson, new FixedSigner(), listener);
    });
    onlyResult(*log);
    const std::string expected
        = R"({"commonData": {"terminal":"UnKnow","timestamp":1700000000000},"param": {"title":"Say \"hi\""}})";
    const RecordedRequest received = m_loopback.server().lastRequest("/json");
    EXPECT_EQ(received.body, expected);
    EXPECT_EQ(received.headers.find("content-type")->second, "application/json");
    EXPECT_EQ(received.headers.find("sign")->second, expected);
    EXPECT_EQ(received.headers.find("token")->second, "t");
}

// All four requests are started before any wait, so they are in flight together. Each one must
// report exactly one success, on a pool thread rather than the main thread, and must then delete
// its listener on that same thread.
TEST_F(BusinessServiceTest, EachRequestReportsOnceOnAPoolThreadAndThenDeletesItsListener)
{
    m_loopback.server().addPlainEndpoint("/once", [](const PlainRequest&) { return PlainReply {}; });
    std::vector<std::shared_ptr<ListenerLog>> logs;
    for (int i = 0; i < 4; ++i) {
        logs.push_back(std::make_shared<ListenerLog>());
        // An empty header map, the body "{}" and no signer are passed.
        m_service.postText(m_loopback.url("/once"), {}, QStringLiteral("{}"), HttpRequest::kJson, nullptr,
                           new RecordingRawListener(logs.back()));
    }
    for (auto& log : logs) {
        ASSERT_TRUE(waitUntilDeleted(*log));
        // snapshot() holds every event, including the deletion; resultSnapshot() holds only the
        // results.
        const auto events = log->snapshot();
        const auto results = log->resultSnapshot();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front().kind, "success");
        // The named thread is the one the result was reported on, and it must not be the
        // application's main thread.
        EXPECT_NE(results.front().thread, QCoreApplication::instance()->thread());
        EXPECT_EQ(results.front().threadName, QStringLiteral("Thread (pooled)"));
        // Deleted after its one result, on the same thread.
        EXPECT_EQ(events.back().kind, "success");
        // The lock is held because deletedOn is written on the pool thread that deleted the
        // listener.
        std::lock_guard<std::mutex> lock(log->mutex);
        EXPECT_EQ(log->deletedOn, results.front().thread);
    }
}

// Each transport failure must reach the listener's fail result as the HttpErrorMessage text: 1001
// for a refused connection, 1002 for a timeout, and 1003 for the rest. HTTP statuses 404 and 500
// show up as ContentNotFoundError and InternalServerError.
TEST_F(BusinessServiceTest, TransportFailuresBecomeTheirErrorTexts)
{
    m_loopback.server().setFault("/missing", ServerFault::status(404, "no such page"));
    m_loopback.server().setFault("/broken", ServerFault::status(500));
    // The stall is far longer than the 300 ms timeout set below, so the timeout fires first.
    m_loopback.server().setFault("/stalled", ServerFault::stall(20000));
    // The connection drops after the status line and headers of a normal 200 answer.
    m_loopback.server().addPlainEndpoint("/closed", [](const PlainRequest&) { return PlainReply {}; });
    m_loopback.server().setFault("/closed", ServerFault::closeAfter(0));
    // Nothing listens on closedPort(), so connecting to it is refused.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
    const struct
    {
        QString url;
        QString errorText;
    } cases[] = {
        {refused, QStringLiteral(R"({"code":1001, "msg":"ConnectionRefusedError "})")},
        {m_loopback.url("/stalled"), QStringLiteral(R"({"code":1002, "msg":"TimeoutError "})")},
        {m_loopback.url("/missing"), QStringLiteral(R"({"code":1003, "msg":"ContentNotFoundError  "})")},
        {m_loopback.url("/broken"), QStringLiteral(R"({"code":1003, "msg":"InternalServerError  "})")},
        {m_loopback.url("/closed"), QStringLiteral(R"({"code":1003, "msg":"RemoteHostClosedError "})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // Only the stalled request waits for the short transfer timeout; the others get the whole default one.
        HttpService::setTransferTimeout(c.url == m_loopback.url("/stalled") ? 300 : 0);
        auto log = runRequest([&](ResultListener* listener) {
            m_service.postText(c.url, {}, QStringLiteral("{}"), HttpRequest::kJson, nullptr, listener);
        });
        // onlyResult requires that exactly one result was reported.
        const ListenerLog::Event result = onlyResult(*log);
        EXPECT_EQ(result.kind, "fail");
        EXPECT_EQ(result.message, c.errorText);
    }
}

// The order of headers on the wire is only visible below HTTP parsing, so this reads the raw request.
TEST_F(BusinessServiceTest, HeadersGoOutInAscendingNameOrderSoSignPrecedesToken)
{
    // Port 0 lets the system pick a free port; serverPort() below supplies it to the URL.
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
    QByteArray request;
    bool answered = false;
    QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&] {
        QTcpSocket* socket = raw.nextPendingConnection();
        // The lambda captures the socket pointer by value, because the newConnection lambda that
        // creates it returns before any data arrives.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            request += socket->readAll();
            const int end = request.indexOf("\r\n\r\n");
            // This answers only after the blank line plus the 2-byte "{}" body have arrived. If
            // the headers end at index e, the buffer needs at least e + 4 + 2 bytes. The flag
            // stops a later readyRead from writing a second reply.
            if (end >= 0 && request.size() >= end + 4 + 2 && !answered) {
                answered = true;
                // Content-Length and Connection: close let the client see a complete 200 reply
                // with body "{}".
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
                socket->disconnectFromHost();
            }
        });
    });
    auto log = std::make_shared<ListenerLog>();
    // The headers are given with "token" before "a-first", and the signer adds "sign". The wire
    // order must still be a-first, sign, token, which is ascending by name whatever the order they
    // were inserted in.
    m_service.postText(
        QStringLiteral("http://127.0.0.1:%1/order").arg(raw.serverPort()),
        {{QStringLiteral("token"), QStringLiteral("tok")}, {QStringLiteral("a-first"), QStringLiteral("1")}},
        QStringLiteral("{}"), HttpRequest::kJson, new FixedSigner(), new RecordingRawListener(log));
    auto deleted = log->deleted.get_future();
    // The raw server's slots run on this thread, so the event loop must be pumped here; a blocking
    // wait on the future would stop the reply from ever being sent.
    ASSERT_TRUE(processEventsUntil(
        [&deleted] { return deleted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_EQ(onlyResult(*log).kind, "success");
    // Each header is searched with its surrounding CRLFs so that only a whole line matches.
    // Because first must be 0 or more and each position must come before the next, a header that
    // is absent (index -1) fails the checks.
    const int first = request.indexOf("\r\na-first: 1\r\n");
    const int sign = request.indexOf("\r\nsign: {}\r\n");
    const int token = request.indexOf("\r\ntoken: tok\r\n");
    EXPECT_GE(first, 0);
    EXPECT_LT(first, sign);
    EXPECT_LT(sign, token);
}

} // namespace
