#include "platform/server/ServerDatabase.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TestFiles.h"

namespace {

TEST(ServerDatabaseTest, BoundValuesRoundTripAndPersistAcrossReopening)
{
    TempFolder folder;
    const std::string path = folder.filePath("server.db");
    const std::string hostile = "x'); DROP TABLE session; --";
    {
        ServerDatabase db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(db.run("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, size INTEGER, ratio REAL)"));
        std::vector<SqlRow> inserted;
        ASSERT_TRUE(db.run("INSERT INTO t (name, size, ratio) VALUES (?, ?, ?) RETURNING id",
                           {hostile, std::int64_t {1} << 40, 0.5}, &inserted));
        ASSERT_EQ(inserted.size(), 1u);
        EXPECT_EQ(sqlText(inserted.front().front()), "1");
    }
    ServerDatabase reopened;
    ASSERT_TRUE(reopened.open(path));
    std::vector<SqlRow> rows;
    ASSERT_TRUE(reopened.run("SELECT name, size, ratio, NULL FROM t WHERE name = ?", {hostile}, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(sqlText(rows[0][0]), hostile);
    EXPECT_EQ(std::get<std::int64_t>(rows[0][1]), std::int64_t {1} << 40);
    EXPECT_EQ(std::get<double>(rows[0][2]), 0.5);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[0][3]));
    EXPECT_TRUE(reopened.run("SELECT count(*) FROM session"));
}

// The file and its write-ahead log hold sessions and live codes: its owner's only, whether it is new or was readable
// by others before.
TEST(ServerDatabaseTest, TheDatabaseFileIsReadableByItsOwnerOnly)
{
    TempFolder folder;
    const std::string made = folder.filePath("new.db");
    const std::string older = folder.writeFile("older.db", "");
    ASSERT_EQ(::chmod(older.c_str(), 0644), 0);
    for (const std::string& path : {made, older}) {
        SCOPED_TRACE(path);
        ServerDatabase db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(db.run("INSERT INTO session (token, userId, created) VALUES ('t', '7', 1)"));
        // The write-ahead log holds the newest rows until they reach the file: it is the owner's only as well.
        for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
            SCOPED_TRACE(file);
            struct stat info
            {
            };
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
    }
}

// Anyone may send requests that add used signatures, failed logins and codes, and feedback; the sweeps of the
// expired ones and the counts per address run on every such request while it holds the database, so they go
// through an index and a flood of rows never makes each request read them all.
TEST(ServerDatabaseTest, ShortLivedRowsAreSweptAndCountedThroughAnIndex)
{
    ServerDatabase db;
    ASSERT_TRUE(db.open(":memory:"));
    for (const char* statement : {
             "DELETE FROM usedSignature WHERE expires <= 1",
             "DELETE FROM loginFailure WHERE at <= 1",
             "DELETE FROM codeFailure WHERE at <= 1",
             "SELECT count(*) FROM feedback WHERE address = 'a' AND created > 1",
         }) {
        SCOPED_TRACE(statement);
        std::vector<SqlRow> plan;
        ASSERT_TRUE(db.run(std::string("EXPLAIN QUERY PLAN ") + statement, {}, &plan));
        ASSERT_FALSE(plan.empty());
        for (const SqlRow& step : plan) {
            EXPECT_EQ(sqlText(step.back()).rfind("SCAN", 0), std::string::npos) << sqlText(step.back());
        }
    }
}

TEST(ServerDatabaseTest, FailuresAreReportedWithTheirCause)
{
    ServerDatabase closed;
    std::string error;
    EXPECT_FALSE(closed.run("SELECT 1", {}, nullptr, &error));
    EXPECT_EQ(error, "database not open");

    ServerDatabase db;
    ASSERT_TRUE(db.open(":memory:"));
    EXPECT_FALSE(db.run("SELECT * FROM missing", {}, nullptr, &error));
    EXPECT_NE(error.find("missing"), std::string::npos);

    TempFolder folder;
    ServerDatabase unopenable;
    EXPECT_FALSE(unopenable.open(folder.filePath("no/such/folder/x.db"), &error));
    EXPECT_NE(error.find("cannot open database"), std::string::npos);
}

TEST(ServerDatabaseTest, ChangeStampsGrowPerUserEvenWhenTheClockStandsOrGoesBack)
{
    ServerDatabase db;
    ASSERT_TRUE(db.open(":memory:"));
    ASSERT_TRUE(db.run("CREATE TABLE change (userId TEXT, stamp INTEGER)"));
    const auto write = [&db](const std::string& user, std::int64_t clock) {
        std::int64_t stamp = 0;
        EXPECT_TRUE(db.stampedTransaction(
            user, clock,
            [&](std::int64_t s) {
                return db.run("INSERT INTO change VALUES (?, ?)", {user, s});
            },
            &stamp));
        return stamp;
    };
    const struct
    {
        const char* user;
        std::int64_t clock;
        std::int64_t stamp;
    } cases[] = {
        {"7", 1000, 1000}, {"7", 1000, 1001}, {"7", 500, 1002}, {"8", 500, 500}, {"7", 5000, 5000}, {"8", 400, 501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " at " + std::to_string(c.clock));
        EXPECT_EQ(write(c.user, c.clock), c.stamp);
    }

    // A write that fails leaves nothing behind, its stamp included.
    EXPECT_FALSE(db.stampedTransaction("7", 6000, [&](std::int64_t s) {
        EXPECT_TRUE(db.run("INSERT INTO change VALUES ('7', ?)", {s}));
        return false;
    }));
    EXPECT_EQ(write("7", 10), 5001);

    // Writers on many threads never share a stamp.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&write] {
            for (int i = 0; i < 25; ++i) {
                write("9", 1);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<SqlRow> rows;
    ASSERT_TRUE(db.run("SELECT count(*), count(DISTINCT stamp), min(stamp), max(stamp) FROM change WHERE userId = '9'",
                       {}, &rows));
    EXPECT_EQ(sqlText(rows[0][0]), "100");
    EXPECT_EQ(sqlText(rows[0][1]), "100");
    EXPECT_EQ(sqlText(rows[0][2]), "1");
    EXPECT_EQ(sqlText(rows[0][3]), "100");
    rows.clear();
    ASSERT_TRUE(db.run("SELECT count(*) FROM change WHERE stamp = 6000", {}, &rows));
    EXPECT_EQ(sqlText(rows[0][0]), "0");
}

} // namespace
