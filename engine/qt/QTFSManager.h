#ifndef READCORE_ENGINE_QT_QTFSMANAGER_H
#define READCORE_ENGINE_QT_QTFSMANAGER_H

#include <memory>
#include <string>

#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/UnixFSManager.h"

// The engine's file-system manager on the Qt side: file information from QFileInfo, plain files read through
// UnixFileInputStream, cache files written through QTFileOutputStream, folders as UnixFSDir.
// Thread-safety: keeps no state; callable from any thread at once. What it creates belongs to the caller.
class QTFSManager : public UnixFSManager, public FSManager
{
public:
    QTFSManager() = default;

    // Returns `text`.
    std::string reserved1(const std::string& text) override;
    // realPath() against the home folder and the current folder.
    void realPath(std::string& path) override;
    // A UnixFileInputStream of the path.
    std::unique_ptr<InputStream> createPlainInputStream(const std::string& path) override;
    // A QTFileOutputStream; the path is not kept (it goes to the stream's open()).
    std::unique_ptr<OutputStream> createOutputStream(const std::string& path) override;
    // A UnixFSDir of the path.
    std::unique_ptr<DirectoryService> createPlainDirectory(const std::string& path) override;
    // A UnixFSDir of the path; no folder is made on disk.
    std::unique_ptr<DirectoryService> createNewDirectory(const std::string& path) override;
    // From QFileInfo: size in its low 32 bits, modification time in seconds since 1970 (32 bits).
    FileInfo fileInfo(const std::string& path) override;
    // Removes the file (or link) at `path`; true only when one was there and is gone now. False for a folder, for
    // a path where nothing is, and for a member path ("a.epub?x"), which names no file of its own.
    bool removeFile(const std::string& path) override;
    // Returns `text`.
    std::string reserved9(const std::string& text) override;
    // Returns an empty text.
    std::string reserved10(const std::string& text) override;
    int findArchiveDelimiter(const std::string& path) override;
    // "?".
    std::string archiveDelimiters() override;
    // "/".
    std::string pathDelimiter() override;
    // false.
    bool reserved14() override;
    // An empty text.
    std::string reserved15() override;
    // An empty text: the engine never climbs out of a directory.
    std::string parentPath(const std::string& path) override;
    // true.
    bool reserved17(const std::string& text) override;

    // Creates a QTFSManager once and installs it as the process-wide manager when none is installed; a call
    // while another manager is installed changes nothing. Returns the installed manager. Never destroyed.
    static FSManager* install();
};

#endif // READCORE_ENGINE_QT_QTFSMANAGER_H
