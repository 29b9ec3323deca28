#ifndef READCORE_ENGINE_FOUNDATION_IO_UNIXFSMANAGER_H
#define READCORE_ENGINE_FOUNDATION_IO_UNIXFSMANAGER_H

// Marks a file-system manager that works on a Unix-style file system ("/" between folders). It has no
// operations or data of its own; the managers derive from it and from FSManager.
class UnixFSManager
{
public:
    UnixFSManager() = default;
    virtual ~UnixFSManager() = default;
    UnixFSManager(const UnixFSManager&) = delete;
    UnixFSManager& operator=(const UnixFSManager&) = delete;
};

#endif // READCORE_ENGINE_FOUNDATION_IO_UNIXFSMANAGER_H
