#ifndef READCORE_ENGINE_FOUNDATION_ZIP_ZIPENTRYCACHE_H
#define READCORE_ENGINE_FOUNDATION_ZIP_ZIPENTRYCACHE_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/zip/ZipEntryInfo.h"

// The entries of one zip archive, found once by scanning its local file headers (ZipEntryCacheBuilder) and
// kept in a process-wide registry by archive path, so that every later existence test, member open and listing
// of that archive answers without reading it again. Entry names are the raw bytes stored in the archive and are
// compared byte for byte, then by their composed forms (see info()).
//
// Thread-safety: the registry (cache(), remove()) takes one process-wide lock and may be used from any thread.
// An archive is scanned at most once at a time: a thread that asks for an archive another thread is scanning
// waits for that scan. A cache is never changed once it is registered, so info() and collectFileNames() need no
// lock. Caches are shared-owned: remove() only unregisters, and a holder keeps reading its cache safely.
class ZipEntryCache
{
public:
    // An empty cache for the archive at `archivePath`; filled by ZipEntryCacheBuilder before it is shared.
    explicit ZipEntryCache(const std::string& archivePath);
    ZipEntryCache(const ZipEntryCache&) = delete;
    ZipEntryCache& operator=(const ZipEntryCache&) = delete;

    // The registered cache of `archivePath`. When none is registered, the archive is scanned, and the cache is
    // registered and returned; when the scan fails (no stream, or the archive does not open) nothing is
    // registered, null is returned and a later call scans again.
    static std::shared_ptr<const ZipEntryCache> cache(const std::string& archivePath);

    // Unregisters the cache of `archivePath`, if any; the next cache() of it scans the archive again. Holders of
    // the old cache keep it until they drop it.
    static void remove(const std::string& archivePath);

    // The entry named exactly `entryName`, or else the entry whose name composes alike (UnicodeUtil::composed:
    // an archive written where file names are stored decomposed, as "\u30CF\u3099" for "\u30D0", is read by the
    // composed names its package document gives, and the other way round); null when there is none. The pointer
    // lives as long as this cache.
    const ZipEntryInfo* info(const std::string& entryName) const;

    // Appends every entry name to `names`, in ascending byte order.
    void collectFileNames(std::vector<std::string>& names) const;

    const std::string& archivePath() const { return m_archivePath; }

private:
    friend class ZipEntryCacheBuilder;

    // Adds an entry unless one of that name is there already (the first wins). Returns the new entry, or null.
    ZipEntryInfo* insert(const std::string& entryName, const ZipEntryInfo& entry);

    const std::string m_archivePath;
    std::map<std::string, ZipEntryInfo> m_entries; // filled before the cache is shared, fixed afterwards
    // The entries whose names go beyond ASCII, by their composed names (the first of a composed name wins).
    std::map<std::string, const ZipEntryInfo*> m_composedNames;
};

#endif // READCORE_ENGINE_FOUNDATION_ZIP_ZIPENTRYCACHE_H
