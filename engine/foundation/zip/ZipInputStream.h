#ifndef READCORE_ENGINE_FOUNDATION_ZIP_ZIPINPUTSTREAM_H
#define READCORE_ENGINE_FOUNDATION_ZIP_ZIPINPUTSTREAM_H

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/io/InputStream.h"

class AppLogger;
class InputStreamDecorator;
class RawInflater;

// Reads one member of a zip archive, stored or deflated, through the archive's entry cache (ZipEntryCache),
// which it asks again on every open. Offsets and sizes are those of the member's uncompressed bytes.
//
// - open() fails, logging "<entry name>is not exist !!" (tag "ZipInputStream::open"), when the archive has no
//   such entry or cannot be scanned; it fails without a line when the archive does not open or the entry uses
//   a method other than stored (0) or deflated (8).
// - A deflated member whose compressed size is 0 (its sizes follow the data) is read until its deflate data
//   ends; a stored member whose compressed size is 0 delivers nothing.
// - Reads end with the member's data; nothing is allocated by the sizes the archive claims, so a member that
//   inflates to gigabytes is read piece by piece like any other.
// - Seeking back over bytes the inflater still holds costs nothing; further back starts the member again and
//   inflates it again from the start (the archive stays open: it is sought back to the member's data and the
//   inflater reset), so readers should move forward.
// - offset() and size() are clamped to 2147483647.
// Thread-safety: one thread at a time. Owns the archive stream it is given.
class ZipInputStream : public InputStream
{
public:
    // `archiveStream` (not yet opened, not null) reads the archive at `archivePath`; `entryName` is the member's
    // name as stored in the archive.
    ZipInputStream(std::unique_ptr<InputStream> archiveStream, const std::string& archivePath,
                   const std::string& entryName);
    ~ZipInputStream() override;

    [[nodiscard]] bool open() override;
    void close() override;
    int read(char* buffer, int maxSize) override;
    void seek(int offset, bool absoluteOffset) override;
    int offset() override;
    // The member's uncompressed size as the entry cache knows it.
    int size() override;

private:
    // Back to the member's first byte while open: as closing and opening again, without reopening the archive.
    // False when the member is not open.
    bool rewind();

    AppLogger* const m_logger; // process-wide, not owned
    const std::unique_ptr<InputStreamDecorator> m_archive;
    const std::string m_archivePath;
    const std::string m_entryName;
    bool m_isOpen = false;
    bool m_isDeflated = false;
    uint32_t m_uncompressedSize = 0;
    uint32_t m_remaining = 0; // compressed bytes still to read from a stored member
    long long m_offset = 0; // bytes delivered
    std::unique_ptr<RawInflater> m_inflater; // while open and deflated
    uint32_t m_dataOffset = 0; // of the member's first data byte in the archive, while open
    uint32_t m_compressedSize = 0; // the entry's, while open
};

#endif // READCORE_ENGINE_FOUNDATION_ZIP_ZIPINPUTSTREAM_H
