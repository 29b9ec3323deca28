/*
 * Reads zip headers field by field, low byte first, and moves a stream past an entry's data.
 * readFrom picks the layout by the four signature bytes and fills local and central headers
 * through one shared helper. It judges a header valid by how far the stream moved from where it
 * started. skipEntry skips the extra field and the compressed data. When the sizes follow the data
 * of an entry that is not stored, it instead drives a RawInflater over the stream until the
 * deflate data ends.
 */
#include "engine/foundation/zip/ZipHeader.h"

#include <algorithm>

#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/zip/RawInflater.h"

namespace {

uint16_t read16(const unsigned char* bytes)
{
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t read32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
        | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

int readBytes(InputStream& stream, unsigned char* buffer, int size)
{
    return stream.read(reinterpret_cast<char*>(buffer), size);
}

// Skips `count` bytes forward, in pieces an int can hold.
void skipBytes(InputStream& stream, uint64_t count)
{
    // Pieces of at most 2^30 bytes fit an int, so a 3 GiB count is passed to read as three pieces.
    // A read that returns 0 or less stops the skip early, which leaves the stream short of the
    // target.
    constexpr uint64_t kPiece = 1u << 30;
    while (count > 0) {
        const int piece = static_cast<int>(std::min(count, kPiece));
        if (stream.read(nullptr, piece) <= 0) {
            return;
        }
        count -= static_cast<uint64_t>(piece);
    }
}

// The fields from flags to extra field length, which local and central headers hold in the same order
// (24 bytes from `bytes`).
void readSharedFields(ZipHeader& header, const unsigned char* bytes)
{
    header.flags = read16(bytes);
    header.method = read16(bytes + 2);
    header.time = read16(bytes + 4);
    header.date = read16(bytes + 6);
    header.crc32 = read32(bytes + 8);
    header.compressedSize = read32(bytes + 12);
    header.uncompressedSize = read32(bytes + 16);
    header.nameLength = read16(bytes + 20);
    header.extraLength = read16(bytes + 22);
}

void applyStoredSizeRule(ZipHeader& header)
{
    // Stored data is the uncompressed bytes themselves, so the uncompressed size wins. A header
    // claiming 10 compressed and 12 uncompressed bytes is treated as 12 compressed bytes.
    if (header.method == ZipHeader::kStored && header.compressedSize != header.uncompressedSize) {
        header.compressedSize = header.uncompressedSize;
    }
}

} // namespace

bool ZipHeader::readFrom(InputStream& stream)
{
    const long long start = stream.offset();
    unsigned char bytes[30];
    if (readBytes(stream, bytes, 4) != 4) {
        return false;
    }
    signature = read32(bytes);

    switch (signature) {
    case kLocalFileSignature: {
        if (readBytes(stream, bytes, 26) != 26) {
            return false;
        }
        version = read16(bytes);
        readSharedFields(*this, bytes + 2);
        applyStoredSizeRule(*this);
        // Valid only when exactly 30 bytes were passed; a local header whose name length is 0 also
        // counts as invalid, which ends the entry scan.
        return stream.offset() - start == 30 && nameLength != 0;
    }
    case kCentralDirectorySignature: {
        if (readBytes(stream, bytes, 30) != 30) {
            return false;
        }
        // "Version made by" and "version needed" as one field: its low half is the version.
        version = static_cast<uint16_t>(read32(bytes) & 0xFFFFu);
        readSharedFields(*this, bytes + 4);
        // The comment length sits at bytes 28 and 29 of the 30 read after the signature, which is
        // offset 32 of the header.
        const uint16_t commentLength = read16(bytes + 28);
        applyStoredSizeRule(*this);
        // Disk number, attributes and local header offset (12 bytes), then name, extra field and comment.
        const uint64_t rest = 12u + static_cast<uint64_t>(nameLength) + extraLength + commentLength;
        skipBytes(stream, rest);
        // 34 is the 4 signature bytes plus the 30 fixed bytes read; with the 12 in `rest` this
        // makes up the 46-byte fixed header. A skip that falls short makes the header invalid.
        return static_cast<uint64_t>(stream.offset() - start) == 34u + rest;
    }
    case kEndOfCentralDirectorySignature: {
        // Disk numbers, entry counts, directory size and offset.
        skipBytes(stream, 16);
        if (readBytes(stream, bytes, 2) != 2) {
            return false;
        }
        const uint16_t commentLength = read16(bytes);
        skipBytes(stream, commentLength);
        // The record holds no entry size, so uncompressedSize is set to 0 rather than kept from a
        // header read earlier into this object.
        uncompressedSize = 0;
        return stream.offset() - start == 22 + static_cast<long long>(commentLength);
    }
    case kDataDescriptorSignature: {
        if (readBytes(stream, bytes, 12) != 12) {
            return false;
        }
        crc32 = read32(bytes);
        compressedSize = read32(bytes + 4);
        uncompressedSize = read32(bytes + 8);
        nameLength = 0;
        extraLength = 0;
        return stream.offset() - start == 16;
    }
    default:
        // An unknown signature is still valid after its 4 bytes, so the scan can step on over it.
        return stream.offset() - start == 4;
    }
}

void ZipHeader::skipEntry(InputStream& stream, ZipHeader& header)
{
    // Central, end and data descriptor headers were already read whole by readFrom.
    if (header.signature != kLocalFileSignature) {
        return;
    }
    if ((header.flags & kDataDescriptorFlag) != 0 && header.method != kStored) {
        skipBytes(stream, header.extraLength);
        // The local sizes are not known: inflating is the only way to find where the data ends.
        RawInflater inflater(RawInflater::kUnbounded);
        uint64_t total = header.uncompressedSize;
        while (true) {
            const int count = inflater.read(&stream, nullptr, RawInflater::kInputSize);
            total += static_cast<uint64_t>(count);
            // A short read means the deflate data or the stream has ended. The inflater has then
            // moved the stream back to the first byte after the compressed data.
            if (count < RawInflater::kInputSize) {
                break;
            }
        }
        // Saturates: data that inflates to 5 GiB is recorded as 0xFFFFFFFF.
        header.uncompressedSize = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
        return;
    }
    // The sum is taken in 64 bits, so 65535 extra bytes plus 0xFFFFFFFF compressed bytes cannot
    // wrap. Stored entries that carry the flag also land here and skip their header's
    // compressedSize.
    skipBytes(stream, static_cast<uint64_t>(header.extraLength) + header.compressedSize);
}
