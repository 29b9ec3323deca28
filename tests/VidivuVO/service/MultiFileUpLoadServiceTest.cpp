/*
 * Checks MultiFileUpLoadService, which asks the server once whether the combined size of its books
 * fits, then takes each book through its upload stages and reports success per book, or fails the
 * whole list at once. record() turns every report into a line of text so whole sequences can be
 * compared. The test runs the same two books twice: first with exactly enough quota, then with
 * none left.
 */
#include "VidivuVO/service/MultiFileUpLoadService.h"

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/CloudServiceTestHome.h"

namespace {

class MultiFileUpLoadServiceTest : public CloudServiceTestHome
{
protected:
    // Reports of the service as "<event> <book name>".
    void record(MultiFileUpLoadService* service)
    {
        // Reports may carry a null book, written as "null".
        const auto nameOf
            = [](FileEntity* entity) { return entity != nullptr ? entity->bookName : QStringLiteral("null"); };
        QObject::connect(service, &MultiFileUpLoadService::uploadStage, &m_receiver,
                         [this, nameOf](FileEntity::UploadStage stage, FileEntity* entity) {
                             m_events << QStringLiteral("stage %1 %2").arg(stage).arg(nameOf(entity));
                         });
        QObject::connect(service, &MultiFileUpLoadService::progress, &m_receiver,
                         [this, nameOf](qlonglong done, qlonglong total, FileEntity* entity) {
                             // Only the final progress report is kept, so the events do not depend
                             // on how many parts an upload is split into.
                             if (done == total) {
                                 m_events << "uploaded " + nameOf(entity);
                             }
                         });
        QObject::connect(service, &MultiFileUpLoadService::success, &m_receiver,
                         [this, nameOf](FileEntity* entity) { m_events << "success " + nameOf(entity); });
        QObject::connect(service, &MultiFileUpLoadService::fail, &m_receiver,
                         [this, nameOf](FileEntity* entity, bool show, QString message) {
                             m_events << QStringLiteral("fail %1 %2 %3").arg(nameOf(entity)).arg(show).arg(message);
                         });
        QObject::connect(
            service, &MultiFileUpLoadService::failFileList, &m_receiver,
            [this](QList<FileEntity*> entities, bool show, QString message) {
                m_events << QStringLiteral("failList %1 %2 %3").arg(entities.size()).arg(show).arg(message);
            });
    }

    QStringList m_events;
};

TEST_F(MultiFileUpLoadServiceTest, TwoBooksShareOneStorageCheckAndGoUpOneByOne)
{
    FileEntity* stored = addStoredBook("epub/kusamakura-preview.epub");
    FileEntity* sent = addStoredBook("epub/wasteland.epub");
    stored->bookName = QStringLiteral("stored");
    sent->bookName = QStringLiteral("sent");
    const qint64 total = localBytes(stored).size() + localBytes(sent).size();
    // The quota equals the two files' sizes exactly, so the first run uses it all and leaves
    // freeSize at 0.
    ASSERT_TRUE(m_host.server().database().run("INSERT INTO storageQuota (userId, totalSize) VALUES ('7', ?)",
                                               {static_cast<std::int64_t>(total)}));
    // The cloud already holds an object with the name and size of "stored", and that book reaches
    // success without stage 3 or an upload.
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO cloudObject (objectKey, size, hash, created) VALUES (?, ?, 'h', 1)",
        {cloudFileName(stored).toStdString(), static_cast<std::int64_t>(localBytes(stored).size())}));

    MultiFileUpLoadService service({stored, sent}, currentUser(), &m_pool);
    record(&service);
    service.checkFileStorageSapce();
    ASSERT_TRUE(waitUntil([this] { return m_events.filter(QStringLiteral("success")).size() == 2; }));
    // Both pools are drained and posted events delivered, so no report arrives after the checks.
    m_pool.waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(&m_receiver);

    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/checkFileStorage"), 1);
    // The check is sent the byte total of both books in its data parameter.
    EXPECT_EQ(lastParam("/api/book/v1/checkFileStorage").value("data").toString(), QString::number(total));
    // The two chains interleave; each keeps its own order.
    EXPECT_EQ(m_events.filter(QStringLiteral(" stored")),
              QStringList({"stage 1 stored", "stage 2 stored", "success stored"}));
    EXPECT_EQ(m_events.filter(QStringLiteral(" sent")),
              QStringList({"stage 1 sent", "stage 2 sent", "stage 3 sent", "uploaded sent", "success sent"}));
    EXPECT_EQ(stored->isUpLoad, 1);
    EXPECT_EQ(sent->isUpLoad, 1);
    EXPECT_EQ(currentUser()->freeSize, 0);

    // Now the space is used up: the whole list fails at once, without a message.
    m_events.clear();
    MultiFileUpLoadService again({stored, sent}, currentUser(), &m_pool);
    record(&again);
    again.checkFileStorageSapce();
    ASSERT_TRUE(waitUntil([this] { return !m_events.filter(QStringLiteral("fail")).isEmpty(); }));
    // Both books reach stage 1, then one failList covers both, with show false written as 0 and an
    // empty message.
    EXPECT_EQ(m_events, QStringList({"stage 1 stored", "stage 1 sent", "failList 2 0 "}));
}

} // namespace
