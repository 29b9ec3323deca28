#include "platform/server/StorageEndpoints.h"

#include <atomic>
#include <httplib.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "platform/upload/DefaultUploadLibrary.h"
#include "platform/upload/UploadLibrary.h"
#include "tests/platform/server/CloudTestServer.h"
#include "tests/support/TestFiles.h"

namespace {

std::string base64Url(const std::string& text)
{
    return QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding).toStdString();
}

// The storage host's protocol spoken by hand, to reach the cases the upload library never produces.
class StorageEndpointsTest : public ::testing::Test
{
protected:
    struct Answer
    {
        int status = 0;
        QJsonObject body;
    };

    static std::string token(const UploadPutPolicy& policy = {kTestBucket, 0},
                             const UploadMac& mac = {kTestAccessKey, kTestSecretKey})
    {
        char* made = UploadLibrary::putPolicyToken(policy, mac);
        const std::string text = made;
        UploadLibrary::releaseToken(made);
        return text;
    }

    Answer post(const char* path, httplib::Headers headers, const std::string& body,
                const std::string& uploadToken = token())
    {
        if (!uploadToken.empty()) {
            headers.emplace("Authorization", "UpToken " + uploadToken);
        }
        httplib::Client client("127.0.0.1", m_host.server().port());
        client.set_read_timeout(30, 0);
        const auto result = client.Post(path, headers, body, "application/octet-stream");
        EXPECT_TRUE(result);
        if (!result) {
            return {};
        }
        return {result->status, QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object()};
    }

    // Starts a block of `size` bytes with `first`, as the account of `session` (none: no session token); its
    // context.
    std::string startBlock(std::int64_t size, const std::string& first, const std::string& session = std::string())
    {
        const Answer answer
            = post("/upload/block", withSession({{"Block-Size", std::to_string(size)}}, session), first);
        EXPECT_EQ(answer.status, 200);
        return answer.body.value("ctx").toString().toStdString();
    }

    static httplib::Headers withSession(httplib::Headers headers, const std::string& session)
    {
        if (!session.empty()) {
            headers.emplace("token", session);
        }
        return headers;
    }

    Answer makeFile(const std::string& key, std::int64_t size, const std::string& contexts,
                    const std::string& uploadToken = token())
    {
        return post("/upload/file", {{"File-Size", std::to_string(size)}, {"Object-Key", base64Url(key)}}, contexts,
                    uploadToken);
    }

    // Stores `content` under `key` in one block, as the account of `session` (none: no session token).
    Answer upload(const std::string& key, const std::string& content, const std::string& session)
    {
        const std::string context = startBlock(static_cast<std::int64_t>(content.size()), content);
        httplib::Headers headers {{"File-Size", std::to_string(content.size())}, {"Object-Key", base64Url(key)}};
        if (!session.empty()) {
            headers.emplace("token", session);
        }
        return post("/upload/file", headers, context);
    }

    // GET /files/<key> with the session token (none when empty): the status, and the bytes on 200.
    std::pair<int, std::string> download(const std::string& key, const std::string& session)
    {
        httplib::Client client("127.0.0.1", m_host.server().port());
        httplib::Headers headers;
        if (!session.empty()) {
            headers.emplace("token", session);
        }
        const auto result = client.Get("/files/" + key, headers);
        EXPECT_TRUE(result);
        if (!result) {
            return {0, std::string()};
        }
        return {result->status, result->status == 200 ? result->body : std::string()};
    }

    // A book on the shelf of `userId` whose file is `key` and whose uploaded cover is `cover`.
    void shelve(const std::string& userId, const std::string& key, const std::string& cover)
    {
        ASSERT_TRUE(m_host.server().database().run("INSERT INTO book (userId, categoryId, bookName, fileType, "
                                                   "bookPath, md5FileName, coverPath, coverIsUpload, "
                                                   "createDate, updateDate) VALUES (?, 0, 'b', 1, '', ?, ?, 1, 1, 1)",
                                                   {userId, key, cover}));
    }

    static std::string reason(const Answer& answer) { return answer.body.value("error").toString().toStdString(); }

    // The server's clock, which the tests move on.
    std::atomic<std::int64_t> m_now {QDateTime::currentMSecsSinceEpoch()};
    // A small pool, so that filling it takes little.
    static constexpr std::int64_t kPoolBytes = 64 * 1024;
    CloudTestServer m_host {[this](ServerConfig& config) {
        config.clock = [this] { return m_now.load(); };
        config.uploadPoolKiB = static_cast<int>(kPoolBytes / 1024);
    }};
};

TEST_F(StorageEndpointsTest, BlocksGrowByChunksAndJoinIntoOneObject)
{
    const std::string first = startBlock(6, "abc");
    const Answer more = post("/upload/chunk", {{"Block-Context", first}, {"Block-Offset", "3"}}, "def");
    EXPECT_EQ(more.status, 200);
    EXPECT_EQ(more.body.value("offset").toInt(), 6);
    const std::string second = startBlock(2, "gh");

    const Answer stored = makeFile("book.epub", 8, first + "," + second);
    EXPECT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body.value("key").toString(), "book.epub");
    EXPECT_EQ(stored.body.value("hash").toString(),
              QCryptographicHash::hash("abcdefgh", QCryptographicHash::Sha1).toHex());
    EXPECT_EQ(m_host.objectBytes("book.epub"), "abcdefgh");
    StoredObject object;
    ASSERT_TRUE(findStoredObject(m_host.server().database(), "book.epub", &object));
    EXPECT_EQ(object.size, 8);

    // The blocks were used up; the same content stored again replaces the object.
    EXPECT_EQ(makeFile("book.epub", 8, first + "," + second).status, 404);
    EXPECT_EQ(makeFile("book.epub", 2, startBlock(2, "xy")).status, 200);
    EXPECT_EQ(m_host.objectBytes("book.epub"), "xy");
    EXPECT_EQ(storedObjectUrl(m_host.server(), "书 a.epub"), m_host.baseUrl() + "/files/%E4%B9%A6%20a.epub");
}

TEST_F(StorageEndpointsTest, MalformedOrUnauthorisedRequestsAreRefused)
{
    const std::string half = startBlock(4, "ab");
    const std::string whole = startBlock(2, "ab");
    const struct
    {
        const char* name;
        const char* path;
        httplib::Headers headers;
        std::string body;
        std::string uploadToken;
        int status;
        std::string reason;
    } cases[] = {
        {"no token", "/upload/block", {{"Block-Size", "2"}}, "ab", "", 401, "bad token"},
        {"forged token",
         "/upload/block",
         {{"Block-Size", "2"}},
         "ab",
         token({kTestBucket, 0}, {kTestAccessKey, "x"}),
         401,
         "bad token"},
        {"unknown access key",
         "/upload/block",
         {{"Block-Size", "2"}},
         "ab",
         token({kTestBucket, 0}, {"other", kTestSecretKey}),
         401,
         "bad token"},
        {"other bucket", "/upload/block", {{"Block-Size", "2"}}, "ab", token({"other", 0}), 401, "bad token"},
        {"expired", "/upload/block", {{"Block-Size", "2"}}, "ab", token({kTestBucket, 1}), 401, "bad token"},
        {"garbled", "/upload/block", {{"Block-Size", "2"}}, "ab", "a:b", 401, "bad token"},
        {"no block size", "/upload/block", {}, "ab", token(), 400, "bad block size"},
        {"block size zero", "/upload/block", {{"Block-Size", "0"}}, "", token(), 400, "bad block size"},
        {"block size not a number", "/upload/block", {{"Block-Size", "2x"}}, "ab", token(), 400, "bad block size"},
        {"block too large", "/upload/block", {{"Block-Size", "16777217"}}, "ab", token(), 413, "block too large"},
        {"first chunk beyond the block",
         "/upload/block",
         {{"Block-Size", "1"}},
         "ab",
         token(),
         400,
         "chunk beyond the block"},
        {"unknown context",
         "/upload/chunk",
         {{"Block-Context", "nope"}, {"Block-Offset", "2"}},
         "cd",
         token(),
         404,
         "unknown block"},
        {"wrong offset",
         "/upload/chunk",
         {{"Block-Context", half}, {"Block-Offset", "1"}},
         "cd",
         token(),
         400,
         "wrong block offset"},
        {"chunk beyond the block",
         "/upload/chunk",
         {{"Block-Context", half}, {"Block-Offset", "2"}},
         "cde",
         token(),
         400,
         "chunk beyond the block"},
        {"incomplete block",
         "/upload/file",
         {{"File-Size", "4"}, {"Object-Key", base64Url("a.txt")}},
         half,
         token(),
         400,
         "incomplete block"},
        {"sizes differ",
         "/upload/file",
         {{"File-Size", "3"}, {"Object-Key", base64Url("a.txt")}},
         whole,
         token(),
         400,
         "the blocks do not add up to the file size"},
        {"a block named twice",
         "/upload/file",
         {{"File-Size", "4"}, {"Object-Key", base64Url("a.txt")}},
         whole + "," + whole,
         token(),
         400,
         "a block named twice"},
        {"key with a folder",
         "/upload/file",
         {{"File-Size", "2"}, {"Object-Key", base64Url("../a.txt")}},
         whole,
         token(),
         400,
         "bad key"},
        {"hidden key",
         "/upload/file",
         {{"File-Size", "2"}, {"Object-Key", base64Url(".a.txt")}},
         whole,
         token(),
         400,
         "bad key"},
        {"key not UTF-8",
         "/upload/file",
         {{"File-Size", "2"}, {"Object-Key", base64Url("a\xff.txt")}},
         whole,
         token(),
         400,
         "bad key"},
        {"key not Base64",
         "/upload/file",
         {{"File-Size", "2"}, {"Object-Key", "a*b"}},
         whole,
         token(),
         400,
         "bad file size or key"},
        {"token for another key",
         "/upload/file",
         {{"File-Size", "2"}, {"Object-Key", base64Url("a.txt")}},
         whole,
         token({std::string(kTestBucket) + ":b.txt", 0}),
         400,
         "bad key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = post(c.path, c.headers, c.body, c.uploadToken);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(reason(answer), c.reason);
    }
    httplib::Client client("127.0.0.1", m_host.server().port());
    const auto get = client.Get("/upload/block");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);

    // The refusals left the complete block in place.
    EXPECT_EQ(makeFile("a.txt", 2, whole).status, 200);
}

// Every install holds the storage secret, so any of them may upload: an object named by its content's MD5 must
// hold that content, and nothing named by a digest is ever replaced once stored.
TEST_F(StorageEndpointsTest, ObjectsNamedByADigestHoldThatContentAndAreNeverReplaced)
{
    const auto md5 = [](const std::string& text) {
        return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
    };
    const std::string book = md5("the book") + ".epub";
    const std::string cover = md5("the book") + ".JPG";
    const struct
    {
        const char* name;
        std::string key;
        std::string content;
        int status;
        std::string reason;
        std::string stored; // the object's bytes afterwards
    } cases[] = {
        {"a book under its digest", book, "the book", 200, "", "the book"},
        {"other content under a stored book's key", book, "21 bytes of something", 400,
         "the content does not match the key", "the book"},
        {"the same book again", book, "the book", 200, "", "the book"},
        {"content under another digest", md5("x") + ".txt", "y", 400, "the content does not match the key", ""},
        {"a digest in capitals", QByteArray::fromStdString(md5("z")).toUpper().toStdString() + ".pdf", "z", 200, "",
         "z"},
        {"a book's cover", cover, "first cover", 200, "", "first cover"},
        {"another cover for the same book", cover, "second cover", 200, "", "first cover"},
        {"a mind map saved again", "7_1700000000000.mindz", "second save", 200, "", "second save"},
    };
    ASSERT_EQ(makeFile("7_1700000000000.mindz", 10, startBlock(10, "first save")).status, 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string context = startBlock(static_cast<std::int64_t>(c.content.size()), c.content);
        const Answer answer = makeFile(c.key, static_cast<std::int64_t>(c.content.size()), context);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(reason(answer), c.reason);
        EXPECT_EQ(m_host.objectBytes(c.key), c.stored);
        if (c.status == 200) {
            EXPECT_EQ(answer.body.value("hash").toString().toStdString(),
                      QCryptographicHash::hash(QByteArray::fromStdString(c.stored), QCryptographicHash::Sha1)
                          .toHex()
                          .toStdString());
        }
        // Refused or not, the blocks are used up.
        EXPECT_EQ(makeFile(c.key, static_cast<std::int64_t>(c.content.size()), context).status, 404);
    }
}

// A pending block holds the bytes that have arrived of it, not the size it announces: blocks of the largest size
// started with a byte each leave room for everyone else. Bytes that did arrive count until their upload is
// finished, or until it has been idle for the set time; meanwhile the host refuses blocks and chunks beyond its
// pool.
TEST_F(StorageEndpointsTest, PendingBlocksHoldTheBytesThatArrivedOnlyUntilTheyGoIdle)
{
    const std::int64_t kLargest = 16LL * 1024 * 1024;
    const std::int64_t kHour = 3600LL * 1000;
    std::vector<std::string> interrupted;
    for (int i = 0; i < 16; ++i) {
        interrupted.push_back(startBlock(kLargest, "x"));
    }
    // A finished upload gives its bytes back at once: the same small upload fits again and again.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(makeFile("small.txt", 2, startBlock(2, "ab")).status, 200);
    }

    // Fill the pool up to its last byte: the uploads without a session fill their share, two accounts the rest.
    const std::string a = m_host.server().createSession("7");
    const std::string b = m_host.server().createSession("8");
    const std::string filler(static_cast<std::size_t>(kPoolBytes / 2) - 16 - 1, 'f');
    const std::string full = startBlock(kPoolBytes, filler);
    startBlock(kPoolBytes, std::string(kPoolBytes / 4, 'a'), a);
    startBlock(kPoolBytes, std::string(kPoolBytes / 4, 'b'), b);
    const Answer refused
        = post("/upload/block", withSession({{"Block-Size", "2"}}, m_host.server().createSession("9")), "ab");
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(reason(refused), "too many pending blocks");
    EXPECT_EQ(post("/upload/chunk", {{"Block-Context", interrupted[0]}, {"Block-Offset", "1"}}, "y").status, 200);
    EXPECT_EQ(
        post("/upload/chunk", {{"Block-Context", full}, {"Block-Offset", std::to_string(filler.size())}}, "g").status,
        413);

    // Idle for the set time, every pending block is gone and its bytes with it.
    m_now += kHour + 1;
    EXPECT_EQ(makeFile("small.txt", 2, startBlock(2, "ab")).status, 200);
    const Answer gone = post("/upload/chunk", {{"Block-Context", interrupted[1]}, {"Block-Offset", "1"}}, "y");
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(reason(gone), "unknown block");
}

// One uploader's pending blocks hold at most its share of the pool (half of it here): an account that fills its
// share with blocks it never finishes is refused more, and another account's upload, through the app's upload
// library, goes through beside it, as do uploads without a session (which share per peer address). A block grows
// only by chunks of the uploader that started it.
TEST_F(StorageEndpointsTest, OneAccountsPendingBlocksNeverRefuseAnothersUpload)
{
    const std::string a = m_host.server().createSession("7");
    const std::string b = m_host.server().createSession("8");
    const std::int64_t kLargest = 16LL * 1024 * 1024;
    const std::string quarter(static_cast<std::size_t>(kPoolBytes / 4), 'a');
    const std::string slow = startBlock(kLargest, quarter, a);
    const std::string other = startBlock(kLargest, quarter.substr(1), a);
    const struct
    {
        const char* name;
        const char* path;
        httplib::Headers headers;
        int status;
        const char* reason;
    } refusals[] = {
        {"a new block past the share",
         "/upload/block",
         {{"Block-Size", "2"}, {"token", a}},
         413,
         "too many pending blocks of this uploader"},
        {"a chunk past the share",
         "/upload/chunk",
         {{"Block-Context", slow}, {"Block-Offset", std::to_string(quarter.size())}, {"token", a}},
         413,
         "too many pending blocks of this uploader"},
        {"a chunk of another account",
         "/upload/chunk",
         {{"Block-Context", slow}, {"Block-Offset", std::to_string(quarter.size())}, {"token", b}},
         404,
         "unknown block"},
        {"a chunk without the session",
         "/upload/chunk",
         {{"Block-Context", slow}, {"Block-Offset", std::to_string(quarter.size())}},
         404,
         "unknown block"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const Answer answer = post(c.path, c.headers, "xy");
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(reason(answer), c.reason);
    }
    // The last byte of the share still fits.
    EXPECT_EQ(post("/upload/chunk",
                   {{"Block-Context", other}, {"Block-Offset", std::to_string(quarter.size() - 1)}, {"token", a}}, "z")
                  .status,
              200);

    // Account B uploads a file of nearly its whole share through the app's library, several blocks in chunks.
    DefaultUploadLibrary library;
    ASSERT_EQ(library.globalInit(UploadLibrary::kUploadInitAll), kUploadOk);
    UploadLibrary::useZone(true, m_host.baseUrl());
    UploadLibrary::setPutSettings({kPoolBytes / 8, kPoolBytes / 32, 30000});
    TempFolder local;
    const std::string content(static_cast<std::size_t>(kPoolBytes / 2 - 100), 'B');
    char* uploadToken = UploadLibrary::putPolicyToken({kTestBucket, 0}, {kTestAccessKey, kTestSecretKey});
    UploadClient client;
    UploadLibrary::initMacClient(&client, UploadLibrary::kDefaultClientBuffer, {kTestAccessKey, kTestSecretKey});
    UploadPutExtra extra;
    extra.sessionToken = b;
    UploadPutResult result;
    const UploadError error
        = UploadLibrary::putFile(&client, &result, uploadToken, "b.epub", local.writeFile("b.epub", content), extra);
    UploadLibrary::releaseToken(uploadToken);
    UploadLibrary::cleanupClient(&client);
    UploadLibrary::setPutSettings({});
    UploadLibrary::useZone(true, std::string());
    library.globalCleanup();
    EXPECT_EQ(error.code, kUploadStored) << error.message;
    EXPECT_EQ(m_host.objectBytes("b.epub"), content);
    EXPECT_EQ(m_host.server().lastRequest("/upload/chunk").headers.count("token"), 1U);

    // An upload without a session has a share of its own; A is still refused.
    EXPECT_EQ(makeFile("anyone.txt", 2, startBlock(2, "ab")).status, 200);
    EXPECT_EQ(post("/upload/block", {{"Block-Size", "2"}, {"token", a}}, "ab").status, 413);
}

// A stored object is downloaded only with the session token of an account that uploaded it, owns it, or whose
// shelf names it (the book's file or its uploaded cover); a file the operator placed is offered to all.
TEST_F(StorageEndpointsTest, DownloadsNeedTheSessionOfAnAccountEntitledToTheFile)
{
    const std::string a = m_host.server().createSession("7");
    const std::string b = m_host.server().createSession("8");
    const std::string reader = m_host.server().createSession("9");
    const std::string book
        = QCryptographicHash::hash("the book", QCryptographicHash::Md5).toHex().toStdString() + ".txt";
    ASSERT_EQ(upload("7_1700000000000.mindz", "a's map", a).status, 200);
    ASSERT_EQ(upload(book, "the book", a).status, 200);
    ASSERT_EQ(upload("legacy.mindz", "stored with no account", "").status, 200);
    shelve("9", book, "");
    shelve("8", "7_1700000000000.mindz", "7_1700000000000.mindz"); // a shelf naming another account's map
    m_host.objects().writeFile("placed.epub", "placed");
    const struct
    {
        const char* name;
        std::string key;
        std::string session;
        int status;
        std::string bytes;
    } cases[] = {
        {"no token", "7_1700000000000.mindz", "", 401, ""},
        {"an unknown token", "7_1700000000000.mindz", "not-a-session", 401, ""},
        {"another account, whose shelf names it", "7_1700000000000.mindz", b, 404, ""},
        {"the uploader", "7_1700000000000.mindz", a, 200, "a's map"},
        {"an account whose shelf has the book", book, reader, 200, "the book"},
        {"an account without the book", book, b, 404, ""},
        {"a map no account owns, by another account", "legacy.mindz", b, 404, ""},
        {"a file the operator placed", "placed.epub", "", 200, "placed"},
        {"the folder of accounts' covers", ".covers/7/x.png", a, 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = download(c.key, c.session);
        EXPECT_EQ(answer.first, c.status);
        EXPECT_EQ(answer.second, c.bytes);
    }
}

// An object that an account owns is never replaced by another account's upload, with a session token or without.
// A map stored before owners were recorded is claimed by the first account that uploads it with its session; a
// map's name "<user>_<time>.mindz" reserves it for that account.
TEST_F(StorageEndpointsTest, UploadsOfAnObjectAnotherAccountOwnsAreRefused)
{
    const std::string a = m_host.server().createSession("7");
    const std::string b = m_host.server().createSession("8");
    ASSERT_EQ(upload("7_1700000000000.mindz", "a's map", a).status, 200);
    ASSERT_EQ(upload("old.mindz", "stored with no account", "").status, 200);
    const struct
    {
        const char* name;
        std::string key;
        std::string session;
        int status;
        std::string stored;
    } cases[] = {
        {"another account", "7_1700000000000.mindz", b, 403, "a's map"},
        {"no session token", "7_1700000000000.mindz", "", 403, "a's map"},
        {"the owner saves again", "7_1700000000000.mindz", a, 200, "bytes"},
        {"a new map under another account's name", "7_1800000000000.mindz", b, 403, ""},
        {"the first account claims an unowned map", "old.mindz", b, 200, "bytes"},
        {"then it is that account's", "old.mindz", a, 403, "bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = upload(c.key, "bytes", c.session);
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 403) {
            EXPECT_EQ(reason(answer), "the object belongs to another account");
        }
        EXPECT_EQ(m_host.objectBytes(c.key), c.stored);
    }
}

// Covers are named after the book's digest, so accounts with the same book upload under one key: each account
// downloads the cover it uploaded; one that uploaded none gets the first account's.
TEST_F(StorageEndpointsTest, EachAccountSeesTheCoverItUploaded)
{
    const std::string a = m_host.server().createSession("7");
    const std::string b = m_host.server().createSession("8");
    const std::string c = m_host.server().createSession("9");
    const std::string cover
        = QCryptographicHash::hash("the book", QCryptographicHash::Md5).toHex().toStdString() + ".jpg";
    ASSERT_EQ(upload(cover, "a's cover", a).status, 200);
    ASSERT_EQ(upload(cover, "b's cover", b).status, 200);
    shelve("9", "x.epub", cover);
    EXPECT_EQ(download(cover, a), std::make_pair(200, std::string("a's cover")));
    EXPECT_EQ(download(cover, b), std::make_pair(200, std::string("b's cover")));
    EXPECT_EQ(download(cover, c), std::make_pair(200, std::string("a's cover")));
    // Each account replaces its own.
    ASSERT_EQ(upload(cover, "b's second cover", b).status, 200);
    ASSERT_EQ(upload(cover, "a's second cover", a).status, 200);
    EXPECT_EQ(download(cover, a), std::make_pair(200, std::string("a's second cover")));
    EXPECT_EQ(download(cover, b), std::make_pair(200, std::string("b's second cover")));
    // An upload without a session token changes no one's.
    ASSERT_EQ(upload(cover, "anyone's cover", "").status, 200);
    EXPECT_EQ(download(cover, c), std::make_pair(200, std::string("a's second cover")));
}

TEST(StorageEndpointsAccountTest, WithoutAnAccountOrAFolderNothingIsStored)
{
    CloudTestServer noKeys([](ServerConfig& c) { c.storageSecretKey.clear(); });
    httplib::Client client("127.0.0.1", noKeys.server().port());
    char* made = UploadLibrary::putPolicyToken({kTestBucket, 0}, {kTestAccessKey, ""});
    const auto refused
        = client.Post("/upload/block", {{"Block-Size", "2"}, {"Authorization", std::string("UpToken ") + made}}, "ab",
                      "application/octet-stream");
    UploadLibrary::releaseToken(made);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);

    CloudTestServer noFolder([](ServerConfig& c) { c.filesRoot.clear(); });
    httplib::Client other("127.0.0.1", noFolder.server().port());
    made = UploadLibrary::putPolicyToken({kTestBucket, 0}, {kTestAccessKey, kTestSecretKey});
    const httplib::Headers authorization {{"Authorization", std::string("UpToken ") + made}};
    UploadLibrary::releaseToken(made);
    httplib::Headers blockHeaders = authorization;
    blockHeaders.emplace("Block-Size", "2");
    const auto block = other.Post("/upload/block", blockHeaders, "ab", "application/octet-stream");
    ASSERT_TRUE(block);
    const std::string context = QJsonDocument::fromJson(QByteArray::fromStdString(block->body))
                                    .object()
                                    .value("ctx")
                                    .toString()
                                    .toStdString();
    httplib::Headers fileHeaders = authorization;
    fileHeaders.emplace("File-Size", "2");
    fileHeaders.emplace("Object-Key", base64Url("a.txt"));
    const auto file = other.Post("/upload/file", fileHeaders, context, "text/plain");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 503);
}

} // namespace
