/*
 * Reads the pixel size of a PNG, BMP, GIF or JPEG image from its header, from a buffer or from a
 * stream. getImageType picks the format from the first bytes. getImageSize reads fixed header
 * fields for PNG, BMP and GIF, and hands a JPEG to walkJpeg, which steps through segments up to a
 * frame header. The walk reads through ByteSource, so it runs over memory or straight from a
 * stream, where a JPEG is not limited to a fixed header size. usable() rejects sizes outside
 * 1..kMaxSide.
 */
#include "engine/formats/images/ImageHeaderReader.h"

#include <cstring>
#include <memory>

#include "engine/formats/book/ByteOrderUtil.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"

namespace {

constexpr unsigned char kPngSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// A walk through a JPEG never looks at more segments than this; real files have a few dozen.
constexpr int kMaxJpegSegments = 4096;
// Bytes of junk tolerated between two segments before the walk gives up.
constexpr int kMaxJpegJunk = 65536;

// 64-bit parameters hold a full unsigned 32-bit PNG field or a negated BMP height without
// overflow; a width read as 4294967295 ends as nullopt.
std::optional<ImageSize> usable(int64_t width, int64_t height)
{
    if (width < 1 || height < 1 || width > ImageSize::kMaxSide || height > ImageSize::kMaxSide) {
        return std::nullopt;
    }
    return ImageSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

// Where the JPEG walk reads its bytes from.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads exactly `count` bytes; false when the data ends first.
    virtual bool read(unsigned char* bytes, std::size_t count) = 0;
    // Moves `count` bytes on; false when the data ends first.
    virtual bool skip(std::size_t count) = 0;
};

class MemorySource : public ByteSource
{
public:
    MemorySource(const unsigned char* bytes, std::size_t length)
        : m_bytes(bytes)
        , m_length(length)
    { }
    bool read(unsigned char* bytes, std::size_t count) override
    {
        // m_offset never exceeds m_length, so the subtraction cannot wrap, and comparing the
        // remainder avoids overflowing m_offset + count.
        if (m_length - m_offset < count) {
            return false;
        }
        std::memcpy(bytes, m_bytes + m_offset, count);
        m_offset += count;
        return true;
    }
    bool skip(std::size_t count) override
    {
        if (m_length - m_offset < count) {
            return false;
        }
        m_offset += count;
        return true;
    }

private:
    const unsigned char* const m_bytes;
    const std::size_t m_length;
    std::size_t m_offset = 0;
};

class StreamSource : public ByteSource
{
public:
    explicit StreamSource(InputStream& stream)
        : m_stream(stream)
    { }
    bool read(unsigned char* bytes, std::size_t count) override
    {
        std::size_t done = 0;
        // A stream read may return fewer bytes than asked, so the loop repeats until count is
        // reached or the stream gives nothing.
        while (done < count) {
            const int got = m_stream.read(reinterpret_cast<char*>(bytes + done), static_cast<int>(count - done));
            if (got <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }
    bool skip(std::size_t count) override
    {
        // Read instead of skipping: a skip may move past the end of some streams without noticing it.
        unsigned char scratch[4096];
        while (count > 0) {
            // Example: skipping 10000 bytes reads 4096, 4096 and then 1808.
            const std::size_t piece = count < sizeof(scratch) ? count : sizeof(scratch);
            if (!read(scratch, piece)) {
                return false;
            }
            count -= piece;
        }
        return true;
    }

private:
    InputStream& m_stream;
};

bool isStartOfFrame(unsigned char marker)
{
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments that follow the start-of-image marker up to the first frame header.
std::optional<ImageSize> walkJpeg(ByteSource& source)
{
    for (int segment = 0; segment < kMaxJpegSegments; ++segment) {
        unsigned char byte = 0;
        // junk restarts for each segment and counts every byte read while looking for 0xFF, that
        // byte included.
        int junk = 0;
        do {
            if (!source.read(&byte, 1) || ++junk > kMaxJpegJunk) {
                return std::nullopt;
            }
        } while (byte != 0xFF);
        // Runs of 0xFF before a marker are padding; the first other byte is the marker.
        do { // fill bytes
            if (!source.read(&byte, 1)) {
                return std::nullopt;
            }
        } while (byte == 0xFF);
        const unsigned char marker = byte;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue; // no segment behind these
        }
        if (marker == 0xD9 || marker == 0xDA) {
            return std::nullopt; // end of image, or scan data, before any frame header
        }
        unsigned char lengthBytes[2];
        if (!source.read(lengthBytes, 2)) {
            return std::nullopt;
        }
        // The length counts its own two bytes, hence the skip of length - 2 below; a value below 2
        // cannot be valid.
        const uint16_t length = ByteOrderUtil::readUInt16BE(lengthBytes);
        if (length < 2) {
            return std::nullopt;
        }
        if (isStartOfFrame(marker)) {
            unsigned char frame[5];
            // A length below 7 cannot hold the five bytes read. Example: frame bytes 08 01 E0 02
            // 80 give height 480 and width 640.
            if (length < 7 || !source.read(frame, sizeof(frame))) {
                return std::nullopt;
            }
            // precision, height, width
            return usable(ByteOrderUtil::readUInt16BE(frame + 3), ByteOrderUtil::readUInt16BE(frame + 1));
        }
        if (!source.skip(static_cast<std::size_t>(length - 2))) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

int32_t ImageHeaderReader::getImageType(const unsigned char* header, std::size_t length) const
{
    // Two bytes tell JPEG and BMP; PNG needs its whole signature and GIF three bytes.
    if (header == nullptr || length < 2) {
        return kUnknownImage;
    }
    if (header[0] == 0xFF) {
        return header[1] == 0xD8 ? kJpegImage : kUnknownImage;
    }
    if (header[0] == 0x89) {
        return length >= sizeof(kPngSignature) && std::memcmp(header, kPngSignature, sizeof(kPngSignature)) == 0
            ? kPngImage
            : kUnknownImage;
    }
    if (header[0] == 'B' && header[1] == 'M') {
        return kBmpImage;
    }
    if (length >= 3 && header[0] == 'G' && header[1] == 'I' && header[2] == 'F') {
        return kGifImage;
    }
    return kUnknownImage;
}

std::optional<ImageSize> ImageHeaderReader::getImageSize(const unsigned char* header, std::size_t length,
                                                         int32_t type) const
{
    if (header == nullptr) {
        return std::nullopt;
    }
    switch (type) {
    case kPngImage:
        // The IHDR chunk follows the 8-byte signature and a 4-byte chunk length, so its type is at
        // 12 and the big-endian width and height at 16 and 20, needing 24 bytes.
        if (length < 24 || std::memcmp(header + 12, "IHDR", 4) != 0) {
            return std::nullopt;
        }
        return usable(ByteOrderUtil::readUInt32BE(header + 16), ByteOrderUtil::readUInt32BE(header + 20));
    case kBmpImage: {
        if (length < 18) {
            return std::nullopt;
        }
        // The info header's size follows the 14-byte file header and tells which layout the size
        // fields use.
        const uint32_t infoSize = ByteOrderUtil::readUInt32LE(header + 14);
        if (infoSize == 12) { // the old core header: 16-bit sizes
            if (length < 22) {
                return std::nullopt;
            }
            return usable(ByteOrderUtil::readUInt16LE(header + 18), ByteOrderUtil::readUInt16LE(header + 20));
        }
        if (length < 26) {
            return std::nullopt;
        }
        const auto width = static_cast<int32_t>(ByteOrderUtil::readUInt32LE(header + 18));
        const auto height = static_cast<int32_t>(ByteOrderUtil::readUInt32LE(header + 22));
        // A negative height marks rows stored top-down.
        return usable(width, height < 0 ? -static_cast<int64_t>(height) : height);
    }
    case kGifImage:
        if (length < 10) {
            return std::nullopt;
        }
        // Little-endian width and height at offsets 6 and 8.
        return usable(ByteOrderUtil::readUInt16LE(header + 6), ByteOrderUtil::readUInt16LE(header + 8));
    case kJpegImage: {
        if (length < 2) {
            return std::nullopt;
        }
        // The two skipped bytes are the start-of-image marker getImageType matched.
        MemorySource source(header + 2, length - 2);
        return walkJpeg(source);
    }
    default:
        return std::nullopt;
    }
}

std::optional<ImageSize> ImageHeaderReader::readImageSize(InputStream& stream) const
{
    unsigned char header[kHeaderSize];
    StreamSource source(stream);
    // Two bytes tell a JPEG, which is walked segment by segment; the others need their fixed header.
    if (!source.read(header, 2)) {
        return std::nullopt;
    }
    if (getImageType(header, 2) == kJpegImage) {
        // The walk continues on the same stream, after the two bytes already read.
        return walkJpeg(source);
    }
    std::size_t length = 2;
    // The stream is read directly, since source.read would fail on a file shorter than
    // kHeaderSize; a short header goes on with its real length, and getImageSize rejects what it
    // cannot read.
    while (length < kHeaderSize) {
        const int got = stream.read(reinterpret_cast<char*>(header + length), static_cast<int>(kHeaderSize - length));
        if (got <= 0) {
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    return getImageSize(header, length, getImageType(header, length));
}

std::optional<ImageSize> ImageHeaderReader::readImageSize(const std::string& path) const
{
    File file(path);
    std::unique_ptr<InputStream> stream = file.inputStream();
    if (!stream || !stream->open()) {
        return std::nullopt;
    }
    std::optional<ImageSize> size = readImageSize(*stream);
    stream->close();
    return size;
}
