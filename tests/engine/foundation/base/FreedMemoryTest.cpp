#include "engine/foundation/base/FreedMemory.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The bytes of the process in memory now (Linux: the second field of /proc/self/statm, in pages); -1 when unknown.
long residentBytes()
{
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) {
        return -1;
    }
    long size = 0;
    long resident = -1;
    if (std::fscanf(file, "%ld %ld", &size, &resident) != 2) {
        resident = -1;
    }
    std::fclose(file);
    return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}

// What a closed book leaves: megabytes freed in blocks that lie between blocks still in use, so that none of them
// is at the top of a heap, where the allocator gives memory back by itself.
TEST(FreedMemoryTest, PagesFreedBetweenBlocksInUseGoBackToTheSystem)
{
    constexpr std::size_t kBlock = 48 * 1024;
    constexpr std::size_t kBlocks = 512; // 24 MiB, half of it freed
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kBlock]);
        volatile char* bytes = blocks.back().get();
        for (std::size_t at = 0; at < kBlock; at += 512) {
            bytes[at] = static_cast<char>(i);
        }
    }
    for (std::size_t i = 0; i < kBlocks; i += 2) {
        blocks[i].reset();
    }
    const long before = residentBytes();
    ASSERT_GT(before, 0) << "no /proc/self/statm";

    FreedMemory::returnToSystem();

    const long after = residentBytes();
    // Each freed block keeps the page or two it shares with its neighbours and the allocator's own bookkeeping.
    EXPECT_GE(before - after, 8L * 1024 * 1024) << "resident before " << before << ", after " << after;
    // The blocks in use keep what was written in them.
    for (std::size_t i = 1; i < kBlocks; i += 2) {
        ASSERT_EQ(blocks[i][0], static_cast<char>(i));
    }
}

} // namespace
