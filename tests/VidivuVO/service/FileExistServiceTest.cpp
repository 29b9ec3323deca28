/*
 * Tests FileExistService against the fake cloud host of CloudServiceTestHome. Each run builds a
 * service for one book and connects its three outcome signals to lambdas that record a one-line
 * summary and the entity carried. It then starts the task and waits until the deletion counter
 * reads 1 and something was recorded. The first test checks the missing and present answers and
 * the request parameter; the second checks that a malformed answer and each transport failure end
 * in exactly one error for the same book.
 */
#include "VidivuVO/service/FileExistService.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/VidivuVO/service/CloudServiceTestHome.h"

namespace {

const std::string kPath = "/doc/sevenfile/v1/exists";

class FileExistServiceTest : public CloudServiceTestHome
{
protected:
    // entity is the FileEntity carried by the last recorded signal; deletions is the counter
    // handed to start(), and the wait requires it to equal 1.
    struct Outcome
    {
        QStringList signals_; // "exist <name> <size> <hash> <url>", "notExist <name>", "error <message>"
        FileEntity* entity = nullptr;
        std::atomic<int> deletions {0};
    };

    void run(FileEntity* book, Outcome* outcome)
    {
        // The task is created without a parent and the test keeps no pointer past start(); the
        // deletion counter is how a run learns it is gone.
        auto* task = new FileExistService(m_token, book);
        QObject::connect(task, &FileExistService::fileExist, &m_receiver,
                         [outcome](SevenFile* stored, FileEntity* entity) {
                             // The lambda owns the SevenFile record carried by fileExist, so it is
                             // freed when the lambda returns.
                             const std::unique_ptr<SevenFile> owned(stored);
                             // The two-argument arg() fills %3 and %4 in one pass, so a percent
                             // sign inside the hash is not re-read as a placeholder.
                             outcome->signals_ << QStringLiteral("exist %1 %2 %3 %4")
                                                      .arg(stored->sevenFileName)
                                                      .arg(stored->sevenFileSize)
                                                      .arg(stored->sevenFileHash, stored->url);
                             outcome->entity = entity;
                         });
        QObject::connect(task, &FileExistService::fileNotExist, &m_receiver,
                         [outcome](QString name, FileEntity* entity) {
                             outcome->signals_ << "notExist " + name;
                             outcome->entity = entity;
                         });
        QObject::connect(task, &FileExistService::error, &m_receiver, [outcome](FileEntity* entity, QString message) {
            outcome->signals_ << "error " + message;
            outcome->entity = entity;
        });
        start(task, task, &outcome->deletions);
        EXPECT_TRUE(waitUntil([outcome] { return outcome->deletions == 1 && !outcome->signals_.isEmpty(); }));
        // Delivers signals still queued for m_receiver, so one emitted just before the deletion is
        // recorded before run() returns.
        QCoreApplication::sendPostedEvents(&m_receiver);
    }
};

TEST_F(FileExistServiceTest, AStoredObjectComesBackAsARecordAndAMissingOneByItsCloudName)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    const QString name = cloudFileName(book);

    // With no cloudObject row the service answers notExist with the book's cloud name, which is
    // also the request's data parameter.
    Outcome missing;
    run(book, &missing);
    EXPECT_EQ(missing.signals_, QStringList {"notExist " + name});
    EXPECT_EQ(missing.entity, book);
    EXPECT_EQ(lastParam(kPath).value("data").toString(), name);

    // 64-bit sizes survive the reply.
    ASSERT_TRUE(m_host.server().database().run(
        "INSERT INTO cloudObject (objectKey, size, hash, created) VALUES (?, 5000000000, 'h4sh', 1)",
        {name.toStdString()}));
    // The size 5000000000 exceeds 32 bits; the expected url is the host's base url, then
    // "/files/", then the cloud name.
    Outcome stored;
    run(book, &stored);
    EXPECT_EQ(stored.signals_,
              QStringList {QStringLiteral("exist %1 5000000000 h4sh %2/files/%1")
                               .arg(name, QString::fromStdString(m_host.baseUrl()))});
    EXPECT_EQ(stored.entity, book);
}

TEST_F(FileExistServiceTest, AnswersWithoutAnObjectAndTransportFailuresEndTheChainOnce)
{
    FileEntity* book = addStoredBook("epub/wasteland.epub");
    // The JSON string "yes" is not an object, so neither existence signal may fire, only the
    // format error.
    answerWith(kPath, "\"yes\"");
    Outcome malformed;
    run(book, &malformed);
    EXPECT_EQ(malformed.signals_, QStringList {"error data format error !!"});
    EXPECT_EQ(malformed.entity, book);
    clear(kPath);

    // clear() restores normal answers for the path, so each failure is tried alone and the next
    // iteration starts clean.
    for (const auto& fault : transportFaults()) {
        SCOPED_TRACE(fault.name);
        apply(fault, kPath);
        Outcome outcome;
        run(book, &outcome);
        ASSERT_EQ(outcome.signals_.size(), 1);
        EXPECT_TRUE(outcome.signals_.front().startsWith("error ")) << outcome.signals_.front().toStdString();
        EXPECT_EQ(outcome.entity, book);
        clear(kPath);
    }
    // Failures are logged under the BookExistService::onFail tag, and this test expects at least
    // four such lines.
    EXPECT_TRUE(ThreadSafeLog::instance().lines().filter(QStringLiteral("BookExistService::onFail")).size() >= 4);
}

} // namespace
