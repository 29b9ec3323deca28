/*
 * Runs cover downloads through one process-wide queue that lets at most kMaxRunning of them
 * transfer at once and starts the rest in arrival order. enqueue() and taskEnded() change the
 * counts under m_mutex, then run the chosen task and emit signals with the lock released. Each
 * started task has to call taskEnded() once as its last act: that lowers the running count,
 * deletes the task and starts the next waiting one.
 */
#include "VidivuVO/service/CoverDownLoadQueue.h"

#include <QMutexLocker>

#include "VidivuVO/service/BookCoverDownLoadService.h"

CoverDownLoadQueue& CoverDownLoadQueue::instance()
{
    // Never destroyed: downloads may still report while the program ends.
    static CoverDownLoadQueue* const queue = new CoverDownLoadQueue;
    return *queue;
}

void CoverDownLoadQueue::enqueue(BookCoverDownLoadService* task)
{
    BookCoverDownLoadService* next = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        m_waiting.push_back(task);
        // run() is called after the lock is released, so a task that ends at once and calls
        // taskEnded() can take the non-recursive mutex again.
        next = takeNext();
    }
    if (next != nullptr) {
        next->run();
    }
}

void CoverDownLoadQueue::taskEnded(BookCoverDownLoadService* task)
{
    BookCoverDownLoadService* next = nullptr;
    bool drainedNow = false;
    {
        QMutexLocker lock(&m_mutex);
        --m_running;
        next = takeNext();
        // Computed under the lock after the next task was counted as running, so drained() fires
        // only when nothing runs and nothing waits.
        drainedNow = m_running == 0 && m_waiting.empty();
    }
    // The task has emitted its last signal and returns right after this call without touching itself.
    delete task;
    if (next != nullptr) {
        next->run();
    }
    if (drainedNow) {
        emit drained();
    }
}

BookCoverDownLoadService* CoverDownLoadQueue::takeNext()
{
    // With kMaxRunning 4 and 4 running this returns null and the task stays queued until a
    // taskEnded() lowers m_running to 3.
    if (m_running >= kMaxRunning || m_waiting.empty()) {
        return nullptr;
    }
    BookCoverDownLoadService* next = m_waiting.front();
    m_waiting.pop_front();
    ++m_running;
    m_highestRunning = qMax(m_highestRunning, m_running);
    return next;
}

int CoverDownLoadQueue::running() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

int CoverDownLoadQueue::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_waiting.size());
}

int CoverDownLoadQueue::highestRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_highestRunning;
}
