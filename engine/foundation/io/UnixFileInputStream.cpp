/*
 * Reads a disk file through stdio. A pending-rewind flag stands in for reopening: open() on an
 * open file sets it, and the next read, skip or seek takes it by starting from offset 0. Offsets
 * and sizes come back as off_t and are clamped into int range before being reported.
 */
#include "engine/foundation/io/UnixFileInputStream.h"

#include <cerrno>
#include <cstdint>
#include <limits>

#include <sys/stat.h>
#include <sys/types.h>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/SystemError.h"

namespace {

// A negative value (ftello's -1 on failure) becomes 0, and a value past INT_MAX becomes INT_MAX,
// so a 3 GiB file reports 2147483647.
int clampToInt(off_t value)
{
    if (value < 0) {
        return 0;
    }
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

} // namespace

UnixFileInputStream::UnixFileInputStream(const std::string& path)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("UnixFileInputStream")
    , m_path(path)
{ }

UnixFileInputStream::~UnixFileInputStream()
{
    close();
}

bool UnixFileInputStream::open()
{
    if (m_file != nullptr) {
        m_rewindPending = true;
        return true;
    }
    m_file = std::fopen(m_path.c_str(), "rb");
    if (m_file != nullptr) {
        m_rewindPending = false;
        return true;
    }
    // errno is saved at once, before systemErrorText or printf can change it.
    const int error = errno;
    const std::string reason = systemErrorText(error);
    std::printf("open fail errno = %d reason = %s \n", error, reason.c_str());
    m_logger->debug(m_tag, "open fail reason = " + reason + " errno = " + " fileName : " + m_path, error);
    return false;
}

void UnixFileInputStream::close()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_rewindPending = false;
}

int UnixFileInputStream::read(char* buffer, int maxSize)
{
    if (m_file == nullptr || maxSize <= 0) {
        return 0;
    }
    if (buffer == nullptr) {
        if (m_rewindPending) {
            m_rewindPending = false;
            // With a rewind pending the skip counts from the start, so read(nullptr, 100) lands at
            // offset 100 whatever the old offset was.
            if (fseeko(m_file, maxSize, SEEK_SET) != 0) {
                return 0;
            }
            return maxSize;
        }
        if (fseeko(m_file, maxSize, SEEK_CUR) != 0) {
            return 0;
        }
        return maxSize;
    }
    if (m_rewindPending) {
        m_rewindPending = false;
        // The rewind is taken only by the next read, skip or seek, so open() on an open stream
        // does no I/O itself.
        if (fseeko(m_file, 0, SEEK_SET) != 0) {
            return 0;
        }
    }
    return static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(maxSize), m_file));
}

void UnixFileInputStream::seek(int offset, bool absoluteOffset)
{
    if (m_file == nullptr) {
        return;
    }
    if (m_rewindPending) {
        m_rewindPending = false;
        absoluteOffset = true;
    }
    // A seek before the start fails in the C runtime and leaves the offset where it was.
    static_cast<void>(fseeko(m_file, offset, absoluteOffset ? SEEK_SET : SEEK_CUR));
}

int UnixFileInputStream::offset()
{
    // While a rewind is pending the file position is still the old one, but the next read starts
    // at byte 0, so 0 is reported.
    if (m_file == nullptr || m_rewindPending) {
        return 0;
    }
    return clampToInt(ftello(m_file));
}

int UnixFileInputStream::size()
{
    if (m_file == nullptr) {
        return 0;
    }
    // fstat leaves the read offset alone.
    struct stat status;
    if (fstat(fileno(m_file), &status) != 0) {
        return 0;
    }
    return clampToInt(status.st_size);
}
