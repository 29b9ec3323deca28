#include "qtreader/src/service/text/SeachHandler.h"

#include <utility>

#include <QMetaType>

#include "qtreader/src/service/text/SearchHitQueue.h"
#include "qtreader/src/service/text/Stress.h"

SeachHandler::SeachHandler(qlonglong id, std::shared_ptr<SearchHitQueue> queue, QObject* parent)
    : QObject(parent)
    , searchId(id)
    , hitQueue(std::move(queue))
{
    // The hits cross to the interface thread in queued signals.
    qRegisterMetaType<Stress*>("Stress*");
    // The search panel owns the relay; a pool must never delete it.
    setAutoDelete(false);
}

SeachHandler::~SeachHandler() = default;

void SeachHandler::stop()
{
    stopRequested = true;
    {
        // Taking the lock orders the flag before a waiter's next check, so the wake cannot be lost.
        std::lock_guard<std::mutex> lock(m_waitMutex);
    }
    m_wake.notify_all();
}

void SeachHandler::setSearchFinished()
{
    searchFinished = true;
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
    }
    m_wake.notify_all();
}

bool SeachHandler::shouldWake() const
{
    return stopRequested.load() || (searchFinished.load() && (hitQueue == nullptr || hitQueue->isEmpty()));
}

void SeachHandler::run()
{
    int index = 0;
    while (!stopRequested.load()) {
        if (searchFinished.load() && (hitQueue == nullptr || hitQueue->isEmpty())) {
            break;
        }
        // Every hit found since the last tick goes out in this one.
        if (hitQueue != nullptr) {
            for (std::unique_ptr<Stress>& hit : hitQueue->takeAll()) {
                emit found(searchId, hit.release(), index);
                ++index;
            }
        }
        // The pace: one hand-over per interval. A stop, or the walk's end with nothing left to relay, ends the wait
        // early and never lets the next hand-over out sooner.
        std::unique_lock<std::mutex> lock(m_waitMutex);
        m_wake.wait_for(lock, kRelayInterval, [this]() { return shouldWake(); });
    }
    emit finish(searchId, index);
}
