#ifndef READCORE_ENGINE_FOUNDATION_BASE_MUTEX_H
#define READCORE_ENGINE_FOUNDATION_BASE_MUTEX_H

#include <mutex>

#include "engine/foundation/base/ThreadAnnotations.h"

class CondVar;

// A plain, non-recursive mutex that the thread-safety analysis understands. Fields it protects are declared
// with GUARDED_BY(m_mutex); functions that need it held are EXCLUSIVE_LOCKS_REQUIRED(m_mutex) and start with
// m_mutex.assertHeld(). Take it through MutexLock, never by hand.
// Thread-safety: that is its purpose. Not copyable or movable.
class LOCKABLE Mutex
{
public:
    Mutex() = default;
    ~Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() EXCLUSIVE_LOCK_FUNCTION() { m_mutex.lock(); }
    void unlock() UNLOCK_FUNCTION() { m_mutex.unlock(); }

    // Tells the analysis that the calling thread holds this mutex. It checks nothing at run time.
    void assertHeld() ASSERT_EXCLUSIVE_LOCK() { }

private:
    friend class CondVar;
    std::mutex m_mutex;
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_MUTEX_H
