// Time until every hit of an in-book search has reached the search panel, through the relay as the panel runs it:
// a walk thread appends N hits, evenly over --walk-ms, the relay on its own thread hands them over at its ticks, and
// this thread receives them by queued signal, as the panel does. Prints one JSON object per hit count:
//   hits          the hits appended (and received)
//   walk_ms       how long the walk took to append them
//   all_hits_ms   from the start until the last hit was received
//   finish_ms     from the start until the relay's finish was received
// Exits with 1 when a hit is missing or the relay's count differs. Nothing is judged by time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <QThread>

#include "qtreader/src/service/text/SeachHandler.h"
#include "qtreader/src/service/text/SearchHitQueue.h"
#include "qtreader/src/service/text/Stress.h"

namespace {

struct Run
{
    int hits = 0;
    qint64 walkMs = 0;
    qint64 allHitsMs = -1;
    qint64 finishMs = -1;
    int received = 0;
    int relayed = -1;
};

Run relay(int hits, int walkMs)
{
    Run run;
    run.hits = hits;
    auto queue = std::make_shared<SearchHitQueue>();
    SeachHandler handler(1, queue);
    QThread relayThread;
    handler.moveToThread(&relayThread);
    QObject::connect(&relayThread, &QThread::started, &handler, &SeachHandler::run);
    QObject::connect(&relayThread, &QThread::started, &relayThread, &QThread::quit, Qt::DirectConnection);
    QElapsedTimer timer;
    QObject panel;
    QObject::connect(&handler, &SeachHandler::found, &panel, [&run, &timer](qlonglong, Stress* hit, int) {
        delete hit;
        ++run.received;
        run.allHitsMs = timer.elapsed();
    });
    QObject::connect(&handler, &SeachHandler::finish, &panel, [&run, &timer](qlonglong, int count) {
        run.relayed = count;
        run.finishMs = timer.elapsed();
    });

    timer.start();
    std::thread walk([&] {
        const auto pause = std::chrono::microseconds(static_cast<long long>(walkMs) * 1000 / (hits > 0 ? hits : 1));
        for (int i = 0; i < hits; ++i) {
            queue->append(std::make_unique<Stress>());
            std::this_thread::sleep_for(pause);
        }
        run.walkMs = timer.elapsed();
        handler.setSearchFinished();
    });
    relayThread.start();
    while (run.relayed < 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    walk.join();
    relayThread.wait();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts {253, 1322};
    int walkMs = 500;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--hits")) {
            counts.clear();
            for (const QString& count : arguments.at(i + 1).split(QLatin1Char(','))) {
                counts << count.toInt();
            }
        } else if (arguments.at(i) == QLatin1String("--walk-ms")) {
            walkMs = arguments.at(i + 1).toInt();
        }
    }
    int status = 0;
    for (int hits : counts) {
        const Run run = relay(hits, walkMs);
        std::printf("{\"hits\":%d,\"walk_ms\":%lld,\"all_hits_ms\":%lld,\"finish_ms\":%lld}\n", run.hits,
                    static_cast<long long>(run.walkMs), static_cast<long long>(run.allHitsMs),
                    static_cast<long long>(run.finishMs));
        if (run.received != hits || run.relayed != hits) {
            std::fprintf(stderr, "received %d hits, relayed %d, of %d\n", run.received, run.relayed, hits);
            status = 1;
        }
    }
    return status;
}
