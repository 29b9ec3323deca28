#ifndef READCORE_ENGINE_FOUNDATION_ZIP_ZIPENTRYCACHEBUILDER_H
#define READCORE_ENGINE_FOUNDATION_ZIP_ZIPENTRYCACHEBUILDER_H

class ZipEntryCache;

// Fills a ZipEntryCache by scanning its archive from the first byte, header after header (ZipHeader), until a
// header cannot be read. Every local file header whose name arrives whole becomes an entry (the first of a name
// wins); its data starts after the name and extra field. The central directory is not used to find entries:
// its records, the end record and data descriptors are read as headers of their own and logged with
// "entryName : ". Bytes that are no header are stepped over four at a time; the first step of the scan is
// logged with "entryName : " and the number of such steps once at the end ("junk steps : ", the count as the
// value). An entry whose name holds an archive delimiter cannot be named by a member path: it is logged and
// left out. Log tag "ZipEntryCacheBuilder::build ".
// Thread-safety: stateless; the cache must not be shared yet.
class ZipEntryCacheBuilder
{
public:
    ZipEntryCacheBuilder() = delete;

    // Scans the archive at cache.archivePath() into `cache`. False when the archive has no stream, or when it
    // does not open ("z open fail ..." is logged); the cache is then left as it was. True otherwise, also for a
    // file that holds no entry at all.
    static bool build(ZipEntryCache& cache);
};

#endif // READCORE_ENGINE_FOUNDATION_ZIP_ZIPENTRYCACHEBUILDER_H
