#include "qtreader/common/src/ui/CrashUIService.h"

#include <csignal>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "qtreader/common/src/ui/SvgWidget.h"
#include "tests/support/ProcessTree.h"
#include "tests/support/TestFiles.h"

namespace {

TEST(CrashUIServiceTest, NoticeModeArgument)
{
    char program[] = "Lumivel";
    char notice[] = "--crash-notice";
    char other[] = "--other";
    char* withNotice[] = {program, other, notice};
    char* without[] = {program, other};
    EXPECT_TRUE(CrashUIService::isCrashNoticeMode(3, withNotice));
    EXPECT_FALSE(CrashUIService::isCrashNoticeMode(2, without));
    EXPECT_EQ(CrashUIService::noticeModeArgument(), QStringLiteral("--crash-notice"));
}

TEST(CrashUIServiceTest, NoticeShowsItsTextsAndPictures)
{
    bool inspected = false;
    QTimer::singleShot(0, qApp, [&]() {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        inspected = true;
        auto* title = dialog->findChild<QLabel*>(QStringLiteral("crashTitle"));
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("crashMessage"));
        auto* close = dialog->findChild<QPushButton*>(QStringLiteral("crashCloseButton"));
        auto* icon = dialog->findChild<SvgWidget*>(QStringLiteral("crashIcon"));
        auto* panel = dialog->findChild<QWidget*>(QStringLiteral("crashPanel"));
        ASSERT_TRUE(title && message && close && icon && panel);
        EXPECT_EQ(title->text(), QStringLiteral("温馨提示"));
        EXPECT_EQ(message->text(), QStringLiteral("软件遇到异常, 请联系客服\n"));
        EXPECT_EQ(close->text(), QStringLiteral("关闭(Close)"));
        EXPECT_EQ(close->size(), QSize(280, 24));
        EXPECT_EQ(panel->size(), QSize(340, 300));
        EXPECT_EQ(icon->getNormalFile(), QStringLiteral(":/newbookshelf/newbookshelf/error_hint_2.svg"));
        EXPECT_TRUE(QFile::exists(icon->getNormalFile()));
        // The support-contact pictures exist.
        int pictures = 0;
        for (SvgWidget* picture : dialog->findChildren<SvgWidget*>()) {
            if (picture->size() == QSize(100, 100)) {
                EXPECT_TRUE(QFile::exists(picture->getNormalFile()));
                ++pictures;
            }
        }
        EXPECT_EQ(pictures, 2);
        close->click();
    });
    EXPECT_EQ(CrashUIService::runCrashNotice(), 0);
    EXPECT_TRUE(inspected);
}

// The whole road: a child installs the crash handler as the application does and crashes; the handler writes
// the dump into H/.lumivel/dmp/ and starts the child again in notice mode, which shows the notice and records
// its texts.
TEST(CrashUIServiceTest, CrashingProgramWritesADumpAndShowsTheNoticeInANewProcess)
{
    TempFolder home;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.filePath(".lumivel"))));
    const QString record = QString::fromStdString(home.filePath("notice.txt"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.path()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LUMIVEL_NOTICE_RECORD", record);
    // The sanitizer's own fatal-signal handlers would otherwise take the crash; no leak report for a crash.
    environment.insert("ASAN_OPTIONS",
                       "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:"
                       "handle_sigill=0:detect_leaks=0");
    QProcess child;
    child.setProcessEnvironment(environment);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    child.start(QStringLiteral(LUMIVEL_CRASH_NOTICE_CHILD), {QStringLiteral("--crash-now")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QString log = QString::fromUtf8(child.readAllStandardError());
    EXPECT_TRUE(log.contains(QStringLiteral("errCode: b\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("errAddr: 10\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("errFlag: 1\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("errPara: 1\n"))) << log.toStdString();

    QDir dumps(QString::fromStdString(home.filePath(".lumivel/dmp")));
    const QStringList files = dumps.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QRegularExpression pattern(QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}\\.dmp$"));
    EXPECT_TRUE(pattern.match(files.first()).hasMatch()) << files.first().toStdString();
    const QDateTime named = QDateTime::fromString(files.first().chopped(4), QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    EXPECT_TRUE(named >= before && named <= after) << files.first().toStdString();

    // The notice process records its texts and closes itself.
    // (The record is renamed into place once complete.)
    ASSERT_TRUE(QTest::qWaitFor([&record]() { return QFile::exists(record); }, 60000));
    const QString texts = QString::fromUtf8(QByteArray::fromStdString(readWholeFile(record.toStdString())));
    EXPECT_EQ(texts, QStringLiteral("温馨提示|软件遇到异常, 请联系客服\n|关闭(Close)\n"));
}

// The pids named in the "process: " lines of the dumps in `folder`.
QList<qint64> dumpedProcesses(const QString& folder)
{
    QList<qint64> pids;
    const QRegularExpression line(QStringLiteral("\nprocess: (\\d+)\n"));
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const QString dump = QString::fromStdString(readWholeFile((folder + QLatin1Char('/') + name).toStdString()));
        const QRegularExpressionMatch match = line.match(dump);
        if (match.hasMatch()) {
            pids << match.captured(1).toLongLong();
        }
    }
    return pids;
}

// A notice process that crashes writes its dump and ends: it never starts another notice, whether it was
// started by the handler after a crash or by hand with the notice-mode argument. Every process the child
// starts, detached or not, is waited for; a chain would show as more processes (and is cut off after five).
TEST(CrashUIServiceTest, ACrashInNoticeModeWritesItsDumpAndStartsNoFurtherProcess)
{
    const struct
    {
        const char* name;
        const char* argument;
        std::size_t processes;
    } kCases[] = {
        {"a crash, then a crash of its notice", "--crash-now", 2},
        {"the notice mode started by hand", "--crash-notice", 1},
    };
    for (const auto& run : kCases) {
        SCOPED_TRACE(run.name);
        TempFolder home;
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.filePath(".lumivel"))));
        const std::string log = home.filePath("log.txt");
        ProcessTree tree;
        const pid_t child = tree.start(LUMIVEL_CRASH_NOTICE_CHILD, {run.argument},
                                       {"HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen", "LUMIVEL_NOTICE_CRASHES=1",
                                        "LUMIVEL_CRASH_NOTICE_PROCESS",
                                        "ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:"
                                        "handle_sigill=0:detect_leaks=0"},
                                       log);
        ASSERT_NE(child, 0);
        const std::vector<ProcessTree::Ended> ended = tree.waitForAll(5);

        ASSERT_EQ(ended.size(), run.processes) << readWholeFile(log);
        for (const ProcessTree::Ended& process : ended) {
            EXPECT_TRUE(WIFSIGNALED(process.status) && WTERMSIG(process.status) == SIGSEGV) << process.status;
        }
        // The last process is the notice: its dump is there (a crash within the same second overwrites the
        // dump of the one before).
        const QList<qint64> dumped = dumpedProcesses(QString::fromStdString(home.filePath(".lumivel/dmp")));
        EXPECT_TRUE(dumped.contains(ended.back().pid)) << readWholeFile(log);
    }
}

} // namespace
