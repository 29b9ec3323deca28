#ifndef READCORE_VIDIVUVO_SERVICE_COVERDOWNLOADQUEUE_H
#define READCORE_VIDIVUVO_SERVICE_COVERDOWNLOADQUEUE_H

#include <deque>
#include <memory>

#include <QMutex>
#include <QObject>

class BookCoverDownLoadService;

// The process-wide queue of cover downloads: at most kMaxRunning of them transfer at once, the others wait in
// the order they came. A sync that finds hundreds of missing covers thus holds a few connections, not hundreds of
// threads.
//
// Thread-safety: every method may be called from any thread; the state is guarded by m_mutex, and tasks are
// started and signals emitted outside it.
// Ownership: the queue owns every task it was given and deletes it when the task reports its end.
class CoverDownLoadQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRunning = 4;

    static CoverDownLoadQueue& instance();
    Q_DISABLE_COPY(CoverDownLoadQueue)

    // Takes the task; starts it at once (run() on this thread) when fewer than kMaxRunning run, else queues it.
    void enqueue(BookCoverDownLoadService* task);
    // Called by a task as the last thing it does (after its last signal): deletes it and starts the next waiting
    // task on this thread.
    void taskEnded(BookCoverDownLoadService* task);

    // Tasks transferring now; tasks waiting; the most that ever transferred at once.
    int running() const;
    int waiting() const;
    int highestRunning() const;

signals:
    // The last task has ended and none waits; emitted on the thread of that task's end.
    void drained();

private:
    CoverDownLoadQueue() = default;
    // Takes the next waiting task when a slot is free. REQUIRES: m_mutex held.
    BookCoverDownLoadService* takeNext();

    mutable QMutex m_mutex;
    std::deque<BookCoverDownLoadService*> m_waiting; // owned; Guarded by m_mutex.
    int m_running = 0; // Guarded by m_mutex.
    int m_highestRunning = 0; // Guarded by m_mutex.
};

#endif // READCORE_VIDIVUVO_SERVICE_COVERDOWNLOADQUEUE_H
