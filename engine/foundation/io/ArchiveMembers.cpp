/*
 * Free functions that hide the zip and gzip classes behind their base types, so callers can test
 * for an archive entry, open a member or gzip stream, or get a DirectoryService over an archive
 * without naming the concrete classes.
 */
#include "engine/foundation/io/ArchiveMembers.h"

#include <utility>

#include "engine/foundation/io/DirectoryService.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/zip/GzipInputStream.h"
#include "engine/foundation/zip/ZipDir.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "engine/foundation/zip/ZipInputStream.h"

bool archiveHasEntry(const std::string& archivePath, const std::string& entryName)
{
    const std::shared_ptr<const ZipEntryCache> cache = ZipEntryCache::cache(archivePath);
    // An archive the cache cannot give (null) counts as holding no entry, as does a name that
    // info() does not find.
    return cache != nullptr && cache->info(entryName) != nullptr;
}

std::unique_ptr<InputStream> newZipMemberStream(std::unique_ptr<InputStream> archiveStream,
                                                const std::string& archivePath, const std::string& entryName)
{
    // A null archive stream gives null instead of a member stream with no source.
    if (archiveStream == nullptr) {
        return nullptr;
    }
    return std::make_unique<ZipInputStream>(std::move(archiveStream), archivePath, entryName);
}

std::unique_ptr<InputStream> newGzipStream(std::unique_ptr<InputStream> compressed)
{
    if (compressed == nullptr) {
        return nullptr;
    }
    return std::make_unique<GzipInputStream>(std::move(compressed));
}

std::unique_ptr<DirectoryService> newZipDir(const std::string& archivePath)
{
    // No check is made here that the archive exists; a ZipDir is built for any path.
    return std::make_unique<ZipDir>(archivePath);
}
