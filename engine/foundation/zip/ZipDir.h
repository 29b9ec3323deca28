#ifndef READCORE_ENGINE_FOUNDATION_ZIP_ZIPDIR_H
#define READCORE_ENGINE_FOUNDATION_ZIP_ZIPDIR_H

#include <string>
#include <vector>

#include "engine/foundation/io/DirectoryService.h"

// The inside of a zip archive seen as a directory: its items are the archive's entry names, and an item's path
// is the archive path, the archive delimiter and the name ("/b/a.epub?META-INF/container.xml").
// Thread-safety: one thread at a time (the entry cache it reads is shared safely).
class ZipDir : public DirectoryService
{
public:
    explicit ZipDir(const std::string& path); // the archive's path

    // Appends every entry name of the archive in ascending byte order (ZipEntryCache::collectFileNames);
    // nothing when the archive cannot be scanned. `flag` is not read.
    void collectFiles(std::vector<std::string>& files, bool flag) override;
    // The archive delimiters of the FSManager: "?".
    std::string delimiter() override;
};

#endif // READCORE_ENGINE_FOUNDATION_ZIP_ZIPDIR_H
