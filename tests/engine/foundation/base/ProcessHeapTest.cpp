#include "engine/foundation/base/ProcessHeap.h"

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__)

// Keeps the compiler from leaving out a block that nothing reads.
void keep(void* block)
{
    asm volatile("" : : "r"(block) : "memory");
}

// The arenas of the C library's heap, as malloc_info() lists them.
int arenaCount()
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == nullptr) {
        return -1;
    }
    malloc_info(0, out);
    std::fclose(out);
    const std::string info(text, size);
    std::free(text);
    int count = 0;
    for (std::size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1)) {
        ++count;
    }
    return count;
}

// Whether malloc() is the C library's: a sanitizer brings its own allocator, which neither call reaches.
bool libraryHeapInUse()
{
    const std::size_t before = mallinfo2().uordblks;
    void* block = std::malloc(4096);
    keep(block);
    const std::size_t after = mallinfo2().uordblks;
    std::free(block);
    return after >= before + 4096;
}

// Whether the environment already limits the arenas (MALLOC_ARENA_MAX, or the C library's tunables): threads then
// share arenas without anything asked for.
bool arenasLimitedByEnvironment()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return std::getenv("MALLOC_ARENA_MAX") != nullptr
        || (tunables != nullptr && std::strstr(tunables, "glibc.malloc.arena_max") != nullptr);
}

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Starts `threads` threads that each allocate while all of them are running, and returns the number of arenas
// the heap gained.
int arenasAddedByThreads(int threads)
{
    const int before = arenaCount();
    std::mutex mutex;
    std::condition_variable changed;
    int allocated = 0;
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&]() {
            std::vector<void*> blocks;
            for (int b = 0; b < 64; ++b) {
                blocks.push_back(std::malloc(512));
                keep(blocks.back());
            }
            std::unique_lock<std::mutex> lock(mutex);
            ++allocated;
            changed.notify_all();
            changed.wait(lock, [&]() { return allocated == threads; }); // every thread holds its blocks at once
            lock.unlock();
            for (void* block : blocks) {
                std::free(block);
            }
        });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
    return arenaCount() - before;
}

// In a process of its own (the setting holds for the process): how many arenas three threads add, with and
// without one arena asked for first.
TEST(ProcessHeapTest, ThreadsAllocateFromTheMainArenaOnceOneIsShared)
{
    if (!libraryHeapInUse()) {
        GTEST_SKIP() << "the C library's heap is not in use (a sanitizer's allocator)";
    }
    struct Case
    {
        const char* name;
        bool share;
        int addedArenas;
    };
    const Case cases[] = {
        {"by default each thread has its own", false, 3},
        {"shared, none is added", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.share && arenasLimitedByEnvironment()) {
            continue; // the default is not the library's own here
        }
        EXPECT_EXIT(
            {
                if (c.share && !ProcessHeap::shareOneArena()) {
                    std::_Exit(100);
                }
                std::_Exit(arenasAddedByThreads(3));
            },
            testing::ExitedWithCode(c.addedArenas), "");
    }
}

// Blocks freed in the middle of the heap stay resident: free() only shrinks its top. Releasing gives their pages
// back.
TEST(ProcessHeapTest, ReleaseGivesBackThePagesOfBlocksFreedInTheMiddleOfTheHeap)
{
    if (!libraryHeapInUse()) {
        GTEST_SKIP() << "the C library's heap is not in use (a sanitizer's allocator)";
    }
    constexpr std::size_t kBlocks = 2048;
    constexpr std::size_t kBlockBytes = 4000; // 8 MB in blocks the heap serves itself (not mapped one by one)
    std::vector<char*> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlockBytes)));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 1, kBlockBytes);
        keep(blocks.back());
    }
    // The last block stays: it keeps the freed ones off the heap's top.
    for (std::size_t i = 0; i + 1 < kBlocks; ++i) {
        std::free(blocks[i]);
    }
    const long before = residentBytes();
    ProcessHeap::releaseFreePages();
    const long released = before - residentBytes();
    std::free(blocks.back());
    EXPECT_GE(released, 4L << 20) << "resident before: " << before;
}

#endif // __GLIBC__

} // namespace
