#ifndef READCORE_ENGINE_FORMATS_IMAGES_RESOURCEDATASERVICE_H
#define READCORE_ENGINE_FORMATS_IMAGES_RESOURCEDATASERVICE_H

#include <cstdint>
#include <memory>
#include <string>

class AppLogger;
struct BookInfo;

// Reads the bytes of one member of a book's archive (an image, the cover) into a new buffer. A member is named
// by the archive's path and the member's name as stored in the archive (UTF-8); its engine path is the two
// joined by the archive delimiter "?".
//
// No buffer is ever sized by what an archive claims: reads stop at kMaxDataSize bytes.
// Thread-safety: keeps no state besides its archive path; each pagination direction has its own. Buffers
// belong to the caller.
class ResourceDataService
{
public:
    // The largest member the service reads (256 MiB); longer members are cut there.
    static constexpr int32_t kMaxDataSize = 256 * 1024 * 1024;

    // Over the book's file, or over the archive at `archivePath`.
    explicit ResourceDataService(const BookInfo& book);
    explicit ResourceDataService(const std::string& archivePath);
    ResourceDataService(const ResourceDataService&) = delete;
    ResourceDataService& operator=(const ResourceDataService&) = delete;

    // Reads up to `size` bytes of member `entryName` of `archivePath` into `buffer`; returns how many arrived
    // (0 when the member is missing or cannot be read).
    int32_t readData(char* buffer, int32_t size, const std::string& archivePath, const std::string& entryName);

    // A new buffer of `size` bytes (1 .. kMaxDataSize) holding the member's first bytes; bytes the member does
    // not have are 0. *bytesRead (when not null) receives how many came from the member. Null for a size out of
    // range or when the buffer cannot be made.
    std::unique_ptr<char[]> getData1(int32_t size, const std::string& archivePath, const std::string& entryName,
                                     int32_t* bytesRead = nullptr);

    // The whole member (up to kMaxDataSize bytes), *size receiving its length. Null for an empty entry name, a
    // member the zip archive lacks, or a member that cannot be read.
    std::unique_ptr<char[]> getData2(int32_t* size, const std::string& archivePath, const std::string& entryName);

    // getData2 for a member path ("archive?member"); null unless the path holds exactly one delimiter.
    std::unique_ptr<char[]> getData3(int32_t* size, const std::string& memberPath);

    const std::string& archivePath() const { return m_archivePath; }

private:
    AppLogger* const m_logger;
    const std::string m_tag;
    const std::string m_archivePath;
};

#endif // READCORE_ENGINE_FORMATS_IMAGES_RESOURCEDATASERVICE_H
