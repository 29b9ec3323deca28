/*
 * Keeps one clock offset per note service base address in a SQLite table of the reader database;
 * each operation runs its queries on the connection that runOperation passes in. Saving creates
 * the table first, so it works on a database where createTable never ran. Loading treats a missing
 * table like a missing row.
 */
#include "qtreader/src/service/bookservice/NoteClockDBService.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Shared by createTable and saveOffset; making the server column the primary key gives one row per
// address.
const char* const kCreate
    = "CREATE TABLE IF NOT EXISTS NoteClockOffset (server TEXT PRIMARY KEY, clockOffset INTEGER NOT NULL)";

} // namespace

NoteClockDBService::NoteClockDBService(QObject* parent)
    : AbstractReaderDatabase(parent)
{ }

NoteClockDBService::~NoteClockDBService() = default;

void NoteClockDBService::createTable()
{
    runOperation(QStringLiteral("NoteClockDBService::createTable"), [](QSqlDatabase& database) {
        QSqlQuery create(database);
        if (!create.exec(QString::fromLatin1(kCreate))) {
            logQueryError(create);
        }
    });
}

QObject* NoteClockDBService::queryToObject(QSqlQuery& /*query*/)
{
    return nullptr;
}

std::optional<qint64> NoteClockDBService::loadOffset(const QString& server)
{
    // runOperation returns whatever the lambda returns, so a failed query and an absent row both
    // come back as nullopt.
    return runOperation(QStringLiteral("NoteClockDBService::loadOffset"),
                        [&server](QSqlDatabase& database) -> std::optional<qint64> {
                            QSqlQuery query(database);
                            query.prepare(QStringLiteral("SELECT clockOffset FROM NoteClockOffset WHERE server = ?"));
                            query.addBindValue(server);
                            // A database without the table (no reply was ever kept) is no failure worth a line.
                            if (!query.exec() || !query.next()) {
                                return std::nullopt;
                            }
                            // A stored value that does not convert to a 64-bit integer reads as no
                            // offset rather than as 0.
                            bool ok = false;
                            const qint64 offset = query.value(0).toLongLong(&ok);
                            return ok ? std::optional<qint64>(offset) : std::nullopt;
                        });
}

bool NoteClockDBService::saveOffset(const QString& server, qint64 offset)
{
    return runOperation(QStringLiteral("NoteClockDBService::saveOffset"), [&](QSqlDatabase& database) {
        QSqlQuery create(database);
        if (!create.exec(QString::fromLatin1(kCreate))) {
            logQueryError(create);
            return false;
        }
        QSqlQuery save(database);
        // A second save for the same server hits the primary key and replaces the row, so one
        // address never holds two offsets.
        save.prepare(QStringLiteral("INSERT OR REPLACE INTO NoteClockOffset (server, clockOffset) VALUES (?, ?)"));
        save.addBindValue(server);
        save.addBindValue(offset);
        if (!save.exec()) {
            logQueryError(save);
            return false;
        }
        return true;
    });
}
