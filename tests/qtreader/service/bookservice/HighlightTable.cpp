/*
 * Gives the highlight-table tests a private SQLite file, which serves as the reader database path
 * for as long as the object lives. sql opens a throwaway connection for each call, so tests can
 * read or alter the file beside the classes under test. refuseContent installs triggers that make
 * writes fail on demand. makeStress and numberAt build marks and position numbers for the tests.
 */
#include "tests/qtreader/service/bookservice/HighlightTable.h"

#include <atomic>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "engine/foundation/text/Position.h"
#include "qtreader/common/src/service/DataBase.h"

// m_folder is declared before m_path, so the folder already exists when its file path is taken
// here.
HighlightTable::HighlightTable()
    : m_path(QString::fromStdString(m_folder.filePath("data")))
{
    DataBase::setReaderDataBasePath(m_path);
}

HighlightTable::~HighlightTable()
{
    // The path is emptied again so the reader database no longer points into this object's folder.
    DataBase::setReaderDataBasePath(QString());
}

QStringList HighlightTable::sql(const QString& statement, const QVariantList& values) const
{
    // Qt needs a distinct name per connection; the atomic counter keeps names unique even when
    // calls come from several threads.
    static std::atomic<int> serial {0};
    const QString name = QStringLiteral("HighlightTable_") + QString::number(serial++);
    QStringList rows;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(m_path);
        EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
        QSqlQuery query(database);
        query.prepare(statement);
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        if (!query.exec()) {
            ADD_FAILURE() << statement.toStdString() << ": " << query.lastError().text().toStdString();
            // The error text becomes a row, so any comparison against the result also fails
            // visibly.
            rows.append(QStringLiteral("error: ") + query.lastError().text());
        }
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i) {
                columns.append(query.value(i).toString());
            }
            rows.append(columns.join(QLatin1Char('|')));
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

int HighlightTable::rowCount() const
{
    const QStringList rows = sql(QStringLiteral("SELECT COUNT(*) FROM StressStress"));
    // Gives -1 only when the query returns no row at all.
    return rows.isEmpty() ? -1 : rows.first().toInt();
}

void HighlightTable::refuseContent(const std::string& content) const
{
    const QString value = QString::fromStdString(content);
    // INSERT and UPDATE triggers test the new row's content; DELETE has no new row, so its trigger
    // tests OLD.content.
    for (const char* event : {"INSERT", "UPDATE"}) {
        sql(QStringLiteral("CREATE TRIGGER refuse%1 BEFORE %1 ON StressStress WHEN NEW.content = '%2' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(QString::fromLatin1(event), value));
    }
    sql(QStringLiteral("CREATE TRIGGER refuseDELETE BEFORE DELETE ON StressStress WHEN OLD.content = '%1' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(value));
}

std::unique_ptr<Stress> makeStress(const std::string& userId, const std::string& bookId, int64_t start, int64_t end,
                                   int32_t type, const std::string& content)
{
    auto stress = std::make_unique<Stress>();
    stress->userId = userId;
    stress->bookId = bookId;
    stress->setStartNumber(start);
    stress->setEndNumber(end);
    stress->stressType = type;
    stress->content = content;
    return stress;
}

int64_t numberAt(int32_t paragraph, int32_t element)
{
    return Position(3, paragraph, element).getCurrentNumber();
}
