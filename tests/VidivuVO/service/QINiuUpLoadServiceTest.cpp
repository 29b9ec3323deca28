/*
 * Tests QINiuUpLoadService, a pool task that sends one local file to the cloud host in blocks
 * split into chunks, reports progress and ends with one success or one failure. upload() runs it
 * on the pool with auto-deletion and gathers every report into an Outcome, returning once the task
 * is destroyed and a result has arrived. The tests check the stored object, hash and progress for
 * two chunk sizes, the single failure report for three failing setups, and how notifyProgress adds
 * up block offsets.
 */
#include "VidivuVO/service/QINiuUpLoadService.h"

#include <memory>

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include "tests/VidivuVO/service/CloudServiceTestHome.h"

namespace {

class QINiuUpLoadServiceTest : public CloudServiceTestHome
{
protected:
    struct Outcome
    {
        QList<qint64> progress;
        qint64 total = -1;
        QStringList results; // "success <name> <size> <hash> <bookId>", "fail <bookId> <message>"
        // Atomic because it is bumped on the pool thread that destroys the task while the test
        // thread polls it.
        std::atomic<int> deletions {0};
    };

    // Uploads as its starters do: on the pool with auto-deletion on.
    void upload(qint64 bookId, const QString& local, const QString& cloudName, Outcome* outcome)
    {
        auto* task = new QINiuUpLoadService(bookId, local, cloudName, m_token);
        QObject::connect(task, &QINiuUpLoadService::upLoadProgress, &m_receiver,
                         [outcome](qlonglong done, qlonglong total, qlonglong) {
                             outcome->progress << done;
                             outcome->total = total;
                         });
        QObject::connect(task, &QINiuUpLoadService::upLoadSuccess, &m_receiver,
                         [outcome](SevenFile* stored, qlonglong id) {
                             // The slot frees the reported SevenFile after formatting it.
                             const std::unique_ptr<SevenFile> owned(stored);
                             outcome->results << QStringLiteral("success %1 %2 %3 %4")
                                                     .arg(stored->sevenFileName)
                                                     .arg(stored->sevenFileSize)
                                                     .arg(stored->sevenFileHash)
                                                     .arg(id);
                         });
        QObject::connect(task, &QINiuUpLoadService::upLoadFail, &m_receiver, [outcome](qlonglong id, QString message) {
            outcome->results << QStringLiteral("fail %1 %2").arg(id).arg(message);
        });
        // Direct, so the count changes in the destroying thread without waiting for the test's
        // event loop.
        QObject::connect(
            task, &QObject::destroyed, &m_receiver, [outcome] { ++outcome->deletions; }, Qt::DirectConnection);
        task->setAutoDelete(true);
        m_pool.start(task);
        // Waiting for both keeps the checks from running before auto-deletion has happened.
        EXPECT_TRUE(waitUntil([outcome] { return outcome->deletions == 1 && !outcome->results.isEmpty(); }));
        // Delivers any progress report still queued for the receiver.
        QCoreApplication::sendPostedEvents(&m_receiver);
    }

    // Equal neighbours fail too: {10, 10} is not rising.
    static bool strictlyRising(const QList<qint64>& values)
    {
        for (int i = 1; i < values.size(); ++i) {
            if (values[i] <= values[i - 1]) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(QINiuUpLoadServiceTest, ABookOfTwoAndAHalfBlocksGoesUpWithRisingProgress)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    const QByteArray content = localBytes(book);
    const qint64 size = content.size();
    // Rounds size * 2 / 5 up, so the file spans 2.5 blocks: a size of 1000 gives blocks of 400,
    // 400 and 200.
    const qint64 block = (size * 2 + 4) / 5; // 2.5 blocks
    const QString hash = QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();
    const struct
    {
        qint64 chunk;
        QString cloudName;
    } cases[] = {
        {block, QStringLiteral("wasteland.epub")},
        {block / 2, QStringLiteral("荒原 — wasteland.epub")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        // Only the chunk size changes between cases; the block size stays fixed.
        UploadLibrary::setPutSettings({block, c.chunk, 30000});
        Outcome outcome;
        upload(book->bookId, userFilePath(book->bookPath), c.cloudName, &outcome);
        ASSERT_EQ(outcome.results.size(), 1);
        EXPECT_EQ(outcome.results.front(),
                  QStringLiteral("success %1 %2 %3 %4").arg(c.cloudName).arg(size).arg(hash).arg(book->bookId));
        EXPECT_TRUE(strictlyRising(outcome.progress));
        ASSERT_FALSE(outcome.progress.isEmpty());
        EXPECT_EQ(outcome.progress.back(), size);
        EXPECT_EQ(outcome.total, size);
        // One report per chunk: with a size of 1000, whole-block chunks report 400, 800 and 1000,
        // while 200-byte chunks give five reports, two per full block and one for the last.
        EXPECT_EQ(outcome.progress.size(), c.chunk == block ? 3 : 5);
        // The object is the file, stored under the name's UTF-8 bytes.
        EXPECT_EQ(QByteArray::fromStdString(m_host.objectBytes(c.cloudName.toUtf8().toStdString())), content);
    }
    // The log of block and file requests must hold none of the values registered with addSecret.
    expectNoSecretInLog({"/upload/block", "/upload/file"});
}

TEST_F(QINiuUpLoadServiceTest, AFailedUploadReportsTheLibrarysMessageOnce)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    // Blocks of 40000 bytes, sent as one chunk each.
    UploadLibrary::setPutSettings({40000, 40000, 30000});
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        QString local;
        QString message;
        int progressReports;
    } cases[] = {
        {"a server error on block 2 without a reason",
         [this] {
             ServerFault fault = ServerFault::status(500, "");
             // The first block passes and the second fails, hence one progress report.
             fault.passFirst = 1;
             m_host.server().setFault("/upload/block", fault);
         },
         userFilePath(book->bookPath), QString(), 1},
        {"a refused token",
         [] {
             CloudStorageSettings account = CloudStorageConfig::settings();
             account.secretKey = QStringLiteral("wrong");
             CloudStorageConfig::set(account);
         },
         userFilePath(book->bookPath), QStringLiteral("bad token"), 0},
        {"a missing file", nullptr, userFilePath(QStringLiteral("/reader/bp/none.epub")),
         QStringLiteral("the local file cannot be read"), 0},
    };
    // Saved so each case can put the account settings back after changing them.
    const CloudStorageSettings account = CloudStorageConfig::settings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) {
            c.prepare();
        }
        Outcome outcome;
        upload(book->bookId, c.local, QStringLiteral("wasteland.epub"), &outcome);
        EXPECT_EQ(outcome.results, QStringList {QStringLiteral("fail %1 %2").arg(book->bookId).arg(c.message)});
        EXPECT_EQ(outcome.progress.size(), c.progressReports);
        // No failure reaches the final file request.
        EXPECT_EQ(m_host.server().requestCount("/upload/file"), 0);
        m_host.server().clearFault("/upload/block");
        CloudStorageConfig::set(account);
    }
    EXPECT_EQ(ThreadSafeLog::instance().lines().count(QStringLiteral("上传错误")), 2) << "one per failed block";
}

TEST_F(QINiuUpLoadServiceTest, ProgressAddsCompletedBlocksAndShowsTheBlockInProgress)
{
    // The task never runs, so its file path is never read.
    QINiuUpLoadService task(3, QStringLiteral("/nowhere"), QStringLiteral("a"), m_token);
    QList<qint64> reported;
    QObject::connect(&task, &QINiuUpLoadService::upLoadProgress, &m_receiver,
                     [&reported](qlonglong done, qlonglong, qlonglong) { reported << done; });
    const struct
    {
        int blockSize;
        qint64 offset;
    } steps[] = {{100, 40}, {100, 100}, {100, 30}, {100, 100}, {50, 20}, {50, 50}};
    // Each report is the bytes of finished blocks plus the current offset: 40, then 100 for a full
    // block, 100 + 30 = 130, 200, then 200 + 20 = 220 and 250.
    for (const auto& step : steps) {
        UploadBlockProgress progress;
        progress.offset = step.offset;
        EXPECT_EQ(QINiuUpLoadService::notifyProgress(&task, 0, step.blockSize, &progress), 0);
    }
    UploadBlockProgress ignored;
    // A null task is accepted and reports nothing, as the six values checked below show.
    EXPECT_EQ(QINiuUpLoadService::notifyProgress(nullptr, 0, 10, &ignored), 0);
    EXPECT_EQ(reported, QList<qint64>({40, 100, 130, 200, 220, 250}));
}

} // namespace
