/*
 * Counts the threads of the process by listing /proc/self/task, and polls that count until it
 * falls to an expected value or a deadline passes.
 */
#include "tests/support/ProcessThreads.h"

#include <chrono>
#include <filesystem>
#include <thread>

std::size_t processThreadCount()
{
    // A function-local static is initialised once, so only the first call pays for the extra
    // thread.
    static const bool warmedUp = []() {
        std::thread([]() {}).join();
        return true;
    }();
    static_cast<void>(warmedUp);
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

std::size_t processThreadCountSettledAt(std::size_t expected, int timeoutMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    std::size_t count = processThreadCount();
    while (count > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        count = processThreadCount();
    }
    return count;
}
