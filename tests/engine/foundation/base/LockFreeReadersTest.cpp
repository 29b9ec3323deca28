#include "engine/foundation/base/LockFreeReaders.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A reader counts until it leaves, however many times its thread entered, and whichever thread asks.
TEST(LockFreeReadersTest, AReaderCountsUntilItLeaves)
{
    LockFreeReaders readers;
    EXPECT_TRUE(readers.none());
    std::atomic<uint32_t>& first = readers.enter();
    EXPECT_FALSE(readers.none());
    std::atomic<uint32_t>& second = readers.enter(); // a reader reading two objects at once
    LockFreeReaders::leave(first);
    EXPECT_FALSE(readers.none());
    LockFreeReaders::leave(second);
    EXPECT_TRUE(readers.none());

    std::atomic<bool> entered {false};
    std::atomic<bool> mayLeave {false};
    std::thread other([&]() {
        std::atomic<uint32_t>& reading = readers.enter();
        entered.store(true);
        while (!mayLeave.load()) {
            std::this_thread::yield();
        }
        LockFreeReaders::leave(reading);
    });
    while (!entered.load()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(readers.none()) << "a reader on another thread";
    mayLeave.store(true);
    other.join();
    EXPECT_TRUE(readers.none());
}

// Threads read objects published one after another without a lock while a writer publishes the next and frees
// the one it replaced as soon as no thread reads: no reader ever reads a freed object (each reads one object's
// values alike; the sanitizers' builds see a read of freed memory, or one the free is not ordered after).
TEST(LockFreeReadersTest, AnObjectIsFreedOnlyWhenNoThreadReadsIt)
{
    constexpr uint32_t kGenerations = 3000;
    constexpr std::size_t kValues = 64;
    struct Object
    {
        explicit Object(uint32_t generation)
            : values(kValues, generation)
        { }
        std::vector<uint32_t> values; // written before the object is published, never after
    };
    LockFreeReaders readers;
    std::atomic<const Object*> published {new Object(0)};
    std::atomic<bool> stop {false};
    std::atomic<std::size_t> mixed {0};
    std::atomic<std::size_t> reads {0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&]() {
            while (!stop.load()) {
                std::atomic<uint32_t>& reading = readers.enter();
                const Object* object = published.load(std::memory_order_seq_cst);
                const uint32_t first = object->values.front();
                for (const uint32_t value : object->values) {
                    if (value != first) {
                        mixed.fetch_add(1);
                    }
                }
                LockFreeReaders::leave(reading);
                reads.fetch_add(1);
                std::this_thread::yield(); // a moment when this thread reads nothing
            }
        });
    }
    while (reads.load() == 0) {
        std::this_thread::yield();
    }
    for (uint32_t generation = 1; generation <= kGenerations; ++generation) {
        const std::unique_ptr<const Object> replaced(published.load(std::memory_order_relaxed));
        published.store(new Object(generation), std::memory_order_seq_cst);
        while (!readers.none()) {
            std::this_thread::yield();
        }
    }
    const std::size_t readsWhileFreed = reads.load();
    stop.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    delete published.load();
    EXPECT_EQ(mixed.load(), 0u) << "of " << readsWhileFreed << " reads";
}

} // namespace
