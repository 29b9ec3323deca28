/*
 * Tests FileStorageService, which sends the summed size of local book files to checkFileStorage
 * and reports whether the user's quota covers it. run() connects the one-book finish overload, the
 * list overload and fail to recording lambdas. It then starts the task, waits for one deletion
 * plus one record and drains posted events. setQuota writes user 7's total into the fake server's
 * database before each case, so the server's answer follows the quota chosen there.
 */
#include "VidivuVO/service/FileStorageService.h"

#include <QFile>
#include <gtest/gtest.h>

#include "tests/VidivuVO/service/CloudServiceTestHome.h"

namespace {

const std::string kPath = "/api/book/v1/checkFileStorage";

class FileStorageServiceTest : public CloudServiceTestHome
{
protected:
    struct Outcome
    {
        QStringList signals_; // "finish one <ok> <bookId>", "finish list <ok> <count>", "fail <message>"
        std::atomic<int> deletions {0};
    };

    void run(FileStorageService* task, Outcome* outcome)
    {
        // qOverload picks one of the two finish signals; ok prints as 1 or 0, followed by the
        // book's id.
        QObject::connect(task, qOverload<bool, FileEntity*>(&FileStorageService::finish), &m_receiver,
                         [outcome](bool ok, FileEntity* entity) {
                             outcome->signals_ << QStringLiteral("finish one %1 %2").arg(ok).arg(entity->bookId);
                         });
        QObject::connect(task, qOverload<bool, QList<FileEntity*>>(&FileStorageService::finish), &m_receiver,
                         [outcome](bool ok, QList<FileEntity*> entities) {
                             outcome->signals_ << QStringLiteral("finish list %1 %2").arg(ok).arg(entities.size());
                         });
        QObject::connect(task, &FileStorageService::fail, &m_receiver,
                         [outcome](QString message) { outcome->signals_ << "fail " + message; });
        start(task, task, &outcome->deletions);
        EXPECT_TRUE(waitUntil([outcome] { return outcome->deletions == 1 && !outcome->signals_.isEmpty(); }));
        // Whatever the task emitted was posted before it was deleted: deliver all of it.
        QCoreApplication::sendPostedEvents(&m_receiver);
    }

    void setQuota(qint64 bytes)
    {
        // INSERT OR REPLACE keeps one row for user 7, so each case's quota overrides the one
        // before.
        ASSERT_TRUE(m_host.server().database().run("INSERT OR REPLACE INTO storageQuota (userId, totalSize) VALUES "
                                                   "('7', ?)",
                                                   {static_cast<std::int64_t>(bytes)}));
    }
};

TEST_F(FileStorageServiceTest, TheTotalOfTheLocalFilesIsCheckedAgainstTheUsersSpace)
{
    FileEntity* wasteland = addStoredBook("epub/wasteland.epub");
    FileEntity* moby = addStoredBook("epub/moby-dick-epub2-single-file.epub");
    FileEntity* missing = addStoredBook("epub/kusamakura-preview.epub");
    // Removing the third book's file leaves a library entry whose local size adds nothing to the
    // total.
    ASSERT_TRUE(QFile::remove(userFilePath(missing->bookPath)));
    // total is exactly the bytes the two present files need, so a quota of total passes and total
    // - 1 fails.
    const qint64 total = localBytes(wasteland).size() + localBytes(moby).size();

    // The first two cases send the list and expect the list overload with count 3; the last two
    // send only moby through the one-book constructor. Example: the fourth quota is moby's size
    // minus one byte, so finish one reports 0 for moby.
    const struct
    {
        qint64 quota;
        QList<FileEntity*> books;
        bool onlyOne;
        QString answer;
    } cases[] = {
        {total, {wasteland, moby, missing}, false, "finish list 1 3"},
        {total - 1, {wasteland, moby, missing}, false, "finish list 0 3"},
        {total, {moby}, true, QStringLiteral("finish one 1 %1").arg(moby->bookId)},
        {localBytes(moby).size() - 1, {moby}, true, QStringLiteral("finish one 0 %1").arg(moby->bookId)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        setQuota(c.quota);
        Outcome outcome;
        run(c.onlyOne ? new FileStorageService(m_token, c.books.first()) : new FileStorageService(m_token, c.books),
            &outcome);
        EXPECT_EQ(outcome.signals_, QStringList {c.answer});
        // Recomputed from each case's own books, so the one-book cases expect only moby's size as
        // the data parameter.
        qint64 sent = 0;
        for (FileEntity* book : c.books) {
            sent += localBytes(book).size();
        }
        EXPECT_EQ(lastParam(kPath).value("data").toString(), QString::number(sent)) << "a missing file counts 0";
    }
    // The list cases log the total with this exact spacing; the check finds the line for the two
    // present files.
    EXPECT_TRUE(
        ThreadSafeLog::instance().lines().contains(QStringLiteral("checkFileExist totalFileSize  :  %1").arg(total)));
}

TEST_F(FileStorageServiceTest, AnswersWithoutAnObjectAndTransportFailuresFailOnce)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    // A JSON array is not an object, so the service must fail with its format-error message
    // instead of finishing.
    answerWith(kPath, "[true]");
    Outcome malformed;
    run(new FileStorageService(m_token, book), &malformed);
    EXPECT_EQ(malformed.signals_, QStringList {"fail data format error !!"});
    clear(kPath);

    for (const auto& fault : transportFaults()) {
        SCOPED_TRACE(fault.name);
        apply(fault, kPath);
        Outcome outcome;
        run(new FileStorageService(m_token, book), &outcome);
        ASSERT_EQ(outcome.signals_.size(), 1);
        EXPECT_TRUE(outcome.signals_.front().startsWith("fail ")) << outcome.signals_.front().toStdString();
        // Even after a failure the task is deleted exactly once, as the counter shows.
        EXPECT_EQ(outcome.deletions, 1);
        clear(kPath);
    }
}

} // namespace
