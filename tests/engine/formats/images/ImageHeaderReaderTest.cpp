/*
 * Checks ImageHeaderReader, which finds an image's type from its first bytes and its width and
 * height from its header, both from a byte buffer and from a file path. Small builders write PNG,
 * GIF, BMP and JPEG heads with chosen sizes. The tests cover signatures, valid and invalid sizes,
 * cut or broken headers, and images taken from real books. getImageSize takes the type as an
 * argument, so each case detects the type first and passes it on.
 */
#include "engine/formats/images/ImageHeaderReader.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/book/ByteOrderUtil.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

// Lets gtest print an ImageSize as "width x height" in failure messages.
void PrintTo(const ImageSize& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the most significant byte first, the order PNG and JPEG fields use.
void put32BE(Bytes& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
    }
}

// Writes little-endian through ByteOrderUtil, for BMP fields.
void put32LE(Bytes& bytes, uint32_t value)
{
    unsigned char four[4];
    ByteOrderUtil::writeUInt32LE(four, value);
    bytes.insert(bytes.end(), four, four + 4);
}

void put16LE(Bytes& bytes, uint16_t value)
{
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void put16BE(Bytes& bytes, uint16_t value)
{
    bytes.push_back(static_cast<unsigned char>(value >> 8));
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
}

// A PNG head: the signature, then an IHDR chunk whose length field says 13, followed by width and
// height as big-endian 32-bit values and further bytes.
Bytes png(uint32_t width, uint32_t height)
{
    Bytes bytes = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    put32BE(bytes, 13);
    bytes.insert(bytes.end(), {'I', 'H', 'D', 'R'});
    put32BE(bytes, width);
    put32BE(bytes, height);
    bytes.insert(bytes.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});
    return bytes;
}

// A GIF head: the version text, then width and height as 16-bit little-endian values and three
// more bytes.
Bytes gif(uint16_t width, uint16_t height)
{
    Bytes bytes = {'G', 'I', 'F', '8', '9', 'a'};
    put16LE(bytes, width);
    put16LE(bytes, height);
    bytes.insert(bytes.end(), {0, 0, 0});
    return bytes;
}

// A BMP with the 40-byte info header. The height stays signed, so a negative height makes a
// top-down image whose size must still come back positive, as 640 x -480 giving 640 x 480 shows.
Bytes bmp(int32_t width, int32_t height)
{
    Bytes bytes = {'B', 'M'};
    put32LE(bytes, 70); // file size
    put32LE(bytes, 0);
    put32LE(bytes, 54); // pixel data offset
    put32LE(bytes, 40); // info header size
    put32LE(bytes, static_cast<uint32_t>(width));
    put32LE(bytes, static_cast<uint32_t>(height));
    put16LE(bytes, 1);
    put16LE(bytes, 24);
    // Pads to the 70 bytes that the file-size field claims.
    bytes.resize(70, 0);
    return bytes;
}

// The core header holds 16-bit width and height, so sizes here are unsigned and at most 65535.
Bytes bmpCore(uint16_t width, uint16_t height)
{
    Bytes bytes = {'B', 'M'};
    put32LE(bytes, 26);
    put32LE(bytes, 0);
    put32LE(bytes, 26);
    put32LE(bytes, 12); // the old core header
    put16LE(bytes, width);
    put16LE(bytes, height);
    put16LE(bytes, 1);
    put16LE(bytes, 24);
    return bytes;
}

// A JPEG head: SOI, an APP1 segment of `appBytes` payload bytes, a quantisation table, the frame header with the
// size, and the start of scan.
Bytes jpeg(uint16_t width, uint16_t height, uint16_t appBytes = 100)
{
    Bytes bytes = {0xFF, 0xD8, 0xFF, 0xE1};
    // A JPEG segment length counts its own two bytes, hence the + 2. With appBytes of 60000, the
    // reader must skip a long segment to reach the frame header.
    put16BE(bytes, static_cast<uint16_t>(appBytes + 2));
    bytes.insert(bytes.end(), appBytes, 0xAB);
    bytes.insert(bytes.end(), {0xFF, 0xDB});
    put16BE(bytes, 67);
    bytes.insert(bytes.end(), 65, 1);
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xC0}); // a fill byte before the marker
    put16BE(bytes, 17);
    bytes.push_back(8);
    // The frame header stores height before width.
    put16BE(bytes, height);
    put16BE(bytes, width);
    bytes.insert(bytes.end(), {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    bytes.insert(bytes.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0});
    return bytes;
}

// count must not exceed bytes.size().
Bytes prefix(const Bytes& bytes, std::size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

std::string asString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class ImageHeaderReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { installEngineTestPlatform(); }

    ImageHeaderReader m_reader;
    TempFolder m_folder;
};

TEST_F(ImageHeaderReaderTest, TypeComesFromTheSignature)
{
    struct Case
    {
        const char* name;
        Bytes header;
        int32_t type;
    };
    const Case cases[] = {
        {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0}, ImageHeaderReader::kJpegImage},
        {"FF D9 is no JPEG", {0xFF, 0xD9, 0xFF, 0xE0, 0, 0, 0, 0}, ImageHeaderReader::kUnknownImage},
        {"PNG", png(1, 1), ImageHeaderReader::kPngImage},
        {"PNG signature broken", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x00}, ImageHeaderReader::kUnknownImage},
        {"BMP", {'B', 'M', 0, 0, 0, 0, 0, 0}, ImageHeaderReader::kBmpImage},
        {"GIF", {'G', 'I', 'F', '8', '7', 'a', 0, 0}, ImageHeaderReader::kGifImage},
        {"text", {'<', 'h', 't', 'm', 'l', '>', 0, 0}, ImageHeaderReader::kUnknownImage},
        {"one byte", {0xFF}, ImageHeaderReader::kUnknownImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_reader.getImageType(c.header.data(), c.header.size()), c.type);
    }
}

TEST_F(ImageHeaderReaderTest, SizesComeFromTheHeader)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::optional<ImageSize> size;
    };
    const Case cases[] = {
        {"PNG", png(1000, 500), ImageSize(1000, 500)},
        {"GIF", gif(300, 900), ImageSize(300, 900)},
        {"BMP bottom-up", bmp(2, 3), ImageSize(2, 3)},
        {"BMP top-down", bmp(640, -480), ImageSize(640, 480)},
        {"BMP core header", bmpCore(16, 9), ImageSize(16, 9)},
        {"JPEG", jpeg(334, 448), ImageSize(334, 448)},
        {"JPEG behind a long APP segment", jpeg(1200, 1577, 60000), ImageSize(1200, 1577)},
        // Sizes that mean no size.
        {"PNG width 0", png(0, 10), std::nullopt},
        {"PNG absurdly wide", png(0x7FFFFFFF, 10), std::nullopt},
        {"PNG wider than int32", png(0xFFFFFFFF, 10), std::nullopt},
        {"GIF height 0", gif(10, 0), std::nullopt},
        {"BMP negative width", bmp(-5, 5), std::nullopt},
        {"BMP height 0", bmp(5, 0), std::nullopt},
        {"JPEG height 0", jpeg(100, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t type = m_reader.getImageType(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(m_reader.getImageSize(c.bytes.data(), c.bytes.size(), type), c.size);
        // The same through a file, read only as far as needed.
        EXPECT_EQ(m_reader.readImageSize(m_folder.writeFile("image", asString(c.bytes))), c.size);
    }
}

TEST_F(ImageHeaderReaderTest, BrokenHeadersGiveNoSize)
{
    Bytes noFrame = jpeg(10, 10);
    // 4 + 102 keeps SOI, the APP1 marker, its two-byte length and its 100 payload bytes, and drops
    // everything from the quantisation table on.
    noFrame.resize(4 + 102); // SOI and APP1 only
    // Reaches the start of scan with no frame header before it.
    Bytes scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0};
    // A segment length of 1 is shorter than the length field itself.
    Bytes badLength = {0xFF, 0xD8, 0xFF, 0xE0, 0, 1, 0, 0};
    Bytes cutFrame = jpeg(10, 10);
    cutFrame.resize(cutFrame.size() - 12 - 10 - 2); // ends inside the frame header, before the width
    Bytes pngWithoutIhdr = png(10, 10);
    // Byte 12 is the first letter of the chunk type, right after the 8-byte signature and the
    // 4-byte length, so the chunk is no longer IHDR.
    pngWithoutIhdr[12] = 'X';
    Bytes junk(40, 0x00);
    // Only the JPEG start marker, then zeros where a marker should follow.
    junk[0] = 0xFF;
    junk[1] = 0xD8;
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"PNG cut at 20 bytes", prefix(png(10, 10), 20)},
        {"PNG without IHDR", pngWithoutIhdr},
        {"GIF cut at 8 bytes", prefix(gif(10, 10), 8)},
        {"BMP cut at 20 bytes", prefix(bmp(10, 10), 20)},
        {"JPEG without frame header", noFrame},
        {"JPEG scan before frame", scanFirst},
        {"JPEG segment length 1", badLength},
        {"JPEG cut inside the frame header", cutFrame},
        {"JPEG of zeros", junk},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t type = m_reader.getImageType(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(m_reader.getImageSize(c.bytes.data(), c.bytes.size(), type).has_value());
        EXPECT_FALSE(m_reader.readImageSize(m_folder.writeFile("broken", asString(c.bytes))).has_value());
    }
    // The first 24 bytes of a good PNG still give no size when the caller passes the unknown type,
    // so the size read follows the given type rather than detecting it again.
    EXPECT_FALSE(m_reader.getImageSize(png(1, 1).data(), 24, ImageHeaderReader::kUnknownImage).has_value());
    // A path with no file behind it gives no size.
    EXPECT_FALSE(m_reader.readImageSize(m_folder.filePath("missing.png")).has_value());
}

TEST_F(ImageHeaderReaderTest, RealBookImagesHaveThePlatformsSizes)
{
    // The sizes an independent header reader reports for these files.
    struct Case
    {
        const char* book;
        const char* member;
        ImageSize size;
    };
    const Case cases[] = {
        {"epub/internallinks.epub", "OEBPS/cover.png", {1092, 1612}},
        {"epub/israelsailing.epub", "OEBPS/logo_ccbysa.png", {250, 100}},
        {"epub/internallinks.epub", "OEBPS/images/1125Paperwhite1.jpg", {334, 448}}, // EXIF in front
        {"epub/wasteland.epub", "EPUB/wasteland-cover.jpg", {398, 510}}, // Photoshop segments in front
        {"epub/georgia-pls-ssml.epub", "EPUB/images/img752a.jpg", {1137, 1454}},
        {"epub/page-blanche.epub", "EPUB/Image/cover.jpg", {1200, 1577}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // copyTestBook returns the copy's path, and the member after "?" is read straight out of
        // that archive.
        const std::string path = m_folder.copyTestBook(c.book) + "?" + c.member;
        EXPECT_EQ(m_reader.readImageSize(path), std::optional<ImageSize>(c.size));
    }
}

} // namespace
