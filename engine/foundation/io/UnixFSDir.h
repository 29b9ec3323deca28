#ifndef READCORE_ENGINE_FOUNDATION_IO_UNIXFSDIR_H
#define READCORE_ENGINE_FOUNDATION_IO_UNIXFSDIR_H

#include <string>
#include <vector>

#include "engine/foundation/io/FSDir.h"

// A folder on disk. The engine only builds item paths with it; it does not list the folder.
// Thread-safety: one thread at a time.
class UnixFSDir : public FSDir
{
public:
    explicit UnixFSDir(const std::string& path);

    // Adds nothing: the engine never lists folders on disk.
    void collectFiles(std::vector<std::string>& files, bool flag) override;
    // "/".
    std::string delimiter() override;
};

#endif // READCORE_ENGINE_FOUNDATION_IO_UNIXFSDIR_H
