/*
 * Appends bytes to one file at a time through the output stream of a File, and counts the bytes
 * appended since the last open. write() needs a successful open() first; close() ends the stream,
 * and the destructor calls it.
 */
#include "engine/foundation/text/CachedMemory.h"

#include <algorithm>
#include <climits>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/OutputStream.h"

CachedMemory::CachedMemory()
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("CachedMemory")
{ }

CachedMemory::~CachedMemory()
{
    close();
}

bool CachedMemory::open(const std::string& path)
{
    // Any earlier stream is closed first; the path and offset are reset even when this open then
    // fails.
    close();
    m_offset = 0;
    m_path = path;
    File file(path);
    std::unique_ptr<OutputStream> stream = file.outputStream(false);
    if (!stream) {
        m_logger->info(m_tag, " CachedMemory::open outputStream is null , fileName : " + path);
        return false;
    }
    if (!stream->open(path)) {
        m_logger->info(m_tag, "CachedMemory:: open fail , fileName : " + path);
        return false;
    }
    m_stream = std::move(stream);
    return true;
}

bool CachedMemory::write(const char* data, int64_t count)
{
    if (count <= 0) {
        return true;
    }
    if (!m_stream) {
        m_logger->info(m_tag, "CachedMemory::write no open file , fileName : " + m_path);
        return false;
    }
    int64_t done = 0;
    while (done < count) {
        // The stream takes an int count, so large writes go in pieces: 5,000,000,000 bytes become
        // 2,147,483,647, 2,147,483,647, then 705,032,706.
        const int piece = static_cast<int>(std::min<int64_t>(count - done, INT_MAX));
        if (m_stream->write(data + done, piece) != 1) {
            m_logger->info(m_tag, "CachedMemory::write fail , fileName : " + m_path);
            return false;
        }
        done += piece;
    }
    // The offset grows only after every piece is written.
    m_offset += count;
    return true;
}

bool CachedMemory::close()
{
    if (!m_stream) {
        return false;
    }
    m_stream->close();
    m_stream.reset();
    return true;
}
