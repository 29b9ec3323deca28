/*
 * Tests the upload library in four parts: the process-wide init and clean-up count of
 * DefaultUploadLibrary, the call log of RecordingUploadLibrary, the static helpers (put-policy
 * tokens, zone URLs, warnings), and putFile against a CloudTestServer on loopback. The zone and
 * the put settings are process-wide, so UploadPutTest sets them in SetUp and resets them in
 * TearDown to keep them from reaching other tests. An upload needs globalInit to be open, a client
 * from initMacClient and a token from putPolicyToken. Its callbacks report each chunk's progress
 * and each failed block through PutOutcome.
 */
#include "platform/upload/UploadLibrary.h"

#include <chrono>
#include <unistd.h>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/upload/DefaultUploadLibrary.h"
#include "platform/upload/RecordingUploadLibrary.h"
#include "tests/platform/server/CloudTestServer.h"

namespace {

// Init and clean-up are counted across every instance, so the state stays initialised until each
// globalInit has had its globalCleanup.
TEST(DefaultUploadLibraryTest, InitialisedFromInitUntilTheMatchingCleanup)
{
    DefaultUploadLibrary library;
    ASSERT_FALSE(DefaultUploadLibrary::isInitialised());

    // This test requires that nothing is initialised at its start, which the ASSERT above checks.
    EXPECT_EQ(library.globalInit(UploadLibrary::kUploadInitAll), kUploadOk);
    // Another instance sees the same process-wide state.
    EXPECT_TRUE(DefaultUploadLibrary::isInitialised());
    DefaultUploadLibrary other;
    EXPECT_EQ(other.globalInit(UploadLibrary::kUploadInitNetwork), kUploadOk);

    library.globalCleanup();
    EXPECT_TRUE(DefaultUploadLibrary::isInitialised()) << "one init is still open";
    other.globalCleanup();
    EXPECT_FALSE(DefaultUploadLibrary::isInitialised());

    // A clean-up without an init changes nothing and does not unbalance the next pair.
    library.globalCleanup();
    EXPECT_EQ(library.globalInit(UploadLibrary::kUploadInitAll), kUploadOk);
    EXPECT_TRUE(DefaultUploadLibrary::isInitialised());
    library.globalCleanup();
    EXPECT_FALSE(DefaultUploadLibrary::isInitialised());
}

TEST(DefaultUploadLibraryTest, UnknownPartsAreRefusedAndNothingIsPrepared)
{
    DefaultUploadLibrary library;
    // Each of these flag values is refused with kUploadInitBadFlags and leaves nothing
    // initialised.
    const long kBadFlags[] = {2, 1 | 4, 0x100};
    for (long flags : kBadFlags) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(library.globalInit(flags), kUploadInitBadFlags);
        EXPECT_FALSE(DefaultUploadLibrary::isInitialised());
    }
    // Preparing no part succeeds but leaves uploads refused.
    EXPECT_EQ(library.globalInit(0), kUploadOk);
    EXPECT_FALSE(DefaultUploadLibrary::isInitialised());
    library.globalCleanup();
}

TEST(RecordingUploadLibraryTest, RecordsCallsInOrderAndTellsTheObserver)
{
    RecordingUploadLibrary library;
    std::vector<size_t> seenCounts;
    // The observer reads calls().size() at the moment it runs, so the counts 1 and 2 show that
    // each call is recorded before the observer is told.
    library.setObserver([&](const UploadLibraryCall&) { seenCounts.push_back(library.calls().size()); });
    // The recording library returns this preset result rather than checking the flags, so even -1
    // comes back as kUploadInitBadFlags.
    library.setInitResult(kUploadInitBadFlags);

    EXPECT_EQ(library.globalInit(-1), kUploadInitBadFlags);
    library.globalCleanup();

    const std::vector<UploadLibraryCall> calls = library.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, UploadLibraryCall::Kind::GlobalInit);
    EXPECT_EQ(calls[0].flags, -1);
    EXPECT_EQ(calls[1].kind, UploadLibraryCall::Kind::GlobalCleanup);
    // The observer runs after the call was recorded.
    EXPECT_EQ(seenCounts, (std::vector<size_t> {1, 2}));
}

// A port on 127.0.0.1 that nothing listens on (bound and closed again).
int closedPort()
{
    // Binds to port 0 on loopback (the zeroed sockaddr_in leaves sin_port at 0), so the system
    // picks a free port. getsockname reads that port back before the socket is closed, leaving
    // nothing listening on it.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string sha1Hex(const std::string& bytes)
{
    // Hex SHA-1 of the raw bytes, in the form the upload result's hash is compared in.
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1).toHex().toStdString();
}

TEST(UploadLibraryTest, TokensNameTheBucketAndAreSignedWithTheSecretKey)
{
    const UploadMac mac {"AK-1", "secret-2"};
    char* token = UploadLibrary::putPolicyToken({"books", 0}, mac);
    const auto now
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A token has three colon-separated parts: the access key, the signature, and the
    // Base64url-encoded policy JSON.
    const QList<QByteArray> parts = QByteArray(token).split(':');
    UploadLibrary::releaseToken(token);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], "AK-1");
    // The signature is HMAC-SHA1 over the encoded policy text with the secret key,
    // Base64url-encoded.
    EXPECT_EQ(parts[1],
              QMessageAuthenticationCode::hash(parts[2], "secret-2", QCryptographicHash::Sha1)
                  .toBase64(QByteArray::Base64UrlEncoding));
    const QJsonObject policy
        = QJsonDocument::fromJson(QByteArray::fromBase64(parts[2], QByteArray::Base64UrlEncoding)).object();
    EXPECT_EQ(policy.value("scope").toString(), "books");
    // No deadline given: the token lives one hour.
    EXPECT_NEAR(policy.value("deadline").toDouble(), static_cast<double>(now + 3600), 60.0);

    // A scope with a quote, a backslash and a colon must come back intact from the JSON. A given
    // deadline of 1234 is kept as it is.
    token = UploadLibrary::putPolicyToken({"a\"b\\c:key", 1234}, mac);
    const QByteArray encoded = QByteArray(token).split(':').last();
    UploadLibrary::releaseToken(token);
    const QJsonObject quoted
        = QJsonDocument::fromJson(QByteArray::fromBase64(encoded, QByteArray::Base64UrlEncoding)).object();
    EXPECT_EQ(quoted.value("scope").toString(), "a\"b\\c:key");
    EXPECT_EQ(quoted.value("deadline").toInt(), 1234);
    // Releasing a null token must be accepted.
    UploadLibrary::releaseToken(nullptr);
}

TEST(UploadLibraryTest, TheZoneChoosesTheSchemeAndKeepsPlainHttpForLoopbackOnly)
{
    const struct
    {
        bool useHttps;
        std::string host;
        std::string zone;
    } cases[] = {
        {true, "up.example.com", "https://up.example.com"},
        {false, "up.example.com:8080/", "http://up.example.com:8080"},
        {true, "http://up.example.com", "https://up.example.com"},
        {false, "http://up.example.com", "http://up.example.com"},
        {true, "https://up.example.com", "https://up.example.com"},
        {true, "http://127.0.0.1:8090", "http://127.0.0.1:8090"},
        {true, "http://localhost:8090/", "http://localhost:8090"},
        {true, "http://localhost.example.com", "https://localhost.example.com"},
        {true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        UploadLibrary::useZone(c.useHttps, c.host);
        EXPECT_EQ(UploadLibrary::zoneHost(), c.zone);
    }
}

TEST(UploadLibraryTest, WarningsPrintTheNumberAndTheErrorsCodeAndMessage)
{
    testing::internal::CaptureStderr();
    // %d takes the number and %E the error's code and message, separated by a space. %% prints a
    // percent sign, and a newline ends the line.
    UploadLibrary::warn("nodify: %d, err: %E (100%%)", 2, {500, "disk full"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "nodify: 2, err: 500 disk full (100%)\n");
}

// One upload against the stand-in storage host, with what the callbacks heard.
struct PutOutcome
{
    // One notify call: the block index, that block's size and how many of its bytes have gone up
    // so far.
    struct Progress
    {
        int blockIndex;
        int blockSize;
        std::int64_t offset;
        bool operator==(const Progress& o) const
        {
            return blockIndex == o.blockIndex && blockSize == o.blockSize && offset == o.offset;
        }
    };
    struct Failure
    {
        int blockIndex;
        int blockSize;
        int code;
    };

    UploadError error;
    UploadPutResult result;
    std::vector<Progress> progress;
    std::vector<Failure> failures;

    // Called with the receiver pointer set in UploadPutExtra, cast back to the PutOutcome that
    // put() returns. It returns 0 after recording.
    static int onProgress(void* receiver, int blockIndex, int blockSize, UploadBlockProgress* progress)
    {
        static_cast<PutOutcome*>(receiver)->progress.push_back({blockIndex, blockSize, progress->offset});
        return 0;
    }
    // Records the failing block and the error code; comparing these with the expected failed
    // blocks shows which block the library gave up on.
    static int onError(void* receiver, int blockIndex, int blockSize, const UploadError& error)
    {
        static_cast<PutOutcome*>(receiver)->failures.push_back({blockIndex, blockSize, error.code});
        return 0;
    }
};

std::ostream& operator<<(std::ostream& out, const PutOutcome::Progress& p)
{
    return out << "{" << p.blockIndex << ", " << p.blockSize << ", " << p.offset << "}";
}

class UploadPutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Put settings {1000, 400, 30000}: blocks of 1000 bytes sent in chunks of 400, with 30000
        // as the setting the stalled case lowers to 300.
        ASSERT_EQ(m_library.globalInit(UploadLibrary::kUploadInitAll), kUploadOk);
        UploadLibrary::useZone(true, m_host.baseUrl());
        UploadLibrary::setPutSettings({1000, 400, 30000});
    }

    void TearDown() override
    {
        // Empty settings and an empty zone restore the process-wide defaults before the init is
        // closed.
        UploadLibrary::setPutSettings({});
        UploadLibrary::useZone(true, std::string());
        m_library.globalCleanup();
    }

    // Each call makes its own token, client and extra and releases the token and the client before
    // returning. An empty upHost leaves the zone in use, and an empty session sends no session
    // token.
    PutOutcome put(const std::string& key, const std::string& path, const UploadMac& mac = testMac(),
                   const UploadPutPolicy& policy = {kTestBucket, 0}, const std::string& upHost = std::string(),
                   const std::string& session = std::string())
    {
        PutOutcome outcome;
        char* token = UploadLibrary::putPolicyToken(policy, mac);
        UploadClient client;
        UploadLibrary::initMacClient(&client, UploadLibrary::kDefaultClientBuffer, mac);
        UploadPutExtra extra;
        extra.notifyReceiver = &outcome;
        extra.notify = &PutOutcome::onProgress;
        extra.notifyError = &PutOutcome::onError;
        extra.upHost = upHost;
        extra.sessionToken = session;
        outcome.error = UploadLibrary::putFile(&client, &outcome.result, token, key, path, extra);
        UploadLibrary::releaseToken(token);
        UploadLibrary::cleanupClient(&client);
        return outcome;
    }

    static UploadMac testMac() { return {kTestAccessKey, kTestSecretKey}; }

    std::string fileOf(std::size_t size, const std::string& name = "book.epub") const
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // Each byte comes from its position, all below 251, so the stored object and the SHA-1
            // can be checked against the local file.
            bytes[i] = static_cast<char>((i * 7919) % 251);
        }
        return m_local.writeFile(name, bytes);
    }

    DefaultUploadLibrary m_library;
    CloudTestServer m_host;
    TempFolder m_local;
};

TEST_F(UploadPutTest, AFileGoesUpBlockByBlockAndIsJoinedIntoItsObject)
{
    // Two and a half blocks of 1000 bytes, in chunks of 400; the key is not ASCII.
    const std::string path = fileOf(2500);
    const std::string key = "\xe4\xb9\xa6 \xc3\xbc.epub";
    const PutOutcome outcome = put(key, path);

    EXPECT_EQ(outcome.error.code, kUploadStored);
    // 2500 bytes give blocks of 1000, 1000 and 500. Within a block the offset grows by 400 per
    // chunk and is capped at the block size: 400, 800, 1000, and then 400, 500 for the last block.
    const std::vector<PutOutcome::Progress> expected {{0, 1000, 400}, {0, 1000, 800},  {0, 1000, 1000}, {1, 1000, 400},
                                                      {1, 1000, 800}, {1, 1000, 1000}, {2, 500, 400},   {2, 500, 500}};
    EXPECT_EQ(outcome.progress, expected);
    EXPECT_TRUE(outcome.failures.empty());
    const std::string content = readWholeFile(path);
    EXPECT_EQ(m_host.objectBytes(key), content) << "stored under the key's UTF-8 bytes";
    EXPECT_EQ(outcome.result.hash, sha1Hex(content));
    EXPECT_EQ(outcome.result.key, key);
}

// The session token makes the uploading account the object's owner: another account's upload of the name is
// refused and leaves the object as it was.
TEST_F(UploadPutTest, TheSessionTokenMakesTheUploaderTheOwner)
{
    // Two sessions of different accounts; the first upload creates the object under the owner's
    // session.
    const std::string owner = m_host.server().createSession("7");
    const std::string other = m_host.server().createSession("8");
    const std::string first = fileOf(10, "first.mindz");
    ASSERT_EQ(put("notes.mindz", first, testMac(), {kTestBucket, 0}, std::string(), owner).error.code, kUploadStored);
    const PutOutcome refused
        = put("notes.mindz", fileOf(20, "second.mindz"), testMac(), {kTestBucket, 0}, std::string(), other);
    // The other account is refused with 403, and the stored bytes are still those of the first
    // file.
    EXPECT_EQ(refused.error.code, 403);
    EXPECT_EQ(m_host.objectBytes("notes.mindz"), readWholeFile(first));
    EXPECT_EQ(
        put("notes.mindz", fileOf(30, "third.mindz"), testMac(), {kTestBucket, 0}, std::string(), owner).error.code,
        kUploadStored);
}

TEST_F(UploadPutTest, AnEmptyFileBecomesAnEmptyObject)
{
    const PutOutcome outcome = put("empty.txt", fileOf(0, "empty.txt"));
    EXPECT_EQ(outcome.error.code, kUploadStored);
    // A zero-length file sends no chunk and so calls notify never; the hash is the SHA-1 of no
    // bytes.
    EXPECT_TRUE(outcome.progress.empty());
    EXPECT_EQ(outcome.result.hash, sha1Hex(std::string()));
}

TEST_F(UploadPutTest, EveryFailureIsReturnedAndAFailedBlockIsReported)
{
    const std::string path = fileOf(2500);
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort());
    const struct
    {
        const char* name;
        std::function<void(LumivelServer&)> prepare;
        std::string localPath;
        UploadMac mac;
        UploadPutPolicy policy;
        std::string upHost;
        int code;
        std::string message;
        std::vector<int> failedBlocks;
    } cases[] = {
        {"the host refuses block 2 without a reason",
         [](LumivelServer& s) {
             // passFirst = 1 lets the first block request through and fails the next, so block
             // index 1 is the one reported.
             ServerFault fault = ServerFault::status(500, "");
             fault.passFirst = 1;
             s.setFault("/upload/block", fault);
         },
         path,
         testMac(),
         {kTestBucket, 0},
         "",
         500,
         "",
         {1}},
        {"the host names its reason",
         [](LumivelServer& s) { s.setFault("/upload/chunk", ServerFault::status(503, R"({"error":"slow down"})")); },
         path,
         testMac(),
         {kTestBucket, 0},
         "",
         503,
         "slow down",
         {0}},
        {"a forged token",
         nullptr,
         path,
         {kTestAccessKey, "not-the-secret"},
         {kTestBucket, 0},
         "",
         401,
         "bad token",
         {0}},
        {"another bucket", nullptr, path, testMac(), {"other-bucket", 0}, "", 401, "bad token", {0}},
        {"an expired token", nullptr, path, testMac(), {kTestBucket, 1000}, "", 401, "bad token", {0}},
        {"a token for another key",
         nullptr,
         path,
         testMac(),
         {std::string(kTestBucket) + ":other.epub", 0},
         "",
         400,
         "bad key",
         {}},
        {"a missing local file",
         nullptr,
         m_local.filePath("none.epub"),
         testMac(),
         {kTestBucket, 0},
         "",
         kUploadLocalFileError,
         "the local file cannot be read",
         {}},
        {"a closed port", nullptr, path, testMac(), {kTestBucket, 0}, refused, kUploadNetworkError, "", {0}},
        {"a stalled host",
         [](LumivelServer& s) {
             // Lowers the third put setting to 300 so that a host stalling for 20000 ends in a
             // network error. The loop restores the setting after each case.
             UploadLibrary::setPutSettings({1000, 400, 300});
             s.setFault("/upload/block", ServerFault::stall(20000));
         },
         path,
         testMac(),
         {kTestBucket, 0},
         "",
         kUploadNetworkError,
         "",
         {0}},
        {"a success that is not JSON",
         [](LumivelServer& s) { s.setFault("/upload/file", ServerFault::raw("text/plain", "stored")); },
         path,
         testMac(),
         {kTestBucket, 0},
         "",
         kUploadBadReply,
         "the upload host's answer is not JSON",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) {
            c.prepare(m_host.server());
        }
        const PutOutcome outcome = put("book.epub", c.localPath, c.mac, c.policy, c.upHost);
        EXPECT_EQ(outcome.error.code, c.code);
        // Network errors carry a message from the transport, so only a non-empty one is required.
        if (c.code != kUploadNetworkError) {
            EXPECT_EQ(outcome.error.message, c.message);
        } else {
            EXPECT_FALSE(outcome.error.message.empty());
        }
        std::vector<int> failed;
        for (const auto& failure : outcome.failures) {
            failed.push_back(failure.blockIndex);
            EXPECT_EQ(failure.code, c.code);
            // Each failure reported here is for a full 1000-byte block and carries the same code
            // that putFile returns.
            EXPECT_EQ(failure.blockSize, 1000);
        }
        EXPECT_EQ(failed, c.failedBlocks);
        // No failure leaves a hash or a stored object behind.
        EXPECT_TRUE(outcome.result.hash.empty());
        EXPECT_TRUE(m_host.objectBytes("book.epub").empty());
        // Faults and settings are reset after every case so that one case's setup does not reach
        // the next.
        for (const char* p : {"/upload/block", "/upload/chunk", "/upload/file"}) {
            m_host.server().clearFault(p);
        }
        UploadLibrary::setPutSettings({1000, 400, 30000});
    }
}

TEST_F(UploadPutTest, NothingGoesUpWithoutTheLibraryOrAClient)
{
    const std::string path = fileOf(10);
    UploadClient cleaned;
    UploadLibrary::initMacClient(&cleaned, 1024, testMac());
    // cleanupClient clears the secret key and marks the client not ready, so putFile refuses it
    // with kUploadNotReady.
    UploadLibrary::cleanupClient(&cleaned);
    EXPECT_TRUE(cleaned.mac.secretKey.empty());
    EXPECT_FALSE(cleaned.ready);
    UploadPutResult result;
    char* token = UploadLibrary::putPolicyToken({kTestBucket, 0}, testMac());
    EXPECT_EQ(UploadLibrary::putFile(&cleaned, &result, token, "a.txt", path, {}).code, kUploadNotReady);

    // With the process-wide init closed, even a freshly prepared client is refused, and the server
    // sees no block request.
    m_library.globalCleanup();
    UploadClient client;
    UploadLibrary::initMacClient(&client, 1024, testMac());
    EXPECT_EQ(UploadLibrary::putFile(&client, &result, token, "a.txt", path, {}).code, kUploadNotReady);
    EXPECT_EQ(m_host.server().requestCount("/upload/block"), 0);
    UploadLibrary::cleanupClient(&client);
    UploadLibrary::releaseToken(token);
    // Reopens the init so the globalCleanup in TearDown stays balanced.
    ASSERT_EQ(m_library.globalInit(UploadLibrary::kUploadInitAll), kUploadOk);
}

} // namespace
