#ifndef READCORE_TESTS_VIDIVUVO_SERVICE_LIBRARYTESTHOME_H
#define READCORE_TESTS_VIDIVUVO_SERVICE_LIBRARYTESTHOME_H

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <memory>

#include <gtest/gtest.h>

#include "qtreader/common/src/service/AppConfigService.h"
#include "tests/support/TestFiles.h"

// A fixture whose home folder is a fresh temporary folder with loaded settings, so that the database file of
// every table class lies in that folder.
class LibraryTestHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before anything reads the home folder.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(m_home.path()));
        m_config = std::make_unique<AppConfigService>();
        m_config->loadSettings(74);
    }

    void TearDown() override
    {
        m_config.reset();
        qputenv("HOME", m_oldHome);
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

    TempFolder m_home;
    QByteArray m_oldHome;
    std::unique_ptr<AppConfigService> m_config;
};

// Collects what is written to the debug stream while it lives.
class MessageCapture
{
public:
    MessageCapture()
    {
        messages().clear();
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { messages().append(text); }
    QtMessageHandler m_previous;
};

#endif // READCORE_TESTS_VIDIVUVO_SERVICE_LIBRARYTESTHOME_H
