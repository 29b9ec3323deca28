#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_SEACHHANDLER_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_SEACHHANDLER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QObject>
#include <QRunnable>

class SearchHitQueue;
class Stress;

// The relay of one in-book search: every 100 ms it takes out every hit the search walk has queued since the tick
// before and emits each as `found`, all in that one tick; after the last one (or when stopped) it emits `finish`.
// Both carry the search id, so that the search panel can drop what an earlier search still sends.
//
// The search panel moves the relay to a thread of its own and connects that thread's started() to run(); found
// and finish then reach the panel by queued connection.
// Thread-safety: run() on the relay's thread; stop() and setSearchFinished() from any thread.
// Ownership: a hit emitted by `found` belongs to the receiver (the search panel), which moves it into its own thread
// (the hit has none). The queue is shared with the walk and the panel; hits left in it when the relay stops stay
// there; hits taken out at a tick are all emitted, even when a stop comes meanwhile.
class SeachHandler : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // The pace of the relay.
    static constexpr std::chrono::milliseconds kRelayInterval {100};

    SeachHandler(qlonglong searchId, std::shared_ptr<SearchHitQueue> hitQueue, QObject* parent = nullptr);
    ~SeachHandler() override;
    Q_DISABLE_COPY(SeachHandler)

    // Ends the relay loop at its next check (the wait between two hits ends at once).
    void stop();
    // Called by the search walk when it has ended, however it ended.
    void setSearchFinished();
    bool isSearchFinished() const { return searchFinished.load(); }
    qlonglong getSearchId() const { return searchId; }

public slots:
    // The relay loop: while not stopped, emits every hit of the queue (if any) as found(id, hit, index) with index
    // counting from 0, then waits 100 ms; it ends once stopped, or once the walk has finished and the queue is
    // empty, with finish(id, number of hits emitted).
    void run() override;

signals:
    void found(qlonglong searchId, Stress* hit, int index);
    void finish(qlonglong searchId, int count);

private:
    // Whether the wait between two hits may end early.
    bool shouldWake() const;

    const qlonglong searchId;
    std::atomic<bool> stopRequested {false};
    std::atomic<bool> searchFinished {false};
    const std::shared_ptr<SearchHitQueue> hitQueue;
    // Only for the wait between two hits: stop and the walk's end wake it.
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_SEACHHANDLER_H
