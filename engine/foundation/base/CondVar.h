#ifndef READCORE_ENGINE_FOUNDATION_BASE_CONDVAR_H
#define READCORE_ENGINE_FOUNDATION_BASE_CONDVAR_H

#include <condition_variable>
#include <mutex>

#include "engine/foundation/base/Mutex.h"

// A condition variable bound to one Mutex for its whole life. Always wait in a loop over the condition:
//
//     MutexLock lock(&m_mutex);
//     while (!m_ready) {
//         m_readyChanged.wait();
//     }
//
// Thread-safety: signal() and signalAll() may be called with or without the mutex held; wait() requires it.
// The mutex must outlive the condition variable. Not copyable.
class CondVar
{
public:
    explicit CondVar(Mutex* mutex)
        : m_mutex(mutex)
    { }
    CondVar(const CondVar&) = delete;
    CondVar& operator=(const CondVar&) = delete;

    // REQUIRES: the calling thread holds the mutex. Releases it while blocked and holds it again on return;
    // may return without a signal (spurious wake-up). Not annotated: the analysis cannot tie this object's
    // mutex to the caller's field, so the annotation would reject every correct caller.
    void wait()
    {
        // The caller's MutexLock owns the lock: adopt it for the wait and hand it back untouched.
        std::unique_lock<std::mutex> lock(m_mutex->m_mutex, std::adopt_lock);
        m_cv.wait(lock);
        lock.release();
    }

    // Wakes one waiting thread.
    void signal() { m_cv.notify_one(); }

    // Wakes every waiting thread.
    void signalAll() { m_cv.notify_all(); }

private:
    Mutex* const m_mutex; // not owned
    std::condition_variable m_cv;
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_CONDVAR_H
