#ifndef READCORE_ENGINE_FOUNDATION_ZIP_ZIPHEADER_H
#define READCORE_ENGINE_FOUNDATION_ZIP_ZIPHEADER_H

#include <cstdint>

class InputStream;

// One header of a zip archive as the entry scan meets it, read field by field (little-endian) from the stream's
// current offset. Four kinds are known by their signature:
// - local file header (kLocalFileSignature): the fixed 30 bytes; the name and extra field that follow are read
//   by the scan. Valid when all 30 bytes arrived and the name length is not 0.
// - central directory header: read whole, with its name, extra field and comment. Valid when all of it
//   (46 + name + extra + comment bytes) was passed.
// - end of central directory record: read whole with its comment; uncompressedSize is set to 0. Valid when
//   22 + comment bytes were passed.
// - data descriptor with its signature: CRC-32 and both sizes; nameLength and extraLength are 0. Valid when 16
//   bytes were passed.
// Any other signature reads nothing more and is valid (4 bytes passed). Fewer than 4 signature bytes: not valid.
// In local and central headers of a stored entry (method 0) whose two sizes differ, compressedSize is set to
// uncompressedSize.
// Sizes are the header's claims: nothing may allocate by them.
// Thread-safety: a plain value.
struct ZipHeader
{
    static constexpr uint32_t kLocalFileSignature = 0x04034b50u;
    static constexpr uint32_t kCentralDirectorySignature = 0x02014b50u;
    static constexpr uint32_t kEndOfCentralDirectorySignature = 0x06054b50u;
    static constexpr uint32_t kDataDescriptorSignature = 0x08074b50u;
    static constexpr uint16_t kDataDescriptorFlag = 0x8; // CRC and sizes follow the data
    static constexpr uint16_t kStored = 0;
    static constexpr uint16_t kDeflated = 8;

    uint32_t signature = 0;
    uint16_t version = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0; // MS-DOS time and date
    uint16_t date = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0; // bytes
    uint32_t uncompressedSize = 0; // bytes
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;

    // Reads one header (see above) and returns whether it is valid. After an invalid header the fields and the
    // stream's offset are unspecified.
    bool readFrom(InputStream& stream);

    // Moves `stream` past the data of the local file header `header` whose name has just been read: past the
    // extra field and compressedSize bytes. When the sizes follow the data (kDataDescriptorFlag) of an entry
    // that is not stored, its deflate data is inflated instead to find where it ends, and the number of bytes it
    // inflates to is added to header.uncompressedSize (saturating at 0xFFFFFFFF); the stream then stands on the
    // byte after the compressed data. Other kinds of header were read whole by readFrom: nothing to skip.
    static void skipEntry(InputStream& stream, ZipHeader& header);
};

#endif // READCORE_ENGINE_FOUNDATION_ZIP_ZIPHEADER_H
