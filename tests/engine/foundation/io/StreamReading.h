#ifndef READCORE_TESTS_ENGINE_FOUNDATION_IO_STREAMREADING_H
#define READCORE_TESTS_ENGINE_FOUNDATION_IO_STREAMREADING_H

#include <cstddef>
#include <string>

#include "engine/foundation/io/InputStream.h"

// Reading helpers for the stream tests: they read through the stream's own read(), as its users do.

// Reads to the end in pieces of `piece` bytes; stops after `limit` bytes.
inline std::string readAll(InputStream& stream, int piece = 1000, std::size_t limit = 64u << 20)
{
    std::string bytes;
    std::string buffer(static_cast<std::size_t>(piece), '\0');
    int count = 0;
    while (bytes.size() < limit && (count = stream.read(buffer.data(), piece)) > 0) {
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return bytes;
}

// One read of up to `count` bytes; what arrived.
inline std::string readBytes(InputStream& stream, int count)
{
    std::string buffer(static_cast<std::size_t>(count), '\0');
    const int got = stream.read(buffer.data(), count);
    buffer.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return buffer;
}

#endif // READCORE_TESTS_ENGINE_FOUNDATION_IO_STREAMREADING_H
