#include "engine/foundation/css/CSSInputStream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/foundation/io/StreamReading.h"

namespace {

// Bytes in memory, handed out at most `chunk` at a time (as a slow or fragmenting stream would); counts opens
// and closes.
class MemoryStream : public InputStream
{
public:
    explicit MemoryStream(std::string bytes, int chunk = 1 << 30)
        : m_bytes(std::move(bytes))
        , m_chunk(chunk)
    { }

    bool open() override
    {
        ++opens;
        m_open = !failOpen;
        m_offset = 0;
        return m_open;
    }
    void close() override
    {
        ++closes;
        m_open = false;
    }
    int read(char* buffer, int maxSize) override
    {
        if (!m_open) {
            return 0;
        }
        const int left = static_cast<int>(m_bytes.size()) - m_offset;
        const int count = std::min({maxSize, left, m_chunk});
        if (buffer != nullptr) {
            std::memcpy(buffer, m_bytes.data() + m_offset, static_cast<std::size_t>(count));
        }
        m_offset += count;
        return count;
    }
    void seek(int, bool) override { }
    int offset() override { return m_offset; }
    int size() override { return static_cast<int>(m_bytes.size()); }

    int opens = 0;
    int closes = 0;
    bool failOpen = false;

private:
    const std::string m_bytes;
    const int m_chunk;
    bool m_open = false;
    int m_offset = 0;
};

std::string stripComments(const std::string& css, int chunk, int readSize)
{
    MemoryStream source(css, chunk);
    CSSInputStream stream(&source);
    EXPECT_TRUE(stream.open());
    return readAll(stream, readSize);
}

TEST(CSSInputStreamTest, RemovesCommentsOutsideQuotes)
{
    struct Case
    {
        const char* name;
        std::string css;
        std::string expected;
    };
    const Case cases[] = {
        {"comment between letters", "a/* x */b", "ab"},
        {"slash before a comment stays", "a//* x */b", "a/b"},
        {"plain slashes", "a/b//c", "a/b//c"},
        {"opener in double quotes", "\"/*x*/\"", "\"/*x*/\""},
        {"opener in single quotes", "'/*x*/'", "'/*x*/'"},
        {"quote inside a comment opens nothing", "/* ' */a/*b*/", "a"},
        {"quote after a slash opens nothing", "/'/*x*/", "/'"},
        {"stars inside the comment", "a/***x**/b", "ab"},
        {"star slash outside a comment", "a*/b", "a*/b"},
        {"lone slash at the end is lost", "a/", "a"},
        {"unclosed comment swallows the rest", "a/* b", "a"},
        {"no escape character", "'\\'/*x*/", "'\\'"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stripComments(c.css, 1 << 30, 4096), c.expected);
        // The state survives between reads and between chunks of the underlying stream.
        EXPECT_EQ(stripComments(c.css, 1, 1), c.expected);
        EXPECT_EQ(stripComments(c.css, 3, 2), c.expected);
    }
}

TEST(CSSInputStreamTest, CommentsAcrossTheChunkBoundary)
{
    const int chunk = CSSInputStream::kChunkSize;
    for (int offset = -3; offset <= 2; ++offset) {
        SCOPED_TRACE(offset);
        // The comment opener, its body and its closer around the 8191-byte boundary of the input buffer.
        const std::string before(static_cast<std::size_t>(chunk + offset), 'a');
        const std::string css = before + "/*xx*/" + "b{color:red}";
        EXPECT_EQ(stripComments(css, 1 << 30, 1 << 20), before + "b{color:red}");
        EXPECT_EQ(stripComments(css, 1 << 30, 100), before + "b{color:red}");
    }
    // A comment longer than a whole chunk delivers nothing for that chunk; reading must go on past it.
    const std::string css = "a/*" + std::string(3 * static_cast<std::size_t>(chunk), 'x') + "*/b";
    EXPECT_EQ(stripComments(css, 1 << 30, 1 << 20), "ab");
    // More output than one chunk holds: a held-back slash and its follower land at the buffer's last byte.
    const std::string slashes(static_cast<std::size_t>(chunk) * 2 + 5, '/');
    EXPECT_EQ(stripComments(slashes + "x", 1 << 30, 1 << 20), slashes + "x");
}

TEST(CSSInputStreamTest, StreamOperations)
{
    MemoryStream source("ab/*c*/cd");
    {
        CSSInputStream stream(&source);
        EXPECT_EQ(stream.size(), 9); // the underlying size, comments included
        ASSERT_TRUE(stream.open());
        EXPECT_EQ(source.opens, 1);
        char buffer[8] = {};
        EXPECT_EQ(stream.read(buffer, 0), 0);
        EXPECT_EQ(stream.read(nullptr, 1), 1); // skips "a"
        EXPECT_EQ(stream.read(buffer, 8), 3);
        EXPECT_EQ(std::string(buffer, 3), "bcd");
        EXPECT_EQ(stream.read(buffer, 8), 0);
        stream.seek(0, true); // does nothing
        EXPECT_EQ(stream.offset(), 0);
        EXPECT_EQ(stream.read(buffer, 8), 0);
    }
    EXPECT_GE(source.closes, 1); // closed, not deleted, when the CSS stream goes

    MemoryStream failing("x");
    failing.failOpen = true;
    CSSInputStream stream(&failing);
    EXPECT_FALSE(stream.open());
    char buffer[4];
    EXPECT_EQ(stream.read(buffer, 4), 0);
}

} // namespace
