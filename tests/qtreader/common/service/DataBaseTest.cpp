/*
 * Tests the shared database base class through NameTable, a small subclass, and through the config
 * table service, using SQLite files in temporary folders. NameTable supplies the driver, path,
 * schema and row conversion, and wraps each statement in runOperation. The tests check that no
 * connection name remains afterwards, so each operation opens and removes its own connection. The
 * cases cover repeated schema creation, queryList order and failure, exceptions inside a
 * transaction, and a path that cannot be opened.
 */
#include "qtreader/common/src/service/DataBase.h"

#include <functional>
#include <stdexcept>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/ConfigDBService.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/support/TestFiles.h"

namespace {

// A table class whose entities are plain QObjects named after the row's first column.
class NameTable : public DataBase
{
public:
    explicit NameTable(const QString& path)
        : m_path(path)
    { }
    QString getDriverName() override { return QStringLiteral("QSQLITE"); }
    QString getDataBasePath() override { return m_path; }
    // The result of exec is dropped; IF NOT EXISTS makes a repeated call harmless.
    void createTable() override
    {
        runOperation("NameTable_createTable", [](QSqlDatabase& database) {
            QSqlQuery query(database);
            static_cast<void>(query.exec("create table IF NOT EXISTS names (name TEXT)"));
        });
    }
    // The caller owns each object; the tests free them with qDeleteAll or delete.
    QObject* queryToObject(QSqlQuery& query) override
    {
        auto* object = new QObject;
        object->setObjectName(query.value(0).toString());
        return object;
    }

    // Runs `sql` with `value` bound and appends the rows' objects to `list`.
    bool select(const QString& sql, const QVariant& value, QList<QObject*>* list)
    {
        // An invalid QVariant means "bind nothing", for statements without a placeholder.
        return runOperation("NameTable_select", [&](QSqlDatabase& database) {
            QSqlQuery query(database);
            query.prepare(sql);
            if (value.isValid()) {
                query.addBindValue(value);
            }
            return queryList(query, list);
        });
    }

    bool insert(const QString& name)
    {
        return runOperation("NameTable_insert", [&](QSqlDatabase& database) {
            QSqlQuery query(database);
            query.prepare("insert into names(name) values(?)");
            query.addBindValue(name);
            return query.exec();
        });
    }

    // Inserts the names in one transaction, as the list operations of the table classes do; `afterFirst` runs
    // once the first name has been inserted.
    bool insertAll(const QStringList& names, const std::function<void()>& afterFirst)
    {
        // The transaction begins inside catchAnyException, so a throw from afterFirst skips commit
        // and the first row never becomes visible.
        return runOperation("NameTable_insertAll", [&](QSqlDatabase& database) {
            return catchAnyException("catch insertAll error : ", [&]() {
                database.transaction();
                QSqlQuery query(database);
                query.prepare("insert into names(name) values(?)");
                for (const QString& name : names) {
                    query.addBindValue(name);
                    static_cast<void>(query.exec());
                    // Compares by value, so afterFirst would run again for a later name equal to
                    // the first.
                    if (name == names.first()) {
                        afterFirst();
                    }
                }
                return database.commit();
            });
        });
    }

private:
    const QString m_path;
};

// The rows of PRAGMA table_info: "name type pk" per column.
QStringList tableInfo(const QString& path, const QString& table)
{
    QStringList columns;
    {
        // A connection name of its own, removed once the inner scope has destroyed the handle.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "tableInfo");
        database.setDatabaseName(path);
        EXPECT_TRUE(database.open());
        QSqlQuery query(database);
        EXPECT_TRUE(query.exec("PRAGMA table_info(" + table + ")"));
        while (query.next()) {
            // Columns 1, 2 and 5 of SQLite's table_info are name, type and position in the primary
            // key, with 0 meaning not part of it.
            columns << query.value(1).toString() + " " + query.value(2).toString() + " " + query.value(5).toString();
        }
    }
    QSqlDatabase::removeDatabase("tableInfo");
    return columns;
}

class DataBaseTest : public ::testing::Test
{
protected:
    QString path() const { return QString::fromStdString(m_folder.filePath("data")); }
    TempFolder m_folder;
};

TEST_F(DataBaseTest, ConfigTableSchemaIsCreatedOnce)
{
    ConfigDBService config(path());
    config.createTable();
    // Key positions 1 to 3 make userId, groupName and name a composite key, in that order; value
    // is not part of it.
    const QStringList expected = {"userId varchar 1", "groupName varchar 2", "name varchar 3", "value varchar 0"};
    EXPECT_EQ(tableInfo(path(), "config"), expected);

    {
        // A separate connection writes a row, so that the second createTable can be seen to keep
        // the data.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "fill");
        database.setDatabaseName(path());
        ASSERT_TRUE(database.open());
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec("insert into config values('1', 'g', 'n', 'v')"));
    }
    QSqlDatabase::removeDatabase("fill");

    // A repeated call changes neither the schema nor the row.
    config.createTable();
    EXPECT_EQ(tableInfo(path(), "config"), expected);
    NameTable reader(path());
    QList<QObject*> rows;
    ASSERT_TRUE(reader.select("select value from config", QVariant(), &rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->objectName(), "v");
    qDeleteAll(rows);

    QSqlQuery none;
    // A query without a current row gives a null pointer, not an empty object.
    EXPECT_EQ(config.queryToObject(none), nullptr);
    // Every operation removed its connection again.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
}

TEST_F(DataBaseTest, QueryListAppendsRowsInOrderAndKeepsTheListOnFailure)
{
    NameTable table(path());
    table.createTable();
    ASSERT_TRUE(table.insert("b"));
    ASSERT_TRUE(table.insert("a"));

    QObject existing;
    // A stack object the select must leave at index 0, so new rows go after it.
    QList<QObject*> list = {&existing};
    ASSERT_TRUE(table.select("select name from names where name = ?", "none", &list));
    EXPECT_EQ(list.size(), 1); // no rows: unchanged, no error

    ASSERT_TRUE(table.select("select name from names order by name", QVariant(), &list));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1]->objectName(), "a");
    EXPECT_EQ(list[2]->objectName(), "b");
    // Only the two rows allocated by select are freed; the stack object stays.
    delete list.takeLast();
    delete list.takeLast();

    // A bound value stays a value: it cannot change the statement.
    ASSERT_TRUE(table.select("select name from names where name = ?", "a' or '1'='1", &list));
    EXPECT_EQ(list.size(), 1);

    MessageCapture capture;
    // Drops anything logged before, so the count below is only the failing select.
    MessageCapture::clear();
    EXPECT_FALSE(table.select("select name from missing_table", QVariant(), &list));
    EXPECT_EQ(list.size(), 1);
    ASSERT_EQ(MessageCapture::messages().size(), 1);
    // The error text followed by four blanks.
    EXPECT_GT(MessageCapture::messages()[0].trimmed().size(), 0);
    EXPECT_TRUE(MessageCapture::messages()[0].endsWith("    "));
}

// An exception of any kind inside a list operation ends it with false and one log line, its connection is
// removed, and the open transaction is not committed.
TEST_F(DataBaseTest, ListOperationsCatchEveryException)
{
    const struct
    {
        const char* name;
        std::function<void()> afterFirst;
        bool result;
        const char* logged; // null: nothing
    } kCases[] = {
        {"no exception", [] {}, true, nullptr},
        {"a standard exception", [] { throw std::runtime_error("disk full"); }, false,
         "catch insertAll error : disk full"},
        {"a standard exception without text", [] { throw std::runtime_error(""); }, false,
         "catch insertAll error : Unknown exception"},
        {"anything else", [] { throw 42; }, false, "catch insertAll error : Unknown exception"},
    };
    // Each case gets its own folder, so rows from an earlier case cannot count.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        NameTable table(QString::fromStdString(folder.filePath("data")));
        table.createTable();
        MessageCapture capture;
        EXPECT_EQ(table.insertAll({"a", "b"}, c.afterFirst), c.result);
        // "Unknown exception" stands in when what() is empty or the thrown value is not a standard
        // exception.
        EXPECT_EQ(MessageCapture::messages(), c.logged != nullptr ? QStringList {c.logged} : QStringList());
        QList<QObject*> rows;
        ASSERT_TRUE(table.select("select name from names", QVariant(), &rows));
        // Two rows only on success; on failure even the first insert was not committed.
        EXPECT_EQ(rows.size(), c.result ? 2 : 0);
        qDeleteAll(rows);
        EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
    }
}

TEST_F(DataBaseTest, UnopenableDatabaseGivesAClosedHandleSilently)
{
    NameTable table(QString::fromStdString(m_folder.filePath("no/such/folder/data")));
    MessageCapture capture;
    MessageCapture::clear();
    {
        // open hands back a closed handle and logs nothing.
        QSqlDatabase database = table.open("unopenable");
        EXPECT_FALSE(database.isOpen());
    }
    // Removed after the handle's scope, as for every named connection.
    QSqlDatabase::removeDatabase("unopenable");
    EXPECT_TRUE(MessageCapture::messages().isEmpty());

    // The statements that follow fail: a list stays as it was.
    QList<QObject*> list;
    // The failed statement leaves the list empty.
    EXPECT_FALSE(table.select("select name from names", QVariant(), &list));
    EXPECT_TRUE(list.isEmpty());
}

} // namespace
