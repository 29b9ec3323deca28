/*
 * Tests the start service against a fresh temporary home folder. The first run creates the data
 * folders, the settings file and the database tables, and a second run keeps the rows already
 * stored. Each run rotates the log files one step. Messages logged after a run, from any thread,
 * go into the current plain log file.
 */
#include "VidivuVO/main/AppInitService.h"

#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/DataBase.h"
#include "tests/VidivuVO/AppTestHome.h"

namespace {

class AppInitServiceTest : public AppTestHome
{
protected:
    // Resources are registered once for the whole suite, before any test runs the service.
    static void SetUpTestSuite() { AppResourceService::initResources(); }
    void TearDown() override
    {
        // Log writing stops before the home folder is restored, so no later message is written
        // into this test's temporary folder.
        AppInitService::stopWritingLogFile();
        AppTestHome::TearDown();
    }

    QString logPath(const char* name) const { return dataPath(QStringLiteral("log/") + QString::fromLatin1(name)); }

    // The log file's text; "-" when it does not exist.
    QString logText(const char* name) const
    {
        QFile file(logPath(name));
        // A file that cannot be opened reads as "-", the same mark the rotation cases use for a
        // missing file.
        if (!file.open(QIODevice::ReadOnly)) {
            return QStringLiteral("-");
        }
        return QString::fromUtf8(file.readAll());
    }
};

TEST_F(AppInitServiceTest, FirstStartCreatesDataFolderSettingsAndTables)
{
    AppConfigService config;
    AppInitService service(&config);
    // The spy counts initFinish emissions, and one run must emit it exactly once.
    QSignalSpy finished(&service, &AppInitService::initFinish);
    service.run();

    EXPECT_EQ(finished.count(), 1);
    for (const char* folder : {"config", "log", "reader/bp", "reader/btp", "reader/audio", "reader/bookdata"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(QFileInfo(dataPath(QString::fromLatin1(folder))).isDir());
    }
    EXPECT_TRUE(QFileInfo::exists(appConfigPath()));
    EXPECT_EQ(AppConfigService::databasePath(), AppConfigService::dataRoot() + QStringLiteral("/data"));
    // The highlight table, created later when a book opens, goes into the same file.
    EXPECT_EQ(DataBase::readerDataBasePath(), AppConfigService::databasePath());
    // The list is ordered by SQLite's default binary comparison, so "Category" sorts before "book"
    // because uppercase letters come first.
    EXPECT_EQ(tables(), (QStringList {"Category", "book", "config", "user"}));

    // A second start keeps what the tables hold.
    const QString database = dataPath(QStringLiteral("data"));
    // The config table takes four values per row. Exactly one row after the second start shows
    // that the table's rows were kept.
    sqlOn(database, QStringLiteral("INSERT INTO config VALUES ('7', 'g', 'n', 'v')"));
    AppInitService(&config).run();
    EXPECT_EQ(sqlOn(database, QStringLiteral("SELECT COUNT(*) FROM config")), QStringList {QStringLiteral("1")});
}

TEST_F(AppInitServiceTest, LogFilesRotateOneStepAtEachStart)
{
    const struct
    {
        const char* name;
        // Texts of Lumivel.log, Lumivel_2.log and Lumivel_3.log before and after; "-" for no file.
        const char* before[3];
        const char* after[3];
    } kCases[] = {
        {"all three", {"plain", "two", "three"}, {"-", "plain", "two"}},
        {"only the plain file", {"plain", "-", "-"}, {"-", "plain", "-"}},
        {"files 2 and 3", {"-", "two", "three"}, {"-", "-", "two"}},
        {"only file 3", {"-", "-", "three"}, {"-", "-", "-"}},
        {"none", {"-", "-", "-"}, {"-", "-", "-"}},
    };
    const char* const kNames[3] = {"Lumivel.log", "Lumivel_2.log", "Lumivel_3.log"};
    // Each case writes the three files, runs one start and compares the results. For "all three",
    // plain moves to 2, two moves to 3, and three is gone.
    for (const auto& rotation : kCases) {
        SCOPED_TRACE(rotation.name);
        QDir().mkpath(dataPath(QStringLiteral("log")));
        for (int i = 0; i < 3; ++i) {
            // Every file is removed first so that a file from the previous case cannot carry over.
            QFile::remove(logPath(kNames[i]));
            if (QString::fromLatin1(rotation.before[i]) != QLatin1String("-")) {
                QFile file(logPath(kNames[i]));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(rotation.before[i]);
            }
        }
        AppConfigService config;
        AppInitService(&config).run();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(kNames[i]);
            // The plain file is absent after a start in every case; it only appears once something
            // is logged.
            EXPECT_EQ(logText(kNames[i]), QString::fromLatin1(rotation.after[i]));
        }
        // Numbering goes from the plain file straight to _2, so no _1 file may appear.
        EXPECT_FALSE(QFileInfo::exists(dataPath(QStringLiteral("log/Lumivel_1.log"))));
    }
}

// A start writes the program's messages, from any thread, into the new log file; the next start moves that text
// to file 2 and writes into a new plain file.
TEST_F(AppInitServiceTest, MessagesOfAnyThreadGoToTheCurrentLogFile)
{
    AppConfigService config;
    AppInitService(&config).run();
    qWarning("first start: a warning");
    std::thread([] { qDebug("first start: from another thread"); }).join();
    const QString first = logText("Lumivel.log");
    // Each line carries the level word and the message, and ends with a newline.
    EXPECT_TRUE(first.contains(QStringLiteral(" warning first start: a warning\n"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral(" debug first start: from another thread\n"))) << first.toStdString();

    AppInitService(&config).run();
    qInfo("second start");
    // startsWith allows for lines written to the first file after `first` was read.
    EXPECT_TRUE(logText("Lumivel_2.log").startsWith(first));
    EXPECT_TRUE(logText("Lumivel.log").contains(QStringLiteral(" info second start\n")));
    EXPECT_FALSE(logText("Lumivel.log").contains(QStringLiteral("first start")));
}

} // namespace
