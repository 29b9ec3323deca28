#ifndef READCORE_ENGINE_FORMATS_TXT_FILEOPERSERVICE_H
#define READCORE_ENGINE_FORMATS_TXT_FILEOPERSERVICE_H

#include <cstdint>
#include <string>

class AppLogger;

// Line reading over a byte range of a TXT book held in memory, and whole-file writing of the files made from it
// (the chapter catalogue and the chapter files). Every pass over a TXT book (the title scan, the chapter file
// writer, the catalogue reader) reads its lines through this class.
//
// Thread-safety: holds nothing but its logger; each thread that reads lines uses its own instance.
class FileOperService
{
public:
    FileOperService();
    FileOperService(const FileOperService&) = delete;
    FileOperService& operator=(const FileOperService&) = delete;

    // Appends the next line of buffer[*position, end) to `line` (callers pass it empty) and moves *position past
    // the line's end. A line ends at LF, CR, CR LF or CR CR (LF CR is two line ends); spaces (0x20) before the
    // first stored byte of a line are dropped, every other byte (tabs too) is kept. The last line of the range
    // is delivered even when no line end follows it. Returns false, with nothing appended, once *position has
    // reached `end`. Never reads outside [*position, end). `trace` logs every step.
    bool getLine(const char* buffer, std::string& line, int32_t* position, int32_t end, bool trace);
    // The first position from `at` (at most `end`) of `buffer` that holds a line end ('\r' or '\n').
    static int32_t findLineEnd(const char* buffer, int32_t at, int32_t end);

    // Replaces the file at `path` with `content`: the bytes go to a new temporary file beside it, which is
    // renamed over `path` once completely written, so `path` never holds part of the content. False (nothing
    // changed at `path`) for empty content and when any step fails.
    [[nodiscard]] bool writeFile(const std::string& content, const std::string& path);

private:
    AppLogger* const m_logger;
    const std::string m_tag;
};

#endif // READCORE_ENGINE_FORMATS_TXT_FILEOPERSERVICE_H
