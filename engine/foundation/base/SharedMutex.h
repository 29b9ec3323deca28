#ifndef READCORE_ENGINE_FOUNDATION_BASE_SHAREDMUTEX_H
#define READCORE_ENGINE_FOUNDATION_BASE_SHAREDMUTEX_H

#include <shared_mutex>

#include "engine/foundation/base/ThreadAnnotations.h"

// A reader/writer lock that the thread-safety analysis understands: any number of readers, or one writer.
// Fields it protects are declared GUARDED_BY(m_mutex). Take it through ReaderMutexLock or WriterMutexLock,
// never by hand. Not recursive: a thread holding it in either mode must not take it again.
// Thread-safety: that is its purpose. Not copyable or movable.
class LOCKABLE SharedMutex
{
public:
    SharedMutex() = default;
    ~SharedMutex() = default;
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock() EXCLUSIVE_LOCK_FUNCTION() { m_mutex.lock(); }
    void unlock() UNLOCK_FUNCTION() { m_mutex.unlock(); }
    void lockShared() LUMIVEL_THREAD_ANNOTATION(shared_lock_function()) { m_mutex.lock_shared(); }
    void unlockShared() LUMIVEL_THREAD_ANNOTATION(unlock_function()) { m_mutex.unlock_shared(); }

private:
    std::shared_mutex m_mutex;
};

// Holds a SharedMutex for reading for the lifetime of the object. The mutex must outlive the lock.
class SCOPED_LOCKABLE ReaderMutexLock
{
public:
    explicit ReaderMutexLock(SharedMutex* mutex) LUMIVEL_THREAD_ANNOTATION(shared_lock_function(mutex))
        : m_mutex(mutex)
    {
        m_mutex->lockShared();
    }
    ~ReaderMutexLock() UNLOCK_FUNCTION() { m_mutex->unlockShared(); }
    ReaderMutexLock(const ReaderMutexLock&) = delete;
    ReaderMutexLock& operator=(const ReaderMutexLock&) = delete;

private:
    SharedMutex* const m_mutex; // not owned
};

// Holds a SharedMutex for writing for the lifetime of the object. The mutex must outlive the lock.
class SCOPED_LOCKABLE WriterMutexLock
{
public:
    explicit WriterMutexLock(SharedMutex* mutex) EXCLUSIVE_LOCK_FUNCTION(mutex)
        : m_mutex(mutex)
    {
        m_mutex->lock();
    }
    ~WriterMutexLock() UNLOCK_FUNCTION() { m_mutex->unlock(); }
    WriterMutexLock(const WriterMutexLock&) = delete;
    WriterMutexLock& operator=(const WriterMutexLock&) = delete;

private:
    SharedMutex* const m_mutex; // not owned
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_SHAREDMUTEX_H
