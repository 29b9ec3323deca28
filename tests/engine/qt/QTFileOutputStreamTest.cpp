/*
 * Tests QTFileOutputStream: open appends to an existing file or creates a missing one, and each
 * successful write returns 1. A write returns 0 before open, after a failed open, after close,
 * when it is empty, or when the device refuses it.
 */
#include "engine/qt/QTFileOutputStream.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace {

TEST(QTFileOutputStreamTest, AppendsToAnExistingFile)
{
    TempFolder folder;
    const std::string path = folder.writeFile("block0", "head-");
    QTFileOutputStream stream;
    ASSERT_TRUE(stream.open(path));
    EXPECT_EQ(stream.write(std::string("text")), 1);
    // The length form also writes embedded NUL bytes; 5 + 4 + 8 + 2 gives the 19 bytes checked
    // below.
    EXPECT_EQ(stream.write("-bytes\0!", 8), 1);
    stream.write("-c");
    stream.close();
    EXPECT_EQ(readWholeFile(path), std::string("head-text-bytes\0!-c", 19));
}

TEST(QTFileOutputStreamTest, CreatesAMissingFile)
{
    TempFolder folder;
    const std::string path = folder.filePath("new.cache");
    QTFileOutputStream stream;
    ASSERT_TRUE(stream.open(path));
    EXPECT_EQ(stream.write(std::string("x")), 1);
    stream.close();
    EXPECT_EQ(readWholeFile(path), "x");
}

TEST(QTFileOutputStreamTest, MissingFolderFailsAndLaterWritesDoNothing)
{
    TempFolder folder;
    QTFileOutputStream stream;
    // open does not create missing folders, and every write after a failed open reports 0.
    EXPECT_FALSE(stream.open(folder.filePath("missing/new.cache")));
    EXPECT_EQ(stream.write(std::string("x")), 0);
    EXPECT_EQ(stream.write("x", 1), 0);
    stream.write("x");
    stream.close();
}

TEST(QTFileOutputStreamTest, AWriteThatCannotCompleteReportsZero)
{
    // /dev/full accepts the open and fails every write with "no space left".
    QTFileOutputStream stream;
    ASSERT_TRUE(stream.open("/dev/full"));
    EXPECT_EQ(stream.write(std::string("lost")), 0);
    EXPECT_EQ(stream.write("lost", 4), 0);
}

TEST(QTFileOutputStreamTest, EmptyWritesAndClosedStreamsReportZero)
{
    TempFolder folder;
    const std::string path = folder.filePath("a");
    QTFileOutputStream stream;
    EXPECT_EQ(stream.write(std::string("early")), 0);
    ASSERT_TRUE(stream.open(path));
    // A zero-length write reports 0 even on an open stream.
    EXPECT_EQ(stream.write("x", 0), 0);
    EXPECT_EQ(stream.write(std::string()), 0);
    stream.close();
    stream.close(); // closing twice closes once
    EXPECT_EQ(stream.write(std::string("late")), 0);
    // None of the early, empty or late writes reached the file, which open had created empty.
    EXPECT_EQ(readWholeFile(path), "");
}

} // namespace
