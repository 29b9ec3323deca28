#ifndef READCORE_ENGINE_FOUNDATION_ZIP_GZIPINPUTSTREAM_H
#define READCORE_ENGINE_FOUNDATION_ZIP_GZIPINPUTSTREAM_H

#include <memory>

#include "engine/foundation/io/InputStream.h"

class InputStreamDecorator;
class RawInflater;

// Decodes a gzip file: the header (magic 1F 8B, method 8, and the optional extra field, file name, comment and
// header CRC its flags announce) is read on open; then the deflate data up to the 8-byte trailer is inflated.
// Only the first member of a multi-member file is read; CRC and length in the trailer are not checked.
// open() fails when the compressed stream does not open or the header is not a gzip header or is cut off.
// Offsets are those of the decoded bytes (clamped to 2147483647); size() is always 0 (unknown). Seeking back
// reopens the file and decodes it again from the start.
// Thread-safety: one thread at a time. Owns the compressed stream it is given.
class GzipInputStream : public InputStream
{
public:
    explicit GzipInputStream(std::unique_ptr<InputStream> compressed); // not yet opened, not null
    ~GzipInputStream() override;

    [[nodiscard]] bool open() override;
    void close() override;
    int read(char* buffer, int maxSize) override;
    void seek(int offset, bool absoluteOffset) override;
    int offset() override;
    int size() override;

private:
    // Reads the header after the magic bytes; false when it is cut off.
    bool skipOptionalFields(int flags);
    // Reads up to and including the next 0 byte; false when the data ends first.
    bool skipZeroTerminated();

    const std::unique_ptr<InputStreamDecorator> m_compressed;
    int m_fileSize = 0;
    long long m_offset = 0; // bytes delivered
    std::unique_ptr<RawInflater> m_inflater; // while open
};

#endif // READCORE_ENGINE_FOUNDATION_ZIP_GZIPINPUTSTREAM_H
