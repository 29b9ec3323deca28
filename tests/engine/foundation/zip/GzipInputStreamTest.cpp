/*
 * Tests GzipInputStream against gzip files built in memory. gzipFile assembles a header with the
 * optional fields its flag bits ask for, then raw deflate data and the CRC-32 and length trailer.
 * Each test writes those bytes into the fixture's temporary folder before opening them. The stream
 * comes either from File, after it reports the kGzip archive type, or is built directly over a
 * UnixFileInputStream. The cases cover skipped header fields, rejected headers, seeking,
 * multi-member and cut files, and a gzip member inside a zip archive.
 */
#include "engine/foundation/zip/GzipInputStream.h"

#include <memory>
#include <string>
#include <zlib.h>

#include <gtest/gtest.h>

#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/io/UnixFileInputStream.h"
#include "tests/engine/foundation/io/StreamReading.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// Bit values of the gzip FLG header byte. gzipFile stores them in the fourth byte and appends the
// matching field for each bit that is set.
constexpr int kHeaderCrc = 0x02;
constexpr int kExtra = 0x04;
constexpr int kName = 0x08;
constexpr int kComment = 0x10;

// Appends value as four bytes, least significant first, which is the byte order of the gzip
// trailer. For example, 0x01020304 becomes 04 03 02 01.
void put32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A gzip file of `content` with the optional header fields `flags` announces.
std::string gzipFile(const std::string& content, int flags)
{
    // These are the gzip magic bytes and the deflate method byte. The open test damages exactly
    // these bytes for its bad magic and not deflate cases.
    std::string out = "\x1F\x8B\x08";
    out += static_cast<char>(flags);
    // With these six bytes the fixed header is ten bytes long, so any optional field starts at
    // offset 10.
    out += std::string("\x00\x00\x00\x00\x00\x03", 6); // MTIME, XFL, OS
    if ((flags & kExtra) != 0) {
        // FEXTRA is a two-byte little-endian length of 7 followed by exactly that many bytes of
        // extra data, which the reader has to skip by that length.
        out += std::string("\x07\x00", 2);
        out += std::string("AB\x03\x00xyz", 7);
    }
    if ((flags & kName) != 0) {
        // FNAME is zero-terminated. The explicit length of 12 keeps the terminating zero in the
        // string.
        out += std::string("chapter.txt\0", 12);
    }
    if ((flags & kComment) != 0) {
        out += std::string(300, 'c') + std::string(1, '\0'); // longer than one piece of the search
    }
    // The header CRC comes after the name and the comment, so this order of appends matches the
    // order in which the reader meets the fields.
    if ((flags & kHeaderCrc) != 0) {
        out += "\x12\x34";
    }
    // After the raw deflate data comes the trailer: the CRC-32 of the uncompressed content, then
    // its length, both little-endian.
    out += rawDeflate(content);
    put32(out,
          static_cast<uint32_t>(
              crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()))));
    put32(out, static_cast<uint32_t>(content.size()));
    return out;
}

class GzipInputStreamTest : public ::testing::Test
{
protected:
    // Each test runs on the engine's test platform and writes its files into m_folder.
    void SetUp() override { installEngineTestPlatform(); }

    TempFolder m_folder;
};

TEST_F(GzipInputStreamTest, HeaderFieldsAreSkippedAndTheDataDecoded)
{
    const std::string content = readWholeFile(testDataPath("txt/moby-dick.txt")).substr(0, 300000);
    // The assert catches a test file shorter than 300000 bytes, which substr would shorten without
    // complaint.
    ASSERT_EQ(content.size(), 300000u);
    struct Case
    {
        const char* name;
        int flags;
    };
    const Case cases[] = {
        {"no optional fields", 0}, {"FNAME", kName},      {"FCOMMENT", kComment},
        {"FEXTRA", kExtra},        {"FHCRC", kHeaderCrc}, {"all of them", kName | kComment | kExtra | kHeaderCrc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file named by its flags. For example, kName|kComment is 8|16 =
        // 24, which gives notes24.txt.gz.
        File file(m_folder.writeFile("notes" + std::to_string(c.flags) + ".txt.gz", gzipFile(content, c.flags)));
        ASSERT_EQ(file.archiveType(), File::kGzip);
        std::unique_ptr<InputStream> stream = file.inputStream();
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(stream->open());
        // A gzip stream is expected to report size 0 rather than the uncompressed length. offset()
        // still counts the decoded bytes, 300000 after the full read.
        EXPECT_EQ(stream->size(), 0);
        EXPECT_TRUE(readAll(*stream) == content);
        EXPECT_EQ(stream->offset(), 300000);
    }
}

TEST_F(GzipInputStreamTest, WhatIsNoGzipHeaderDoesNotOpen)
{
    const std::string good = gzipFile("text", kName);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The two cut cases end inside the header. Seven bytes stop short of the ten-byte fixed
    // header, and 15 bytes end five bytes into chapter.txt, before its terminating zero.
    const Case cases[] = {
        {"bad magic", "\x1F\x8C" + good.substr(2)},     {"not deflate", "\x1F\x8B\x07" + good.substr(3)}, {"empty", ""},
        {"cut in the fixed header", good.substr(0, 7)}, {"name without its end", good.substr(0, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GzipInputStream stream(std::make_unique<UnixFileInputStream>(m_folder.writeFile("bad.gz", c.bytes)));
        EXPECT_FALSE(stream.open());
        char buffer[8];
        // After a failed open, read must deliver nothing.
        EXPECT_EQ(stream.read(buffer, 8), 0);
    }
}

TEST_F(GzipInputStreamTest, SeekingBackDecodesAgainFromTheStart)
{
    std::string content;
    // The numbers 0 to 19999, each followed by a space, make 108890 bytes, so offset 50000 lies
    // well inside the data.
    for (int i = 0; i < 20000; ++i) {
        content += std::to_string(i) + " ";
    }
    GzipInputStream stream(std::make_unique<UnixFileInputStream>(m_folder.writeFile("n.gz", gzipFile(content, 0))));
    ASSERT_TRUE(stream.open());
    char buffer[16];
    ASSERT_EQ(stream.read(buffer, 10), 10);
    // This relative seek of -1, made after reading 10 bytes, lands on 9; going backwards means
    // decoding again from the start of the data.
    stream.seek(-1, false);
    EXPECT_EQ(stream.offset(), 9);
    ASSERT_EQ(stream.read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), content.substr(9, 5));
    // An absolute forward seek reaches offset 50000 by decoding up to it.
    stream.seek(50000, true);
    ASSERT_EQ(stream.read(buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), content.substr(50000, 6));
    stream.seek(-100000, false); // before the start: stays at the start of the data
    EXPECT_EQ(stream.offset(), 0);
}

TEST_F(GzipInputStreamTest, OnlyTheFirstMemberIsReadAndACutFileEnds)
{
    const std::string twoMembers = gzipFile("first member", 0) + gzipFile("second member", 0);
    // With two members back to back, reading stops at the end of the first member and the second
    // is never delivered.
    GzipInputStream both(std::make_unique<UnixFileInputStream>(m_folder.writeFile("two.gz", twoMembers)));
    ASSERT_TRUE(both.open());
    EXPECT_EQ(readAll(both), "first member");

    std::string content;
    for (int i = 0; i < 5000; ++i) {
        content += "line " + std::to_string(i) + "\n";
    }
    const std::string whole = gzipFile(content, kName);
    // Keeping half the file leaves the header intact, so open succeeds. The deflate data then ends
    // early, and reading stops after a prefix of the content.
    GzipInputStream cut(
        std::make_unique<UnixFileInputStream>(m_folder.writeFile("cut.gz", whole.substr(0, whole.size() / 2))));
    ASSERT_TRUE(cut.open());
    const std::string bytes = readAll(cut);
    EXPECT_LT(bytes.size(), content.size());
    EXPECT_EQ(bytes, content.substr(0, bytes.size()));
}

TEST_F(GzipInputStreamTest, AGzipMemberOfAZipArchive)
{
    ZipTestArchive archive;
    // Method 8 deflates the gzip bytes inside the zip. The member path therefore has to undo the
    // zip deflate and then the gzip layer to give back the original text.
    archive.add(zipMember("notes.txt.gz", gzipFile("compressed twice", kComment), 8));
    const std::string path = m_folder.writeFile("bundle.zip", archive.finish());
    File file(path + "?notes.txt.gz");
    std::unique_ptr<InputStream> stream = file.inputStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->open());
    EXPECT_EQ(readAll(*stream), "compressed twice");
}

} // namespace
