/*
 * Builds and splits unsigned integers one byte at a time with shifts, so the result depends
 * neither on the host's byte order nor on how `bytes` is aligned.
 */
#include "engine/formats/book/ByteOrderUtil.h"

uint16_t ByteOrderUtil::readUInt16LE(const unsigned char* bytes)
{
    // Each byte is promoted to int before the shift; the bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint16_t ByteOrderUtil::readUInt16BE(const unsigned char* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

uint32_t ByteOrderUtil::readUInt32LE(const unsigned char* bytes)
{
    // Each byte is widened to uint32_t before it is shifted, so a top byte of 0x80 or more cannot
    // overflow a signed int at the 24-bit shift.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
        | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint32_t ByteOrderUtil::readUInt32BE(const unsigned char* bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16)
        | (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

void ByteOrderUtil::writeUInt32LE(unsigned char* destination, uint32_t value)
{
    destination[0] = static_cast<unsigned char>(value & 0xFF);
    destination[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    destination[2] = static_cast<unsigned char>((value >> 16) & 0xFF);
    destination[3] = static_cast<unsigned char>((value >> 24) & 0xFF);
}
