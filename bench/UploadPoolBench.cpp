// The queue delay of a short task (a book sync's run(), an icon task) on the shelf controller's pool while cloud
// uploads block pool threads: once with the uploads on that same pool, once with the uploads on a pool of their
// own. The stand-in storage host runs in-process and holds every block request for a while, as a slow link does.
//
//   upload_pool_bench [--max-uploads N] [--stall-ms D] [--blocks B]
//
// --max-uploads  uploads at once, from 1 to N (default: the ideal thread count, the pools' size)
// --stall-ms     how long the host holds each block (default 200)
// --blocks       blocks of 64 KiB per file (default 10)
// Prints one JSON object per measurement. Exits with 1 when an upload fails or a task never starts.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include "VidivuVO/service/CloudStorageConfig.h"
#include "VidivuVO/service/QINiuUpLoadService.h"
#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "platform/upload/DefaultUploadLibrary.h"

namespace {

const char* const kAccessKey = "bench-access-key-Lq4Zt8Wm2Xp6";
const char* const kSecretKey = "bench-secret-key-Vn3Hc7Rb1Jy5";
const char* const kBucket = "bench";
const std::int64_t kBlock = 64 * 1024;

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) { }

struct Measurement
{
    double queueDelayMs = -1;
    double uploadMs = 0;
    int failures = 0;
};

// Starts `uploads` transfers on `uploadPool`, waits until every one that got a thread is inside its transfer,
// then queues one short task on `controllerPool` and measures how long it waited for a thread.
Measurement measure(LumivelServer& server, const QString& file, int uploads, QThreadPool* uploadPool,
                    QThreadPool* controllerPool, QObject* context)
{
    Measurement result;
    auto failures = std::make_shared<std::atomic<int>>(0);
    const int before = server.requestCount("/upload/block");
    QElapsedTimer uploadTimer;
    uploadTimer.start();
    for (int i = 0; i < uploads; ++i) {
        auto* task = new QINiuUpLoadService(i, file, QStringLiteral("object-%1.bin").arg(i), QString());
        QObject::connect(
            task, &QINiuUpLoadService::upLoadSuccess, context, [](SevenFile* stored, qlonglong) { delete stored; },
            Qt::DirectConnection);
        QObject::connect(
            task, &QINiuUpLoadService::upLoadFail, context, [failures](qlonglong, QString) { ++*failures; },
            Qt::DirectConnection);
        task->setAutoDelete(true);
        uploadPool->start(task);
    }
    const int running = std::min(uploads, uploadPool->maxThreadCount());
    QElapsedTimer limit;
    limit.start();
    while (server.requestCount("/upload/block") < before + running && !limit.hasExpired(60000)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::promise<double> started;
    QElapsedTimer queued;
    queued.start();
    controllerPool->start([&started, &queued] { started.set_value(queued.nsecsElapsed() / 1e6); });
    std::future<double> delay = started.get_future();
    if (delay.wait_for(std::chrono::seconds(120)) == std::future_status::ready) {
        result.queueDelayMs = delay.get();
    }
    uploadPool->waitForDone();
    controllerPool->waitForDone();
    result.uploadMs = uploadTimer.nsecsElapsed() / 1e6;
    result.failures = failures->load();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int maxUploads = QThread::idealThreadCount();
    int stallMs = 200;
    int blocks = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--max-uploads") == 0) {
            maxUploads = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--stall-ms") == 0) {
            stallMs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--blocks") == 0) {
            blocks = std::atoi(argv[i + 1]);
        }
    }
    qInstallMessageHandler(dropMessages);

    QTemporaryDir folder;
    ServerConfig config;
    config.signSalt = "bench-salt";
    config.storageBucket = kBucket;
    config.storageAccessKey = kAccessKey;
    config.storageSecretKey = kSecretKey;
    config.filesRoot = folder.filePath(QStringLiteral("objects")).toStdString();
    QDir().mkpath(QString::fromStdString(config.filesRoot));
    config.recordRequests = true;
    LumivelServer server(config);
    addServerEndpoints(server);
    std::string error;
    if (!server.start(0, &error)) {
        std::fprintf(stderr, "upload_pool_bench: %s\n", error.c_str());
        return 1;
    }
    server.setFault("/upload/block", ServerFault::stall(stallMs));

    DefaultUploadLibrary library;
    library.globalInit(UploadLibrary::kUploadInitAll);
    CloudStorageConfig::set({QString::fromLatin1(kBucket), QString::fromLatin1(kAccessKey),
                             QString::fromLatin1(kSecretKey), QString::fromStdString(server.baseUrl())});
    UploadLibrary::setPutSettings({kBlock, kBlock, 60000});
    const QString file = folder.filePath(QStringLiteral("book.bin"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray(static_cast<int>(kBlock * blocks), 'x'));
    out.close();

    QObject context;
    int status = 0;
    for (const bool ownPool : {false, true}) {
        for (int uploads = 1; uploads <= maxUploads; ++uploads) {
            QThreadPool controllerPool;
            QThreadPool uploadPool;
            const Measurement m
                = measure(server, file, uploads, ownPool ? &uploadPool : &controllerPool, &controllerPool, &context);
            std::printf("{\"uploads_on\":\"%s\",\"uploads\":%d,\"pool_threads\":%d,\"stall_ms\":%d,\"blocks\":%d,"
                        "\"queue_delay_ms\":%.2f,\"uploads_ms\":%.1f,\"failures\":%d}\n",
                        ownPool ? "own pool" : "controller pool", uploads, controllerPool.maxThreadCount(), stallMs,
                        blocks, m.queueDelayMs, m.uploadMs, m.failures);
            std::fflush(stdout);
            if (m.failures != 0 || m.queueDelayMs < 0) {
                status = 1;
            }
        }
    }
    library.globalCleanup();
    server.stop();
    return status;
}
