#ifndef READCORE_TESTS_VIDIVUVO_APPTESTHOME_H
#define READCORE_TESTS_VIDIVUVO_APPTESTHOME_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPair>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

// A fixture whose home folder H is a fresh temporary folder, so that the program's data folder H/.lumivel/ and
// everything in it belong to the test.
class AppTestHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before anything reads the home folder.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(m_home.path()));
    }

    void TearDown() override { qputenv("HOME", m_oldHome); }

    // H/.lumivel/ + relative.
    QString dataPath(const QString& relative) const
    {
        return QString::fromStdString(m_home.path()) + QStringLiteral("/.lumivel/") + relative;
    }

    QString appConfigPath() const { return dataPath(QStringLiteral("config/AppConfig.ini")); }

    // Writes keys of group "app" into "AppConfig.ini", as an earlier run would have left them.
    void writeAppSettings(const QList<QPair<QString, QVariant>>& values) const
    {
        QDir().mkpath(dataPath(QStringLiteral("config")));
        QSettings settings(appConfigPath(), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("app"));
        for (const auto& value : values) {
            settings.setValue(value.first, value.second);
        }
        settings.endGroup();
        settings.sync();
    }

    // A key of group "app" as the file holds it now.
    QVariant appSetting(const QString& key) const
    {
        QSettings settings(appConfigPath(), QSettings::IniFormat);
        return settings.value(QStringLiteral("app/") + key);
    }

    // Runs one statement on its own connection to `databaseFile`; the first column of every row as text ("NULL"
    // for a null value).
    static QStringList sqlOn(const QString& databaseFile, const QString& statement)
    {
        QStringList rows;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test_sql"));
            database.setDatabaseName(databaseFile);
            EXPECT_TRUE(database.open());
            QSqlQuery query(database);
            EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
            while (query.next()) {
                rows << (query.value(0).isNull() ? QStringLiteral("NULL") : query.value(0).toString());
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test_sql"));
        return rows;
    }

    // The names of the tables in the database file H/.lumivel/data, sorted; none when there is no such file
    // (which this check does not create).
    QStringList tables() const
    {
        const QString database = dataPath(QStringLiteral("data"));
        if (!QFile::exists(database)) {
            return QStringList();
        }
        return sqlOn(database, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    }

    TempFolder m_home;
    QByteArray m_oldHome;
};

#endif // READCORE_TESTS_VIDIVUVO_APPTESTHOME_H
