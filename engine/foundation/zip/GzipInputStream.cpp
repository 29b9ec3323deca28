/*
 * Decodes a gzip stream. open() checks the magic bytes and method, skips the optional header
 * fields that the flag byte announces, then gives a RawInflater a budget of the compressed bytes
 * left before the 8-byte trailer. read() takes decoded bytes from that inflater and counts them in
 * m_offset, which seek() hands to seekByReading. close() drops the inflater, so read() and seek()
 * do nothing until the next successful open().
 */
#include "engine/foundation/zip/GzipInputStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/foundation/io/ForwardSeek.h"
#include "engine/foundation/io/InputStreamDecorator.h"
#include "engine/foundation/zip/RawInflater.h"

namespace {

constexpr int kFlagHeaderCrc = 0x02;
constexpr int kFlagExtra = 0x04;
constexpr int kFlagName = 0x08;
constexpr int kFlagComment = 0x10;
constexpr int kTrailerSize = 8; // CRC-32 and ISIZE

} // namespace

GzipInputStream::GzipInputStream(std::unique_ptr<InputStream> compressed)
    : m_compressed(std::make_unique<InputStreamDecorator>(std::move(compressed)))
{ }

GzipInputStream::~GzipInputStream()
{
    close();
}

bool GzipInputStream::skipZeroTerminated()
{
    char piece[256];
    while (true) {
        const int count = m_compressed->read(piece, sizeof(piece));
        if (count <= 0) {
            return false;
        }
        const void* zero = std::memchr(piece, 0, static_cast<std::size_t>(count));
        if (zero != nullptr) {
            // Seeks back over the bytes read past the zero; with count 256 and the zero at index
            // 9, used is 10 and the seek is -246.
            const int used = static_cast<int>(static_cast<const char*>(zero) - piece) + 1;
            m_compressed->seek(used - count, false);
            return true;
        }
        // A short read without a zero means the data ended before the field did.
        if (count < static_cast<int>(sizeof(piece))) {
            return false;
        }
    }
}

bool GzipInputStream::skipOptionalFields(int flags)
{
    unsigned char bytes[6];
    if (m_compressed->read(reinterpret_cast<char*>(bytes), 6) != 6) { // MTIME, XFL, OS
        return false;
    }
    if ((flags & kFlagExtra) != 0) {
        if (m_compressed->read(reinterpret_cast<char*>(bytes), 2) != 2) {
            return false;
        }
        // The extra length is little-endian, low byte first.
        const int extraLength = bytes[0] | (bytes[1] << 8);
        const int before = m_compressed->offset();
        m_compressed->seek(extraLength, false);
        // A seek past the end stops short, so the distance actually moved shows whether the field
        // was cut off.
        if (m_compressed->offset() - before != extraLength) {
            return false;
        }
    }
    if ((flags & kFlagName) != 0 && !skipZeroTerminated()) {
        return false;
    }
    if ((flags & kFlagComment) != 0 && !skipZeroTerminated()) {
        return false;
    }
    if ((flags & kFlagHeaderCrc) != 0 && m_compressed->read(reinterpret_cast<char*>(bytes), 2) != 2) {
        return false;
    }
    return true;
}

bool GzipInputStream::open()
{
    close();
    if (!m_compressed->open()) {
        return false;
    }
    m_fileSize = m_compressed->size();
    unsigned char magic[4];
    // The fourth byte read is the flag byte, passed on as the flags.
    if (m_compressed->read(reinterpret_cast<char*>(magic), 4) != 4 || magic[0] != 0x1F || magic[1] != 0x8B
        || magic[2] != 0x08 || !skipOptionalFields(magic[3])) {
        m_compressed->close();
        return false;
    }
    // The trailer is not read; a file too short to hold one gives no data.
    const long long budget = static_cast<long long>(m_fileSize) - m_compressed->offset() - kTrailerSize;
    // For a 100-byte file whose header ends at offset 10, the budget is 100 - 10 - 8 = 82; a
    // negative budget becomes 0.
    m_inflater = std::make_unique<RawInflater>(static_cast<uint32_t>(std::max<long long>(budget, 0)));
    m_offset = 0;
    return true;
}

void GzipInputStream::close()
{
    m_inflater.reset();
    m_compressed->close();
}

int GzipInputStream::read(char* buffer, int maxSize)
{
    if (m_inflater == nullptr || maxSize <= 0) {
        return 0;
    }
    const int count = m_inflater->read(m_compressed.get(), buffer, maxSize);
    m_offset += count;
    return count;
}

void GzipInputStream::seek(int offset, bool absoluteOffset)
{
    if (m_inflater != nullptr) {
        seekByReading(*this, m_offset, offset, absoluteOffset);
    }
}

int GzipInputStream::offset()
{
    // The decoded count is a long long; offsets past the int range read as the largest int.
    return static_cast<int>(std::min<long long>(m_offset, std::numeric_limits<int>::max()));
}

int GzipInputStream::size()
{
    return 0;
}
