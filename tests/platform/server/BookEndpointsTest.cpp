/*
 * Tests the book endpoints over HTTP. Each test gets a fixture that starts a CloudTestServer,
 * opens sessions for users "7" and "8", and gives user "7" three categories. Requests go through
 * call(), which signs a JSON envelope with the test salt, posts it and returns the parsed reply;
 * codeOf and dataOf then read the status code and payload. Most tests set up rows directly in the
 * server's database, drive a sequence of endpoints, and finish with sync() to show what a device
 * would receive. The last two tests cover concurrent writers against incremental syncers, and
 * stamps continuing after an older server's database is reopened.
 */
#include "platform/server/BookEndpoints.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <httplib.h>
#include <map>
#include <thread>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "tests/platform/server/CloudTestServer.h"

namespace {

// Wall-clock milliseconds since the epoch. It is sent as the request timestamp and also used as a
// lower bound for dates the server returns, so checks like EXPECT_GE(createDate, before) hold only
// if the server's stamps are not earlier than this reading.
qint64 nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each test gets its own server, held by m_host and built before SetUp runs, plus one session
// token for the test user and one for a second user.
class BookEndpointsTest : public ::testing::Test
{
protected:
    // Creates both sessions first, then seeds categories. Only category 1, 3 and its child 12
    // exist, all for user '7', so user '8' starts with none and any add() must name one of these
    // three.
    void SetUp() override
    {
        m_token = m_host.server().createSession("7");
        m_otherToken = m_host.server().createSession("8");
        ASSERT_FALSE(m_token.empty());
        // Books go only into categories of their user: the test user's shelf has these.
        ASSERT_TRUE(m_host.server().database().run(
            "INSERT INTO category (categoryId, userId, parentId, categoryName, createDate, isDel, updated) VALUES "
            "(1, '7', -1, 'defaultCategory', 1, 0, 1), (3, '7', -1, 'Poems', 1, 0, 1), (12, '7', 3, 'Odes', 1, 0, 1)"));
    }

    // Posts {"commonData": ..., "param": param} signed with the test salt; the reply envelope.
    QJsonObject call(const std::string& path, const QJsonObject& param, const std::string& token)
    {
        // commonData is always sent. param is added only when non-empty, so the default-argument
        // overload of call() sends no "param" key at all, as the getReadBookRecords call does.
        QJsonObject envelope {{QStringLiteral("commonData"),
                               QJsonObject {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                                            {QStringLiteral("timestamp"), nowMilliseconds()}}}};
        if (!param.isEmpty()) {
            envelope.insert(QStringLiteral("param"), param);
        }
        // The signature covers exactly these compact bytes, and the same bytes are posted as the
        // body, so the server can check the sign header against what it receives.
        const QByteArray body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        httplib::Headers headers {{"sign", LumivelServer::signatureOf(kCloudTestSalt, body)}};
        // An empty token leaves the header out entirely. The token test uses this to cover an
        // absent header separately from an unknown one.
        if (!token.empty()) {
            headers.emplace("token", token);
        }
        // A fresh client per call, so the concurrent test's threads never share a connection.
        httplib::Client client("127.0.0.1", m_host.server().port());
        // A request stuck behind the long statement in the concurrent test still has 30 seconds to
        // get its reply.
        client.set_read_timeout(30, 0);
        client.set_tcp_nodelay(true);
        const auto result = client.Post(path.c_str(), headers, body.toStdString(), "application/json");
        EXPECT_TRUE(result);
        // If the request fails, EXPECT_TRUE records the failure and an empty object comes back.
        // codeOf then gives -1 and dataOf an undefined value, so later checks fail instead of
        // dereferencing a null result.
        return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
    }

    // Same as above, but signed in as the test user.
    QJsonObject call(const std::string& path, const QJsonObject& param = QJsonObject())
    {
        return call(path, param, m_token);
    }

    // Gives -1 when statusCode is missing or not a number, a value no test expects.
    static int codeOf(const QJsonObject& reply) { return reply.value(QStringLiteral("statusCode")).toInt(-1); }
    static QJsonValue dataOf(const QJsonObject& reply) { return reply.value(QStringLiteral("data")); }

    // One bookList entry; the md5 string names both files. For example, book(12, "A", "aaa") gives
    // bookPath "/reader/bp/aaa.epub" and coverPath "/reader/btp/aaa.jpg", with fileType fixed at
    // 5.
    static QJsonObject book(int categoryId, const QString& name, const QString& md5)
    {
        return QJsonObject {{QStringLiteral("categoryId"), categoryId},
                            {QStringLiteral("bookName"), name},
                            {QStringLiteral("fileType"), 5},
                            {QStringLiteral("bookPath"), "/reader/bp/" + md5 + ".epub"},
                            {QStringLiteral("md5FileName"), md5},
                            {QStringLiteral("coverPath"), "/reader/btp/" + md5 + ".jpg"}};
    }

    // Adds books for the test user; their new rows.
    QJsonArray add(const QJsonArray& books)
    {
        // Expects 900. If the reply carries no array, QJsonValue::toArray yields an empty one, so
        // a refused add returns no rows rather than failing here.
        const QJsonObject reply = call("/api/book/v1/add/batch", {{QStringLiteral("bookList"), books}});
        EXPECT_EQ(codeOf(reply), 900);
        return dataOf(reply).toArray();
    }

    QJsonArray sync(const std::string& token, qint64 since = 0)
    {
        // lastSyncDate goes as a decimal string. With the default of 0, the tests treat the result
        // as every book row of the token's user, deleted ones included.
        const QJsonObject reply = call("/api/book/v1/sync",
                                       {{QStringLiteral("lastSyncDate"), QString::number(since)},
                                        {QStringLiteral("syncType"), QStringLiteral("2")}},
                                       token);
        EXPECT_EQ(codeOf(reply), 900);
        return dataOf(reply).toArray();
    }

    // Stores an object as an upload would have.
    void storeObject(const std::string& key, std::int64_t size)
    {
        // The hash 'h4sh' is the value the exists endpoint is later expected to report back as
        // sevenFileHash.
        ASSERT_TRUE(m_host.server().database().run(
            "INSERT INTO cloudObject (objectKey, size, hash, created) VALUES (?, ?, 'h4sh', 1)", {key, size}));
    }

    CloudTestServer m_host;
    std::string m_token;
    std::string m_otherToken;
};

TEST_F(BookEndpointsTest, AddBatchStoresTheBooksForTheTokensUserInListOrder)
{
    // Taken before the add, so the server's createDate can be checked against it.
    const qint64 before = nowMilliseconds();
    // The name holds quotes and non-ASCII text, so the round trip through the JSON body and the
    // database is checked as well as the plain fields.
    const QJsonArray added = add({book(12, "A \"B\" 中文", "aaa"), book(3, "C", "ccc")});
    ASSERT_EQ(added.size(), 2);
    const QJsonObject first = added[0].toObject();
    const QJsonObject second = added[1].toObject();
    EXPECT_EQ(first.value("bookName").toString(), "A \"B\" 中文");
    EXPECT_EQ(first.value("categoryId").toInt(), 12);
    EXPECT_EQ(first.value("md5FileName").toString(), "aaa");
    EXPECT_EQ(first.value("bookPath").toString(), "/reader/bp/aaa.epub");
    EXPECT_EQ(first.value("coverPath").toString(), "/reader/btp/aaa.jpg");
    EXPECT_EQ(first.value("fileType").toInt(), 5);
    EXPECT_EQ(first.value("isUpload").toInt(), 0);
    // bookIds grow in the order of bookList, which is how the reply rows are matched to the books
    // sent.
    EXPECT_LT(first.value("bookId").toInt(), second.value("bookId").toInt());
    EXPECT_EQ(second.value("categoryId").toInt(), 3);
    EXPECT_GE(first.value("createDate").toDouble(), static_cast<double>(before));
    // Both rows carry the same createDate, so the whole batch is stamped with one time.
    EXPECT_EQ(first.value("createDate"), second.value("createDate"));

    EXPECT_EQ(sync(m_token).size(), 2);
    EXPECT_TRUE(sync(m_otherToken).isEmpty()) << "books belong to the token's user";
    EXPECT_TRUE(add(QJsonArray()).isEmpty());

    // Three bad shapes: a string where an array belongs, an array of a non-object, and an object
    // without most book fields. Each is expected to give 903.
    const QJsonValue malformed[] = {QJsonValue(QStringLiteral("[]")), QJsonArray {QStringLiteral("x")},
                                    QJsonArray {QJsonObject {{QStringLiteral("bookName"), QStringLiteral("n")}}}};
    for (const QJsonValue& list : malformed) {
        EXPECT_EQ(codeOf(call("/api/book/v1/add/batch", {{QStringLiteral("bookList"), list}})), 903);
    }
    // The refusals above must leave the two earlier books as the only rows.
    EXPECT_EQ(sync(m_token).size(), 2) << "a refused batch stores nothing";
}

// A batch of books goes only into live categories of the user: naming one that never existed, was deleted or is
// another user's (even beside books for a live one) adds no book and says so.
TEST_F(BookEndpointsTest, AddBatchRefusesACategoryTheUserDoesNotHave)
{
    // Adds a live category 10 owned by user '8' and a deleted category 11 owned by user '7', next
    // to the fixture's categories.
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO category (categoryId, userId, parentId, categoryName, createDate, isDel, updated) VALUES "
        "(10, '8', -1, 'Theirs', 1, 0, 1), (11, '7', -1, 'Gone', 1, 1, 1)"));
    // The last case mixes a live category with a missing one, so a single bad entry is enough to
    // refuse the whole batch with 930.
    const struct
    {
        const char* name;
        QJsonArray books;
    } cases[] = {
        {"a category that never existed", {book(99, "A", "aaa")}},
        {"a deleted category", {book(11, "A", "aaa")}},
        {"another user's category", {book(10, "A", "aaa")}},
        {"no category", {book(-1, "A", "aaa")}},
        {"a live category beside a missing one", {book(1, "A", "aaa"), book(99, "B", "bbb")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codeOf(call("/api/book/v1/add/batch", {{QStringLiteral("bookList"), c.books}})), 930);
    }
    // Neither user gains a book from any of the refused batches.
    EXPECT_TRUE(sync(m_token).isEmpty()) << "a refused batch stores nothing";
    EXPECT_TRUE(sync(m_otherToken).isEmpty());
    // The deleted category holds no book, and the other user's category can still be deleted.
    EXPECT_EQ(codeOf(call("/api/category/v1/del", {{QStringLiteral("data"), QStringLiteral("10")}}, m_otherToken)),
              900);
    // Categories 1 and 12 still accept books after all the refusals.
    EXPECT_EQ(add({book(1, "A", "aaa"), book(12, "B", "bbb")}).size(), 2);
}

TEST_F(BookEndpointsTest, EveryPathButThePresetBooksNeedsAToken)
{
    // Each path here must refuse a request without a valid token, whatever its param.
    const char* const paths[] = {
        "/api/book/v1/add/batch",
        "/api/book/v1/batchChangeCategory",
        "/doc/sevenfile/v1/exists",
        "/api/book/v1/checkFileStorage",
        "/api/book/v1/confirm",
        "/api/book/v1/del/batch",
        "/api/book/v1/edit",
        "/api/book/v1/getPageIndex",
        "/api/book/v1/getReadBookRecords",
        "/api/book/v1/savePageIndex",
        "/api/book/v1/saveLatestReadBook",
        "/api/book/v1/sync",
        "/api/book/v1/addCoverPath",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        // Both an absent token header and an unknown token must give 905.
        EXPECT_EQ(codeOf(call(path, {{QStringLiteral("data"), QStringLiteral("1")}}, std::string())), 905);
        EXPECT_EQ(codeOf(call(path, {{QStringLiteral("data"), QStringLiteral("1")}}, "unknown-token")), 905);
    }
    // One preset row with updateDate 42, so the reply can be matched field for field.
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO systemBook (bookName, fileType, bookPath, md5FileName, updateDate) VALUES "
        "('Preset', 5, '/reader/bp/p.epub', 'p.epub', 42)"));
    // Sent with no token, yet expected to succeed: the preset list is the exception the test name
    // names.
    const QJsonObject presets = call("/api/user/v1/getSystemBooks", QJsonObject(), std::string());
    EXPECT_EQ(codeOf(presets), 900);
    ASSERT_EQ(dataOf(presets).toArray().size(), 1);
    EXPECT_EQ(dataOf(presets).toArray()[0].toObject().value("bookName").toString(), "Preset");
    EXPECT_EQ(dataOf(presets).toArray()[0].toObject().value("updateDate").toInt(), 42);
}

TEST_F(BookEndpointsTest, RenamesMovesAndDeletionsReachTheNextSync)
{
    // Category 9 is a live target for moves, 10 belongs to user '8', and 11 is deleted. These are
    // the cases the refused table below relies on.
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO category (categoryId, userId, parentId, categoryName, createDate, isDel, updated) VALUES "
        "(9, '7', -1, 'Novels', 1, 0, 1), (10, '8', -1, 'Theirs', 1, 0, 1), (11, '7', -1, 'Gone', 1, 1, 1)"));
    const QJsonArray added = add({book(1, "Old", "aaa"), book(1, "Other", "bbb")});
    const QString id = QString::number(added[0].toObject().value("bookId").toInt());
    const QString otherId = QString::number(added[1].toObject().value("bookId").toInt());
    // The first book's updateDate. The edit must return a date no earlier than this.
    const qint64 mark = added[0].toObject().value("updateDate").toVariant().toLongLong();

    const QJsonObject edited
        = call("/api/book/v1/edit", {{QStringLiteral("bookName"), QStringLiteral("New")}, {QStringLiteral("id"), id}});
    EXPECT_EQ(codeOf(edited), 900);
    EXPECT_EQ(dataOf(edited).toObject().value("bookName").toString(), "New");
    EXPECT_GE(dataOf(edited).toObject().value("updateDate").toVariant().toLongLong(), mark);
    // bookIds is a comma-separated list, here both new books, moved together to category 9.
    EXPECT_EQ(codeOf(call("/api/book/v1/batchChangeCategory",
                          {{QStringLiteral("bookIds"), id + "," + otherId}, {QStringLiteral("categoryId"), "9"}})),
              900);
    const QJsonObject deleted = call("/api/book/v1/del/batch", {{QStringLiteral("data"), otherId}});
    EXPECT_EQ(codeOf(deleted), 900);
    // The delete reply reports totalSize alongside its result.
    EXPECT_TRUE(dataOf(deleted).toObject().contains("totalSize"));

    // The deleted book is still listed, flagged by isDel, so a device learns about the deletion on
    // its next sync.
    const QJsonArray rows = sync(m_token);
    ASSERT_EQ(rows.size(), 2);
    for (const QJsonValue& row : rows) {
        const QJsonObject b = row.toObject();
        EXPECT_EQ(b.value("categoryId").toInt(), 9);
        // isDel must be true for otherId only.
        EXPECT_EQ(b.value("isDel").toBool(), QString::number(b.value("bookId").toInt()) == otherId);
    }

    // Each row gives a path, params, token and the code it must be refused with. 920 covers books
    // that are deleted or another user's, 930 covers categories the user cannot use, 903 covers
    // malformed values and 906 covers oversized names.
    const struct
    {
        const char* path;
        QJsonObject param;
        std::string token;
        int code;
    } refused[] = {
        {"/api/book/v1/edit", {{"bookName", "X"}, {"id", otherId}}, m_token, 920},
        {"/api/book/v1/edit", {{"bookName", "X"}, {"id", id}}, m_otherToken, 920},
        {"/api/book/v1/edit", {{"bookName", ""}, {"id", id}}, m_token, 903},
        {"/api/book/v1/edit", {{"bookName", "X"}, {"id", "1x"}}, m_token, 903},
        {"/api/book/v1/batchChangeCategory", {{"bookIds", "1,,2"}, {"categoryId", "9"}}, m_token, 903},
        {"/api/book/v1/batchChangeCategory", {{"bookIds", id}, {"categoryId", "10"}}, m_token, 930},
        {"/api/book/v1/batchChangeCategory", {{"bookIds", id}, {"categoryId", "11"}}, m_token, 930},
        {"/api/book/v1/del/batch", {{"data", ""}}, m_token, 903},
        // Another user's books, alone or beside the user's own: nothing moves or goes.
        {"/api/book/v1/del/batch", {{"data", id}}, m_otherToken, 920},
        {"/api/book/v1/batchChangeCategory", {{"bookIds", id}, {"categoryId", "10"}}, m_otherToken, 920},
        {"/api/book/v1/batchChangeCategory", {{"bookIds", id + ",999999"}, {"categoryId", "10"}}, m_otherToken, 920},
        {"/api/book/v1/edit", {{"bookName", QString(1024 * 1024, QLatin1Char('x'))}, {"id", id}}, m_token, 906},
        {"/api/book/v1/add/batch",
         {{"bookList", QJsonArray {book(1, QString(1025, QLatin1Char('x')), "ccc")}}},
         m_token,
         906},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        // Every refusal must come back with its own expected code.
        EXPECT_EQ(codeOf(call(c.path, c.param, c.token)), c.code);
    }
    // Row 0 is read as the book renamed to New, so these checks rely on sync listing that book
    // first.
    EXPECT_EQ(sync(m_token).size(), 2) << "nothing of the refused requests was stored";
    EXPECT_EQ(sync(m_token)[0].toObject().value("bookName").toString(), "New");
    EXPECT_FALSE(sync(m_token)[0].toObject().value("isDel").toBool());
    EXPECT_EQ(sync(m_token)[0].toObject().value("categoryId").toInt(), 9);
}

TEST_F(BookEndpointsTest, StorageChecksConfirmsAndCoversFollowTheUsersQuota)
{
    // User '7' gets a quota of 1000 bytes; the sizes below are measured against it.
    ASSERT_TRUE(m_host.server().database().run("INSERT INTO storageQuota (userId, totalSize) VALUES ('7', 1000)"));
    const QString id = QString::number(add({book(1, "A", "aaa")})[0].toObject().value("bookId").toInt());
    // Asks whether the given number of bytes would still fit, and reads the ok flag of the reply.
    const auto storageOk = [this](int bytes) {
        return dataOf(call("/api/book/v1/checkFileStorage", {{QStringLiteral("data"), QString::number(bytes)}}))
            .toObject()
            .value("ok")
            .toBool();
    };
    // With nothing confirmed yet, exactly 1000 fits and 1001 does not.
    EXPECT_TRUE(storageOk(1000));
    EXPECT_FALSE(storageOk(1001));

    // No cloudObject row exists yet, so the file is reported missing and confirming the book
    // against it gives 921.
    const QJsonObject missing
        = call("/doc/sevenfile/v1/exists", {{QStringLiteral("data"), QStringLiteral("aaa.epub")}});
    EXPECT_EQ(dataOf(missing).toObject().value("hasExistFile"), QJsonValue(false));
    EXPECT_EQ(codeOf(call("/api/book/v1/confirm",
                          {{"bookId", id}, {"fileSize", "600"}, {"md5FileName", QStringLiteral("aaa.epub")}})),
              921);

    // From here on the object exists with size 600.
    storeObject("aaa.epub", 600);
    const QJsonObject found
        = dataOf(call("/doc/sevenfile/v1/exists", {{QStringLiteral("data"), QStringLiteral("aaa.epub")}})).toObject();
    EXPECT_TRUE(found.value("hasExistFile").toBool());
    // The url is the server's base url followed by /files/ and the object key.
    EXPECT_EQ(found.value("url").toString().toStdString(), m_host.baseUrl() + "/files/aaa.epub");
    const QJsonObject fileVo = found.value("fileVo").toObject();
    EXPECT_EQ(fileVo.value("sevenFileName").toString(), "aaa.epub");
    EXPECT_EQ(fileVo.value("sevenFileSize").toInt(), 600);
    EXPECT_EQ(fileVo.value("sevenFileHash").toString(), "h4sh");

    // A fileSize of 599 that disagrees with the stored 600 gives 903; an unknown bookId gives 920.
    EXPECT_EQ(codeOf(call("/api/book/v1/confirm", {{"bookId", id}, {"fileSize", "599"}, {"md5FileName", "aaa.epub"}})),
              903);
    EXPECT_EQ(
        codeOf(call("/api/book/v1/confirm", {{"bookId", "999"}, {"fileSize", "600"}, {"md5FileName", "aaa.epub"}})),
        920);
    // Confirming marks the book uploaded and reports the quota: 600 of 1000 used, 400 free.
    const QJsonObject confirmed
        = dataOf(call("/api/book/v1/confirm", {{"bookId", id}, {"fileSize", "600"}, {"md5FileName", "aaa.epub"}}))
              .toObject();
    EXPECT_EQ(confirmed.value("isUpload").toInt(), 1);
    EXPECT_EQ(confirmed.value("totalSize").toInt(), 1000);
    EXPECT_EQ(confirmed.value("usedSize").toInt(), 600);
    EXPECT_EQ(confirmed.value("freeSize").toInt(), 400);
    // Only the remaining 400 bytes now fit.
    EXPECT_TRUE(storageOk(400));
    EXPECT_FALSE(storageOk(401));

    // A cover must also exist as a stored object first: 921 before, 900 after.
    EXPECT_EQ(codeOf(call("/api/book/v1/addCoverPath", {{"coverPath", "aaa.jpg"}, {"id", id}})), 921);
    storeObject("aaa.jpg", 10);
    EXPECT_EQ(codeOf(call("/api/book/v1/addCoverPath", {{"coverPath", "aaa.jpg"}, {"id", id}})), 900);
    // The synced row shows the cover uploaded and its path rewritten to a full url under the base
    // url.
    const QJsonObject row = sync(m_token)[0].toObject();
    EXPECT_EQ(row.value("isUpload").toInt(), 1);
    EXPECT_TRUE(row.value("coverIsUpload").toBool());
    EXPECT_EQ(row.value("coverPath").toString().toStdString(), m_host.baseUrl() + "/files/aaa.jpg");

    // A confirm past the quota is refused and changes nothing, however many books name one stored object; a
    // book confirmed again counts once.
    const QJsonArray more = add({book(1, "B", "aaa"), book(1, "C", "aaa")});
    // Confirming a second book on the same 600-byte object would bring the total to 1200 against
    // 1000, hence 922. Re-confirming the first book still gives 900.
    const QString second = QString::number(more[0].toObject().value("bookId").toInt());
    EXPECT_EQ(
        codeOf(call("/api/book/v1/confirm", {{"bookId", second}, {"fileSize", "600"}, {"md5FileName", "aaa.epub"}})),
        922);
    EXPECT_EQ(codeOf(call("/api/book/v1/confirm", {{"bookId", id}, {"fileSize", "600"}, {"md5FileName", "aaa.epub"}})),
              900);
    storeObject("small.epub", 400);
    // The third book's 400-byte object fills the quota exactly: 600 + 400 = 1000, leaving 0 free.
    const QString third = QString::number(more[1].toObject().value("bookId").toInt());
    const QJsonObject exact
        = dataOf(call("/api/book/v1/confirm", {{"bookId", third}, {"fileSize", "400"}, {"md5FileName", "small.epub"}}))
              .toObject();
    EXPECT_EQ(exact.value("usedSize").toInt(), 1000);
    EXPECT_EQ(exact.value("freeSize").toInt(), 0);
    EXPECT_FALSE(storageOk(1));
    // Only book B, whose confirm was refused, stays unuploaded.
    for (const QJsonValue& row : sync(m_token)) {
        EXPECT_EQ(row.toObject().value("isUpload").toInt(), row.toObject().value("bookName").toString() == "B" ? 0 : 1);
    }

    // A deleted book frees its space.
    call("/api/book/v1/del/batch", {{QStringLiteral("data"), id + "," + third}});
    // Deleting the books holding 600 and 400 bytes brings used space back to 0, so the whole 1000
    // fits again.
    EXPECT_TRUE(storageOk(1000));
}

TEST_F(BookEndpointsTest, PositionsAndRecentReadingAreKeptPerUser)
{
    const QJsonArray added = add({book(1, "A", "aaa"), book(1, "B", "bbb")});
    const QString a = QString::number(added[0].toObject().value("bookId").toInt());
    const QString b = QString::number(added[1].toObject().value("bookId").toInt());

    // Two saves for the same book: the second overwrites the first, leaving one row with pageIndex
    // 11.
    EXPECT_EQ(dataOf(call("/api/book/v1/savePageIndex", {{"bookId", a}, {"pageIndex", "10"}})), QJsonValue(true));
    EXPECT_EQ(dataOf(call("/api/book/v1/savePageIndex", {{"bookId", a}, {"pageIndex", "11"}})), QJsonValue(true));
    const QJsonArray positions = dataOf(call("/api/book/v1/getPageIndex", {{"lastSyncDate", "0"}})).toArray();
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0].toObject().value("pageIndex").toInt(), 11);
    // Using the returned lastSyncDate as the mark gives nothing, so only rows stamped after the
    // mark are returned.
    const QString saved = QString::number(positions[0].toObject().value("lastSyncDate").toVariant().toLongLong());
    EXPECT_TRUE(dataOf(call("/api/book/v1/getPageIndex", {{"lastSyncDate", saved}})).toArray().isEmpty());
    // Positions belong to the user who saved them; user '8' sees none.
    EXPECT_TRUE(dataOf(call("/api/book/v1/getPageIndex", {{"lastSyncDate", "0"}}, m_otherToken)).toArray().isEmpty());

    const qint64 before = nowMilliseconds();
    // The reply's data is the read date stamped now, so it is at least before.
    EXPECT_GE(dataOf(call("/api/book/v1/saveLatestReadBook", {{"data", a}})).toVariant().toLongLong(), before);
    call("/api/book/v1/saveLatestReadBook", {{"data", b}});
    // A bookId the user does not have gives 920.
    EXPECT_EQ(codeOf(call("/api/book/v1/saveLatestReadBook", {{"data", "999"}})), 920);
    // Records come newest first: b, read last, ahead of a.
    const QJsonArray recent = dataOf(call("/api/book/v1/getReadBookRecords")).toArray();
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(QString::number(recent[0].toInt()), b);
    EXPECT_EQ(QString::number(recent[1].toInt()), a);
}

// Devices of one account write at once while other devices synchronise incrementally, each keeping the newest
// stamp it has seen as its mark, as the app does. A long statement holds the database now and then, so that writes
// queue up behind it and reach it in any order. Every write is a new row, so a change that a device's mark passed
// before it was written stays missing from that device for good.
TEST_F(BookEndpointsTest, ConcurrentWritersAndIncrementalSyncersConverge)
{
    // One row a device received: its key, its value as text for comparison, and the stamp the
    // device keeps as its mark.
    struct Change
    {
        qint64 key = 0;
        QString value;
        qint64 stamp = 0;
    };
    const struct
    {
        const char* name;
        // Write number `n` of writer `w`.
        std::function<void(int w, int n)> write;
        // The rows changed after `mark`.
        std::function<std::vector<Change>(qint64 mark)> changedAfter;
    } cases[] = {
        {"new books",
         [this](int w, int n) {
             // Unique per writer and write, for example "w2-3", used as both the name and the md5.
             const QString name = QStringLiteral("w%1-%2").arg(w).arg(n);
             const QJsonObject reply
                 = call("/api/book/v1/add/batch", {{QStringLiteral("bookList"), QJsonArray {book(1, name, name)}}});
             EXPECT_EQ(codeOf(reply), 900);
         },
         [this](qint64 mark) {
             std::vector<Change> changes;
             for (const QJsonValue& row : sync(m_token, mark)) {
                 const QJsonObject b = row.toObject();
                 changes.push_back({b.value("bookId").toVariant().toLongLong(), b.value("bookName").toString(),
                                    b.value("updateDate").toVariant().toLongLong()});
             }
             return changes;
         }},
        {"reading positions",
         [this](int w, int n) {
             // bookId is w * 1000 + n. Since n stays below 6, each of the 36 writes names its own
             // row; writer 2's write 3, for example, is 2003.
             const QJsonObject reply = call("/api/book/v1/savePageIndex",
                                            {{QStringLiteral("bookId"), QString::number(w * 1000 + n)},
                                             {QStringLiteral("pageIndex"), QString::number(n)}});
             EXPECT_EQ(codeOf(reply), 900);
         },
         [this](qint64 mark) {
             std::vector<Change> changes;
             const QJsonObject reply
                 = call("/api/book/v1/getPageIndex", {{QStringLiteral("lastSyncDate"), QString::number(mark)}});
             for (const QJsonValue& row : dataOf(reply).toArray()) {
                 const QJsonObject p = row.toObject();
                 changes.push_back({p.value("bookId").toVariant().toLongLong(),
                                    QString::number(p.value("pageIndex").toInt()),
                                    p.value("lastSyncDate").toVariant().toLongLong()});
             }
             return changes;
         }},
    };
    // 6 writers × 6 writes give the 36 rows expected at the end.
    const int kWriters = 6;
    const int kWritesEach = 6;
    const int kDevices = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts down as writers finish; the devices and the load thread poll it.
        std::atomic<int> writersLeft {kWriters};
        // One map per device, key to last value received. Later syncs overwrite earlier values.
        std::vector<std::map<qint64, QString>> seen(kDevices);
        std::vector<std::thread> threads;
        for (int w = 0; w < kWriters; ++w) {
            threads.emplace_back([&c, &writersLeft, w] {
                for (int n = 0; n < kWritesEach; ++n) {
                    c.write(w, n);
                }
                // Decremented only after all of this writer's writes have returned a reply.
                --writersLeft;
            });
        }
        // Each device syncs until every writer is done, then once more (bounded: the writers end).
        for (int d = 0; d < kDevices; ++d) {
            threads.emplace_back([&c, &writersLeft, &seen, d] {
                qint64 mark = 0;
                bool last = false;
                while (!last) {
                    // Read before syncing, so the pass that sees 0 starts after every write has
                    // been answered. That final pass is the last chance to catch any row.
                    last = writersLeft.load() == 0;
                    for (const Change& change : c.changedAfter(mark)) {
                        seen[d][change.key] = change.value;
                        // The mark only grows. A row whose stamp is at or below it but appears
                        // later is never returned to this device, and that shows up as a missing
                        // change.
                        mark = std::max(mark, change.stamp);
                    }
                    // A breath between syncs, so that the devices do not starve the writers of the machine.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        }
        // Runs a recursive count to 5000 with 2 ms pauses for as long as writers remain, holding
        // the database so that requests pile up behind it.
        threads.emplace_back([this, &writersLeft] {
            while (writersLeft.load() > 0) {
                ASSERT_TRUE(m_host.server().database().run("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                                           "FROM n WHERE x < 5000) SELECT count(*) FROM n"));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        // Joins writers, devices and the load thread before anything is compared.
        for (std::thread& thread : threads) {
            thread.join();
        }
        std::map<qint64, QString> everything;
        // A sync from 0 after all threads are joined gives the full final state of the rows.
        for (const Change& change : c.changedAfter(0)) {
            everything[change.key] = change.value;
        }
        EXPECT_EQ(everything.size(), static_cast<std::size_t>(kWriters * kWritesEach));
        for (int d = 0; d < kDevices; ++d) {
            SCOPED_TRACE(d);
            std::size_t missing = 0;
            for (const auto& entry : everything) {
                const auto it = seen[d].find(entry.first);
                // A row counts as missing if the device never got its key, or holds a value other
                // than the final one.
                missing += it == seen[d].end() || it->second != entry.second ? 1 : 0;
            }
            EXPECT_EQ(missing, 0u) << "changes this device never saw";
        }
    }
}

// A database an older server left behind carries changes stamped by its clock and no stamp per user. The stamps
// go on from the newest change of each user, even when the clock now stands before it, so a device whose mark is
// that change never passes the next one.
TEST(BookEndpointsUpgradeTest, StampsGoOnFromTheNewestChangeAnOlderServerStamped)
{
    // The database file lives in a temporary folder, so the second server opens the same file the
    // first one wrote.
    TempFolder folder;
    ServerConfig config;
    config.signSalt = "upgrade-salt";
    config.databasePath = folder.filePath("server.db");
    // One hour past the current clock, so every old row is stamped ahead of what the new server's
    // clock will read.
    const std::int64_t ahead = nowMilliseconds() + 3600 * 1000;
    const struct
    {
        const char* userId;
        const char* write; // the row of an older server, stamped `ahead` + offset
        std::int64_t offset;
    } cases[] = {
        {"7",
         "INSERT INTO book (userId, categoryId, bookName, fileType, bookPath, md5FileName, createDate, updateDate) "
         "VALUES ('7', 1, 'B', 1, '/p', 'm', ?, ?)",
         0},
        {"8", "INSERT INTO readPosition (userId, bookId, pageIndex, lastSyncDate) VALUES ('8', 1, 3, ?)", 1},
        {"9", "INSERT INTO readRecord (userId, bookId, readDate) VALUES ('9', 1, ?)", 2},
        {"10",
         "INSERT INTO category (userId, parentId, categoryName, createDate, isDel, updated) VALUES ('10', -1, 'C', ?, "
         "0, "
         "?)",
         3},
    };
    {
        // Scoped so the older server is destroyed before the new one opens the same database.
        LumivelServer older(config);
        addServerEndpoints(older);
        ASSERT_TRUE(older.start(0));
        for (const auto& c : cases) {
            const std::string sql = c.write;
            // Binds the same stamp to every placeholder; the book insert, for example, has two, so
            // its createDate and updateDate both become ahead.
            const std::size_t values = static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?'));
            ASSERT_TRUE(older.database().run(sql, std::vector<SqlValue>(values, SqlValue(ahead + c.offset)))) << sql;
        }
        // Emptying changeStamp leaves the rows' own stamps as the only record of each user's
        // newest change.
        ASSERT_TRUE(older.database().run("DELETE FROM changeStamp"));
    }
    LumivelServer server(config);
    addServerEndpoints(server);
    ASSERT_TRUE(server.start(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userId);
        std::int64_t stamp = 0;
        // Runs an empty stamped transaction for each user with the current clock, reading the
        // stamp it hands out.
        ASSERT_TRUE(server.database().stampedTransaction(
            c.userId, nowMilliseconds(), [](std::int64_t) { return true; }, &stamp));
        // The new stamp must still exceed that user's row stamp, even though the clock passed in
        // is about an hour behind it.
        EXPECT_GT(stamp, ahead + c.offset);
    }
}

} // namespace
