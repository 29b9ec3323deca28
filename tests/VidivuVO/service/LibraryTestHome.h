#ifndef READCORE_TESTS_VIDIVUVO_SERVICE_LIBRARYTESTHOME_H
#define READCORE_TESTS_VIDIVUVO_SERVICE_LIBRARYTESTHOME_H

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <memory>

#include <gtest/gtest.h>

#include "qtreader/common/src/service/AppConfigService.h"
#include "tests/VidivuVO/AppTestHome.h"
#include "tests/qtreader/common/service/MessageCapture.h"

// A fixture whose home folder is a fresh temporary folder with loaded settings, so that the database file of
// every table class lies in that folder.
class LibraryTestHome : public AppTestHome
{
protected:
    void SetUp() override
    {
        AppTestHome::SetUp();
        m_config = std::make_unique<AppConfigService>();
        m_config->loadSettings(74);
    }

    void TearDown() override
    {
        m_config.reset();
        AppTestHome::TearDown();
    }

    // Runs one statement on its own connection; the first column of every row as text.
    static QStringList sql(const QString& statement)
    {
        QStringList rows;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "test_sql");
            database.setDatabaseName(AppConfigService::databasePath());
            EXPECT_TRUE(database.open());
            QSqlQuery query(database);
            EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
            while (query.next()) {
                rows << (query.value(0).isNull() ? QStringLiteral("NULL") : query.value(0).toString());
            }
        }
        QSqlDatabase::removeDatabase("test_sql");
        return rows;
    }

    // The columns of a table as "name type" from PRAGMA table_info.
    static QStringList schema(const QString& table)
    {
        QStringList columns;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "test_schema");
            database.setDatabaseName(AppConfigService::databasePath());
            EXPECT_TRUE(database.open());
            QSqlQuery query(database);
            EXPECT_TRUE(query.exec("PRAGMA table_info(" + table + ")"));
            while (query.next()) {
                columns << query.value(1).toString() + " " + query.value(2).toString();
            }
        }
        QSqlDatabase::removeDatabase("test_schema");
        return columns;
    }

    std::unique_ptr<AppConfigService> m_config;
};

#endif // READCORE_TESTS_VIDIVUVO_SERVICE_LIBRARYTESTHOME_H
