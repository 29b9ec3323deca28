/*
 * Lists an archive's entry names through the shared entry cache, and gets the archive delimiter
 * from the process-wide file system manager.
 */
#include "engine/foundation/zip/ZipDir.h"

#include <memory>

#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/zip/ZipEntryCache.h"

ZipDir::ZipDir(const std::string& path)
    : DirectoryService(path)
{ }

void ZipDir::collectFiles(std::vector<std::string>& files, bool)
{
    // A null cache means the archive could not be scanned; nothing is appended then.
    const std::shared_ptr<const ZipEntryCache> cache = ZipEntryCache::cache(m_path);
    if (cache != nullptr) {
        cache->collectFileNames(files);
    }
}

std::string ZipDir::delimiter()
{
    return FSManager::getInstance()->archiveDelimiters();
}
