/*
 * Reads one zip member through the entry cache. open looks up the entry, seeks the wrapped archive
 * stream to the entry's data, and chooses between a direct copy and a RawInflater. read either
 * inflates from the archive or copies at most the remaining compressed bytes. seek first asks the
 * inflater to hand back bytes it still holds. Failing that, it rewinds to the data offset and
 * reads forward, or else reads forward from the current offset.
 */
#include "engine/foundation/zip/ZipInputStream.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/ForwardSeek.h"
#include "engine/foundation/io/InputStreamDecorator.h"
#include "engine/foundation/zip/RawInflater.h"
#include "engine/foundation/zip/ZipEntryCache.h"

namespace {

int clampToInt(long long value)
{
    // m_offset and the sizes can exceed the int range: 3000000000 is reported as 2147483647.
    return static_cast<int>(std::min<long long>(value, std::numeric_limits<int>::max()));
}

} // namespace

ZipInputStream::ZipInputStream(std::unique_ptr<InputStream> archiveStream, const std::string& archivePath,
                               const std::string& entryName)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_archive(std::make_unique<InputStreamDecorator>(std::move(archiveStream)))
    , m_archivePath(archivePath)
    , m_entryName(entryName)
{ }

ZipInputStream::~ZipInputStream()
{
    close();
}

bool ZipInputStream::open()
{
    // Closing first lets open be called on a stream that is already open; the cache is asked again
    // each time.
    close();
    const std::shared_ptr<const ZipEntryCache> cache = ZipEntryCache::cache(m_archivePath);
    const ZipEntryInfo* entry = cache == nullptr ? nullptr : cache->info(m_entryName);
    if (entry == nullptr) {
        m_logger->debug("ZipInputStream::open", m_entryName + "is not exist !!");
        return false;
    }
    if (!m_archive->open()) {
        return false;
    }
    // Archive seeks take an int, so data that starts beyond 2147483647 cannot be reached.
    if (entry->dataOffset > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
        m_archive->close();
        return false;
    }
    m_archive->seek(static_cast<int>(entry->dataOffset), true);
    if (entry->method == ZipHeader::kStored) {
        m_isDeflated = false;
    } else if (entry->method == ZipHeader::kDeflated) {
        m_isDeflated = true;
    } else {
        close();
        return false;
    }
    m_uncompressedSize = entry->uncompressedSize;
    m_remaining = entry->compressedSize;
    m_dataOffset = entry->dataOffset;
    m_compressedSize = entry->compressedSize;
    if (m_isDeflated) {
        // A compressed size of 0 means the sizes follow the data: read until the deflate data ends.
        m_inflater = std::make_unique<RawInflater>(m_remaining == 0 ? RawInflater::kUnbounded : m_remaining);
    }
    m_offset = 0;
    m_isOpen = true;
    return true;
}

void ZipInputStream::close()
{
    m_isOpen = false;
    m_inflater.reset();
    m_archive->close();
}

int ZipInputStream::read(char* buffer, int maxSize)
{
    if (!m_isOpen || maxSize <= 0) {
        return 0;
    }
    int count = 0;
    if (m_isDeflated) {
        count = m_inflater->read(m_archive.get(), buffer, maxSize);
    } else {
        // Stored reads stop at the compressed size: with 100 bytes remaining, a 4096-byte request
        // reads 100. A failing archive read counts as 0.
        const int wanted = static_cast<int>(std::min<uint32_t>(m_remaining, static_cast<uint32_t>(maxSize)));
        if (wanted == 0) {
            return 0;
        }
        count = std::max(0, m_archive->read(buffer, wanted));
        m_remaining -= static_cast<uint32_t>(count);
    }
    m_offset += count;
    return count;
}

bool ZipInputStream::rewind()
{
    if (!m_isOpen) {
        return false;
    }
    m_archive->seek(static_cast<int>(m_dataOffset), true);
    m_remaining = m_compressedSize;
    if (m_isDeflated) {
        m_inflater->reset(m_remaining == 0 ? RawInflater::kUnbounded : m_remaining);
    }
    m_offset = 0;
    return true;
}

void ZipInputStream::seek(int offset, bool absoluteOffset)
{
    if (!m_isOpen) {
        return;
    }
    const long long target = absoluteOffset ? offset : m_offset + offset;
    // Back over bytes the inflater still holds (a document's sniffed first bytes): nothing is inflated again.
    if (target >= 0 && target < m_offset && m_isDeflated && m_offset - target <= 0xFFFFFFFFLL
        && m_inflater->unread(static_cast<uint32_t>(m_offset - target))) {
        m_offset = target;
        return;
    }
    // Further back: rewind, then read forward from 0 to the target. A negative target stops at 0.
    if (target < m_offset && rewind()) {
        seekByReading(*this, 0, static_cast<int>(std::max<long long>(target, 0)), true);
        return;
    }
    // Forward, or backward when rewinding fails: reads on from the current offset.
    seekByReading(*this, m_offset, offset, absoluteOffset);
}

int ZipInputStream::offset()
{
    return clampToInt(m_offset);
}

int ZipInputStream::size()
{
    return clampToInt(m_uncompressedSize);
}
