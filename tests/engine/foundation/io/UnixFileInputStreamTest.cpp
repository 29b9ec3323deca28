/*
 * Tests UnixFileInputStream over a 40-byte file and a sparse 3 GiB one. Each test opens its own
 * stream and checks plain reads, skips made by reading into a null buffer, and absolute and
 * relative seeks. It covers a reopen, whose rewind stays pending until the next read, skip or
 * seek, which then counts from the first byte. It also checks that a stream that is closed or
 * failed to open does nothing, that a missing file logs once, and that offsets past the int range
 * are reported as INT_MAX while the real offset is kept.
 */
#include "engine/foundation/io/UnixFileInputStream.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/foundation/io/StreamReading.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// 40 bytes: "0123456789" four times.
const std::string kContent = "0123456789012345678901234567890123456789";

class UnixFileInputStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared so that only lines logged by this test are counted, as the missing-file test
        // needs exactly one.
        m_log = &installEngineTestPlatform();
        m_log->clear();
        m_path = m_folder.writeFile("forty.bin", kContent);
    }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
    std::string m_path;
};

TEST_F(UnixFileInputStreamTest, ReadsInChunksUntilAShortCount)
{
    UnixFileInputStream stream(m_path);
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.size(), 40);
    EXPECT_EQ(readBytes(stream, 32), kContent.substr(0, 32));
    EXPECT_EQ(stream.offset(), 32);
    EXPECT_EQ(readBytes(stream, 32), kContent.substr(32));
    // At offset 40 nothing is left, so the read returns no bytes and the helper gives an empty
    // string.
    EXPECT_EQ(readBytes(stream, 32), "");
}

TEST_F(UnixFileInputStreamTest, OpeningAgainRestartsFromTheFirstByte)
{
    UnixFileInputStream stream(m_path);
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(readBytes(stream, 15), kContent.substr(0, 15));

    ASSERT_TRUE(stream.open());
    // The stream had read to 15, yet it reports 0 right after the second open.
    EXPECT_EQ(stream.offset(), 0); // the rewind is pending
    EXPECT_EQ(stream.size(), 40); // and asking the size does not disturb it
    EXPECT_EQ(readBytes(stream, 5), kContent.substr(0, 5));
    EXPECT_EQ(stream.offset(), 5);
}

TEST_F(UnixFileInputStreamTest, SkipRulesWithAndWithoutAPendingRewind)
{
    UnixFileInputStream stream(m_path);
    ASSERT_TRUE(stream.open());
    // With no rewind pending the skip is relative: 0 + 12 = 12.
    EXPECT_EQ(stream.read(nullptr, 12), 12);
    EXPECT_EQ(stream.offset(), 12);
    EXPECT_EQ(readBytes(stream, 3), kContent.substr(12, 3));

    // With a rewind pending a skip goes to that absolute offset and reports it.
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.read(nullptr, 7), 7);
    EXPECT_EQ(stream.offset(), 7);
    EXPECT_EQ(readBytes(stream, 3), kContent.substr(7, 3));
}

TEST_F(UnixFileInputStreamTest, SkippingPastTheEndReportsTheDistanceButNoData)
{
    UnixFileInputStream stream(m_path);
    ASSERT_TRUE(stream.open());
    // The skip reports all 100 bytes and moves the offset to 100, past the 40-byte end, where
    // reads return nothing; seeking back to 38 leaves the final two bytes.
    EXPECT_EQ(stream.read(nullptr, 100), 100);
    EXPECT_EQ(stream.offset(), 100);
    EXPECT_EQ(readBytes(stream, 10), "");
    stream.seek(38, true);
    EXPECT_EQ(readBytes(stream, 10), kContent.substr(38));
}

TEST_F(UnixFileInputStreamTest, SeekRules)
{
    UnixFileInputStream stream(m_path);
    ASSERT_TRUE(stream.open());
    stream.seek(20, true);
    EXPECT_EQ(stream.offset(), 20);
    stream.seek(-5, false);
    EXPECT_EQ(stream.offset(), 15);
    stream.seek(3, false);
    EXPECT_EQ(readBytes(stream, 2), kContent.substr(18, 2));

    // 20 - 100 would be -80, so the seek does nothing.
    stream.seek(-100, false); // before the start: refused, the offset stays
    EXPECT_EQ(stream.offset(), 20);

    // With a rewind pending even a relative seek counts from the start.
    ASSERT_TRUE(stream.open());
    stream.seek(4, false);
    EXPECT_EQ(stream.offset(), 4);
    EXPECT_EQ(readBytes(stream, 2), kContent.substr(4, 2));
}

TEST_F(UnixFileInputStreamTest, ClosedStreamDoesNothing)
{
    UnixFileInputStream stream(m_path);
    char buffer[8];
    // Before any open, reads, skips and seeks have no effect and size is 0.
    EXPECT_EQ(stream.read(buffer, 8), 0);
    EXPECT_EQ(stream.read(nullptr, 8), 0);
    stream.seek(10, true);
    EXPECT_EQ(stream.offset(), 0);
    EXPECT_EQ(stream.size(), 0);

    ASSERT_TRUE(stream.open());
    stream.close();
    EXPECT_EQ(stream.read(buffer, 8), 0);
    ASSERT_TRUE(stream.open()); // opens afresh after a close
    EXPECT_EQ(readBytes(stream, 4), kContent.substr(0, 4));
}

TEST_F(UnixFileInputStreamTest, OpeningAMissingFileFailsWithOneLogLine)
{
    const std::string missing = m_folder.filePath("missing.bin");
    UnixFileInputStream stream(missing);
    EXPECT_FALSE(stream.open());

    const std::vector<LogLine> lines = m_log->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].slot, 3);
    EXPECT_EQ(lines[0].tag, "UnixFileInputStream");
    EXPECT_EQ(lines[0].message, "open fail reason = No such file or directory errno =  fileName : " + missing);
    EXPECT_TRUE(lines[0].hasValue);
    EXPECT_EQ(lines[0].value, ENOENT);

    char buffer[4];
    EXPECT_EQ(stream.read(buffer, 4), 0);
}

TEST_F(UnixFileInputStreamTest, OffsetsBeyondTwoGibibytesAreClamped)
{
    // A sparse file of 3 GiB takes no space on disk.
    const std::string path = m_folder.filePath("large.bin");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const off_t threeGiB = off_t(3) * 1024 * 1024 * 1024;
    // ftruncate makes a 3 GiB hole, and "end" is written into its last three bytes so a read far
    // past INT_MAX can be checked.
    const bool sized = ftruncate(fd, threeGiB) == 0 && pwrite(fd, "end", 3, threeGiB - 3) == 3;
    ::close(fd);
    if (!sized) {
        GTEST_SKIP() << "this file system cannot hold a sparse 3 GiB file";
    }

    UnixFileInputStream stream(path);
    ASSERT_TRUE(stream.open());
    // 3 GiB exceeds INT_MAX, so the size is clamped.
    EXPECT_EQ(stream.size(), INT_MAX);
    stream.seek(INT_MAX, true);
    EXPECT_EQ(stream.offset(), INT_MAX);
    stream.seek(INT_MAX, false); // now near 4 GiB: still readable, reported as the largest int
    EXPECT_EQ(stream.offset(), INT_MAX);
    stream.seek(0, true);
    stream.seek(INT_MAX, false);
    stream.seek(INT_MAX, false);
    // Two relative seeks put the real offset at 2 * 2147483647 = 4294967294; the file's last three
    // bytes start at 3221225469, so the step is -1073741825, which fits an int and lands on "end"
    // only if the stream kept the unclamped offset.
    stream.seek(static_cast<int>(threeGiB - 3 - 2 * off_t(INT_MAX)), false);
    EXPECT_EQ(readBytes(stream, 10), "end");
}

} // namespace
