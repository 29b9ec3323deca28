#include "engine/formats/txt/FileOperService.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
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

// The quick reading of a line gives the lines and positions a reading of one byte after another gives: a CR,
// an LF, a CR LF pair or a CR CR pair in each place of a run of 16, 32 or 48 bytes (the pair split across two groups
// of sixteen too), bytes of 0x80 and above, NUL and other controls around them, and the range's end anywhere.
TEST_F(FileOperServiceTest, QuickAndByteByByteReadingsGiveTheSameLines)
{
    using Lines = std::vector<std::pair<std::string, int32_t>>;
    const auto read = [this](const char* buffer, int32_t begin, int32_t end) {
        Lines result;
        int32_t position = begin;
        std::string line;
        while (m_service.getLine(buffer, line, &position, end, false) && result.size() <= 200) {
            result.emplace_back(line, position);
            line.clear();
        }
        return result;
    };
    // Leading blanks dropped; a line ends at an LF, a CR, a CR LF or a CR CR, or at the range's end.
    const auto byteByByte = [](const char* buffer, int32_t begin, int32_t end) {
        Lines result;
        int32_t at = begin;
        while (at < end) {
            std::string line;
            while (at < end && buffer[at] == ' ') {
                ++at;
            }
            while (at < end && buffer[at] != '\r' && buffer[at] != '\n') {
                line += buffer[at++];
            }
            if (at < end) {
                const char lineEnd = buffer[at++];
                if (lineEnd == '\r' && at < end && (buffer[at] == '\n' || buffer[at] == '\r')) {
                    ++at;
                }
            }
            result.emplace_back(line, at);
        }
        return result;
    };
    const std::vector<std::string> ends = {"\r", "\n", "\r\n", "\r\r", "\n\r", "\n\n"};
    const std::string others = std::string("\x80\xBF\xE4\xB8\xAD\xFF\x0B\x0D\x0A\x8A\x8D\x0C\x1A", 13) + std::string(1, '\0');
    std::mt19937 random(20261215);
    int differing = 0;
    for (std::size_t length = 0; length <= 66; ++length) {
        for (std::size_t place = 0; place <= length; ++place) {
            std::string bytes;
            while (bytes.size() < length) {
                bytes += random() % 6 == 0 ? others[random() % others.size()]
                                           : random() % 4 == 0 ? ' ' : static_cast<char>('a' + random() % 26);
            }
            bytes.resize(length);
            bytes.insert(place, ends[random() % ends.size()]);
            // Exactly the bytes: a read past them is seen.
            std::unique_ptr<char[]> block(new char[bytes.size()]);
            std::copy(bytes.begin(), bytes.end(), block.get());
            const auto size = static_cast<int32_t>(bytes.size());
            for (int32_t begin = 0; begin <= std::min<int32_t>(size, 3); ++begin) {
                for (const int32_t end : {size, size - 1, static_cast<int32_t>(place), static_cast<int32_t>(place) + 1}) {
                    if (end < begin || end > size) {
                        continue;
                    }
                    if (read(block.get(), begin, end) != byteByByte(block.get(), begin, end) && ++differing <= 5) {
                        ADD_FAILURE() << testing::PrintToString(bytes) << " from " << begin << " to " << end;
                    }
                }
            }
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
