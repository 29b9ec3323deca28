/*
 * Tests Mutex, MutexLock and CondVar through one SharedState object whose counter and value list
 * are guarded by a single mutex. Four threads increment the counter concurrently, and a producer
 * thread hands values to a main thread that waits on the condition variable.
 */
#include "engine/foundation/base/Mutex.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/base/CondVar.h"
#include "engine/foundation/base/MutexLock.h"

namespace {

// A counter shared by several threads, and a queue handed from one thread to another.
class SharedState
{
public:
    void increment()
    {
        MutexLock lock(&m_mutex);
        ++m_counter;
    }

    int counter()
    {
        MutexLock lock(&m_mutex);
        return m_counter;
    }

    void put(int value)
    {
        MutexLock lock(&m_mutex);
        m_values.push_back(value);
        // Waiters are woken on every put. waitFor rechecks the count, so a wake with too few
        // values just waits again.
        m_changed.signalAll();
    }

    // Blocks until `count` values have arrived, then returns them.
    std::vector<int> waitFor(std::size_t count)
    {
        MutexLock lock(&m_mutex);
        while (m_values.size() < count) {
            m_changed.wait();
        }
        // The vector is copied out while the lock is still held.
        return m_values;
    }

private:
    Mutex m_mutex;
    CondVar m_changed {&m_mutex};
    int m_counter GUARDED_BY(m_mutex) = 0;
    std::vector<int> m_values GUARDED_BY(m_mutex);
};

TEST(MutexTest, MutexLockSerialisesIncrements)
{
    SharedState state;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&state] {
            for (int i = 0; i < 10000; ++i) {
                state.increment();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 4 threads × 10000 increments = 40000. Any unserialised increment would lose updates and give
    // less.
    EXPECT_EQ(state.counter(), 40000);
}

TEST(MutexTest, CondVarWakesTheWaiter)
{
    SharedState state;
    std::thread producer([&state] {
        for (int i = 1; i <= 3; ++i) {
            state.put(i);
        }
    });
    // The producer may finish before this call. The loop then sees three values and returns
    // without waiting.
    const std::vector<int> values = state.waitFor(3);
    producer.join();
    EXPECT_EQ(values, (std::vector<int> {1, 2, 3}));
}

} // namespace
