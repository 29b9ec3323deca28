#include "engine/formats/txt/FileOperService.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"

namespace {

// True when one of the eight bytes of `word` is a line end ('\r' or '\n').
bool holdsLineEnd(uint64_t word)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    const uint64_t returns = word ^ (kOnes * '\r');
    const uint64_t newlines = word ^ (kOnes * '\n');
    return (((returns - kOnes) & ~returns) | ((newlines - kOnes) & ~newlines)) & kHighs;
}

} // namespace

FileOperService::FileOperService()
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("FileOperService ")
{ }

int32_t FileOperService::findLineEnd(const char* buffer, int32_t at, int32_t end)
{
    // Sixteen bytes at a time up to the ones that hold the line end (its place is the first bit of their mask), then
    // eight, then byte by byte.
#if defined(__SSE2__)
    const __m128i returns = _mm_set1_epi8('\r');
    const __m128i newlines = _mm_set1_epi8('\n');
    while (end - at >= 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at));
        const int mask
            = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(sixteen, returns), _mm_cmpeq_epi8(sixteen, newlines)));
        if (mask != 0) {
            // The lowest bit set is the first line end of the sixteen.
            return at + __builtin_ctz(static_cast<unsigned>(mask));
        }
        at += 16;
    }
#endif
    while (end - at >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, buffer + at, sizeof(word));
        if (holdsLineEnd(word)) {
            break;
        }
        at += 8;
    }
    while (at < end && buffer[at] != '\r' && buffer[at] != '\n') {
        ++at;
    }
    return at;
}

bool FileOperService::getLine(const char* buffer, std::string& line, int32_t* position, int32_t end, bool trace)
{
    if (*position >= end) {
        return false;
    }
    if (!trace) {
        // The same steps a run at a time: the leading blanks of a line are dropped, then everything up to the
        // line end is taken at once.
        // A local index: the buffer's bytes may alias *position, which would be stored and loaded at every byte.
        int32_t at = *position;
        if (line.empty()) {
            while (at < end && buffer[at] == ' ') {
                ++at;
            }
        }
        const int32_t start = at;
        at = findLineEnd(buffer, at, end);
        *position = at;
        line.append(buffer + start, static_cast<std::size_t>(at - start));
        if (*position == end) {
            return true; // a last line without a line end
        }
        const char lineEnd = buffer[(*position)++];
        if (lineEnd == '\r' && *position < end && (buffer[*position] == '\n' || buffer[*position] == '\r')) {
            ++*position;
        }
        return true;
    }
    while (*position < end) {
        if (trace) {
            m_logger->info(m_tag, "getLine startIndex : ", *position);
        }
        const char byte = buffer[*position];
        ++*position;
        if (byte == ' ' && line.empty()) {
            continue;
        }
        if (byte == '\r') {
            if (*position < end && (buffer[*position] == '\n' || buffer[*position] == '\r')) {
                ++*position;
            }
            return true;
        }
        if (byte == '\n') {
            return true;
        }
        line.push_back(byte);
    }
    // Many TXT files do not end their last line; it is a line all the same.
    if (trace) {
        m_logger->info(m_tag, "getLine last line without line end, startIndex : ", *position);
    }
    return true;
}

bool FileOperService::writeFile(const std::string& content, const std::string& path)
{
    if (content.empty()) {
        return false;
    }
    // A unique temporary name: two openings of the same book may write the same file at the same time.
    std::vector<char> temporary(path.begin(), path.end());
    const std::string pattern = ".XXXXXX";
    temporary.insert(temporary.end(), pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        return false;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        close(descriptor);
        std::remove(temporary.data());
        return false;
    }
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    written = std::fflush(file) == 0 && written;
    // No fsync: whoever reads these files checks their ending (the chapter tail, the catalogue's last line), so
    // a file cut short by a crash is never trusted.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.data(), path.c_str()) != 0) {
        std::remove(temporary.data());
        return false;
    }
    return true;
}
