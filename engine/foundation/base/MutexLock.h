#ifndef READCORE_ENGINE_FOUNDATION_BASE_MUTEXLOCK_H
#define READCORE_ENGINE_FOUNDATION_BASE_MUTEXLOCK_H

#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/ThreadAnnotations.h"

// Holds a Mutex for the lifetime of the object:
//
//     {
//         MutexLock lock(&m_mutex);
//         ... touch the fields GUARDED_BY(m_mutex) ...
//     }
//
// The mutex must outlive the lock. Not copyable.
class SCOPED_LOCKABLE MutexLock
{
public:
    explicit MutexLock(Mutex* mutex) EXCLUSIVE_LOCK_FUNCTION(mutex)
        : m_mutex(mutex)
    {
        m_mutex->lock();
    }
    ~MutexLock() UNLOCK_FUNCTION() { m_mutex->unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* const m_mutex; // not owned
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_MUTEXLOCK_H
