#include "platform/server/ServerDatabase.h"

#include <gtest/gtest.h>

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

} // namespace
