/*
 * Cuts engine paths by text alone, asking FSManager only which characters delimit folders and
 * archive members. Two ways of splitting are used: splitArchiveMemberPath and physicalFilePath
 * work from the last archive delimiter, while getArchivePath and getArchiveEntryName go through
 * splitInTwo, which answers only when the path splits into exactly two parts.
 * archiveEntryDirectory leans on File's naming rule to find where the member name starts.
 */
#include "engine/foundation/io/FilePath.h"

#include <utility>
#include <vector>

#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"

namespace {

// The two parts of a path split at the archive delimiter, or nothing when it does not split into exactly two.
bool splitInTwo(const std::string& path, std::string* archive, std::string* entry)
{
    const std::vector<std::string> parts = splitString(path, FSManager::getInstance()->archiveDelimiters(), false);
    // "a?b?c" splits into three parts and so yields nothing, unlike splitArchiveMemberPath.
    if (parts.size() != 2) {
        return false;
    }
    *archive = parts[0];
    *entry = parts[1];
    return true;
}

} // namespace

std::string archiveMemberPath(const std::string& archive, const std::string& member)
{
    return archive + FSManager::getInstance()->archiveDelimiters() + member;
}

bool splitArchiveMemberPath(const std::string& path, std::string* container, std::string* member)
{
    const int delimiter = FSManager::getInstance()->findArchiveDelimiter(path);
    if (delimiter < 0) {
        return false;
    }
    // Both parts are copied out before either output is written, so an output may be the very
    // string passed as path.
    const auto at = static_cast<std::size_t>(delimiter);
    std::string before = path.substr(0, at);
    // "a.zip?b.zip?x" has its delimiter at 11: container "a.zip?b.zip", member "x"; "a.epub?"
    // gives an empty member.
    std::string after = path.substr(at + 1);
    *container = std::move(before);
    *member = std::move(after);
    return true;
}

int archiveNestingDepth(const std::string& path)
{
    const std::string delimiters = FSManager::getInstance()->archiveDelimiters();
    int depth = 0;
    for (const char c : path) {
        // Every delimiter character counts, so "a.zip?b.zip?c" gives 2.
        if (delimiters.find(c) != std::string::npos) {
            ++depth;
        }
    }
    return depth;
}

std::string getArchivePath(const std::string& path)
{
    std::string archive;
    std::string entry;
    return splitInTwo(path, &archive, &entry) ? archive : std::string();
}

std::string getArchiveEntryName(const std::string& path)
{
    std::string archive;
    std::string entry;
    return splitInTwo(path, &archive, &entry) ? entry : std::string();
}

std::string directoryOfPath(const std::string& path)
{
    FSManager* manager = FSManager::getInstance();
    const int slash = findLastOfAny(path, manager->pathDelimiter());
    const int archive = findLastOfAny(path, manager->archiveDelimiters());
    // Both are -1 when neither occurs, which falls through to the empty result. For
    // "x.epub?c.css", slash -1 < archive 6 gives "x.epub?", keeping the delimiter so a member name
    // can be appended directly.
    if (slash < archive) {
        return path.substr(0, static_cast<std::size_t>(archive) + 1);
    }
    if (slash >= 0) {
        return path.substr(0, static_cast<std::size_t>(slash));
    }
    return std::string();
}

std::string physicalFilePath(const std::string& path)
{
    FSManager* manager = FSManager::getInstance();
    std::string result = path;
    int delimiter = manager->findArchiveDelimiter(result);
    // Each pass drops the last member level: "a.zip?b.zip?c.txt" -> "a.zip?b.zip" -> "a.zip"; a
    // plain path comes back unchanged.
    while (delimiter != -1) {
        result.resize(static_cast<std::size_t>(delimiter));
        delimiter = manager->findArchiveDelimiter(result);
    }
    return result;
}

std::string archiveEntryDirectory(const std::string& path)
{
    const std::string archiveDelimiters = FSManager::getInstance()->archiveDelimiters();
    const File file(path);
    const std::string& name = file.name();
    // File's name is the text after the last archive delimiter, or else after the last "/"; a name
    // shorter than the path means some delimiter precedes it, so nameStart - 1 is a valid index.
    if (name.size() < path.size()) {
        const std::size_t nameStart = path.size() - name.size();
        // "a.epub?OEBPS/x.html": the name "OEBPS/x.html" starts at 7 after the "?" at 6 and its
        // last "/" is at 5, so the result is the first 13 bytes, "a.epub?OEBPS/".
        if (!archiveDelimiters.empty() && path[nameStart - 1] == archiveDelimiters[0]) {
            const std::size_t slash = name.rfind('/');
            if (slash != std::string::npos) {
                return path.substr(0, nameStart + slash + 1);
            }
            return path.substr(0, nameStart);
        }
    }
    // Here the name followed a "/" or is the whole path, which leaves an empty prefix:
    // "/t/ch1.xhtml" leaves "/t/", cut after its last "/".
    const std::string beforeName = path.substr(0, path.size() - name.size());
    const std::size_t slash = beforeName.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return beforeName.substr(0, slash + 1);
}
