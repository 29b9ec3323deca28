/*
 * Serves the engine's file-system calls from the plain file system: stat() for file information,
 * plain streams and directories, and "?" as the archive delimiter that marks paths inside an
 * archive. Each input stream it opens is counted per path in a process-wide map, which
 * streamsOpened() reads under the same mutex.
 */
#include "tests/support/PlainFSManager.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <unistd.h>

#include <sys/stat.h>

#include "engine/foundation/io/DirectoryService.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/io/OutputStream.h"
#include "engine/foundation/io/UnixFSDir.h"
#include "engine/foundation/io/UnixFileInputStream.h"
#include "tests/support/PlainFileOutputStream.h"

std::string PlainFSManager::reserved1(const std::string& text)
{
    return text;
}

void PlainFSManager::realPath(std::string& path)
{
    std::error_code error;
    // On failure `path` is left as given; on success it becomes absolute with "." and ".."
    // removed, e.g. "a/../b" becomes the working directory followed by "/b".
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (!error) {
        path = absolute.lexically_normal().string();
    }
}

namespace {

std::mutex g_openedMutex;
// Keyed by the exact path string, so two spellings of one file count apart; counts only grow.
std::map<std::string, int32_t> g_opened; // guarded by g_openedMutex

} // namespace

int32_t PlainFSManager::streamsOpened(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_openedMutex);
    const auto found = g_opened.find(path);
    // A path never opened counts 0.
    return found != g_opened.end() ? found->second : 0;
}

std::unique_ptr<InputStream> PlainFSManager::createPlainInputStream(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(g_openedMutex);
        // Counted before the stream is made, so a call counts whatever the stream then does with
        // the file.
        ++g_opened[path];
    }
    return std::make_unique<UnixFileInputStream>(path);
}

// The path is not used; the caller opens the returned stream with PlainFileOutputStream::open().
std::unique_ptr<OutputStream> PlainFSManager::createOutputStream(const std::string&)
{
    return std::make_unique<PlainFileOutputStream>();
}

std::unique_ptr<DirectoryService> PlainFSManager::createPlainDirectory(const std::string& path)
{
    return std::make_unique<UnixFSDir>(path);
}

std::unique_ptr<DirectoryService> PlainFSManager::createNewDirectory(const std::string& path)
{
    return std::make_unique<UnixFSDir>(path);
}

FileInfo PlainFSManager::fileInfo(const std::string& path)
{
    FileInfo result;
    struct stat status;
    // When stat() fails, the result keeps FileInfo's defaults.
    if (stat(path.c_str(), &status) == 0) {
        result.exists = true;
        result.isDirectory = S_ISDIR(status.st_mode);
        // The size is cast to uint32_t, which keeps it modulo 2^32.
        result.size = static_cast<uint32_t>(static_cast<unsigned long long>(status.st_size));
        result.lastModified = static_cast<uint32_t>(status.st_mtime);
    }
    return result;
}

bool PlainFSManager::removeFile(const std::string& path)
{
    // A path holding "?" names an entry in an archive and is never removed.
    if (findArchiveDelimiter(path) != -1) {
        return false;
    }
    // unlink() takes files and links, never folders.
    return unlink(path.c_str()) == 0;
}

std::string PlainFSManager::reserved9(const std::string& text)
{
    return text;
}

std::string PlainFSManager::reserved10(const std::string&)
{
    return std::string();
}

int PlainFSManager::findArchiveDelimiter(const std::string& path)
{
    // The position of the last "?" in `path`, or -1 when there is none.
    return findLastOfAny(path, archiveDelimiters());
}

std::string PlainFSManager::archiveDelimiters()
{
    return "?";
}

std::string PlainFSManager::pathDelimiter()
{
    return "/";
}

bool PlainFSManager::reserved14()
{
    return false;
}

std::string PlainFSManager::reserved15()
{
    return std::string();
}

// Answers an empty string for every path.
std::string PlainFSManager::parentPath(const std::string&)
{
    return std::string();
}

bool PlainFSManager::reserved17(const std::string&)
{
    return true;
}
