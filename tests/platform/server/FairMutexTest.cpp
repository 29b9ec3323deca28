#include "platform/server/FairMutex.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Waits (yielding) until `count` threads wait for `mutex`.
void awaitWaiting(const FairMutex& mutex, std::size_t count)
{
    while (mutex.waiting() < count) {
        std::this_thread::yield();
    }
}

// A thread that releases the mutex and asks for it again at once goes after the threads already waiting, which get it
// in the order they asked; the owner may lock it again without waiting for them.
TEST(FairMutexTest, WaitingThreadsGoFirstAndInTheOrderTheyAsked)
{
    FairMutex mutex;
    std::mutex orderGuard;
    std::vector<std::string> order;
    const auto note = [&](const char* who) {
        std::lock_guard<std::mutex> guard(orderGuard);
        order.emplace_back(who);
    };
    std::vector<std::thread> waiters;
    for (int round = 0; round < 3; ++round) {
        mutex.lock();
        mutex.lock(); // the owner's second lock
        for (const char* who : {"first", "second"}) {
            waiters.emplace_back([&mutex, &note, who] {
                std::lock_guard<FairMutex> lock(mutex);
                note(who);
            });
            awaitWaiting(mutex, waiters.size());
        }
        mutex.unlock();
        EXPECT_EQ(mutex.waiting(), 2u) << "the owner's first unlock released the mutex";
        mutex.unlock();
        mutex.lock(); // as a long write asks again after each of its transactions
        note("owner");
        mutex.unlock();
        for (std::thread& waiter : waiters) {
            waiter.join();
        }
        waiters.clear();
        EXPECT_EQ(order, (std::vector<std::string> {"first", "second", "owner"})) << "round " << round;
        order.clear();
    }
    EXPECT_EQ(mutex.waiting(), 0u);
}

} // namespace
