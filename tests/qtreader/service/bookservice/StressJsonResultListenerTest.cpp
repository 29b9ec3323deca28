/*
 * Tests how StressJsonResultListener turns a reply into the kind, code and message that the
 * business listener it wraps receives. Each request posts a fetch form through
 * AbstractReaderService to the loopback note server, which answers the path with a chosen fault.
 * The wrapped RecordingListener writes every callback into a shared ListenerLog. The test waits
 * until the log records the listener's deletion and then reads the single result. The last test
 * calls the listener directly to check that progress is passed on and that the listener owns the
 * business listener.
 */
#include "qtreader/src/service/bookservice/StressJsonResultListener.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "qtreader/src/service/bookservice/AbstractReaderService.h"
#include "tests/qtreader/common/http/LoopbackServer.h"
#include "tests/qtreader/service/bookservice/NoteTestHome.h"

namespace {

// The fetch path: setFault and clearFault choose the server's reply for it, and url() appends it
// to the server's base URL.
const char* const kPath = "/reader/bookmark/fetch_new.shtml";

class StressJsonResultListenerTest : public NoteTestHome
{
protected:
    // Posts a fetch form to `url` and returns what the business listener heard.
    ListenerLog::Event request(const QString& url)
    {
        // Shared so that the log outlives the RecordingListener, whose deletion is what the wait
        // below looks for.
        auto log = std::make_shared<ListenerLog>();
        QMap<QString, QString> fields;
        AbstractReaderService::addCommonParams(NoteServer::account(), fields);
        fields.insert(QStringLiteral("bookId"), QStringLiteral("42"));
        fields.insert(QStringLiteral("lastUpdateTimes"), QStringLiteral("0"));
        // The RecordingListener is handed over with new and never deleted here, so the wait
        // depends on the listener chain deleting it once the reply is handled.
        AbstractReaderService().post(url, fields, new RecordingListener(log));
        // EXPECT rather than ASSERT: on a timeout the helper still returns whatever result was
        // logged.
        EXPECT_TRUE(waitUntilDeleted(*log));
        return onlyResult(*log);
    }

    QString url() { return QString::fromStdString(m_note.server().baseUrl()) + QLatin1String(kPath); }
};

TEST_F(StressJsonResultListenerTest, RepliesReachTheBusinessListenerAsCodes)
{
    const struct
    {
        const char* name;
        // Every case fills this, so dereferencing it in the loop is sound for this table.
        std::optional<ServerFault> fault;
        const char* kind;
        int code;
        const char* message; // null: any non-empty message
    } cases[] = {
        {"success without data", ServerFault::raw("application/json", R"({"code":200})"), "success", 0, ""},
        {"an error of the service", ServerFault::raw("application/json", R"({"code":500,"errMsg":"x"})"), "fail", 500,
         "x"},
        {"no code", ServerFault::raw("application/json", R"({"errMsg":"y"})"), "fail", -1, "y"},
        {"not JSON", ServerFault::raw("text/html", "<html>gateway</html>"), "fail", 1, "data format error !!"},
        {"HTTP 500", ServerFault::status(500, "boom"), "fail", -1, nullptr},
        {"cut off", ServerFault::closeAfter(5), "fail", -1, nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Replaces the path's reply on each pass, so the cases need no clearing between them.
        m_note.server().setFault(kPath, *test.fault);
        const ListenerLog::Event result = request(url());
        EXPECT_EQ(result.kind, test.kind);
        EXPECT_EQ(result.code, test.code);
        // A null expected message means the text comes from the HTTP or transport layer, so only
        // its presence is checked.
        if (test.message != nullptr) {
            EXPECT_EQ(result.message, QString::fromUtf8(test.message));
        } else {
            EXPECT_FALSE(result.message.isEmpty());
        }
    }

    // With the fault cleared the server answers normally, which shows the overrides did not stick
    // and that a success hands on the raw bytes.
    m_note.server().clearFault(kPath);
    const ListenerLog::Event served = request(url());
    EXPECT_EQ(served.kind, "success");
    EXPECT_TRUE(served.bytes.contains("\"code\":200"));
}

TEST_F(StressJsonResultListenerTest, ATransportFailureCarriesItsMessageNotItsCode)
{
    // Nothing listens on closedPort(), so the post fails before any HTTP reply, and the failure
    // still arrives as code -1 with a message.
    const ListenerLog::Event refused = request(QStringLiteral("http://127.0.0.1:%1%2").arg(closedPort()).arg(kPath));
    EXPECT_EQ(refused.kind, "fail");
    EXPECT_EQ(refused.code, -1);
    EXPECT_FALSE(refused.message.isEmpty());

    m_note.server().setFault(kPath, ServerFault::hold());
    // The held request gets no reply, so the 200 ms transfer timeout is what ends it.
    HttpService::setTransferTimeout(200);
    const ListenerLog::Event timedOut = request(url());
    // Released only after the request has returned, so the reply can never arrive in time.
    m_note.server().releaseHeld();
    EXPECT_EQ(timedOut.code, -1);
    EXPECT_FALSE(timedOut.message.isEmpty());
}

TEST_F(StressJsonResultListenerTest, AnErrorTextThatIsNotJsonIsAFormatErrorAndProgressPassesOn)
{
    auto log = std::make_shared<ListenerLog>();
    {
        // Scoped so the listener is destroyed at the closing brace; the later waitUntilDeleted
        // proves that this destroys the RecordingListener too.
        StressJsonResultListener listener(new RecordingListener(log));
        listener.onProgress(3, 10);
        // A failure text that does not parse as JSON gets the same code 1 and format-error message
        // as a non-JSON body.
        listener.onFail("no json");
    }
    const auto events = log->snapshot();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, "progress");
    EXPECT_EQ(events[0].done, 3);
    EXPECT_EQ(events[0].total, 10);
    EXPECT_EQ(events[1].code, 1);
    EXPECT_EQ(events[1].message, QStringLiteral("data format error !!"));
    EXPECT_TRUE(waitUntilDeleted(*log)) << "the listener owns the business listener";

    // Built with no business listener: these calls have nowhere to report, and the test only
    // requires that they return.
    StressJsonResultListener alone(nullptr);
    alone.onSuccess(R"({"code":200})");
    alone.onFail("x");
}

} // namespace
