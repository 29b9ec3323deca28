#include "engine/formats/txt/FileOperService.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

class FileOperServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { installEngineTestPlatform(); }

    // Every line getLine delivers for bytes[begin, end), read from a buffer of exactly the bytes' size (so that
    // the address sanitizer catches a read beyond it).
    std::vector<std::string> lines(const std::string& bytes, int32_t begin = 0, int32_t end = -1,
                                   int32_t* finalPosition = nullptr)
    {
        const std::vector<char> buffer(bytes.begin(), bytes.end());
        int32_t position = begin;
        const int32_t last = end < 0 ? static_cast<int32_t>(buffer.size()) : end;
        std::vector<std::string> result;
        std::string line;
        while (m_service.getLine(buffer.data(), line, &position, last, false)) {
            result.push_back(line);
            line.clear();
            if (result.size() > bytes.size() + 1) {
                ADD_FAILURE() << "getLine does not end";
                break;
            }
        }
        EXPECT_TRUE(line.empty()) << "nothing is appended once the range is exhausted";
        if (finalPosition != nullptr) {
            *finalPosition = position;
        }
        return result;
    }

    FileOperService m_service;
};

TEST_F(FileOperServiceTest, LinesEndAtLfCrCrLfAndCrCr)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // The last line has no line end: it is delivered all the same.
        {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
        {"\n\r", {"", ""}},
        {"  x", {"x"}},
        {"x\n", {"x"}},
        {"x\r\r\ny", {"x", "", "y"}},
        {"\tx \n", {"\tx "}},
        {"   \n  a b  \n", {"", "a b  "}},
        {"   ", {""}},
        {"", {}},
        {"\xE7\xAC\xAC\x31\xE7\xAB\xA0\r\n\xE3\x80\x80text", {"\xE7\xAC\xAC\x31\xE7\xAB\xA0", "\xE3\x80\x80text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(lines(c.bytes), c.expected);
    }
}

// Long lines are read sixteen or eight bytes at a time: a line end at any place of such a run, and a range that ends
// inside one, cut the line exactly there.
TEST_F(FileOperServiceTest, LongLinesEndExactlyAtTheirLineEnd)
{
    const std::string wide = "\xE4\xB8\xAD"; // bytes above 0x7F must not pass for line ends
    for (const std::string& lineEnd : {std::string("\n"), std::string("\r"), std::string("\r\n")}) {
        for (int length = 0; length < 43; ++length) {
            std::string first;
            while (static_cast<int>(first.size()) < length) {
                first += first.size() % 5 == 4 ? std::string("\x0B") : wide;
            }
            first.resize(static_cast<std::size_t>(length), 'x');
            SCOPED_TRACE(testing::Message() << "length " << length << " end " << testing::PrintToString(lineEnd));
            const std::string bytes = "x" + first + lineEnd + "second line of some length";
            EXPECT_EQ(lines(bytes), std::vector<std::string>({"x" + first, "second line of some length"}));
            const int32_t cut = 1 + length / 2;
            EXPECT_EQ(lines(bytes, 0, cut), std::vector<std::string>({bytes.substr(0, static_cast<std::size_t>(cut))}));
        }
    }
}

TEST_F(FileOperServiceTest, ReadingStaysInsideTheRange)
{
    int32_t position = 0;
    // The LF after the CR lies outside the range: it is not consumed.
    EXPECT_EQ(lines("a\r\nb", 0, 2, &position), std::vector<std::string>({"a"}));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(lines("xx\nab\ncd", 3, 7, &position), std::vector<std::string>({"ab", "c"}));
    EXPECT_EQ(position, 7);
    EXPECT_TRUE(lines("abc", 3, 3).empty());
    EXPECT_TRUE(lines("abc", 5, 3).empty());
}

TEST_F(FileOperServiceTest, WriteFileReplacesTheFileWhole)
{
    TempFolder folder;
    const std::string path = folder.writeFile("out.html", "old content that is longer");
    ASSERT_TRUE(m_service.writeFile("new", path));
    EXPECT_EQ(readWholeFile(path), "new");

    // Empty content changes nothing.
    EXPECT_FALSE(m_service.writeFile("", path));
    EXPECT_EQ(readWholeFile(path), "new");

    // A folder that does not exist.
    EXPECT_FALSE(m_service.writeFile("x", folder.filePath("missing/out.html")));
    EXPECT_FALSE(fs::exists(folder.filePath("missing")));

    // A folder in the way of the file: the old entry stays and no temporary file is left.
    fs::create_directory(folder.filePath("dir.html"));
    EXPECT_FALSE(m_service.writeFile("x", folder.filePath("dir.html")));
    EXPECT_TRUE(fs::is_directory(folder.filePath("dir.html")));

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"dir.html", "out.html"}));
}

} // namespace
