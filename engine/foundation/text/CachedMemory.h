#ifndef READCORE_ENGINE_FOUNDATION_TEXT_CACHEDMEMORY_H
#define READCORE_ENGINE_FOUNDATION_TEXT_CACHEDMEMORY_H

#include <cstdint>
#include <memory>
#include <string>

class AppLogger;
class OutputStream;

// Appends bytes to one block cache file at a time, through an output stream from the file-system manager.
// TextModel owns one and hands it its buffer when it flushes.
// Thread-safety: used by the one pagination thread that owns its TextModel.
class CachedMemory
{
public:
    CachedMemory();
    // Closes a file still open.
    ~CachedMemory();
    CachedMemory(const CachedMemory&) = delete;
    CachedMemory& operator=(const CachedMemory&) = delete;

    // Closes any open file, then opens `path` (UTF-8) for appending, creating it when missing. False, with a
    // log line, when no stream can be made (a path inside an archive, for one) or the file does not open.
    [[nodiscard]] bool open(const std::string& path);

    // Appends `count` bytes of `data`. True when all of them were written (also for count 0); false, with a log
    // line, when no file is open or the stream reports a failed write.
    [[nodiscard]] bool write(const char* data, int64_t count);

    // Closes the file. True when one was open.
    bool close();

    // Bytes appended since open().
    int64_t offset() const { return m_offset; }

private:
    AppLogger* const m_logger;
    const std::string m_tag;
    int64_t m_offset = 0;
    std::string m_path;
    std::unique_ptr<OutputStream> m_stream; // null while no file is open
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_CACHEDMEMORY_H
