/*
 * Tests the crash handler in three steps. It checks the UTC dump-file names and the configurations
 * that install refuses. It then starts the crash child in each crash mode and reads back four log
 * lines on stderr, one time-named dump and the notice process's marker file. Each child run gets
 * its own temporary home. The last test starts the child as if it were already a notice process
 * and checks that exactly one process ends.
 */
#include "platform/crash/CrashHandler.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/support/ProcessTree.h"
#include "tests/support/TestFiles.h"

namespace {

// timegm reads the fields as UTC, so the expected names do not depend on the machine's time zone.
long long secondsOf(int year, int month, int day, int hour, int minute, int second)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<long long>(timegm(&fields));
}

TEST(CrashHandlerTest, DumpFileNames)
{
    struct Case
    {
        long long seconds;
        const char* name;
    };
    // The leap day, the far-future date and -1 (one second before 1970) show that the name is a
    // UTC calendar time, including for negative seconds.
    const Case cases[] = {
        {secondsOf(2024, 3, 5, 14, 7, 9), "2024_03_05_14_07_09.dmp"},
        {0, "1970_01_01_00_00_00.dmp"},
        {secondsOf(2024, 2, 29, 23, 59, 59), "2024_02_29_23_59_59.dmp"},
        {secondsOf(2000, 3, 1, 0, 0, 0), "2000_03_01_00_00_00.dmp"},
        {secondsOf(2100, 12, 31, 12, 0, 1), "2100_12_31_12_00_01.dmp"},
        {-1, "1969_12_31_23_59_59.dmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name is 23 characters, so 32 leaves room for the terminator.
        char name[32];
        EXPECT_EQ(formatDumpFileName(c.seconds, name, sizeof(name)), std::strlen(c.name));
        EXPECT_STREQ(name, c.name);
    }
    char small[10];
    // A buffer too small for the name gives 0 and an empty string, not a truncated name.
    EXPECT_EQ(formatDumpFileName(0, small, sizeof(small)), 0u);
    EXPECT_STREQ(small, "");
}

TEST(CrashHandlerTest, ConfigurationsThatDoNotFitAreRefused)
{
    CrashHandlerConfig config;
    // The refused cases are an empty dump folder, a very long folder path, 16 notice arguments,
    // and one very long notice argument.
    EXPECT_FALSE(installCrashHandler(config)); // no dump folder
    config.dumpFolder = "/tmp/" + std::string(5000, 'x');
    EXPECT_FALSE(installCrashHandler(config));
    config.dumpFolder = "/tmp/dumps";
    config.noticeCommand.assign(16, "argument");
    EXPECT_FALSE(installCrashHandler(config));
    config.noticeCommand = {"program", std::string(5000, 'y')};
    EXPECT_FALSE(installCrashHandler(config));
}

TEST(CrashHandlerTest, ProgramPath)
{
    const std::string path = currentProgramPath();
    EXPECT_FALSE(path.empty());
    EXPECT_NE(path.find(LUMIVEL_TEST_PROGRAM), std::string::npos);
}

// Each case holds the expected values for one crash mode. signalLine must appear in the dump.
// code, flag and parameters are the expected errCode, errFlag and errPara log values. address is
// the exact errAddr, or null to check only whether errAddr is non-zero.
struct CrashCase
{
    const char* mode;
    const char* signalLine;
    const char* code;
    const char* flag;
    const char* parameters;
    bool addressKnown; // a fault address other than 0 (its value depends on the run)
    const char* address;
};

// A crash child per case, with its own home: the data folder exists, the dump folder does not.
class CrashChildTest : public ::testing::TestWithParam<CrashCase>
{
protected:
    void runChild(const QString& mode, const QString& dumpFolder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The sanitizer's own fatal-signal handlers would otherwise take the crash.
        environment.insert("ASAN_OPTIONS",
                           "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
                           "handle_abort=0:detect_leaks=0");
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(LUMIVEL_CRASH_CHILD), {mode, dumpFolder, marker});
        ASSERT_TRUE(child.waitForFinished(60000));
        // Reads only the child's stderr, which is where the checked log lines appear.
        log = QString::fromUtf8(child.readAllStandardError());
    }

    TempFolder home;
    // The crash child writes a ".part" file and renames it to this path. Once the marker exists,
    // its whole content is there.
    QString marker = QString::fromStdString(home.filePath("notice-started"));
    QProcess child;
    QString log;
};

TEST_P(CrashChildTest, WritesOneDumpTheFourLogLinesAndStartsTheNotice)
{
    const CrashCase& c = GetParam();
    const QString dataFolder = QString::fromStdString(home.filePath(".lumivel"));
    // Only the data folder is created; the handler is expected to create the final "dmp" folder
    // itself. The test without a data folder shows it does not create missing parents.
    ASSERT_TRUE(QDir().mkpath(dataFolder));
    const QString dumpFolder = dataFolder + QStringLiteral("/dmp/");
    // One second of slack on each side lets the whole-second name fall inside the window.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    runChild(QString::fromLatin1(c.mode), dumpFolder);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // The child must still end by a signal after the handler has run.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << log.toStdString();

    EXPECT_TRUE(log.contains(QStringLiteral("errCode: %1\n").arg(QLatin1String(c.code)))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("errFlag: %1\n").arg(QLatin1String(c.flag)))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("errPara: %1\n").arg(QLatin1String(c.parameters)))) << log.toStdString();
    const QRegularExpressionMatch address = QRegularExpression(QStringLiteral("errAddr: ([0-9a-f]+)\n")).match(log);
    ASSERT_TRUE(address.hasMatch()) << log.toStdString();
    if (c.address != nullptr) {
        EXPECT_EQ(address.captured(1), QLatin1String(c.address));
    } else {
        EXPECT_EQ(address.captured(1) != QLatin1String("0"), c.addressKnown) << log.toStdString();
    }
    // This line appears when the dump file could not be opened.
    EXPECT_FALSE(log.contains(QStringLiteral("hDumpFile == null")));

    const QStringList files = QDir(dumpFolder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString name = files.first();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}\\.dmp$")).match(name).hasMatch());
    const QDateTime named = QDateTime::fromString(name.chopped(4), QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    EXPECT_TRUE(named >= before && named <= after) << name.toStdString();

    const QString dump = QString::fromStdString(readWholeFile((dumpFolder + name).toStdString()));
    EXPECT_TRUE(dump.contains(QLatin1String(c.signalLine))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("backtrace:\n"))) << dump.toStdString();
    EXPECT_GT(dump.count(QLatin1Char('\n')), 8) << dump.toStdString();

    // The notice runs as a new process: the program again in notice mode, marked as the notice process.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return QFile::exists(marker); }, 30000));
    // The expected marker holds the notice arguments after the program path, one per line, then
    // the notice-process variable set to 1.
    EXPECT_EQ(QString::fromStdString(readWholeFile(marker.toStdString())),
              QStringLiteral("notice\n--crash-notice\n") + marker
                  + QStringLiteral("\nLUMIVEL_CRASH_NOTICE_PROCESS=1\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashChildTest,
                         ::testing::Values(CrashCase {"segv", "signal: 11 (SIGSEGV)", "b", "1", "1", true, "10"},
                                           CrashCase {"bus", "signal: 7 (SIGBUS)", "7", "2", "1", true, nullptr},
                                           CrashCase {"ill", "signal: 4 (SIGILL)", "4", "2", "1", true, nullptr},
                                           CrashCase {"fpe", "signal: 8 (SIGFPE)", "8", "fffffffa", "0", false, "0"},
                                           CrashCase {"abort", "signal: 6 (SIGABRT)", "6", "fffffffa", "0", false, "0"},
                                           CrashCase {"terminate", "signal: 6 (SIGABRT)", "6", "fffffffa", "0", false,
                                                      "0"}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.mode); });

TEST_F(CrashChildTest, TerminateNamesTheEscapedException)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.filePath(".lumivel"))));
    runChild(QStringLiteral("terminate"), QString::fromStdString(home.filePath(".lumivel/dmp")));
    // The log is expected to include the escaped exception's message.
    EXPECT_TRUE(log.contains(QStringLiteral("terminate called after an exception: boom"))) << log.toStdString();
}

TEST_F(CrashChildTest, WithoutTheDataFolderNoDumpIsWrittenButTheNoticeStarts)
{
    // The parent "missing" does not exist, so no dump can be written. The notice must start
    // anyway.
    const QString dumpFolder = QString::fromStdString(home.filePath("missing/dmp/"));
    runChild(QStringLiteral("segv"), dumpFolder);
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(log.contains(QStringLiteral("errCode: b\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("hDumpFile == null\n"))) << log.toStdString();
    EXPECT_FALSE(QDir(dumpFolder).exists());
    EXPECT_TRUE(QTest::qWaitFor([this]() { return QFile::exists(marker); }, 30000));
}

// A process that was started as the notice of an earlier crash and crashes itself writes its dump and ends;
// it starts no further notice, so one crash can never turn into a chain of processes.
TEST(CrashHandlerNoticeProcess, CrashWritesItsDumpAndStartsNoFurtherProcess)
{
    TempFolder home;
    const std::string dumpFolder = home.filePath("dmp");
    const std::string marker = home.filePath("notice-started");
    const std::string log = home.filePath("log.txt");
    ProcessTree tree;
    // The environment marks the child as a notice process.
    const pid_t child = tree.start(LUMIVEL_CRASH_CHILD, {"segv", dumpFolder, marker},
                                   {"LUMIVEL_CRASH_NOTICE_PROCESS=1",
                                    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
                                    "handle_abort=0:detect_leaks=0"},
                                   log);
    ASSERT_NE(child, 0);
    const std::vector<ProcessTree::Ended> ended = tree.waitForAll(5);

    // Exactly one process ending, the child itself by SIGSEGV, with no marker file, shows that no
    // notice process was started.
    ASSERT_EQ(ended.size(), 1u) << readWholeFile(log);
    EXPECT_EQ(ended[0].pid, child);
    EXPECT_TRUE(WIFSIGNALED(ended[0].status));
    EXPECT_EQ(WTERMSIG(ended[0].status), SIGSEGV);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(marker)));
    const QStringList dumps = QDir(QString::fromStdString(dumpFolder)).entryList(QDir::Files);
    ASSERT_EQ(dumps.size(), 1) << readWholeFile(log);
    EXPECT_NE(readWholeFile(dumpFolder + "/" + dumps.first().toStdString()).find("signal: 11 (SIGSEGV)"),
              std::string::npos);
}

} // namespace
