/*
 * Reads archive members into caller-owned buffers through File streams on the member's joined
 * path. readData is the base and fills a given buffer through readUpTo. getData1 makes a zeroed
 * buffer of a fixed size and fills its front with readData. getData2 first looks the member up in
 * the zip entry cache, then reads the whole member in 64 KiB pieces up to kMaxDataSize. getData3
 * splits a member path and calls getData2. Failures give 0 or null, and each method logs any
 * standard exception it catches.
 */
#include "engine/formats/images/ResourceDataService.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/zip/ZipEntryCache.h"

namespace {

// Reads up to `size` bytes from the opened stream into `buffer`; returns how many arrived.
int32_t readUpTo(InputStream& stream, char* buffer, int32_t size)
{
    int32_t done = 0;
    // A single read may deliver fewer bytes than asked for, so the loop keeps asking. A result of
    // 0 or less ends the loop, so the count can fall short of size.
    while (done < size) {
        const int got = stream.read(buffer + done, size - done);
        if (got <= 0) {
            break;
        }
        done += got;
    }
    return done;
}

} // namespace

ResourceDataService::ResourceDataService(const BookInfo& book)
    : ResourceDataService(book.bookPath)
{ }

ResourceDataService::ResourceDataService(const std::string& archivePath)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_archivePath(archivePath)
{ }

int32_t ResourceDataService::readData(char* buffer, int32_t size, const std::string& archivePath,
                                      const std::string& entryName)
{
    // Nothing is opened for a null buffer or a size of 0 or less.
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    try {
        File file(archiveMemberPath(archivePath, entryName));
        if (!file.exists()) {
            return 0;
        }
        std::unique_ptr<InputStream> stream = file.inputStream();
        if (!stream || !stream->open()) {
            return 0;
        }
        const int32_t count = readUpTo(*stream, buffer, size);
        stream->close();
        return count;
    } catch (const std::exception& e) {
        m_logger->warn(m_tag, std::string("getData3 error what : ") + e.what());
        return 0;
    }
}

std::unique_ptr<char[]> ResourceDataService::getData1(int32_t size, const std::string& archivePath,
                                                      const std::string& entryName, int32_t* bytesRead)
{
    // The count is cleared first so that every early return reports 0.
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    if (size <= 0 || size > kMaxDataSize) {
        return nullptr;
    }
    try {
        // The trailing () zero-fills the buffer. For example, a size of 100 on a 40-byte member
        // gives 40 member bytes followed by 60 zeros, with *bytesRead set to 40.
        std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]());
        const int32_t count = readData(buffer.get(), size, archivePath, entryName);
        if (bytesRead != nullptr) {
            *bytesRead = count;
        }
        return buffer;
    } catch (const std::exception& e) {
        m_logger->warn(m_tag, std::string("getData1 error what : ") + e.what());
        return nullptr;
    }
}

std::unique_ptr<char[]> ResourceDataService::getData2(int32_t* size, const std::string& archivePath,
                                                      const std::string& entryName)
{
    if (entryName.empty()) {
        return nullptr;
    }
    try {
        const std::shared_ptr<const ZipEntryCache> cache = ZipEntryCache::cache(archivePath);
        // Only members listed in the archive's entry cache are read. An archive with no cache, or
        // a member missing from it, gives null.
        if (!cache || cache->info(entryName) == nullptr) {
            return nullptr;
        }
        File file(archiveMemberPath(archivePath, entryName));
        std::unique_ptr<InputStream> stream = file.inputStream();
        if (!stream || !stream->open()) {
            return nullptr;
        }
        // The size the archive claims is not trusted: read what the member really holds, in pieces.
        std::vector<char> bytes;
        char piece[65536];
        // Each piece asks for no more than the room left below kMaxDataSize, so the vector never
        // grows past it. Once the vector holds exactly kMaxDataSize bytes, the loop stops without
        // reading further.
        while (bytes.size() < static_cast<std::size_t>(kMaxDataSize)) {
            const int32_t want = static_cast<int32_t>(
                std::min<std::size_t>(sizeof(piece), static_cast<std::size_t>(kMaxDataSize) - bytes.size()));
            const int32_t got = readUpTo(*stream, piece, want);
            if (got <= 0) {
                break;
            }
            bytes.insert(bytes.end(), piece, piece + got);
        }
        stream->close();
        // An empty member still gets a one-byte buffer, so the result is non-null and *size is 0.
        std::unique_ptr<char[]> buffer(new char[bytes.empty() ? 1 : bytes.size()]);
        if (!bytes.empty()) {
            std::memcpy(buffer.get(), bytes.data(), bytes.size());
        }
        if (size != nullptr) {
            *size = static_cast<int32_t>(bytes.size());
        }
        return buffer;
    } catch (const std::exception& e) {
        m_logger->warn(m_tag, std::string("getData2 error what : ") + e.what());
        return nullptr;
    }
}

std::unique_ptr<char[]> ResourceDataService::getData3(int32_t* size, const std::string& path)
{
    // Only a path at depth exactly 1 is split. A depth of 0 or a deeper path gives null before
    // anything is opened.
    if (archiveNestingDepth(path) != 1) {
        return nullptr;
    }
    return getData2(size, getArchivePath(path), getArchiveEntryName(path));
}
