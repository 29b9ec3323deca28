#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_CONFIGDBSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_CONFIGDBSERVICE_H

#include "qtreader/common/src/service/DataBase.h"

// The table `config` (userId, groupName, name, value; key userId + groupName + name) of a database file. Only
// created at start-up; no operation reads or writes its rows. Thread-safety and ownership as DataBase.
class ConfigDBService : public DataBase
{
    Q_OBJECT
public:
    explicit ConfigDBService(const QString& dataBasePath, QObject* parent = nullptr);

    QString getDriverName() override;
    QString getDataBasePath() override;
    // Creates `config` when it is missing; a failure is not reported.
    void createTable() override;
    // Always null: the table has no entity.
    QObject* queryToObject(QSqlQuery& query) override;

private:
    const QString m_path;
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_CONFIGDBSERVICE_H
