/*
 * A disk folder that joins item paths with "/" and lists no files.
 */
#include "engine/foundation/io/UnixFSDir.h"

UnixFSDir::UnixFSDir(const std::string& path)
    : FSDir(path)
{ }

void UnixFSDir::collectFiles(std::vector<std::string>&, bool) { }

std::string UnixFSDir::delimiter()
{
    return "/";
}
