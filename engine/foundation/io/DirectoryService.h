#ifndef READCORE_ENGINE_FOUNDATION_IO_DIRECTORYSERVICE_H
#define READCORE_ENGINE_FOUNDATION_IO_DIRECTORYSERVICE_H

#include <string>
#include <vector>

class AppLogger;

// A view of a directory: a folder on disk (UnixFSDir) or the inside of a zip archive (ZipDir). It turns item
// names into paths and lists what it holds. Log tag "DirectoryService".
// Thread-safety: one thread at a time. Objects are handed out by File and FSManager and belong to the caller.
class DirectoryService
{
public:
    explicit DirectoryService(const std::string& path); // the directory's path, UTF-8
    virtual ~DirectoryService() = default;
    DirectoryService(const DirectoryService&) = delete;
    DirectoryService& operator=(const DirectoryService&) = delete;

    // Appends the names of the items the directory holds to `files`. `flag` is not read.
    virtual void collectFiles(std::vector<std::string>& files, bool flag) = 0;

    // The text between the directory's path and an item's name in a path.
    virtual std::string delimiter() = 0;

    // The path of `item`: FSManager::parentPath() of the directory for "..", otherwise the directory's path +
    // delimiter() + item. A ZipDir of "/b/a.epub" turns "META-INF/container.xml" into
    // "/b/a.epub?META-INF/container.xml".
    std::string itemPath(const std::string& item);

    const std::string& path() const { return m_path; }

protected:
    AppLogger* const m_logger; // process-wide, not owned
    const std::string m_tag;
    const std::string m_path;
};

#endif // READCORE_ENGINE_FOUNDATION_IO_DIRECTORYSERVICE_H
