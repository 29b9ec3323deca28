/*
 * Exercises the single-file upload chain against the test server: a storage check (stage 1), an
 * existence check (stage 2), and a block transfer (stage 3) ending in a confirmation, plus the
 * path that first registers a new file as a book. The fixture stores one book, sets block sizes so
 * its bytes span three blocks, and gives the user a quota of ten times its size. makeService turns
 * each signal into a text event, and finish waits for the end of a chain and frees the service the
 * way its receiver would. Each test then compares the ordered events with what the server
 * recorded.
 */
#include "VidivuVO/service/SingleFileUpLoadService.h"

#include <QPointer>
#include <gtest/gtest.h>

#include "tests/VidivuVO/service/CloudServiceTestHome.h"

namespace {

class SingleFileUpLoadServiceTest : public CloudServiceTestHome
{
protected:
    void SetUp() override
    {
        CloudServiceTestHome::SetUp();
        m_book = addStoredBook("epub/wasteland.epub");
        m_size = localBytes(m_book).size();
        // Two and a half blocks.
        UploadLibrary::setPutSettings({(m_size * 2 + 4) / 5, (m_size * 2 + 4) / 5, 30000});
        setQuota(10 * m_size);
    }

    void setQuota(qint64 bytes)
    {
        // INSERT OR REPLACE lets later calls overwrite user 7's quota, which the cases rely on to
        // shrink it and then restore it.
        ASSERT_TRUE(
            m_host.server().database().run("INSERT OR REPLACE INTO storageQuota (userId, totalSize) VALUES ('7', ?)",
                                           {static_cast<std::int64_t>(bytes)}));
    }

    void storeObjectOfBook()
    {
        // A row under the book's cloud file name with the book's size lets the existence check
        // find the object, so the chain can skip the transfer.
        ASSERT_TRUE(m_host.server().database().run(
            "INSERT INTO cloudObject (objectKey, size, hash, created) VALUES (?, ?, 'h', 1)",
            {cloudFileName(m_book).toStdString(), static_cast<std::int64_t>(m_size)}));
    }

    // A new service for the book, whose reports go to m_events: "stage N", "progress", "success", "fail <flag>
    // <message>" (with the entity checked to be the book). Progress values go to m_progress.
    SingleFileUpLoadService* makeService(QThreadPool* pool)
    {
        auto* service = new SingleFileUpLoadService(m_book, currentUser(), pool);
        QObject::connect(service, &SingleFileUpLoadService::uploadStage, &m_receiver,
                         [this](FileEntity::UploadStage stage, FileEntity* entity) {
                             EXPECT_EQ(entity, m_book);
                             m_events << QStringLiteral("stage %1").arg(stage);
                         });
        QObject::connect(service, &SingleFileUpLoadService::progress, &m_receiver,
                         [this](qlonglong done, qlonglong total, FileEntity* entity) {
                             EXPECT_EQ(entity, m_book);
                             EXPECT_EQ(total, m_size);
                             // Consecutive progress reports collapse into one "progress" event,
                             // which keeps event lists independent of the block count, while every
                             // value still lands in m_progress.
                             if (m_events.isEmpty() || m_events.back() != "progress") {
                                 m_events << QStringLiteral("progress");
                             }
                             m_progress << done;
                         });
        QObject::connect(service, &SingleFileUpLoadService::success, &m_receiver, [this](FileEntity* entity) {
            EXPECT_EQ(entity, m_book);
            m_events << QStringLiteral("success");
        });
        QObject::connect(service, &SingleFileUpLoadService::fail, &m_receiver,
                         [this](FileEntity* entity, bool showMessage, QString message) {
                             EXPECT_EQ(entity, m_book);
                             m_events << QStringLiteral("fail %1 %2").arg(showMessage).arg(message);
                         });
        return service;
    }

    // Waits for success or a failure; deletes the service as its receiver does after success or a failure with a
    // message.
    void finish(SingleFileUpLoadService* service)
    {
        // The QPointer turns null once the service deletes itself, which is what the else branch
        // waits for.
        QPointer<SingleFileUpLoadService> alive(service);
        EXPECT_TRUE(waitUntil([this] {
            return !m_events.filter(QStringLiteral("success")).isEmpty()
                || !m_events.filter(QStringLiteral("fail")).isEmpty();
        }));
        // A "fail 1" event means showMessage was true, because the flag is formatted as 1 or 0;
        // those services and successful ones are left for the test to delete.
        if (m_events.contains(QStringLiteral("success")) || !m_events.filter(QStringLiteral("fail 1")).isEmpty()) {
            delete alive.data();
        } else {
            EXPECT_TRUE(waitUntil([&alive] { return alive.isNull(); })) << "a failure without a message frees it";
        }
    }

    FileEntity* m_book = nullptr;
    qint64 m_size = 0;
    QStringList m_events;
    QList<qint64> m_progress;
};

TEST_F(SingleFileUpLoadServiceTest, AnUploadChecksTransfersAndConfirms)
{
    // The lambda is invoked at once, so the service is built and started before finish begins
    // waiting.
    finish([this] {
        auto* service = makeService(&m_pool);
        service->checkFileStorageSapce();
        return service;
    }());
    EXPECT_EQ(m_events, QStringList({"stage 1", "stage 2", "stage 3", "progress", "success"}));
    // Three progress values match the three blocks set up in SetUp, and the last one is the whole
    // file size.
    EXPECT_EQ(m_progress.size(), 3);
    EXPECT_EQ(m_progress.back(), m_size);
    EXPECT_EQ(QByteArray::fromStdString(m_host.objectBytes(cloudFileName(m_book).toStdString())), localBytes(m_book));
    const QJsonObject confirm = lastParam("/api/book/v1/confirm");
    EXPECT_EQ(confirm.value("bookId").toString(), QString::number(m_book->bookId));
    EXPECT_EQ(confirm.value("fileSize").toString(), QString::number(m_size));
    EXPECT_EQ(confirm.value("md5FileName").toString(), cloudFileName(m_book));
    // After confirmation the book is marked uploaded both in memory and in the book table, the
    // used size grows by the file's size, and the total size stays at the quota.
    EXPECT_EQ(m_book->isUpLoad, 1);
    EXPECT_EQ(currentUser()->usedSize, m_size);
    EXPECT_EQ(currentUser()->totalSize, 10 * m_size);
    EXPECT_EQ(sql(QStringLiteral("SELECT isUpLoad FROM book WHERE bookId = %1").arg(m_book->bookId)),
              QStringList {"1"});
    expectNoSecretInLog({"/api/book/v1/checkFileStorage", "/doc/sevenfile/v1/exists", "/upload/block", "/upload/file",
                         "/api/book/v1/confirm"});
}

TEST_F(SingleFileUpLoadServiceTest, StagesFollowWhatTheServerAlreadyHolds)
{
    // Each case prepares the server, enters the chain at a different point, and expects the events
    // that result; the stage numbers show which steps ran.
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        std::function<void(SingleFileUpLoadService*)> begin;
        QStringList events;
    } cases[] = {
        {"the object is stored already",
         [this] { storeObjectOfBook(); },
         [](SingleFileUpLoadService* s) { s->checkFileStorageSapce(); },
         {"stage 1", "stage 2", "success"}},
        {"the space is too small",
         [this] { setQuota(m_size - 1); },
         [](SingleFileUpLoadService* s) { s->checkFileStorageSapce(); },
         {"stage 1", "fail 0 "}},
        {"an upload again",
         nullptr,
         [](SingleFileUpLoadService* s) { s->reUpLoadFile(); },
         {"stage 3", "progress", "success"}},
        {"a direct upload",
         nullptr,
         [](SingleFileUpLoadService* s) { s->upLoadFile(false); },
         {"stage 3", "progress", "success"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_events.clear();
        if (c.prepare) {
            c.prepare();
        }
        auto* service = makeService(&m_pool);
        // In the too-small case the failure carries a false flag and no message, so finish waits
        // for the service to free itself instead of deleting it.
        c.begin(service);
        finish(service);
        EXPECT_EQ(m_events, c.events);
        // Removing stored objects and restoring the quota undo each prepare step, so the next case
        // starts from an empty store and enough space.
        ASSERT_TRUE(m_host.server().database().run("DELETE FROM cloudObject"));
        setQuota(10 * m_size);
    }
    // Three of the four cases reach confirmation; the stored-object case confirms without a
    // transfer, and only the too-small case stops before it.
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/confirm"), 3);
}

TEST_F(SingleFileUpLoadServiceTest, ANewMindMapIsRegisteredFirstThenUploadedAsTheRegisteredBook)
{
    // A map saved below the storage folder, not in the library yet (its id a temporary one).
    const QString name = QStringLiteral("7_1700000000000.mindz");
    QFile map(userFilePath(bookFilePath(name)));
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write(QByteArray(3000, 'm'));
    map.close();
    // The given entity is not in the library; addBook registers it and reports a separate entity
    // through addBookFinish, and every later signal must name that entity rather than the given
    // one.
    FileEntity given;
    given.userId = QString::fromLatin1(kUserId);
    given.bookId = 1700000000000;
    given.idState = 0;
    given.categoryId = 1;
    given.bookName = QStringLiteral("Main Mind");
    given.bookPath = userFilePath(bookFilePath(name));
    given.fileType = 4;

    auto* service = new SingleFileUpLoadService(&given, currentUser(), &m_pool);
    FileEntity* registered = nullptr;
    QObject::connect(service, qOverload<FileEntity*, FileEntity*>(&SingleFileUpLoadService::addBookFinish), &m_receiver,
                     [&](FileEntity* added, FileEntity* from) {
                         EXPECT_EQ(from, &given);
                         registered = added;
                         m_events << QStringLiteral("added");
                     });
    QObject::connect(service, &SingleFileUpLoadService::uploadStage, &m_receiver,
                     [&](FileEntity::UploadStage stage, FileEntity* entity) {
                         EXPECT_EQ(entity, registered);
                         m_events << QStringLiteral("stage %1").arg(stage);
                     });
    QObject::connect(service, &SingleFileUpLoadService::progress, &m_receiver,
                     [&](qlonglong, qlonglong, FileEntity* entity) {
                         EXPECT_EQ(entity, registered);
                         if (m_events.back() != "progress") {
                             m_events << QStringLiteral("progress");
                         }
                     });
    QObject::connect(service, &SingleFileUpLoadService::success, &m_receiver, [&](FileEntity* entity) {
        EXPECT_EQ(entity, registered);
        m_events << QStringLiteral("success");
    });
    QObject::connect(service, &SingleFileUpLoadService::fail, &m_receiver,
                     [&](FileEntity*, bool, QString message) { m_events << QStringLiteral("fail ") + message; });
    // addBook(false, false) registers the file and then uploads it straight away: the events show
    // no stage 1 or 2, and neither check endpoint receives a request.
    service->addBook(false, false);
    EXPECT_TRUE(waitUntil([this] { return m_events.contains("success") || !m_events.filter("fail").isEmpty(); }));
    delete service;
    EXPECT_EQ(m_events, QStringList({"added", "stage 3", "progress", "success"}));
    ASSERT_NE(registered, nullptr);
    EXPECT_GT(registered->bookId, 0);
    // The registered entity holds the path relative to the storage folder, while the given one
    // held the full path.
    EXPECT_EQ(registered->bookPath, bookFilePath(name));
    EXPECT_EQ(registered->isUpLoad, 1);
    // The object is stored under the file's own name and holds the bytes written above.
    EXPECT_EQ(QByteArray::fromStdString(m_host.objectBytes(name.toStdString())), QByteArray(3000, 'm'));
    EXPECT_EQ(lastParam("/api/book/v1/confirm").value("bookId").toString(), QString::number(registered->bookId));
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/checkFileStorage"), 0);
    EXPECT_EQ(m_host.server().requestCount("/doc/sevenfile/v1/exists"), 0);
}

TEST_F(SingleFileUpLoadServiceTest, RegisteringNothingFails)
{
    // A null entity fails at once: the failure, flagged to show its message, is checked right
    // after addBook with no waiting, so it arrives before the call returns.
    auto* service = new SingleFileUpLoadService(nullptr, currentUser(), &m_pool);
    QStringList failures;
    QObject::connect(service, &SingleFileUpLoadService::fail, &m_receiver,
                     [&](FileEntity* entity, bool flag, QString message) {
                         EXPECT_EQ(entity, nullptr);
                         EXPECT_TRUE(flag);
                         failures << message;
                     });
    service->addBook(true, true);
    EXPECT_EQ(failures, QStringList {"None add file"});
    delete service;
}

TEST_F(SingleFileUpLoadServiceTest, EveryFailureEndsTheChainWithOneFailure)
{
    // Each case breaks one step and expects the events up to that step followed by exactly one
    // failure; no stage after the failing one is emitted.
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        QStringList events;
    } cases[] = {
        {"the storage check fails",
         [this] { m_host.server().setFault("/api/book/v1/checkFileStorage", ServerFault::status(500)); },
         {"stage 1", "fail 1 InternalServerError  "}},
        {"the existence check answers no object",
         [this] { answerWith("/doc/sevenfile/v1/exists", "7"); },
         {"stage 1", "stage 2", "fail 1 data format error !!"}},
        {"a server error on block 2",
         [this] {
             ServerFault fault = ServerFault::status(500, "");
             // With passFirst set to 1 the first block succeeds, so one progress event comes
             // before the failure on block 2, and the empty body leaves the message empty.
             fault.passFirst = 1;
             m_host.server().setFault("/upload/block", fault);
         },
         {"stage 1", "stage 2", "stage 3", "progress", "fail 1 "}},
        {"the confirmation answers no object",
         [this] { answerWith("/api/book/v1/confirm", "null"); },
         {"stage 1", "stage 2", "stage 3", "progress", "fail 1 data format error !!"}},
        {"the confirmation is refused",
         [this] {
             m_host.server().setFault(
                 "/api/book/v1/confirm",
                 ServerFault::raw("application/json", R"({"statusCode":920,"msg":"no such book"})"));
         },
         {"stage 1", "stage 2", "stage 3", "progress", "fail 1 no such book"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_events.clear();
        c.prepare();
        auto* service = makeService(&m_pool);
        service->checkFileStorageSapce();
        finish(service);
        EXPECT_EQ(m_events, c.events);
        for (const char* path :
             {"/api/book/v1/checkFileStorage", "/doc/sevenfile/v1/exists", "/upload/block", "/api/book/v1/confirm"}) {
            // Faults are cleared and objects removed after every case, so each case starts against
            // a working server.
            m_host.server().clearFault(path);
        }
        ASSERT_TRUE(m_host.server().database().run("DELETE FROM cloudObject"));
    }
    // No case completes, so the book is never marked uploaded.
    EXPECT_EQ(m_book->isUpLoad, 0);
    // Only the two confirmation cases get past every block and join the object; the block 2
    // failure never reaches the join.
    EXPECT_EQ(m_host.server().requestCount("/upload/file"), 2) << "no object is joined after a failed block";
}

TEST_F(SingleFileUpLoadServiceTest, WithoutAPoolTheChainStopsAfterItsFirstStage)
{
    // Without a pool, each entry point emits its stage and logs the missing pool instead of
    // sending its request. The check gives stage 1 and upLoadFile(true) gives stage 2, with two
    // log lines and no storage request reaching the server.
    SingleFileUpLoadService service(m_book, currentUser(), nullptr);
    QObject::connect(
        &service, &SingleFileUpLoadService::uploadStage, &m_receiver,
        [this](FileEntity::UploadStage stage, FileEntity*) { m_events << QStringLiteral("stage %1").arg(stage); });
    service.checkFileStorageSapce();
    service.upLoadFile(true);
    EXPECT_EQ(m_events, QStringList({"stage 1", "stage 2"}));
    EXPECT_EQ(ThreadSafeLog::instance().lines().filter(QStringLiteral("upLoadThreadPool is nullptr")).size(), 2);
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/checkFileStorage"), 0);
}

} // namespace
