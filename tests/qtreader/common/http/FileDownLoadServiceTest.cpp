/*
 * Tests FileDownLoadService, and AbstractService::downLoadToFile, against a loopback server that
 * offers random files under "/files/". The cases cover a full write whose progress ends at the
 * total, failures that leave neither the target nor a ".part" file, an existing target that
 * succeeds without a request, a target that cannot be opened, and self-deleting services.
 * DownloadSignals records one service's signals on the main thread. download() creates a service,
 * connects its recorder, starts it and pumps events until the first report. The fixture keeps
 * services and borrowed listeners until the test ends.
 */
#include "qtreader/common/src/http/FileDownLoadService.h"

#include <memory>
#include <vector>

#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "qtreader/common/src/http/AbstractService.h"
#include "qtreader/common/src/http/HttpDownLoadTask.h"
#include "qtreader/common/src/http/HttpService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "tests/qtreader/common/http/LoopbackServer.h"

namespace {

// Collects the signals of one FileDownLoadService on this (the main) thread.
struct DownloadSignals
{
    // One (done, total) pair per progress signal, in the order received.
    std::vector<std::pair<qlonglong, qlonglong>> progress;
    int successes = 0;
    std::vector<QString> failures;
    // Paths from both success and failure reports, in the order they arrived.
    QStringList reportedPaths;

    explicit DownloadSignals(FileDownLoadService& service)
    {
        // m_context is the receiver, so each lambda runs on the thread m_context lives on. The
        // connections are dropped when m_context is destroyed, which keeps the captured this valid
        // while they exist.
        QObject::connect(&service, &FileDownLoadService::downLoadProgress, &m_context,
                         [this](qlonglong done, qlonglong total, const QString&, const QString&) {
                             progress.emplace_back(done, total);
                         });
        QObject::connect(&service, &FileDownLoadService::downLoadSuccess, &m_context,
                         [this](const QString&, const QString& path) {
                             ++successes;
                             reportedPaths.append(path);
                         });
        QObject::connect(&service, &FileDownLoadService::downLoadFail, &m_context,
                         [this](const QString&, const QString& path, const QString& message) {
                             failures.push_back(message);
                             reportedPaths.append(path);
                         });
    }

    // Counts successes plus failures; download() waits until this is above zero.
    int results() const { return successes + static_cast<int>(failures.size()); }

    QObject m_context;
};

class FileDownLoadServiceTest : public ::testing::Test
{
protected:
    void TearDown() override { HttpService::setTransferTimeout(0); }

    // A file of `size` random bytes offered by the server under "/files/<name>".
    QByteArray offer(const std::string& name, int size)
    {
        // Random content makes a truncated or reordered copy unlikely to compare equal.
        QByteArray bytes(size, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(QRandomGenerator::global()->bounded(256));
        }
        m_loopback.files().writeFile(name, bytes.toStdString());
        return bytes;
    }

    QString target(const std::string& name) const { return QString::fromStdString(m_downloads.filePath(name)); }

    // Runs one FileDownLoadService to its report and returns its signals.
    std::unique_ptr<DownloadSignals> download(const QString& url, const QString& path)
    {
        // The recorder is connected before downLoad() is called, because an existing target
        // reports inside downLoad() itself.
        m_services.push_back(std::make_unique<FileDownLoadService>(url, path));
        auto seen = std::make_unique<DownloadSignals>(*m_services.back());
        m_services.back()->downLoad();
        // processEventsUntil pumps the main loop so that queued signals from the download thread
        // can reach the recorder.
        EXPECT_TRUE(processEventsUntil([&] { return seen->results() > 0; }));
        // A second report would arrive on the same queue soon after the first; give it the chance.
        QCoreApplication::processEvents();
        return seen;
    }

    // A business listener borrowed by a download; kept until the test ends, past the end of its download.
    RecordingListener* borrowedListener(std::shared_ptr<ListenerLog> log)
    {
        // Held in m_listeners so the download can still use the listener after the test has its
        // result.
        m_listeners.push_back(std::make_unique<RecordingListener>(std::move(log)));
        return m_listeners.back().get();
    }

    LoopbackServer m_loopback;
    TempFolder m_downloads;
    // Services and borrowed listeners stay alive until the test ends: their download threads finish just after
    // reporting.
    std::vector<std::unique_ptr<FileDownLoadService>> m_services;
    std::vector<std::unique_ptr<RecordingListener>> m_listeners;
};

TEST_F(FileDownLoadServiceTest, ADownloadWritesTheWholeFileAndItsProgressEndsAtTheTotal)
{
    // The test expects the saved bytes to equal the offered ones, no ".part" file left behind, and
    // a last progress pair of (size, size).
    const QByteArray content = offer("book.epub", 300 * 1024);
    const QString path = target("book.epub");
    auto seen = download(m_loopback.url("/files/book.epub"), path);

    EXPECT_EQ(seen->successes, 1);
    EXPECT_TRUE(seen->failures.empty());
    EXPECT_EQ(seen->reportedPaths, QStringList {path});
    EXPECT_EQ(QByteArray::fromStdString(readWholeFile(path.toStdString())), content);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    ASSERT_FALSE(seen->progress.empty());
    EXPECT_EQ(seen->progress.back(), std::make_pair(qlonglong(content.size()), qlonglong(content.size())));
}

TEST_F(FileDownLoadServiceTest, FailedTransfersLeaveNoFileAndReportOnce)
{
    offer("cut.epub", 200 * 1024);
    offer("slow.epub", 1024);
    // Only code 1003 is checked for the cut transfer, since the exact message for a broken
    // connection is not fixed here.
    m_loopback.server().setFault("/files/cut.epub", ServerFault::closeAfter(1000));
    m_loopback.server().setFault("/files/slow.epub", ServerFault::stall(20000));
    const struct
    {
        std::string path;
        QString messagePart;
    } cases[] = {
        {"/files/absent.epub", QStringLiteral(R"({"code":1003, "msg":"ContentNotFoundError  "})")},
        {"/files/cut.epub", QStringLiteral(R"("code":1003)")},
        {"/files/slow.epub", QStringLiteral(R"({"code":1002, "msg":"TimeoutError "})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Only the stalled download waits for the short transfer timeout; the others get the whole default one.
        HttpService::setTransferTimeout(c.path == "/files/slow.epub" ? 300 : 0);
        // Every case reuses the same target path, which is sound because each failure must leave
        // no file behind.
        const QString path = target("out.epub");
        auto seen = download(m_loopback.url(c.path), path);
        EXPECT_EQ(seen->successes, 0);
        ASSERT_EQ(seen->failures.size(), 1u);
        EXPECT_TRUE(seen->failures.front().contains(c.messagePart)) << seen->failures.front().toStdString();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    }
}

// The target already exists, so the service must report success without any request and leave the
// old content unchanged.
TEST_F(FileDownLoadServiceTest, AnExistingFileSucceedsAtOnceWithoutARequest)
{
    offer("here.mp3", 10);
    const QString path = QString::fromStdString(m_downloads.writeFile("here.mp3", "old sound"));
    FileDownLoadService service(m_loopback.url("/files/here.mp3"), path);
    DownloadSignals seen(service);
    int direct = 0;
    QObject::connect(
        &service, &FileDownLoadService::downLoadSuccess, &seen.m_context, [&] { ++direct; }, Qt::DirectConnection);
    service.downLoad();
    EXPECT_EQ(direct, 1); // emitted inside downLoad(), on this thread
    EXPECT_EQ(m_loopback.server().requestCount("/files/here.mp3"), 0);
    EXPECT_EQ(readWholeFile(path.toStdString()), "old sound");
}

// A target in a folder that does not exist cannot be opened; this fails with "File open fail"
// before any request is sent.
TEST_F(FileDownLoadServiceTest, ATargetThatCannotBeOpenedReportsOneFailure)
{
    offer("a.epub", 10);
    auto seen = download(m_loopback.url("/files/a.epub"), target("no/such/folder/a.epub"));
    EXPECT_EQ(seen->successes, 0);
    ASSERT_EQ(seen->failures.size(), 1u);
    EXPECT_EQ(seen->failures.front(), QStringLiteral(R"({"code":1003, "msg":"File open fail "})"));
    EXPECT_EQ(m_loopback.server().requestCount("/files/a.epub"), 0);
}

TEST_F(FileDownLoadServiceTest, ServiceDownloadsReplaceAnExistingFileAndKeepItOnFailure)
{
    const QByteArray content = offer("cover.png", 5000);
    const QString path = QString::fromStdString(m_downloads.writeFile("cover.png", "old cover"));
    // AbstractService is constructed only after WebServiceConfig points at the loopback server
    // with the test salt.
    WebServiceConfig::set(QString::fromStdString(m_loopback.server().baseUrl()), QString::fromLatin1(kTestSalt));
    AbstractService service;

    auto replaced = std::make_shared<ListenerLog>();
    service.downLoadToFile(m_loopback.url("/files/cover.png"), path, borrowedListener(replaced));
    // This blocks for up to kWait on the listener's reported promise without pumping the event
    // loop.
    ASSERT_EQ(replaced->reported.get_future().wait_for(kWait), std::future_status::ready);
    EXPECT_EQ(replaced->resultSnapshot().front().kind, "success");
    EXPECT_EQ(QByteArray::fromStdString(readWholeFile(path.toStdString())), content);

    // After the first download has replaced the old cover, a 500 error must report code 1 with the
    // InternalServerError text and keep the file it had.
    m_loopback.server().setFault("/files/cover.png", ServerFault::status(500));
    auto failed = std::make_shared<ListenerLog>();
    service.downLoadToFile(m_loopback.url("/files/cover.png"), path, borrowedListener(failed));
    ASSERT_EQ(failed->reported.get_future().wait_for(kWait), std::future_status::ready);
    const ListenerLog::Event result = failed->resultSnapshot().front();
    EXPECT_EQ(result.kind, "fail");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.message, QStringLiteral(R"({"code":1003, "msg":"InternalServerError  "})"));
    EXPECT_EQ(QByteArray::fromStdString(readWholeFile(path.toStdString())), content);
}

// With setDeleteAfterReport(true), each service must emit exactly one report and then be
// destroyed. This is checked for a cached file, a fetched file and a missing one.
TEST_F(FileDownLoadServiceTest, AServiceSetToDeleteItselfGoesRightAfterItsOneReport)
{
    offer("word.mp3", 2000);
    const QString existing = QString::fromStdString(m_downloads.writeFile("old.mp3", "old sound"));
    const struct
    {
        const char* name;
        std::string url;
        QString path;
        bool succeeds;
    } cases[] = {
        {"cached", m_loopback.url("/files/word.mp3").toStdString(), existing, true},
        {"fetched", m_loopback.url("/files/word.mp3").toStdString(), target("word.mp3"), true},
        {"missing", m_loopback.url("/files/none.mp3").toStdString(), target("none.mp3"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* service = new FileDownLoadService(QString::fromStdString(c.url), c.path);
        service->setDeleteAfterReport(true);
        QObject receiver;
        int reports = 0;
        bool reportedWhileAlive = false;
        // The QPointer becomes null once the service is destroyed, so checking it inside the
        // handler shows whether the report came before the deletion.
        QPointer<FileDownLoadService> guard(service);
        const auto heard = [&] {
            ++reports;
            reportedWhileAlive = !guard.isNull();
        };
        QObject::connect(service, &FileDownLoadService::downLoadSuccess, &receiver, heard);
        QObject::connect(service, &FileDownLoadService::downLoadFail, &receiver, heard);
        QSignalSpy deleted(service, &QObject::destroyed);
        service->downLoad();
        // QSignalSpy::wait pumps the event loop until destroyed fires or 30 s pass.
        ASSERT_TRUE(deleted.wait(30000));
        EXPECT_EQ(reports, 1);
        EXPECT_TRUE(reportedWhileAlive) << "the report comes before the deletion";
        // The target exists exactly when the download succeeded; the cached case keeps the file
        // that was already there.
        EXPECT_EQ(QFile::exists(c.path), c.succeeds);
    }
    // Waits up to 30 s for every download task to end before the fixture's server and folder are
    // torn down.
    EXPECT_TRUE(HttpDownLoadTask::waitForDownloads(30000));
}

} // namespace
