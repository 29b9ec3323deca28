#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_NOTECLOCKDBSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_NOTECLOCKDBSERVICE_H

#include <optional>

#include <QString>

#include "qtreader/src/service/bookservice/AbstractReaderDatabase.h"

// The table "NoteClockOffset" in the reader database: per note service (its base address) the last offset measured
// between this device's clock and the service's, in milliseconds, so that changes made after a restart are stamped
// in the service's time before its first reply (see NoteClock).
//
// Every operation opens its own connection (as StressDBService's do); failures are logged to the debug stream only.
// Thread-safety: any number of objects may run operations on any threads at once.
class NoteClockDBService : public AbstractReaderDatabase
{
    Q_OBJECT
public:
    explicit NoteClockDBService(QObject* parent = nullptr);
    ~NoteClockDBService() override;

    // Creates the table when it is missing.
    void createTable() override;
    // The table makes no objects: null.
    QObject* queryToObject(QSqlQuery& query) override;

    // The offset kept for the service at `server`; nothing when none is kept (or the table cannot be read).
    std::optional<qint64> loadOffset(const QString& server);
    // Keeps `offset` for the service at `server` (creating the table when missing); true when it was written.
    bool saveOffset(const QString& server, qint64 offset);
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_NOTECLOCKDBSERVICE_H
