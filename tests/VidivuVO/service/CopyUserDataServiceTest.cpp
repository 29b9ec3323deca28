/*
 * Tests moving the user's data from the current storage location to a new folder through the steps
 * copyData, copyBooks, copyCovers and finishMove, which must run in that order. The fixture fills
 * the old location with books, covers, parse data, a sound, the template and a relative link. The
 * tests check that a move copies every file byte for byte, switches the stored location, and
 * removes the old tree only after every step succeeded. Others cover refused targets, targets that
 * reach the old tree through links, files stored during the move, and a run on a thread pool that
 * reports each step to the interface thread.
 */
#include "VidivuVO/service/CopyUserDataService.h"

#include <filesystem>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "tests/VidivuVO/service/LibraryTestHome.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// A storage location (the data root of the test's home) holding books, covers, parse data, a sound and the
// chapter template, and an empty folder to move them to.
class CopyUserDataServiceTest : public LibraryTestHome
{
protected:
    void SetUp() override
    {
        LibraryTestHome::SetUp();
        // Cleaned because the checks compare it with the cleaned stored location and build the
        // refusal cases from it.
        m_old = QDir::cleanPath(AppConfigService::storageLocation());
        m_new = QString::fromStdString(m_target.path());
        // Each entry pairs a path under the location with its bytes; the first is filled from a
        // real test book below. The rest use short texts and cover a name without a dot, a hidden
        // file, a sub-folder and a non-picture with a picture suffix.
        m_books = {
            {"reader/bp/8f14e45fceea167a5a36dedd4bea2543.epub", std::string()},
            {"reader/bp/README", "a file without a dot"},
            {"reader/bp/.hidden", "a hidden file"},
            {"reader/bp/sub/nested.txt", "a file in a sub-folder"},
            {"reader/bp/qr2.png", "not really a picture"},
            {"reader/btp/8f14e45fceea167a5a36dedd4bea2543.jpg", "cover bytes"},
            {"reader/btp/7.icon", "head picture"},
        };
        m_books[0].second = readWholeFile(testDataPath("epub/wasteland.epub"));
        for (const auto& [name, bytes] : m_books) {
            write(m_old, name, bytes);
        }
        write(m_old, "reader/bookdata/parse.cache", "parse data");
        write(m_old, "reader/audio/word.mp3", "sound");
        write(m_old, "xhtml.temp", "template");
        // A relative link next to the book; expectWholeTree checks that it arrives as a link with
        // the same target, not as a copy of the file.
        fs::create_symlink("8f14e45fceea167a5a36dedd4bea2543.epub", (m_old + "/reader/bp/link.epub").toStdString());
    }

    void TearDown() override
    {
        // A move on the pool deletes its service through the event loop.
        QThreadPool::globalInstance()->waitForDone();
        // Only DeferredDelete events are delivered, after the pool has drained, so a self-deleting
        // service is gone before the home is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LibraryTestHome::TearDown();
    }

    static void write(const QString& root, const std::string& name, const std::string& bytes)
    {
        const QString path = root + QLatin1Char('/') + QString::fromStdString(name);
        // Parent folders are created first, so nested names such as "reader/bp/sub/nested.txt" can
        // be written.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // An ASSERT in a void helper returns only from this helper; the test goes on but is marked
        // failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    static std::string read(const QString& root, const std::string& name)
    {
        return readWholeFile((root + QLatin1Char('/') + QString::fromStdString(name)).toStdString());
    }

    // Every book, cover and head picture is in `root` with its original bytes, and the link as it was.
    void expectWholeTree(const QString& root) const
    {
        for (const auto& [name, bytes] : m_books) {
            EXPECT_EQ(read(root, name), bytes) << name;
        }
        // The link must keep the same relative target rather than being resolved into a second
        // copy of the book.
        EXPECT_EQ(fs::read_symlink((root + "/reader/bp/link.epub").toStdString()),
                  fs::path("8f14e45fceea167a5a36dedd4bea2543.epub"));
    }

    bool runSteps(CopyUserDataService& move)
    {
        // Stops at the first failing step, so no later step runs after a failure.
        return move.copyData() && move.copyBooks() && move.copyCovers() && move.finishMove();
    }

    TempFolder m_target;
    QString m_old;
    QString m_new;
    std::vector<std::pair<std::string, std::string>> m_books;
};

TEST_F(CopyUserDataServiceTest, EveryFileArrivesVerifiedThenTheLocationSwitchesAndTheOldTreeGoes)
{
    // An older file of the same name in the target is replaced.
    write(m_new, "reader/bp/README", "stale");
    // Built on the stack and driven by direct calls, so every signal is emitted on this thread and
    // the spies record it at once.
    CopyUserDataService move(m_config.get(), m_new);
    QSignalSpy inits(&move, &CopyUserDataService::init);
    QSignalSpy progress(&move, &CopyUserDataService::progress);
    QSignalSpy results(&move, &CopyUserDataService::result);

    ASSERT_TRUE(runSteps(move));

    expectWholeTree(m_new);
    EXPECT_EQ(AppConfigService::storageLocation(), m_new);
    EXPECT_EQ(appSetting(QStringLiteral("UserFilePathKey")).toString(), m_new);
    EXPECT_FALSE(QFileInfo::exists(m_old + "/reader"));
    EXPECT_FALSE(QFileInfo::exists(m_old + "/xhtml.temp"));
    EXPECT_TRUE(QFileInfo::exists(m_old + "/config")) << "the data folder itself stays";
    // copyData, then the six books (with the link) and the two covers.
    ASSERT_EQ(inits.size(), 3);
    // The counts follow the fixture: five files under reader/bp plus the link make 6, and the two
    // files under reader/btp make 2.
    EXPECT_EQ(inits[0][0].toInt(), 1);
    EXPECT_EQ(inits[1][0].toInt(), 6);
    EXPECT_EQ(inits[2][0].toInt(), 2);
    // One progress signal per book and cover; the sixth carries 6 and the eighth carries 2, so
    // progress counts within each step and starts again for the covers.
    ASSERT_EQ(progress.size(), 8);
    EXPECT_EQ(progress[5][0].toInt(), 6);
    EXPECT_EQ(progress[7][0].toInt(), 2);
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0][0].toBool());
}

TEST_F(CopyUserDataServiceTest, AFileThatCannotBeStoredStopsTheMoveWithNothingSwitchedOrRemoved)
{
    // A folder occupies the name of the third book in name order (".hidden", "8f14...epub", "README", ...).
    QDir().mkpath(m_new + "/reader/bp/README/inside");
    CopyUserDataService move(m_config.get(), m_new);
    QSignalSpy progress(&move, &CopyUserDataService::progress);

    ASSERT_TRUE(move.copyData());
    EXPECT_FALSE(move.copyBooks());
    // Two progress signals, one for each book copied before the blocked one, and none for the
    // failed copy.
    EXPECT_EQ(progress.size(), 2);
    EXPECT_EQ(read(m_new, "reader/bp/.hidden"), "a hidden file") << "what was copied before stays";
    EXPECT_EQ(read(m_new, "reader/bp/8f14e45fceea167a5a36dedd4bea2543.epub"), m_books[0].second);
    // After a failed step every later step refuses, so the location stays and the old files are
    // untouched.
    EXPECT_FALSE(move.finishMove());
    EXPECT_FALSE(move.switchLocation());
    EXPECT_FALSE(move.removeOldFiles());

    EXPECT_EQ(QDir::cleanPath(AppConfigService::storageLocation()), m_old);
    expectWholeTree(m_old);
    EXPECT_EQ(read(m_old, "reader/bookdata/parse.cache"), "parse data");
    EXPECT_EQ(read(m_old, "xhtml.temp"), "template");
}

TEST_F(CopyUserDataServiceTest, StepsOutOfOrderSwitchNothing)
{
    CopyUserDataService skipped(m_config.get(), m_new);
    EXPECT_FALSE(skipped.copyBooks()) << "no checked target yet";
    ASSERT_TRUE(skipped.copyData());
    ASSERT_TRUE(skipped.copyBooks());
    EXPECT_FALSE(skipped.finishMove()) << "the covers were not copied";
    // A refused finish leaves the stored location unchanged.
    EXPECT_EQ(QDir::cleanPath(AppConfigService::storageLocation()), m_old);
    expectWholeTree(m_old);
}

TEST_F(CopyUserDataServiceTest, TargetsInsideTheCurrentLocationOrWithADelimiterAreRefused)
{
    QDir().mkpath(m_old + "/inside/deeper");
    QDir().mkpath(m_new + "/odd?name");
    QDir().mkpath(m_new + "/plain");
    // A link to the current location from inside the new folder; it must be refused like the
    // location itself, so the check has to see through links.
    fs::create_symlink(m_old.toStdString(), (m_new + "/alias").toStdString());
    using R = CopyUserDataService::Refusal;
    // Empty, missing or file targets give Missing; the location itself, anything below it and
    // links to it give InsideCurrent; a question mark gives Delimiter; a plain folder and the
    // location's parent are allowed.
    const struct
    {
        const char* name;
        QString target;
        R refusal;
    } cases[] = {
        {"empty", QString(), R::Missing},
        {"no such folder", m_new + "/absent", R::Missing},
        {"a file", m_old + "/xhtml.temp", R::Missing},
        {"the current location", m_old, R::InsideCurrent},
        {"the current location with a slash", m_old + "/", R::InsideCurrent},
        {"inside it", m_old + "/inside/deeper", R::InsideCurrent},
        {"inside its reader tree", m_old + "/reader/bp", R::InsideCurrent},
        {"a link to it", m_new + "/alias", R::InsideCurrent},
        {"with a question mark", m_new + "/odd?name", R::Delimiter},
        {"elsewhere", m_new + "/plain", R::None},
        {"the parent of the current location", QFileInfo(m_old).path(), R::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // checkTarget is static and takes the current location explicitly, so each case runs
        // without building a service.
        EXPECT_EQ(CopyUserDataService::checkTarget(m_old, c.target), c.refusal);
    }
    // copyData refuses the same way, before anything is copied.
    CopyUserDataService inside(m_config.get(), m_old + "/inside");
    QSignalSpy inits(&inside, &CopyUserDataService::init);
    EXPECT_FALSE(inside.copyData());
    EXPECT_FALSE(inside.copyBooks());
    EXPECT_TRUE(inits.isEmpty());
    // Nothing was created inside the current location, so the refusal came before any copy.
    EXPECT_FALSE(QFileInfo::exists(m_old + "/inside/reader"));
}

TEST_F(CopyUserDataServiceTest, TheCurrentFolderUnderAnotherPathIsNeverCopiedOntoItselfNorRemoved)
{
    // Each target reaches (part of) the current tree through a link, as a bind mount would: a copy "onto itself"
    // passes any comparison of contents.
    const auto link = [](const QString& to, const QString& at) {
        QDir().mkpath(QFileInfo(at).path());
        fs::create_symlink(to.toStdString(), at.toStdString());
    };
    const struct
    {
        const char* name;
        // Run before the move, or between the copies and the switch.
        std::function<void(const QString& target)> before;
        std::function<void(const QString& target)> afterCopies;
    } cases[] = {
        {"the target's reader folder is the current one",
         [&](const QString& target) { link(m_old + "/reader", target + "/reader"); }, nullptr},
        {"its book folder is the current one",
         [&](const QString& target) { link(m_old + "/reader/bp", target + "/reader/bp"); }, nullptr},
        {"a folder among the books is the current one",
         [&](const QString& target) { link(m_old + "/reader/bp/sub", target + "/reader/bp/sub"); }, nullptr},
        {"the target's reader folder lies inside the current tree (the old tree's removal would take the copies)",
         [&](const QString& target) {
             QDir().mkpath(m_old + "/reader/bookdata/inner");
             link(m_old + "/reader/bookdata/inner", target + "/reader");
         },
         nullptr},
        {"the copies come to lie inside the current tree after they were made", nullptr,
         [&](const QString& target) {
             // Moves the finished copies into the old tree and links them back, so the target path
             // still shows the copies although removing the old tree would delete them.
             ASSERT_TRUE(QDir().rename(target + "/reader", m_old + "/reader/bookdata/moved"));
             link(m_old + "/reader/bookdata/moved", target + "/reader");
         }},
        {"the reader folder becomes the current one after the copies", nullptr,
         [&](const QString& target) {
             // Replaces the copies with a link to the old reader folder, so any comparison of
             // contents would find them identical.
             QDir(target + "/reader").removeRecursively();
             link(m_old + "/reader", target + "/reader");
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh numbered target per case keeps one case's links out of the next.
        const QString target = m_new + QStringLiteral("/case%1").arg(++n);
        QDir().mkpath(target);
        if (c.before) {
            c.before(target);
        }
        CopyUserDataService move(m_config.get(), target);
        // Some cases are already refused at a copy step; afterCopies cases first require all
        // copies to have succeeded.
        const bool copied = move.copyData() && move.copyBooks() && move.copyCovers();
        if (c.afterCopies) {
            ASSERT_TRUE(copied);
            c.afterCopies(target);
        }
        // Either a copy step or finishMove must refuse; both passing fails the case.
        EXPECT_FALSE(copied && move.finishMove());

        expectWholeTree(m_old);
        EXPECT_EQ(read(m_old, "reader/bookdata/parse.cache"), "parse data");
        // Each case starts from the old location; this resets it whichever way the case ended.
        ASSERT_TRUE(m_config->setStorageLocation(m_old));
    }
}

TEST_F(CopyUserDataServiceTest, ABookStoredInTheOldFoldersAfterTheCopiesMovesBeforeTheOldTreeGoes)
{
    CopyUserDataService move(m_config.get(), m_new);
    ASSERT_TRUE(move.copyData() && move.copyBooks() && move.copyCovers());
    // Stored by an add or a download that was under way when the move began.
    write(m_old, "reader/bp/late.epub", "added during the move");
    write(m_old, "reader/btp/late.jpg", "its cover");

    // finishMove must copy files that appeared in the old folders after the copy steps before it
    // removes the old tree; both late files are checked below.
    ASSERT_TRUE(move.finishMove());

    EXPECT_EQ(read(m_new, "reader/bp/late.epub"), "added during the move");
    EXPECT_EQ(read(m_new, "reader/btp/late.jpg"), "its cover");
    expectWholeTree(m_new);
    EXPECT_FALSE(QFileInfo::exists(m_old + "/reader"));
}

TEST_F(CopyUserDataServiceTest, EmptyFoldersCopyNothingAndSucceed)
{
    // With no reader folder the book and cover steps find nothing, yet each still emits init with
    // 0 and the move completes.
    QDir(m_old + "/reader").removeRecursively();
    CopyUserDataService move(m_config.get(), m_new);
    QSignalSpy inits(&move, &CopyUserDataService::init);
    QSignalSpy progress(&move, &CopyUserDataService::progress);
    ASSERT_TRUE(runSteps(move));
    ASSERT_EQ(inits.size(), 3);
    EXPECT_EQ(inits[1][0].toInt(), 0);
    EXPECT_EQ(inits[2][0].toInt(), 0);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(AppConfigService::storageLocation(), m_new);
}

// What a move on the pool reported on the interface thread, in arrival order.
struct Report
{
    QString what;
    int step;
    bool ok;
    // Whether the slot ran on the application's main thread, which shows that a signal from the
    // pool was queued.
    bool onInterfaceThread;
};

// Collects the service's stepFinished and result signals; it lives on the test's thread, so when
// the service emits from the pool the connections deliver through this thread's event loop.
class MoveRecorder : public QObject
{
public:
    explicit MoveRecorder(CopyUserDataService* move)
    {
        connect(move, &CopyUserDataService::stepFinished, this,
                [this](int step, bool ok) { add(QStringLiteral("step"), step, ok); });
        connect(move, &CopyUserDataService::result, this, [this](bool ok) { add(QStringLiteral("result"), -1, ok); });
    }
    void add(const QString& what, int step, bool ok)
    {
        reports.push_back({what, step, ok, QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
    std::vector<Report> reports;
};

TEST_F(CopyUserDataServiceTest, OnThePoolTheStepsReportQueuedAndTheSwitchFollowsTheCopies)
{
    QThreadPool pool;
    // The QPointer becomes null when the service deletes itself, which is what the wait below
    // watches.
    QPointer<CopyUserDataService> move = new CopyUserDataService(m_config.get(), m_new);
    MoveRecorder recorder(move);
    // isMoveRunning is static: false before start, true right after it, and false again once the
    // service is gone.
    EXPECT_FALSE(CopyUserDataService::isMoveRunning());
    move->start(&pool);
    EXPECT_TRUE(CopyUserDataService::isMoveRunning());
    // qWaitFor spins this thread's event loop, which delivers the queued reports while it waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return move.isNull(); }, 60000)) << "the service deletes itself at the end";
    EXPECT_FALSE(CopyUserDataService::isMoveRunning());

    // Three step reports numbered 0 to 2, then the result, then step 3; a different order or count
    // fails the test.
    const std::vector<std::pair<QString, int>> expected {
        {QStringLiteral("step"), 0},    {QStringLiteral("step"), 1}, {QStringLiteral("step"), 2},
        {QStringLiteral("result"), -1}, {QStringLiteral("step"), 3},
    };
    ASSERT_EQ(recorder.reports.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder.reports[i].what, expected[i].first);
        EXPECT_EQ(recorder.reports[i].step, expected[i].second);
        EXPECT_TRUE(recorder.reports[i].ok);
        EXPECT_TRUE(recorder.reports[i].onInterfaceThread);
    }
    expectWholeTree(m_new);
    EXPECT_EQ(AppConfigService::storageLocation(), m_new);
    EXPECT_FALSE(QFileInfo::exists(m_old + "/reader"));
}

TEST_F(CopyUserDataServiceTest, OnThePoolAFailureEndsTheMoveAtItsStep)
{
    // A folder where the cover "7.icon" must go makes the cover step fail after the data and book
    // steps have succeeded.
    QDir().mkpath(m_new + "/reader/btp/7.icon");
    QThreadPool pool;
    QPointer<CopyUserDataService> move = new CopyUserDataService(m_config.get(), m_new);
    MoveRecorder recorder(move);
    move->start(&pool);
    ASSERT_TRUE(QTest::qWaitFor([&] { return move.isNull(); }, 60000));

    // Three reports only: two successes and the failed cover step, with no result and no later
    // step.
    ASSERT_EQ(recorder.reports.size(), 3U);
    EXPECT_TRUE(recorder.reports[0].ok);
    EXPECT_TRUE(recorder.reports[1].ok);
    EXPECT_EQ(recorder.reports[2].step, CopyUserDataService::CopyCoversStep);
    EXPECT_FALSE(recorder.reports[2].ok);
    // The location is not switched and the old tree stays whole.
    EXPECT_EQ(QDir::cleanPath(AppConfigService::storageLocation()), m_old);
    expectWholeTree(m_old);
}

} // namespace
