#include "qtreader/src/service/text/PaginationFonts.h"

#include <atomic>
#include <cstdint>

#include <QCoreApplication>

#include "engine/formats/pagination/PaginationThread.h"
#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"
#include "qtreader/src/service/text/TextWidthCache.h"

namespace {

// The number of the latest prepare(): a load runs only while it is still the latest asked for.
std::atomic<uint64_t> latest {0};

// Runs when the application object goes, before its platform: the fonts the pagination threads loaded go with the
// threads, which start again without any. Loads still queued are passed over (the application's fonts are going).
void releaseFonts()
{
    ++latest;
    PaginationThread::forward().restart();
    PaginationThread::backward().restart();
}

} // namespace

void PaginationFonts::prepare(const QString& family, int textSize)
{
    if (textSize < 1) {
        return;
    }
    releaseWithApplication();
    // Only the latest font asked for is loaded: a text size stepped through many values queues no load for each.
    const uint64_t request = ++latest;
    for (PaginationThread* thread : {&PaginationThread::forward(), &PaginationThread::backward()}) {
        thread->post([family, textSize, request]() {
            if (request == latest.load()) {
                TextWidthCache::loadFaces(textSize, family);
            }
        });
    }
}

void PaginationFonts::releaseWithApplication()
{
    static Mutex mutex;
    static QCoreApplication* releasedWith = nullptr; // the application object the release is added to
    MutexLock lock(&mutex);
    QCoreApplication* const application = QCoreApplication::instance();
    if (application != nullptr && application != releasedWith) {
        qAddPostRoutine(releaseFonts);
        releasedWith = application;
    }
}

void PaginationFonts::waitUntilPrepared()
{
    PaginationThread::forward().waitForPosted();
    PaginationThread::backward().waitForPosted();
}
