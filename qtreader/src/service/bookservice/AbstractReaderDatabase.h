#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_ABSTRACTREADERDATABASE_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_ABSTRACTREADERDATABASE_H

#include "qtreader/common/src/service/DataBase.h"

// The base of the reader's table classes: the "QSQLITE" driver on the reader database path
// (DataBase::readerDataBasePath()), which start-up sets to the program's one database file.
// Thread-safety and ownership as DataBase.
class AbstractReaderDatabase : public DataBase
{
    Q_OBJECT
public:
    explicit AbstractReaderDatabase(QObject* parent = nullptr);
    ~AbstractReaderDatabase() override;

    QString getDriverName() override;
    // A copy of the reader database path, read at every open.
    QString getDataBasePath() override;
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_ABSTRACTREADERDATABASE_H
