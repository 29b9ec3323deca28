/*
 * Supplies DataBase with the SQLite driver and the process-wide database file path from
 * AppConfigService, which stays empty until loadSettings() has run.
 */
#include "qtreader/common/src/service/AbstractDataBase.h"

#include "qtreader/common/src/service/AppConfigService.h"

AbstractDataBase::AbstractDataBase(QObject* parent)
    : DataBase(parent)
{ }

QString AbstractDataBase::getDriverName()
{
    return QStringLiteral("QSQLITE");
}

QString AbstractDataBase::getDataBasePath()
{
    return AppConfigService::databasePath();
}
