/*
 * Tests the task that confirms a stored file with the server, run on the pool of
 * CloudServiceTestHome. The run helper builds a stored-file record and the task, routes its
 * success and failure signals to an Outcome on this thread through m_receiver, starts it with
 * auto-deletion off, and waits for both its deletion and a signal. The tests then check the
 * request's param, the book's upload flag, the current user's space figures and the book table on
 * the success path, and a single failure signal on refusals, malformed answers and transport
 * faults.
 */
#include "VidivuVO/service/ConfirmFileService.h"

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/CloudServiceTestHome.h"

namespace {

const std::string kPath = "/api/book/v1/confirm";

class ConfirmFileServiceTest : public CloudServiceTestHome
{
protected:
    struct Outcome
    {
        QStringList signals_; // "success", "fail <message>"
        FileEntity* entity = nullptr;
        // Atomic because the task's destroyed signal is counted on whichever thread deletes it,
        // not on the test's thread.
        std::atomic<int> deletions {0};
    };

    // `beforeEvents`, when given, runs once the task has answered and before this thread handles any event.
    void run(FileEntity* book, const QString& name, qint64 size, Outcome* outcome,
             const std::function<void()>& beforeEvents = {})
    {
        auto* stored = new SevenFile;
        stored->sevenFileName = name;
        stored->sevenFileSize = size;
        // The first test expects the param to hold only bookId, fileSize and md5FileName, so this
        // hash must never reach the request.
        stored->sevenFileHash = QStringLiteral("not sent");
        auto* task = new ConfirmFileService(stored, book, m_token);
        QObject::connect(task, &ConfirmFileService::confirmFileSuccess, &m_receiver, [outcome](FileEntity* entity) {
            outcome->signals_ << QStringLiteral("success");
            outcome->entity = entity;
        });
        QObject::connect(task, &ConfirmFileService::confirmFileFail, &m_receiver,
                         [outcome](FileEntity* entity, QString message) {
                             outcome->signals_ << "fail " + message;
                             outcome->entity = entity;
                         });
        start(task, task, &outcome->deletions);
        if (beforeEvents) {
            // The task is deleted on the request's thread right after it answered.
            for (int i = 0; i < 6000 && outcome->deletions == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_EQ(outcome->deletions, 1);
            beforeEvents();
        }
        EXPECT_TRUE(waitUntil([outcome] { return outcome->deletions == 1 && !outcome->signals_.isEmpty(); }));
        // Delivers whatever is still queued for m_receiver before the caller inspects the outcome.
        QCoreApplication::sendPostedEvents(&m_receiver);
    }
};

TEST_F(ConfirmFileServiceTest, TheReplyMarksTheBookUploadedAndSetsTheUsersSpace)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    const QString name = cloudFileName(book);
    const qint64 size = localBytes(book).size();
    // The quota row gives a total of 1000000 bytes, which comes back in the reply and sets the
    // user's figures.
    ASSERT_TRUE(m_host.server().database().run("INSERT INTO storageQuota (userId, totalSize) VALUES ('7', 1000000)"));
    // The object row lets the server find the file under the confirmed name and size; without it
    // the confirmation is refused, as the second test shows.
    ASSERT_TRUE(
        m_host.server().database().run("INSERT INTO cloudObject (objectKey, size, hash, created) VALUES (?, ?, 'h', 1)",
                                       {name.toStdString(), static_cast<std::int64_t>(size)}));

    Outcome outcome;
    run(book, name, size, &outcome, [] {
        // The request's thread does not touch the current user: its figures change only on this thread.
        EXPECT_EQ(currentUser()->totalSize, 0);
        EXPECT_EQ(currentUser()->usedSize, 0);
    });
    EXPECT_EQ(outcome.signals_, QStringList {"success"});
    EXPECT_EQ(outcome.entity, book);
    const QJsonObject param = lastParam(kPath);
    EXPECT_EQ(param.keys(), QStringList({"bookId", "fileSize", "md5FileName"}));
    EXPECT_EQ(param.value("bookId").toString(), QString::number(book->bookId));
    EXPECT_EQ(param.value("fileSize").toString(), QString::number(size));
    EXPECT_EQ(param.value("md5FileName").toString(), name);
    EXPECT_EQ(book->isUpLoad, 1);
    // For example, a 300000-byte book gives total 1000000, used 300000 and free 700000.
    EXPECT_EQ(currentUser()->totalSize, 1000000);
    EXPECT_EQ(currentUser()->usedSize, size);
    EXPECT_EQ(currentUser()->freeSize, 1000000 - size);
    EXPECT_EQ(sql(QStringLiteral("SELECT isUpLoad FROM book WHERE bookId = %1").arg(book->bookId)), QStringList {"1"});
}

TEST_F(ConfirmFileServiceTest, RefusalsAnswersWithoutAnObjectAndTransportFailuresFailOnce)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    Outcome refused;
    // No object row exists for this name, so the server refuses and the book's upload flag stays
    // 0.
    run(book, QStringLiteral("not-stored.epub"), 10, &refused);
    EXPECT_EQ(refused.signals_, QStringList {"fail the file is not stored"});
    EXPECT_EQ(book->isUpLoad, 0);

    // A "data" that is an array instead of an object must fail with the format message while still
    // handing back the book.
    answerWith(kPath, "[]");
    Outcome malformed;
    run(book, QStringLiteral("x.epub"), 10, &malformed);
    EXPECT_EQ(malformed.signals_, QStringList {"fail data format error !!"});
    EXPECT_EQ(malformed.entity, book);
    clear(kPath);

    // Each transport fault must yield exactly one failure signal; clear() restores the host, the
    // time-out and the answer before the next fault.
    for (const auto& fault : transportFaults()) {
        SCOPED_TRACE(fault.name);
        apply(fault, kPath);
        Outcome outcome;
        run(book, QStringLiteral("x.epub"), 10, &outcome);
        ASSERT_EQ(outcome.signals_.size(), 1);
        EXPECT_TRUE(outcome.signals_.front().startsWith("fail ")) << outcome.signals_.front().toStdString();
        clear(kPath);
    }
    EXPECT_EQ(book->isUpLoad, 0);
    // Six failing runs happen above, and at least five of them must have left an onFail line in
    // the log.
    EXPECT_TRUE(ThreadSafeLog::instance().lines().filter(QStringLiteral("ConfirmFileService::onFail code :")).size()
                >= 5);
}

} // namespace
