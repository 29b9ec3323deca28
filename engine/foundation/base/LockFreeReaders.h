#ifndef READCORE_ENGINE_FOUNDATION_BASE_LOCKFREEREADERS_H
#define READCORE_ENGINE_FOUNDATION_BASE_LOCKFREEREADERS_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

// The threads reading objects that are published through an atomic pointer and read without a lock, counted while
// they read, so that an object taken out of use is freed as soon as no thread can still be reading it.
//
// A reader calls enter() before it loads the published pointer and leave() after its last read through it. The
// writer publishes the new object first (a sequentially consistent store), then frees the object it replaced once
// none() answers true: no reader that saw the old pointer is still reading it, and every later reader loads the
// new one. Readers count themselves in one of a few counters chosen by their thread, each on a cache line of its
// own, so that threads reading at once seldom write the same line.
//
// Thread-safety: every member may be called from any thread. Not copyable.
class LockFreeReaders
{
public:
    LockFreeReaders();
    LockFreeReaders(const LockFreeReaders&) = delete;
    LockFreeReaders& operator=(const LockFreeReaders&) = delete;

    // Counts the calling thread in as a reader; hand the result to leave() after the last read.
    std::atomic<uint32_t>& enter()
    {
        std::atomic<uint32_t>& readers
            = m_counters[std::hash<std::thread::id>()(std::this_thread::get_id()) % kCounters].readers;
        readers.fetch_add(1, std::memory_order_seq_cst);
        return readers;
    }
    // Counts the reader out again.
    static void leave(std::atomic<uint32_t>& readers) { readers.fetch_sub(1, std::memory_order_release); }

    // Whether no thread reads now. True after the writer published a new object: no thread reads the one it
    // replaced, which may be freed.
    bool none() const
    {
        for (const Counter& counter : m_counters) {
            if (counter.readers.load(std::memory_order_seq_cst) != 0) {
                return false;
            }
        }
        return true;
    }

private:
    static constexpr std::size_t kCounters = 8;
    struct alignas(64) Counter
    {
        std::atomic<uint32_t> readers;
    };
    std::array<Counter, kCounters> m_counters;
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_LOCKFREEREADERS_H
