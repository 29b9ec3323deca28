#ifndef READCORE_ENGINE_FOUNDATION_IO_FSDIR_H
#define READCORE_ENGINE_FOUNDATION_IO_FSDIR_H

#include <string>

#include "engine/foundation/io/DirectoryService.h"

// A directory of the file system (as opposed to the inside of an archive). Adds nothing to DirectoryService.
class FSDir : public DirectoryService
{
public:
    explicit FSDir(const std::string& path)
        : DirectoryService(path)
    { }
};

#endif // READCORE_ENGINE_FOUNDATION_IO_FSDIR_H
