#include "qtreader/src/service/bookservice/NoteClockDBService.h"

#include <gtest/gtest.h>

#include "tests/qtreader/service/bookservice/HighlightTable.h"

namespace {

// One offset per note service, in the reader database file: none before the first is kept (no table yet), each
// service's own, the newest replacing the one before; an address is bound, never spliced into the statement.
TEST(NoteClockDBServiceTest, KeepsTheNewestOffsetOfEachService)
{
    HighlightTable file;
    NoteClockDBService table;
    const QString service = QStringLiteral("http://127.0.0.1:8090");
    const QString hostile = QStringLiteral("http://x'); DROP TABLE NoteClockOffset; --");
    EXPECT_FALSE(table.loadOffset(service).has_value()) << "a database without the table keeps no offset";

    ASSERT_TRUE(table.saveOffset(service, 86400000));
    ASSERT_TRUE(table.saveOffset(hostile, -5));
    ASSERT_TRUE(table.saveOffset(service, 86399000));
    EXPECT_EQ(table.loadOffset(service), std::optional<qint64>(86399000));
    EXPECT_EQ(table.loadOffset(hostile), std::optional<qint64>(-5));
    EXPECT_FALSE(table.loadOffset(QStringLiteral("http://127.0.0.1:8091")).has_value());
    EXPECT_EQ(file.sql(QStringLiteral("SELECT count(*) FROM NoteClockOffset")), QStringList {"2"});
}

} // namespace
