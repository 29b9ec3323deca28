/*
 * Tests the cover-update task against a loopback cloud server. Each run builds a task from the
 * test token, a cover key and a book id, and records its success and fail signals as text in an
 * Outcome. It then waits until the task has been deleted once and at least one signal has arrived.
 * One test seeds a stored cloud object so the update succeeds, then checks the parameters the
 * server received. The other checks the refusal for an unknown key, and that each transport fault
 * yields exactly one fail signal carrying its code.
 */
#include "VidivuVO/service/BookUpdateCoverService.h"

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/CloudServiceTestHome.h"

namespace {

const std::string kPath = "/api/book/v1/addCoverPath";

class BookUpdateCoverServiceTest : public CloudServiceTestHome
{
protected:
    struct Outcome
    {
        QStringList signals_; // "success <bookId>", "fail <code> <message>"
        // Handed to start(); run() waits for it to reach exactly one, so the task must be deleted
        // once per run.
        std::atomic<int> deletions {0};
    };

    void run(const QString& cover, qint64 bookId, Outcome* outcome)
    {
        auto* task = new BookUpdateCoverService(m_token, cover, bookId);
        QObject::connect(task, &BookUpdateCoverService::success, &m_receiver,
                         [outcome](qlonglong id) { outcome->signals_ << QStringLiteral("success %1").arg(id); });
        QObject::connect(task, &BookUpdateCoverService::fail, &m_receiver, [outcome](int code, QString message) {
            outcome->signals_ << QStringLiteral("fail %1 %2").arg(code).arg(message);
        });
        start(task, task, &outcome->deletions);
        EXPECT_TRUE(waitUntil([outcome] { return outcome->deletions == 1 && !outcome->signals_.isEmpty(); }));
        // Delivers signal calls still queued for m_receiver, so a late second signal lands in
        // signals_ before the caller checks the count.
        QCoreApplication::sendPostedEvents(&m_receiver);
    }
};

TEST_F(BookUpdateCoverServiceTest, TheCoverIsRecordedForTheBook)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    // With an object already stored under this key, the server accepts the cover path instead of
    // refusing it with 921.
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO cloudObject (objectKey, size, hash, created) VALUES ('cover.jpg', 3, 'h', 1)"));
    Outcome outcome;
    run(QStringLiteral("cover.jpg"), book->bookId, &outcome);
    EXPECT_EQ(outcome.signals_, QStringList {QStringLiteral("success %1").arg(book->bookId)});
    EXPECT_EQ(lastParam(kPath).value("coverPath").toString(), "cover.jpg");
    EXPECT_EQ(lastParam(kPath).value("id").toString(), QString::number(book->bookId));
}

TEST_F(BookUpdateCoverServiceTest, EveryFailureCarriesItsCodeOnce)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    Outcome refused;
    run(QStringLiteral("missing.jpg"), book->bookId, &refused);
    EXPECT_EQ(refused.signals_, QStringList {"fail 921 the file is not stored"});

    // Each injected fault must end the task with a single fail whose code is the fault's. clear()
    // restores normal replies before the next fault.
    for (const auto& fault : transportFaults()) {
        SCOPED_TRACE(fault.name);
        apply(fault, kPath);
        Outcome outcome;
        run(QStringLiteral("missing.jpg"), book->bookId, &outcome);
        ASSERT_EQ(outcome.signals_.size(), 1);
        EXPECT_TRUE(outcome.signals_.front().startsWith(QStringLiteral("fail %1 ").arg(fault.code)))
            << outcome.signals_.front().toStdString();
        EXPECT_EQ(outcome.deletions, 1);
        clear(kPath);
    }
    // At least one fault's failure reaches the shared log with code 1 and the data format error
    // message.
    EXPECT_TRUE(ThreadSafeLog::instance().lines().contains(QStringLiteral("BookUpdateCoverService::onFail code :  1 "
                                                                          " message :  \"data format error !!\"")));
}

} // namespace
