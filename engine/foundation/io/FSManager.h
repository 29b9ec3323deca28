#ifndef READCORE_ENGINE_FOUNDATION_IO_FSMANAGER_H
#define READCORE_ENGINE_FOUNDATION_IO_FSMANAGER_H

#include <memory>
#include <string>

#include "engine/foundation/io/FileInfo.h"

class DirectoryService;
class InputStream;
class OutputStream;

// The engine's only way to the file system. One process-wide instance answers questions about paths and
// creates streams and directory objects; the application installs it at start-up before it creates any
// engine object, and it is never replaced or destroyed.
//
// Paths are UTF-8 byte strings with "/" between folders. A member of an archive is named by the archive's
// path, an archive delimiter ("?") and the member's name as stored in the archive:
// "/books/a.epub?OEBPS/Text/ch1.xhtml". The last archive delimiter splits a path into container and member.
//
// Thread-safety: implementations keep no state and are called from any thread at once.
// Everything the factories return belongs to the caller; streams come back closed.
class FSManager
{
public:
    FSManager() = default;
    virtual ~FSManager() = default;
    FSManager(const FSManager&) = delete;
    FSManager& operator=(const FSManager&) = delete;

    // Not used by the engine.
    virtual std::string reserved1(const std::string& text) = 0;
    // Normalises `path` in place into an absolute path without ".", ".." or doubled "/". Not used by the engine.
    virtual void realPath(std::string& path) = 0;
    // A new, not yet opened stream over the file on disk at `path`; null when none can be made.
    virtual std::unique_ptr<InputStream> createPlainInputStream(const std::string& path) = 0;
    // A new, not yet opened output stream; the caller hands the path to its open(). Null when none can be made.
    virtual std::unique_ptr<OutputStream> createOutputStream(const std::string& path) = 0;
    // A new directory object for the folder on disk at `path`; null when none can be made.
    virtual std::unique_ptr<DirectoryService> createPlainDirectory(const std::string& path) = 0;
    // Like createPlainDirectory, for a folder that does not exist yet. Creates nothing on disk.
    virtual std::unique_ptr<DirectoryService> createNewDirectory(const std::string& path) = 0;
    // What the file system says about `path` (a plain path; a member path normally does not exist on disk).
    virtual FileInfo fileInfo(const std::string& path) = 0;
    // Removes the file at `path`. True only when a file was there and has been removed; false for a folder, a
    // member path or a path where nothing is.
    [[nodiscard]] virtual bool removeFile(const std::string& path) = 0;
    // Not used by the engine.
    virtual std::string reserved9(const std::string& text) = 0;
    // Not used by the engine.
    virtual std::string reserved10(const std::string& text) = 0;
    // Byte position of the last character of archiveDelimiters() in `path`; -1 when there is none.
    virtual int findArchiveDelimiter(const std::string& path) = 0;
    // The archive delimiter characters: "?".
    virtual std::string archiveDelimiters() = 0;
    // The folder delimiter: "/".
    virtual std::string pathDelimiter() = 0;
    // Not used by the engine.
    virtual bool reserved14() = 0;
    // Not used by the engine.
    virtual std::string reserved15() = 0;
    // The path that the item ".." of a directory at `path` names.
    virtual std::string parentPath(const std::string& path) = 0;
    // Not used by the engine.
    virtual bool reserved17(const std::string& text) = 0;

    // findArchiveDelimiter(path) when that is not -1; otherwise the last position of a pathDelimiter()
    // character; -1 when neither occurs.
    int findLastNameDelimiter(const std::string& path);

    // The installed manager. REQUIRES: setInstance() was called (null before that).
    static FSManager* getInstance();

    // Installs `manager` as the process-wide manager when none is installed yet and returns true; later calls
    // change nothing and return false. The manager is borrowed for the rest of the process: it must never be
    // destroyed. `manager` must not be null.
    static bool setInstance(FSManager* manager);
    // Tests only: installs `manager` (null: none) in place of whatever is installed and returns the manager it
    // replaced (null when none was), so that a test can run on a manager of its own and put the earlier one back.
    // Neither may be destroyed: objects made meanwhile may still hold streams of either.
    static FSManager* replaceInstanceForTest(FSManager* manager);
};

// The last position in `text` of any character of `characters`; -1 when there is none or either is empty.
// Implementations of findArchiveDelimiter share it.
int findLastOfAny(const std::string& text, const std::string& characters);

#endif // READCORE_ENGINE_FOUNDATION_IO_FSMANAGER_H
