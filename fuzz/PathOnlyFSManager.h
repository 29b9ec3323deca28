/*
 * A file-system manager whose only working parts are the path rules. Every method is inline and
 * keeps no state. Derived classes, such as the XHTML fuzzer's memory file system, override just
 * the file methods they need.
 */
#ifndef READCORE_FUZZ_PATHONLYFSMANAGER_H
#define READCORE_FUZZ_PATHONLYFSMANAGER_H

#include <memory>
#include <string>

#include "engine/foundation/io/DirectoryService.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/io/OutputStream.h"

// The path rules of a Unix file system ("/" between folders, "?" before an archive member) and nothing else:
// no file exists, nothing opens, removing succeeds. Fuzz targets that need files derive from it.
class PathOnlyFSManager : public FSManager
{
public:
    std::string reserved1(const std::string& text) override { return text; }
    void realPath(std::string&) override { }
    // Each factory returns null, so this class itself never produces a stream or a folder.
    std::unique_ptr<InputStream> createPlainInputStream(const std::string&) override { return nullptr; }
    std::unique_ptr<OutputStream> createOutputStream(const std::string&) override { return nullptr; }
    std::unique_ptr<DirectoryService> createPlainDirectory(const std::string&) override { return nullptr; }
    std::unique_ptr<DirectoryService> createNewDirectory(const std::string&) override { return nullptr; }
    // Returns a default FileInfo. The XHTML fuzzer's MemoryFSManager fills in exists, size and
    // lastModified for its own files.
    FileInfo fileInfo(const std::string&) override { return FileInfo(); }
    // Reports success without touching anything.
    bool removeFile(const std::string&) override { return true; }
    std::string reserved9(const std::string& text) override { return text; }
    std::string reserved10(const std::string& text) override { return text; }
    // Gives the index of the last "?": for "a.epub?x/y.html" that is 6.
    int findArchiveDelimiter(const std::string& path) override { return findLastOfAny(path, "?"); }
    std::string archiveDelimiters() override { return "?"; }
    std::string pathDelimiter() override { return "/"; }
    bool reserved14() override { return false; }
    std::string reserved15() override { return std::string(); }
    // Returns the path unchanged, whereas QTFSManager returns an empty text here; reserved10 and
    // reserved17 also differ from it.
    std::string parentPath(const std::string& path) override { return path; }
    bool reserved17(const std::string&) override { return false; }
};

#endif // READCORE_FUZZ_PATHONLYFSMANAGER_H
