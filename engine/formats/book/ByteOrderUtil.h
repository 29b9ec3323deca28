#ifndef READCORE_ENGINE_FORMATS_BOOK_BYTEORDERUTIL_H
#define READCORE_ENGINE_FORMATS_BOOK_BYTEORDERUTIL_H

#include <cstdint>

// Reads and writes fixed-size unsigned numbers in a given byte order. Each read takes exactly the bytes it
// names (2 or 4) from `bytes`, which must hold them; the caller checks the length.
// Thread-safety: stateless.
class ByteOrderUtil
{
public:
    ByteOrderUtil() = delete;

    static uint16_t readUInt16LE(const unsigned char* bytes);
    static uint16_t readUInt16BE(const unsigned char* bytes);
    static uint32_t readUInt32LE(const unsigned char* bytes);
    static uint32_t readUInt32BE(const unsigned char* bytes);
    // Writes `value` as 4 little-endian bytes to `destination`.
    static void writeUInt32LE(unsigned char* destination, uint32_t value);
};

#endif // READCORE_ENGINE_FORMATS_BOOK_BYTEORDERUTIL_H
