#ifndef READCORE_TESTS_VIDIVUVO_SERVICE_LIBRARYTESTHOME_H
#define READCORE_TESTS_VIDIVUVO_SERVICE_LIBRARYTESTHOME_H

#include <memory>

#include <QStringList>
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

    // Runs one statement on the program's database file; the first column of every row as text.
    static QStringList sql(const QString& statement) { return sqlOn(AppConfigService::databasePath(), statement); }

    // The columns of a table as "name type", as PRAGMA table_info lists them.
    static QStringList schema(const QString& table)
    {
        return sql("SELECT name || ' ' || type FROM pragma_table_info('" + table + "')");
    }

    std::unique_ptr<AppConfigService> m_config;
};

#endif // READCORE_TESTS_VIDIVUVO_SERVICE_LIBRARYTESTHOME_H
