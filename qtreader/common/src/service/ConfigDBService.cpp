/*
 * Provides a DataBase on a file path given at construction instead of the shared one.
 * createTable() runs a single CREATE TABLE IF NOT EXISTS through runOperation with a uniquely
 * named connection and ignores the result. No rows are ever mapped to objects.
 */
#include "qtreader/common/src/service/ConfigDBService.h"

ConfigDBService::ConfigDBService(const QString& dataBasePath, QObject* parent)
    : DataBase(parent)
    , m_path(dataBasePath)
{ }

QString ConfigDBService::getDriverName()
{
    return QStringLiteral("QSQLITE");
}

QString ConfigDBService::getDataBasePath()
{
    return m_path;
}

void ConfigDBService::createTable()
{
    runOperation(QStringLiteral("ConfigDBService_createTable"), [](QSqlDatabase& database) {
        QSqlQuery query(database);
        // The composite primary key allows one value per user, group and name. The exec result is
        // discarded, so an existing or failed table looks the same to the caller.
        static_cast<void>(query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS config (userId varchar, ")
                                     + QStringLiteral("groupName varchar, name varchar, value varchar, ")
                                     + QStringLiteral("PRIMARY KEY(userId, groupName, name))")));
    });
}

QObject* ConfigDBService::queryToObject(QSqlQuery&)
{
    return nullptr;
}
