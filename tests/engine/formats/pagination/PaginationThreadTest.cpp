#include "engine/formats/pagination/PaginationThread.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {

// Counts the threads whose thread-local copy went: what a thread keeps in its own storage goes when it ends.
std::atomic<int> g_threadStoresGone {0};

struct ThreadStore
{
    ~ThreadStore() { g_threadStoresGone.fetch_add(1); }
    bool touched = false;
};

thread_local ThreadStore t_store;

// Hands a job over to `thread` from the thread that runs its jobs, once that thread has left its loop and ends
// (its thread-local storage goes then): a job that comes just as the thread ends for a restart.
struct LateHandOver
{
    ~LateHandOver()
    {
        if (thread != nullptr) {
            thread->post([]() {});
            *begun = thread->begin([]() {});
        }
    }
    PaginationThread* thread = nullptr;
    bool* begun = nullptr; // whether the parse was let begin
};

thread_local LateHandOver t_lateHandOver;

#if defined(__x86_64__)
// Has the system refuse every new thread of this process from now on, as when it has none left to give; false when
// it cannot be made to.
bool refuseNewThreads()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
    };
    sock_fprog program {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#endif

// Ends this process with 1 and `step` on stderr when `failed`. A process ends with _exit (no exit handlers: they
// may need threads).
void failIf(bool failed, const char* step)
{
    if (failed) {
        std::fputs(step, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        _exit(1);
    }
}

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

// Jobs posted and parses begun from other threads while the thread restarts again and again all run: a posted job
// on the old thread or on the new one, a begun one before its end() returns (or, refused, on the caller's thread).
TEST(PaginationThreadTest, JobsHandedOverWhileItRestartsAllRun)
{
    PaginationThread thread;
    std::atomic<bool> restarting {true};
    std::atomic<int> postedRan {0};
    int posted = 0;
    int begunNotRun = 0;
    std::thread poster([&]() {
        while (restarting.load()) {
            thread.post([&postedRan]() { postedRan.fetch_add(1); });
            ++posted;
            thread.waitForPosted();
        }
    });
    std::thread parser([&]() {
        while (restarting.load()) {
            bool ran = false;
            if (thread.begin([&ran]() { ran = true; })) {
                thread.end();
            } else {
                ran = true; // refused: the caller runs its direction itself
            }
            begunNotRun += ran ? 0 : 1;
        }
    });
    for (int round = 0; round < 200; ++round) {
        thread.restart();
    }
    restarting.store(false);
    poster.join();
    parser.join();
    thread.waitForPosted();

    EXPECT_GT(posted, 0);
    EXPECT_EQ(postedRan.load(), posted);
    EXPECT_EQ(begunNotRun, 0);
}

// When the system gives no thread for a restart, nothing handed over is waited for forever and nothing throws: a
// job that came as the old thread ended and jobs posted afterwards are dropped, parses are refused (they run their
// directions on threads of their own), a later restart tries again, and the object goes. Runs in a process of its
// own, whose threads the system refuses.
TEST(PaginationThreadTest, NoThreadForARestartLeavesNothingWaitedForAndNothingThrown)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "threads are refused by a filter of x86-64 system calls";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto thread = std::make_unique<PaginationThread>();
            bool begunLate = false;
            thread->post([&thread, &begunLate]() {
                t_lateHandOver.thread = thread.get();
                t_lateHandOver.begun = &begunLate;
            });
            thread->waitForPosted();
            failIf(!refuseNewThreads(), "the system cannot be made to refuse threads");
            try {
                thread->restart();
                failIf(begunLate, "a parse begun as the old thread ended");
                thread->waitForPosted(); // the job posted as the old thread ended is not waited for
                failIf(thread->begin([]() {}), "a parse begun with no thread");
                bool ran = false;
                thread->post([&ran]() { ran = true; });
                thread->waitForPosted();
                failIf(ran, "a posted job ran with no thread");
                thread->restart();
                thread->waitForPosted();
                thread.reset();
            } catch (const std::exception& e) {
                failIf(true, e.what());
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}
