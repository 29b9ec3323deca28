// Feeds arbitrary bytes to the archive readers the way a book file reaches them: written as a zip archive into a
// temporary folder, scanned into its entry cache, listed, and every member opened, read to the end (up to a
// cap), sought back and read again; the same bytes also as a gzip file. Aborts when a stream breaks one of its
// promises (negative sizes or offsets, more bytes than asked).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <sys/stat.h>

#include "engine/foundation/io/DirectoryService.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/io/UnixFSDir.h"
#include "engine/foundation/io/UnixFileInputStream.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "fuzz/PathOnlyFSManager.h"

namespace {

constexpr int kPiece = 4096;
constexpr std::size_t kMemberCap = 256 * 1024; // bytes read of one member
constexpr std::size_t kMaxMembers = 64;

// Reads files on disk; writes nothing.
class ReadOnlyFSManager : public PathOnlyFSManager
{
public:
    std::unique_ptr<InputStream> createPlainInputStream(const std::string& path) override
    {
        return std::make_unique<UnixFileInputStream>(path);
    }
    std::unique_ptr<DirectoryService> createPlainDirectory(const std::string& path) override
    {
        return std::make_unique<UnixFSDir>(path);
    }
    std::unique_ptr<DirectoryService> createNewDirectory(const std::string& path) override
    {
        return std::make_unique<UnixFSDir>(path);
    }
    FileInfo fileInfo(const std::string& path) override
    {
        FileInfo info;
        struct stat status;
        if (stat(path.c_str(), &status) == 0) {
            info.exists = true;
            info.isDirectory = S_ISDIR(status.st_mode);
            info.size = static_cast<uint32_t>(status.st_size);
            info.lastModified = static_cast<uint32_t>(status.st_mtime);
        }
        return info;
    }
    bool removeFile(const std::string&) override { return false; }
};

// The temporary folder of this process and the two files in it; removed when the process exits.
struct Workspace
{
    std::string folder;
    std::string archive;
    std::string gzip;
};

Workspace& workspace()
{
    static Workspace* const instance = [] {
        FSManager::setInstance(new ReadOnlyFSManager());
        auto* created = new Workspace;
        std::error_code error;
        std::string pattern = std::filesystem::temp_directory_path(error).string() + "/lumivel-zipfuzzer-XXXXXX";
        if (error || mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        created->folder = pattern;
        created->archive = pattern + "/book.epub";
        created->gzip = pattern + "/notes.txt.gz";
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(workspace().folder, ignored);
        });
        return created;
    }();
    return *instance;
}

void writeFile(const std::string& path, const uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);
}

// Reads up to kMemberCap bytes; checks what the stream reports on the way.
std::size_t readCapped(InputStream& stream)
{
    std::vector<char> buffer(kPiece);
    std::size_t total = 0;
    while (total < kMemberCap) {
        const int count = stream.read(buffer.data(), kPiece);
        if (count < 0 || count > kPiece) {
            std::abort();
        }
        if (count == 0) {
            break;
        }
        total += static_cast<std::size_t>(count);
        if (stream.offset() < 0 || stream.size() < 0) {
            std::abort();
        }
    }
    return total;
}

void exercise(InputStream& stream)
{
    if (!stream.open()) {
        return;
    }
    const std::size_t first = readCapped(stream);
    stream.seek(1, true);
    if (first > 1 && stream.offset() != 1) {
        std::abort();
    }
    char buffer[16];
    stream.read(buffer, sizeof(buffer));
    stream.seek(-3, false);
    stream.read(nullptr, 100);
    stream.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Workspace& files = workspace();

    writeFile(files.archive, data, size);
    ZipEntryCache::remove(files.archive);
    File book(files.archive);
    std::vector<std::string> names;
    if (std::unique_ptr<DirectoryService> directory = book.directory(false)) {
        directory->collectFiles(names, false);
        if (names.size() > kMaxMembers) {
            names.resize(kMaxMembers);
        }
        for (const std::string& name : names) {
            File member(directory->itemPath(name));
            if (!member.exists()) {
                std::abort(); // listed, so it must exist
            }
            if (std::unique_ptr<InputStream> stream = member.inputStream()) {
                exercise(*stream);
            }
        }
    }
    File absent(files.archive + "?no such member");
    if (std::unique_ptr<InputStream> stream = absent.inputStream()) {
        if (stream->open()) {
            std::abort();
        }
    }
    ZipEntryCache::remove(files.archive);

    writeFile(files.gzip, data, size);
    File gzip(files.gzip);
    if (std::unique_ptr<InputStream> stream = gzip.inputStream()) {
        exercise(*stream);
    }
    return 0;
}
