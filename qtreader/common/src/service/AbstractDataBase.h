#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_ABSTRACTDATABASE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_ABSTRACTDATABASE_H

#include "qtreader/common/src/service/DataBase.h"

// The base of the library's table classes: the "QSQLITE" driver on the program's one database file
// (AppConfigService::databasePath()). Thread-safety and ownership as DataBase.
class AbstractDataBase : public DataBase
{
    Q_OBJECT
public:
    explicit AbstractDataBase(QObject* parent = nullptr);

    QString getDriverName() override;
    QString getDataBasePath() override;
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_ABSTRACTDATABASE_H
