#ifndef READCORE_ENGINE_FOUNDATION_IO_FILEINFO_H
#define READCORE_ENGINE_FOUNDATION_IO_FILEINFO_H

#include <cstdint>
#include <string>

// What the file-system manager reports about one path. A path that does not exist reports all fields false,
// 0 and empty.
struct FileInfo
{
    bool exists = false;
    bool isDirectory = false;
    uint32_t size = 0; // bytes, the low 32 bits of the file's size
    uint32_t lastModified = 0; // seconds since 1970-01-01 UTC, 32 bits
    std::string text; // reserved; empty in every report
};

#endif // READCORE_ENGINE_FOUNDATION_IO_FILEINFO_H
