#include "engine/formats/pagination/PaginationThread.h"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Counts the threads whose thread-local copy went: what a thread keeps in its own storage goes when it ends.
std::atomic<int> g_threadStoresGone {0};

struct ThreadStore
{
    ~ThreadStore() { g_threadStoresGone.fetch_add(1); }
    bool touched = false;
};

thread_local ThreadStore t_store;

} // namespace

// Jobs run one at a time in the order they came, all on one thread that is not the caller's; waitForPosted
// returns once every job handed over before it has run.
TEST(PaginationThreadTest, RunsJobsInOrderOnOneThreadOfItsOwn)
{
    PaginationThread thread;
    std::vector<int> order;
    std::vector<std::thread::id> runners;
    for (int job = 0; job < 50; ++job) {
        thread.post([&order, &runners, job]() {
            order.push_back(job);
            runners.push_back(std::this_thread::get_id());
        });
    }
    thread.waitForPosted();

    ASSERT_EQ(order.size(), 50u);
    for (int job = 0; job < 50; ++job) {
        EXPECT_EQ(order[static_cast<std::size_t>(job)], job);
        EXPECT_EQ(runners[static_cast<std::size_t>(job)], runners.front());
    }
    EXPECT_NE(runners.front(), std::this_thread::get_id());
}

// A parse holds the thread from begin to end: a second one is refused meanwhile and may begin after end. A parse
// that begins runs after the jobs posted before it, and end waits for its own job. A job that throws is dropped
// and the thread goes on.
TEST(PaginationThreadTest, OneParseAtATimeAfterThePostedJobs)
{
    PaginationThread thread;
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::vector<int> order;
    thread.post([opened, &order]() {
        opened.wait();
        order.push_back(1);
    });
    thread.post([]() { throw std::runtime_error("dropped"); });
    std::atomic<bool> firstDone {false};
    ASSERT_TRUE(thread.begin([&order, &firstDone]() {
        order.push_back(2);
        firstDone.store(true);
    }));
    bool secondRan = false;
    EXPECT_FALSE(thread.begin([&secondRan]() { secondRan = true; }));

    open.set_value();
    thread.end();
    EXPECT_TRUE(firstDone.load());
    EXPECT_EQ(order, (std::vector<int> {1, 2}));

    ASSERT_TRUE(thread.begin([&order]() { order.push_back(3); }));
    thread.end();
    thread.waitForPosted();
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(order, (std::vector<int> {1, 2, 3}));
}

// restart runs the jobs handed over first, then ends the thread, so that what the jobs kept in its own storage
// goes; the jobs after it run on a new thread (a thread's id may come again, its storage does not).
TEST(PaginationThreadTest, RestartEndsTheThreadAndItsStorageAfterItsJobs)
{
    PaginationThread thread;
    thread.post([]() { t_store.touched = true; });
    bool ranBeforeRestart = false;
    thread.post([&ranBeforeRestart]() { ranBeforeRestart = true; });
    const int goneBefore = g_threadStoresGone.load();

    thread.restart();

    EXPECT_TRUE(ranBeforeRestart);
    EXPECT_EQ(g_threadStoresGone.load(), goneBefore + 1);
    bool storeTouched = true;
    thread.post([&storeTouched]() { storeTouched = t_store.touched; });
    thread.waitForPosted();
    EXPECT_FALSE(storeTouched); // a thread of its own: the storage starts afresh
}

// An object that goes runs the jobs handed to it first.
TEST(PaginationThreadTest, DestroyedAfterItsJobs)
{
    std::atomic<int> ran {0};
    {
        PaginationThread thread;
        for (int job = 0; job < 10; ++job) {
            thread.post([&ran]() {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ran.fetch_add(1);
            });
        }
    }
    EXPECT_EQ(ran.load(), 10);
}
