#ifndef READCORE_ENGINE_FOUNDATION_IO_ARCHIVEMEMBERS_H
#define READCORE_ENGINE_FOUNDATION_IO_ARCHIVEMEMBERS_H

#include <memory>
#include <string>

class DirectoryService;
class InputStream;

// What File needs from the archive readers: whether a zip archive holds a member, a stream over one member,
// a gzip-decoding stream, and the directory view of a zip archive. File calls only these four functions; they
// are made of ZipEntryCache, ZipInputStream, GzipInputStream and ZipDir.
// Thread-safety: callable from any thread.

// True when the zip archive at `archivePath` holds an entry named exactly `entryName` (bytes as stored).
// False when the archive cannot be read.
bool archiveHasEntry(const std::string& archivePath, const std::string& entryName);

// A new, not yet opened stream over member `entryName` of the zip archive at `archivePath`, reading the
// archive through `archiveStream` (not yet opened), which it takes over. Null when no such stream can be made;
// `archiveStream` is then deleted.
std::unique_ptr<InputStream> newZipMemberStream(std::unique_ptr<InputStream> archiveStream,
                                                const std::string& archivePath, const std::string& entryName);

// A new, not yet opened stream that decodes the gzip data of `compressed`, which it takes over. Null when no
// such stream can be made; `compressed` is then deleted.
std::unique_ptr<InputStream> newGzipStream(std::unique_ptr<InputStream> compressed);

// A new directory view of the zip archive at `archivePath` (items are entry names, the delimiter is "?").
// Null when none can be made.
std::unique_ptr<DirectoryService> newZipDir(const std::string& archivePath);

#endif // READCORE_ENGINE_FOUNDATION_IO_ARCHIVEMEMBERS_H
