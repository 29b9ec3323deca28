#ifndef READCORE_ENGINE_FOUNDATION_IO_OUTPUTSTREAM_H
#define READCORE_ENGINE_FOUNDATION_IO_OUTPUTSTREAM_H

#include <string>

// A file the engine appends bytes to (the block cache files). Obtained from File or FSManager not yet open;
// the user open()s it with the path, writes, close()s and deletes it. Deleting an open stream closes it.
// Thread-safety: a stream belongs to the one thread that writes through it.
class OutputStream
{
public:
    OutputStream() = default;
    virtual ~OutputStream() = default;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Opens `path` (UTF-8) for appending, creating the file when it is missing. False when it cannot be
    // opened; the stream then stays closed and writes do nothing.
    [[nodiscard]] virtual bool open(const std::string& path) = 0;

    // Writes the bytes of a zero-terminated text (nothing for null). Reports nothing: use the overloads below
    // where a failed write matters.
    virtual void write(const char* text) = 0;

    // Writes the text's bytes as one block. 1 when the whole block was written, 0 otherwise (also when the
    // stream is not open).
    [[nodiscard]] virtual int write(const std::string& text) = 0;

    // Writes `length` bytes of `data` as one block. 1 when the whole block was written, 0 otherwise (also for
    // length 0 and when the stream is not open).
    [[nodiscard]] virtual int write(const char* data, int length) = 0;

    virtual void close() = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_IO_OUTPUTSTREAM_H
