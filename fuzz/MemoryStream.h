#ifndef READCORE_FUZZ_MEMORYSTREAM_H
#define READCORE_FUZZ_MEMORYSTREAM_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/foundation/io/InputStream.h"

// Bytes in memory (at most the first 16 MiB), handed out at most `chunk` at a time (as a slow or fragmenting
// stream would). Seeks are clamped to the bytes. The bytes are borrowed: they must outlive the stream.
class MemoryStream : public InputStream
{
public:
    MemoryStream(const char* data, std::size_t size, int chunk = std::numeric_limits<int>::max())
        : m_data(data)
        , m_size(static_cast<int>(std::min<std::size_t>(size, 1 << 24)))
        , m_chunk(chunk)
    { }
    bool open() override
    {
        m_offset = 0;
        return true;
    }
    void close() override { }
    int read(char* buffer, int maxSize) override
    {
        const int count = std::max(0, std::min({maxSize, m_size - m_offset, m_chunk}));
        if (buffer != nullptr && count > 0) {
            std::memcpy(buffer, m_data + m_offset, static_cast<std::size_t>(count));
        }
        m_offset += count;
        return count;
    }
    void seek(int offset, bool absoluteOffset) override
    {
        const long long target = absoluteOffset ? offset : static_cast<long long>(m_offset) + offset;
        m_offset = static_cast<int>(std::clamp<long long>(target, 0, m_size));
    }
    int offset() override { return m_offset; }
    int size() override { return m_size; }

private:
    const char* const m_data;
    const int m_size;
    const int m_chunk;
    int m_offset = 0;
};

#endif // READCORE_FUZZ_MEMORYSTREAM_H
