/*
 * Exercises the category add, edit, del and sync endpoints over real HTTP against a
 * CloudTestServer, with sessions for users "7" and "8" and a default category 1 of user "7" stored
 * with time 5. Every request goes through call, which wraps the param in a commonData envelope,
 * signs the compact bytes with the test salt and posts them with a session token; codeOf and
 * dataOf then read the reply. The tests cover incremental sync by the reply's "timestamp" mark,
 * the refusal code of each rule, and concurrent additions reaching devices that keep syncing from
 * their last mark.
 */
#include "platform/server/CategoryEndpoints.h"

#include <atomic>
#include <chrono>
#include <httplib.h>
#include <set>
#include <thread>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "tests/platform/server/CloudTestServer.h"

namespace {

class CategoryEndpointsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two users, so tests can check that a sync and a parent id only reach the token's own
        // user.
        m_token = m_host.server().createSession("7");
        m_otherToken = m_host.server().createSession("8");
        ASSERT_FALSE(m_token.empty());
        // The default category a registration makes.
        ASSERT_TRUE(m_host.server().database().run(
            "INSERT INTO category (categoryId, userId, parentId, categoryName, createDate, isDel, updated) VALUES "
            "(1, '7', -1, 'defaultCategory', 5, 0, 5)"));
    }

    // Posts the signed envelope with `param`; the reply envelope.
    QJsonObject call(const std::string& path, const QJsonObject& param, const std::string& token)
    {
        const qint64 now
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
        const QJsonObject envelope {
            {QStringLiteral("commonData"),
             QJsonObject {{QStringLiteral("terminal"), QStringLiteral("UnKnow")}, {QStringLiteral("timestamp"), now}}},
            {QStringLiteral("param"), param}};
        // The signature covers exactly these bytes, so the same array must be both signed and
        // posted; serializing the envelope a second time could change them.
        const QByteArray body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        httplib::Headers headers {{"sign", LumivelServer::signatureOf(kCloudTestSalt, body)}};
        // An empty token sends no token header at all, which the "no token" case expects to be
        // answered 905.
        if (!token.empty()) {
            headers.emplace("token", token);
        }
        // A client per call, so the threads of the concurrent test never share a connection.
        httplib::Client client("127.0.0.1", m_host.server().port());
        client.set_tcp_nodelay(true);
        const auto result = client.Post(path.c_str(), headers, body.toStdString(), "application/json");
        // A failed connection fails the test yet still returns an empty object, whose codeOf is -1
        // and matches no expected code.
        EXPECT_TRUE(result);
        return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
    }
    QJsonObject call(const std::string& path, const QJsonObject& param) { return call(path, param, m_token); }

    static int codeOf(const QJsonObject& reply) { return reply.value(QStringLiteral("statusCode")).toInt(-1); }
    static QJsonValue dataOf(const QJsonObject& reply) { return reply.value(QStringLiteral("data")); }

    // Creates a category; its id (-1 when refused).
    int add(const QString& name, int parentId)
    {
        const QJsonObject reply
            = call("/api/category/v1/add", {{"categoryName", name}, {"parentId", QString::number(parentId)}});
        // 900 is success and carries the new category; any other code gives -1, which fails the
        // callers' checks on the id.
        return codeOf(reply) == 900 ? dataOf(reply).toObject().value("categoryId").toInt() : -1;
    }

    QJsonObject sync(qint64 since, const std::string& token)
    {
        return call("/api/category/v1/sync", {{"lastSyncDate", QString::number(since)}, {"syncType", "2"}}, token);
    }

    CloudTestServer m_host;
    std::string m_token;
    std::string m_otherToken;
};

// The default row's stored time is 5, so a sync from 0 returns it alone with mark 5, and a sync
// from 5 returns just the two rows added later, in the order they were added. Renaming and then
// deleting Poems after the second mark yields one record holding both the new name and isDel, so a
// sync sends each row's latest state once, not one record per change.
TEST_F(CategoryEndpointsTest, ASyncBringsWhatChangedAfterItsMarkAndTheMarkOfTheNewestChange)
{
    const QJsonObject first = sync(0, m_token);
    ASSERT_EQ(codeOf(first), 900);
    ASSERT_EQ(dataOf(first).toArray().size(), 1);
    EXPECT_EQ(dataOf(first).toArray()[0].toObject().value("categoryName").toString(), "defaultCategory");
    EXPECT_EQ(first.value("timestamp").toVariant().toLongLong(), 5);

    const int novels = add("Novels", -1);
    ASSERT_GT(novels, 1);
    const QJsonObject reply
        = call("/api/category/v1/add", {{"categoryName", "Poems"}, {"parentId", QString::number(novels)}});
    const QJsonObject poems = dataOf(reply).toObject();
    EXPECT_EQ(poems.value("parentId").toInt(), novels);
    EXPECT_EQ(poems.value("categoryName").toString(), "Poems");
    EXPECT_FALSE(poems.value("isDel").toBool());
    EXPECT_GT(poems.value("createDate").toVariant().toLongLong(), 5);

    // Mark 5 leaves out the default row stored at exactly 5: a sync returns rows changed strictly
    // after its mark.
    const QJsonObject second = sync(5, m_token);
    const QJsonArray changed = dataOf(second).toArray();
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0].toObject().value("categoryName").toString(), "Novels");
    EXPECT_EQ(changed[1].toObject().value("categoryName").toString(), "Poems");
    const qint64 mark = second.value("timestamp").toVariant().toLongLong();

    const QJsonObject renamed
        = call("/api/category/v1/edit",
               {{"categoryName", "Verse"}, {"categoryId", QString::number(poems.value("categoryId").toInt())}});
    EXPECT_EQ(dataOf(renamed).toObject().value("categoryName").toString(), "Verse");
    EXPECT_EQ(dataOf(call("/api/category/v1/del", {{"data", QString::number(poems.value("categoryId").toInt())}})),
              QJsonValue(true));
    const QJsonObject third = sync(mark, m_token);
    const QJsonArray later = dataOf(third).toArray();
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later[0].toObject().value("categoryName").toString(), "Verse");
    EXPECT_TRUE(later[0].toObject().value("isDel").toBool());
    // A sync from the newest mark returns nothing, so the mark never lags behind the last change
    // it reported.
    EXPECT_TRUE(dataOf(sync(third.value("timestamp").toVariant().toLongLong(), m_token)).toArray().isEmpty());
    EXPECT_TRUE(dataOf(sync(0, m_otherToken)).toArray().isEmpty()) << "categories belong to the token's user";
}

// Builds the chain First, Second, Third, three levels deep, a top category holding a book, and a
// category "Theirs" of user 7, then sends one request per rule. Expected codes: 932 too deep, 931
// a sibling's name, 933 anything touching the default category or its name, 903 blank or malformed
// input, 930 an unknown or foreign id, 934 a category with a child or a book, 905 no token.
TEST_F(CategoryEndpointsTest, TheServersRulesRefuseWithTheirCodes)
{
    const int first = add("First", -1);
    const int second = add("Second", first);
    const int third = add("Third", second);
    ASSERT_GT(third, 0);
    const int withBook = add("With book", -1);
    // Inserted straight into the book table; the bound value is withBook's id, so that category is
    // no longer empty.
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO book (userId, categoryId, bookName, fileType, bookPath, md5FileName, createDate, updateDate) "
        "VALUES ('7', ?, 'B', 5, '/reader/bp/b.epub', 'b', 1, 1)",
        {static_cast<std::int64_t>(withBook)}));
    // Owned by user 7; user 8 naming it as parent must get 930, the same code as an id that does
    // not exist.
    const QString theirs = QString::number(add("Theirs", -1));
    const struct
    {
        const char* what;
        const char* path;
        QJsonObject param;
        std::string token;
        int code;
    } cases[] = {
        {"a fourth level",
         "/api/category/v1/add",
         {{"categoryName", "Fourth"}, {"parentId", QString::number(third)}},
         m_token,
         932},
        {"a sibling's name", "/api/category/v1/add", {{"categoryName", "First"}, {"parentId", "-1"}}, m_token, 931},
        {"under the default", "/api/category/v1/add", {{"categoryName", "X"}, {"parentId", "1"}}, m_token, 933},
        {"the default's name",
         "/api/category/v1/add",
         {{"categoryName", "defaultCategory"}, {"parentId", "-1"}},
         m_token,
         933},
        {"a blank name", "/api/category/v1/add", {{"categoryName", "  "}, {"parentId", "-1"}}, m_token, 903},
        {"an unknown parent", "/api/category/v1/add", {{"categoryName", "X"}, {"parentId", "999"}}, m_token, 930},
        {"another user's parent",
         "/api/category/v1/add",
         {{"categoryName", "X"}, {"parentId", theirs}},
         m_otherToken,
         930},
        {"renaming the default", "/api/category/v1/edit", {{"categoryName", "X"}, {"categoryId", "1"}}, m_token, 933},
        {"renaming to a sibling's name",
         "/api/category/v1/edit",
         {{"categoryName", "With book"}, {"categoryId", QString::number(first)}},
         m_token,
         931},
        {"renaming a malformed id",
         "/api/category/v1/edit",
         {{"categoryName", "X"}, {"categoryId", "1x"}},
         m_token,
         903},
        {"deleting the default", "/api/category/v1/del", {{"data", "1"}}, m_token, 933},
        {"deleting a parent", "/api/category/v1/del", {{"data", QString::number(second)}}, m_token, 934},
        {"deleting a category with a book",
         "/api/category/v1/del",
         {{"data", QString::number(withBook)}},
         m_token,
         934},
        {"a sync without a mark", "/api/category/v1/sync", {{"syncType", "2"}}, m_token, 903},
        {"no token", "/api/category/v1/sync", {{"lastSyncDate", "0"}, {"syncType", "2"}}, std::string(), 905},
    };
    // Each case expects a refusal, so the rows stay as built for the later cases and for the
    // checks after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codeOf(call(c.path, c.param, c.token)), c.code);
    }
    // Renaming to its own name is no clash; a deleted category's name is free again.
    EXPECT_EQ(
        codeOf(call("/api/category/v1/edit", {{"categoryName", "First"}, {"categoryId", QString::number(first)}})),
        900);
    // Third has neither child nor book, so deleting it succeeds; the second delete gets 930 as the
    // row is no longer found.
    EXPECT_EQ(codeOf(call("/api/category/v1/del", {{"data", QString::number(third)}})), 900);
    EXPECT_EQ(codeOf(call("/api/category/v1/del", {{"data", QString::number(third)}})), 930);
    // Third is added again under Second: the deleted row's name no longer clashes, and the third
    // level is still allowed.
    EXPECT_GT(add("Third", second), 0);
}

// Devices of one account add categories at once while other devices follow with the sync's "timestamp" as their
// next mark; a long statement holds the database now and then, so that additions queue up behind it and reach it
// in any order. Every category added must reach every device.
TEST_F(CategoryEndpointsTest, ConcurrentAdditionsReachEveryIncrementalSyncer)
{
    const int kWriters = 6;
    const int kAddsEach = 6;
    const int kDevices = 3;
    std::atomic<int> writersLeft {kWriters};
    std::vector<std::set<int>> seen(kDevices);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([this, &writersLeft, w] {
            for (int n = 0; n < kAddsEach; ++n) {
                // Names w0-0 to w5-5 are all distinct, so no addition is refused for a sibling's
                // name.
                EXPECT_GT(add(QStringLiteral("w%1-%2").arg(w).arg(n), -1), 0);
            }
            --writersLeft;
        });
    }
    for (int d = 0; d < kDevices; ++d) {
        threads.emplace_back([this, &writersLeft, &seen, d] {
            qint64 mark = 0;
            bool last = false;
            while (!last) {
                // Read before the sync: once every writer has finished, a device still makes one
                // more sync, which picks up additions committed after its previous one.
                last = writersLeft.load() == 0;
                const QJsonObject reply = sync(mark, m_token);
                for (const QJsonValue& record : dataOf(reply).toArray()) {
                    seen[d].insert(record.toObject().value("categoryId").toInt());
                }
                // The reply's mark becomes the next sync's lastSyncDate, as a device would keep
                // it.
                mark = reply.value("timestamp").toVariant().toLongLong();
            }
        });
    }
    threads.emplace_back([this, &writersLeft] {
        while (writersLeft.load() > 0) {
            // Counting to 5000 in a recursive query keeps the database busy, so additions pile up
            // behind it and commit in any order; the 2 ms pause lets them through between runs.
            ASSERT_TRUE(m_host.server().database().run("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                                       "FROM n WHERE x < 5000) SELECT count(*) FROM n"));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<int> everything;
    for (const QJsonValue& record : dataOf(sync(0, m_token)).toArray()) {
        everything.insert(record.toObject().value("categoryId").toInt());
    }
    // 6 writers times 6 additions plus the default category: 37 ids.
    EXPECT_EQ(everything.size(), static_cast<std::size_t>(kWriters * kAddsEach + 1));
    for (int d = 0; d < kDevices; ++d) {
        // Equal sets mean the device got every id, even those committed out of order with the
        // marks it had already been given.
        EXPECT_EQ(seen[d], everything) << "device " << d;
    }
}

} // namespace
