#ifndef READCORE_TESTS_ENGINE_FOUNDATION_ZIP_ZIPTESTARCHIVE_H
#define READCORE_TESTS_ENGINE_FOUNDATION_ZIP_ZIPTESTARCHIVE_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Zip archives for tests, written byte by byte so that a test can make exactly the fault it needs, and a
// reference reader that finds members through the central directory and inflates them with zlib directly:
// independent of the engine's local-header scan.

// Raw deflate data (no wrapper) of `data`.
std::string rawDeflate(const std::string& data);
// `data` as a gzip file (as an .svgz drawing or a .gz file is written).
std::string gzipData(const std::string& data);

// One member to write.
struct ZipTestMember
{
    std::string name;
    std::string content;
    uint16_t method = 8; // 0 stored, 8 deflated, anything else written as stored bytes
    uint16_t flags = 0;
    // Sizes and CRC after the data in a data descriptor (with its signature); the local header says 0.
    bool dataDescriptor = false;
    std::optional<uint32_t> localCompressedSize; // overrides what the local header says
    std::optional<uint32_t> localUncompressedSize;
    std::optional<std::string> data; // the bytes written as the member's data instead of content's
    std::string extra;
};

// A member with the given name, content and method and everything else as by default.
ZipTestMember zipMember(const std::string& name, const std::string& content, uint16_t method);

class ZipTestArchive
{
public:
    // Appends a local header and data; returns the offset at which the data starts.
    uint32_t add(const ZipTestMember& member);
    // Appends bytes that belong to no header.
    void addBytes(const std::string& bytes);
    // The archive so far plus a central directory for every member added and the end record.
    std::string finish() const;
    // The archive so far, without central directory.
    const std::string& localPart() const { return m_bytes; }

private:
    struct Central
    {
        std::string name;
        uint16_t method;
        uint16_t flags;
        uint32_t crc;
        uint32_t compressedSize;
        uint32_t uncompressedSize;
        uint32_t offset;
    };
    std::string m_bytes;
    std::vector<Central> m_central;
};

// The members of `archive` (bytes of a whole zip file) by name, read through its central directory; stored and
// deflated members only. Fails the current test when the archive cannot be read that way.
std::map<std::string, std::string> referenceMembers(const std::string& archive);

#endif // READCORE_TESTS_ENGINE_FOUNDATION_ZIP_ZIPTESTARCHIVE_H
