#include "tests/support/TestFiles.h"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

namespace {

// Bytes no text reading would keep: every byte value over and over, `size` of them.
std::string everyByte(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

// A file reads back byte for byte whatever it holds and however long it is (the helper reads in blocks of 64 KiB:
// sizes on both sides of one and two blocks).
TEST(TestFilesTest, ReadWholeFileGivesBackEveryByteWritten)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {
        {"empty", std::string()},
        {"nul", std::string("a\0b\0\0c\0", 7)},
        {"crlf", "one\r\ntwo\r\n\r\nthree\rfour\n"},
        {"noNewline", "no line end"},
        {"ctrlZ",
         std::string("a\x1a"
                     "b\xff\xfe",
                     5)},
        {"blockLess", everyByte(65535)},
        {"block", everyByte(65536)},
        {"blockMore", everyByte(65537)},
        {"twoBlocks", everyByte(131072)},
        {"many", everyByte(300001)},
    };
    TempFolder folder;
    for (const auto& file : files) {
        const std::string read = readWholeFile(folder.writeFile(file.name, file.bytes));
        EXPECT_EQ(read.size(), file.bytes.size()) << file.name;
        EXPECT_TRUE(read == file.bytes) << file.name;
    }
}

// What cannot be read as a file reads as nothing, without an exception.
TEST(TestFilesTest, ReadWholeFileOfAMissingFileOrAFolderIsEmpty)
{
    TempFolder folder;
    EXPECT_EQ(readWholeFile(folder.filePath("missing")), std::string());
    EXPECT_EQ(readWholeFile(folder.path()), std::string());
}

} // namespace
