#ifndef READCORE_TESTS_SUPPORT_PLAINFSMANAGER_H
#define READCORE_TESTS_SUPPORT_PLAINFSMANAGER_H

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/UnixFSManager.h"

// The file-system manager of engine tests (no Qt), answering like the application's manager: stat() for file
// information, UnixFileInputStream, PlainFileOutputStream and UnixFSDir, "?" and "/" as delimiters. Unlike the
// application's, realPath() uses std::filesystem. Its only state is the count of input streams opened per path
// (streamsOpened(), for tests that count how often a file is read). Thread-safe.
class PlainFSManager : public UnixFSManager, public FSManager
{
public:
    PlainFSManager() = default;

    // The input streams createPlainInputStream() opened on `path` so far, in this process.
    static int32_t streamsOpened(const std::string& path);

    std::string reserved1(const std::string& text) override;
    void realPath(std::string& path) override;
    std::unique_ptr<InputStream> createPlainInputStream(const std::string& path) override;
    std::unique_ptr<OutputStream> createOutputStream(const std::string& path) override;
    std::unique_ptr<DirectoryService> createPlainDirectory(const std::string& path) override;
    std::unique_ptr<DirectoryService> createNewDirectory(const std::string& path) override;
    FileInfo fileInfo(const std::string& path) override;
    bool removeFile(const std::string& path) override;
    std::string reserved9(const std::string& text) override;
    std::string reserved10(const std::string& text) override;
    int findArchiveDelimiter(const std::string& path) override;
    std::string archiveDelimiters() override;
    std::string pathDelimiter() override;
    bool reserved14() override;
    std::string reserved15() override;
    std::string parentPath(const std::string& path) override;
    bool reserved17(const std::string& text) override;
};

#endif // READCORE_TESTS_SUPPORT_PLAINFSMANAGER_H
