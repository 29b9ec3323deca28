/*
 * Answers every archive query with nothing: no entry is ever found, and each opener of a zip
 * member, gzip stream or zip directory returns null.
 */
#include "engine/foundation/ArchiveMembers.h"

#include "engine/foundation/DirectoryService.h"
#include "engine/foundation/InputStream.h"

bool archiveHasEntry(const std::string&, const std::string&)
{
    return false;
}

// The stream passed in is owned by the call and destroyed when it returns, so the caller loses it
// along with getting null.
std::unique_ptr<InputStream> newZipMemberStream(std::unique_ptr<InputStream>, const std::string&, const std::string&)
{
    return nullptr;
}

std::unique_ptr<InputStream> newGzipStream(std::unique_ptr<InputStream>)
{
    return nullptr;
}

std::unique_ptr<DirectoryService> newZipDir(const std::string&)
{
    return nullptr;
}
