/*
 * Tests ZipInputStream through File, which hands out a member stream for a path of the form
 * archive?member. Real books are read back byte for byte against referenceMembers. Archives built
 * with ZipTestArchive cover data descriptors, zero and oversized header sizes, seeking, truncated
 * and corrupt archives, unknown methods, missing entries and nested archives. The StreamReading
 * helpers read either whole streams or fixed byte counts. Every archive path is registered with
 * the ZipArchiveTest fixture, so its entry cache is dropped after the test.
 */
#include "engine/foundation/zip/ZipInputStream.h"

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "tests/engine/foundation/io/StreamReading.h"
#include "tests/engine/foundation/zip/ZipArchiveTest.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TestFiles.h"

namespace {

class ZipInputStreamTest : public ZipArchiveTest
{
protected:
    // A stream over member `entry` of the archive at `archive`, as File hands it out.
    static std::unique_ptr<InputStream> member(const std::string& archive, const std::string& entry)
    {
        // '?' joins the archive path and the member name, the same delimiter ZipDir reports.
        File file(archive + "?" + entry);
        return file.inputStream();
    }
};

TEST_F(ZipInputStreamTest, RealBooksReadByteIdenticalToTheReference)
{
    for (const char* book : kBooks) {
        SCOPED_TRACE(book);
        const std::string path = copyBook(book);
        for (const auto& reference : referenceMembers(readWholeFile(path))) {
            SCOPED_TRACE(reference.first);
            File file(path + "?" + reference.first);
            EXPECT_TRUE(file.exists());
            std::unique_ptr<InputStream> stream = file.inputStream();
            ASSERT_NE(stream, nullptr);
            ASSERT_TRUE(stream->open());
            // size() must report the uncompressed length before any read.
            EXPECT_EQ(stream->size(), static_cast<int>(reference.second.size()));
            // Reading in pieces of 777 bytes, an odd size, makes the piece edges fall at varying
            // places in the inflated data.
            const std::string bytes = readAll(*stream, 777);
            EXPECT_EQ(bytes.size(), reference.second.size());
            EXPECT_TRUE(bytes == reference.second);
            EXPECT_EQ(stream->offset(), static_cast<int>(reference.second.size()));
        }
    }
}

TEST_F(ZipInputStreamTest, DataDescriptorMembersReadUntilTheirDeflateDataEnds)
{
    const std::map<std::string, std::string> members
        = referenceMembers(readWholeFile(testDataPath("epub/kusamakura-preview.epub")));
    ZipTestArchive archive;
    for (const auto& reference : members) {
        // Every member is deflated and followed by a data descriptor. open and size() must still
        // give the full member.
        ZipTestMember written = zipMember(reference.first, reference.second, 8);
        written.dataDescriptor = true;
        archive.add(written);
    }
    const std::string path = writeArchive("descriptors.epub", archive.finish());
    for (const auto& reference : members) {
        SCOPED_TRACE(reference.first);
        std::unique_ptr<InputStream> stream = member(path, reference.first);
        ASSERT_TRUE(stream->open());
        EXPECT_EQ(stream->size(), static_cast<int>(reference.second.size()));
        EXPECT_TRUE(readAll(*stream) == reference.second);
    }
}

TEST_F(ZipInputStreamTest, MembersWithCompressedSizeZero)
{
    const std::string content = "a deflated member whose sizes are only known after its data";
    ZipTestArchive archive;
    ZipTestMember deflated = zipMember("deflated.txt", content, 8);
    // Both local sizes say 0, and only the local part is written, so no central directory supplies
    // the true sizes.
    deflated.localCompressedSize = 0;
    deflated.localUncompressedSize = 0;
    // Its data is stepped over as junk, four bytes at a time: pad it so the next header is on that grid.
    const uint32_t dataStart = archive.add(deflated);
    // Pads the bytes from dataStart to the end up to a multiple of four. For example, 57 bytes
    // give (4 - 57 % 4) % 4 = 3 bytes of padding, and 56 bytes give 0.
    archive.addBytes(std::string((4 - (archive.localPart().size() - dataStart) % 4) % 4, 'x'));
    ZipTestMember stored = zipMember("stored.txt", "", 0);
    // The content is empty, so the member's size is 0, yet data places bytes right after its
    // header.
    stored.data = "SECRET BYTES THAT BELONG TO NO MEMBER";
    archive.add(stored);
    const std::string path = writeArchive("zero.zip", archive.localPart());

    std::unique_ptr<InputStream> first = member(path, "deflated.txt");
    ASSERT_TRUE(first->open());
    EXPECT_EQ(readAll(*first), content);

    // A stored member of size 0 has nothing to deliver, whatever follows it in the archive.
    std::unique_ptr<InputStream> second = member(path, "stored.txt");
    ASSERT_TRUE(second->open());
    EXPECT_EQ(readAll(*second), "");
    EXPECT_EQ(second->offset(), 0);
}

TEST_F(ZipInputStreamTest, SeekingBackReopensAndSkips)
{
    std::string content;
    // The numbers 0 to 4999, each followed by a comma, make 23890 bytes.
    for (int i = 0; i < 5000; ++i) {
        content += std::to_string(i) + ",";
    }
    // Every seek is run once on a stored member (method 0) and once on a deflated one (method 8).
    for (const uint16_t method : {uint16_t(0), uint16_t(8)}) {
        SCOPED_TRACE(method);
        ZipTestArchive archive;
        archive.add(zipMember("data.txt", content, method));
        const std::string path = writeArchive("seek" + std::to_string(method) + ".zip", archive.finish());
        std::unique_ptr<InputStream> stream = member(path, "data.txt");
        ASSERT_TRUE(stream->open());

        EXPECT_EQ(readBytes(*stream, 10), content.substr(0, 10));
        // Going back one from offset 10 reopens the member and skips forward to 9.
        stream->seek(-1, false);
        EXPECT_EQ(stream->offset(), 9);
        EXPECT_EQ(readBytes(*stream, 5), content.substr(9, 5));

        stream->seek(20000, true);
        EXPECT_EQ(stream->offset(), 20000);
        EXPECT_EQ(readBytes(*stream, 4), content.substr(20000, 4));
        // An absolute 3 after offset 20004 is a backward seek as well.
        stream->seek(3, true);
        EXPECT_EQ(readBytes(*stream, 4), content.substr(3, 4));
        // This relative seek goes from offset 7, which is 3 plus the 4 bytes just read, to 107.
        stream->seek(100, false);
        EXPECT_EQ(readBytes(*stream, 4), content.substr(107, 4));

        // Past the end: the skip stops at the end of the data.
        stream->seek(INT_MAX, true);
        // The offset stops at the content size, 23890.
        EXPECT_EQ(stream->offset(), static_cast<int>(content.size()));
        EXPECT_EQ(readBytes(*stream, 4), "");

        ASSERT_TRUE(stream->open()); // opening again restarts
        EXPECT_EQ(readAll(*stream), content);
    }
}

TEST_F(ZipInputStreamTest, TruncatedArchivesGiveShortReadsThenZero)
{
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "line " + std::to_string(i) + " of a chapter\n";
    }
    ZipTestArchive archive;
    archive.add(zipMember("mimetype", "application/epub+zip", 0));
    archive.add(zipMember("a.html", text, 8));
    archive.add(zipMember("b.html", text.substr(0, 3000), 0));
    const std::string whole = archive.finish();
    // Cuts every seventh length from 0 up, each into its own file, so the cuts land in headers, in
    // data and in the central directory.
    for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
        SCOPED_TRACE(cut);
        const std::string path = writeArchive("cut" + std::to_string(cut) + ".zip", whole.substr(0, cut));
        for (const char* name : {"mimetype", "a.html", "b.html"}) {
            std::unique_ptr<InputStream> stream = member(path, name);
            // A cut that loses what the member needs may fail to open. The checks apply only to
            // members that do open.
            if (!stream->open()) {
                continue;
            }
            const std::string bytes = readAll(*stream, 512);
            const std::string expected = std::string(name) == "mimetype" ? "application/epub+zip"
                : std::string(name) == "a.html"                          ? text
                                                                         : text.substr(0, 3000);
            // Whatever arrives is the start of the member.
            EXPECT_LE(bytes.size(), expected.size()) << name;
            EXPECT_EQ(bytes, expected.substr(0, bytes.size())) << name;
            // After a short read, the stream must keep returning 0.
            EXPECT_EQ(stream->read(&std::string(8, '\0')[0], 8), 0) << name;
        }
        // Each cut file has its own cache entry, which is dropped here instead of piling up until
        // TearDown.
        ZipEntryCache::remove(path);
    }
}

TEST_F(ZipInputStreamTest, CorruptDeflateDataGivesWhatWasInflatedThenZero)
{
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "word" + std::to_string(i * 7919 % 10007) + " ";
    }
    std::string data = rawDeflate(text);
    // XORs the second half of the deflate data with 0x5A, leaving the first half intact.
    for (std::size_t i = data.size() / 2; i < data.size(); ++i) {
        data[i] = static_cast<char>(data[i] ^ 0x5A);
    }
    ZipTestArchive archive;
    ZipTestMember corrupt = zipMember("corrupt.html", text, 8);
    corrupt.data = data;
    archive.add(corrupt);
    ZipTestMember garbage = zipMember("garbage.html", text, 8);
    garbage.data = std::string(5000, '\xFF');
    archive.add(garbage);
    const std::string path = writeArchive("corrupt.zip", archive.finish());

    // The intact first half inflates as it should; what the damaged half yields before zlib notices is
    // undefined, but reading ends.
    std::unique_ptr<InputStream> stream = member(path, "corrupt.html");
    ASSERT_TRUE(stream->open());
    const std::string bytes = readAll(*stream, 100);
    // At least the first 1000 bytes come from the intact half and must match the text.
    EXPECT_GE(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, 1000), text.substr(0, 1000));
    EXPECT_EQ(readBytes(*stream, 100), "");

    // Data that is no deflate data at all gives nothing.
    std::unique_ptr<InputStream> nothing = member(path, "garbage.html");
    ASSERT_TRUE(nothing->open());
    EXPECT_EQ(readAll(*nothing, 100), "");
}

TEST_F(ZipInputStreamTest, MissingEntryAndUnknownMethodDoNotOpen)
{
    ZipTestArchive archive;
    // Method 12 is neither stored (0) nor deflate (8). The test expects the member to exist but
    // not to open.
    archive.add(zipMember("bzip.txt", "pretend this is bzip2", 12));
    const std::string path = writeArchive("methods.zip", archive.finish());

    File missing(path + "?absent.html");
    // exists is false for a name absent from the archive, yet inputStream still hands out a
    // stream, whose open then fails.
    EXPECT_FALSE(missing.exists());
    std::unique_ptr<InputStream> stream = missing.inputStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->open());
    EXPECT_EQ(stream->read(&std::string(4, '\0')[0], 4), 0);
    const std::vector<LogLine> lines = m_log->linesWithTag("ZipInputStream::open");
    ASSERT_EQ(lines.size(), 1u);
    // Exactly one line is expected under the ZipInputStream::open tag, with the message exactly as
    // the code writes it.
    EXPECT_EQ(lines[0].message, "absent.htmlis not exist !!");

    File unknown(path + "?bzip.txt");
    EXPECT_TRUE(unknown.exists());
    std::unique_ptr<InputStream> unknownStream = unknown.inputStream();
    ASSERT_NE(unknownStream, nullptr);
    EXPECT_FALSE(unknownStream->open());
    EXPECT_EQ(m_log->linesWithTag("ZipInputStream::open").size(), 1u); // no line of its own

    // A member of an archive that does not exist.
    std::unique_ptr<InputStream> orphan = member(m_folder.filePath("none.epub"), "x.html");
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(orphan->open());
}

TEST_F(ZipInputStreamTest, HugeSizesAndHighlyCompressedMembersAreReadPieceByPiece)
{
    // 48 MiB of zeros deflate to about 48 KiB: read and skipped in pieces, never held whole.
    const std::string zeros(48u << 20, '\0');
    ZipTestArchive archive;
    // 48 << 20 is 50331648 zero bytes.
    archive.add(zipMember("zeros.bin", zeros, 8));
    ZipTestMember claims = zipMember("claims.bin", "only these bytes", 0);
    // Both local sizes claim 0xFFFFFFF0, far past the data. Since only the local part is written,
    // no central record replaces them.
    claims.localCompressedSize = 0xFFFFFFF0u;
    claims.localUncompressedSize = 0xFFFFFFF0u;
    archive.add(claims);
    const std::string path = writeArchive("big.zip", archive.localPart());

    std::unique_ptr<InputStream> bomb = member(path, "zeros.bin");
    ASSERT_TRUE(bomb->open());
    std::size_t total = 0;
    // The buffer starts as 0x01, so a byte the read did not fill with zero shows up in the check.
    std::string buffer(4096, '\x01');
    int count = 0;
    while ((count = bomb->read(buffer.data(), 4096)) > 0) {
        total += static_cast<std::size_t>(count);
        ASSERT_EQ(buffer.find_first_not_of('\0', 0), std::string::npos);
    }
    EXPECT_EQ(total, zeros.size());
    bomb->seek(0, true);
    // After a seek to 0, this moves to two bytes before the end, so the read asks for 10 bytes but
    // gets the last 2 zeros.
    bomb->seek(static_cast<int>(zeros.size()) - 2, true);
    EXPECT_EQ(readBytes(*bomb, 10), std::string(2, '\0'));

    // A size of 4 GiB in the header: reported within int range, and reading ends with the archive.
    std::unique_ptr<InputStream> claimed = member(path, "claims.bin");
    ASSERT_TRUE(claimed->open());
    // 4294967280 does not fit in an int, so size() reports INT_MAX.
    EXPECT_EQ(claimed->size(), INT_MAX);
    // Reading ends where the file ends, after the 16 bytes of content.
    EXPECT_EQ(readAll(*claimed), "only these bytes");
}

TEST_F(ZipInputStreamTest, MembersOfAnArchiveInsideAnArchive)
{
    ZipTestArchive inner;
    inner.add(zipMember("ch1.html", "<p>inner chapter</p>", 8));
    inner.add(zipMember("note.txt", "stored note", 0));
    const std::string innerBytes = inner.finish();
    for (const uint16_t method : {uint16_t(0), uint16_t(8)}) {
        SCOPED_TRACE(method);
        ZipTestArchive outer;
        outer.add(zipMember("inner.zip", innerBytes, method));
        const std::string path = writeArchive("outer" + std::to_string(method) + ".zip", outer.finish());
        // The nested path is scanned as an archive of its own. Adding it to m_archives drops that
        // cache after the test as well.
        m_archives.push_back(path + "?inner.zip");

        // With two delimiters, the chapter path goes through the outer member into the inner
        // archive.
        File chapter(path + "?inner.zip?ch1.html");
        EXPECT_TRUE(chapter.exists());
        std::unique_ptr<InputStream> stream = chapter.inputStream();
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(stream->open());
        EXPECT_EQ(readAll(*stream), "<p>inner chapter</p>");
        std::unique_ptr<InputStream> note = member(path + "?inner.zip", "note.txt");
        ASSERT_TRUE(note->open());
        EXPECT_EQ(readAll(*note), "stored note");
    }
}

} // namespace
