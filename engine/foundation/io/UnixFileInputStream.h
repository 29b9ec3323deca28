#ifndef READCORE_ENGINE_FOUNDATION_IO_UNIXFILEINPUTSTREAM_H
#define READCORE_ENGINE_FOUNDATION_IO_UNIXFILEINPUTSTREAM_H

#include <cstdio>
#include <string>

#include "engine/foundation/io/InputStream.h"

class AppLogger;

// Reads a plain file on disk through the C runtime (mode "rb"). Log tag "UnixFileInputStream".
//
// Its particular rules:
// - open() on an open stream does not reopen the file: it marks a rewind as pending and returns true. Until
//   the next read or seek, offset() is 0; the next read starts from the first byte.
// - read(nullptr, n) skips n bytes forward and returns n, even past the end of the file (the C runtime allows
//   such an offset); a later read then returns 0. With a rewind pending it moves to offset n instead and
//   returns that offset.
// - seek() with a rewind pending is always absolute.
// - offset() and size() are clamped to 2147483647 for files or positions beyond 2 GiB - 1; reading there
//   still works, only the reported numbers stop growing.
// - A failed open prints "open fail errno = <n> reason = <text> \n" to standard output and logs one line
//   (debug with a value: "open fail reason = <text> errno =  fileName : <path>", the error number).
// - Reading, skipping or seeking a stream that is not open does nothing and returns 0.
// Thread-safety: one thread at a time, like every stream.
class UnixFileInputStream : public InputStream
{
public:
    explicit UnixFileInputStream(const std::string& path); // path in UTF-8; nothing is opened yet
    ~UnixFileInputStream() override;

    [[nodiscard]] bool open() override;
    void close() override;
    int read(char* buffer, int maxSize) override;
    void seek(int offset, bool absoluteOffset) override;
    int offset() override;
    int size() override;

private:
    AppLogger* const m_logger; // process-wide, not owned
    const std::string m_tag;
    const std::string m_path;
    std::FILE* m_file = nullptr;
    bool m_rewindPending = false;
};

#endif // READCORE_ENGINE_FOUNDATION_IO_UNIXFILEINPUTSTREAM_H
