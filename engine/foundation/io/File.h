#ifndef READCORE_ENGINE_FOUNDATION_IO_FILE_H
#define READCORE_ENGINE_FOUNDATION_IO_FILE_H

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/io/FileInfo.h"

class DirectoryService;
class InputStream;
class OutputStream;

// Names a file on disk or a member of an archive ("/b/a.epub?OEBPS/ch1.xhtml", see FSManager) and works out
// its name, base name, extension and archive type; opens streams and directory views for it. Short-lived and
// built on the stack wherever a path must be examined; copies are plain value copies.
//
// From the path, at construction:
// - name: the text after the last archive delimiter, or else after the last "/"; the whole path when there is
//   neither or the delimiter is the last character ("/b/" keeps "/b/" as its name).
// - archiveType: kGzip when the name ends in ".gz"; kZip when it ends in ".zip" or ".epub"; else 0 (exact
//   bytes: ".EPUB" gives 0).
// - extension and baseName from the last "." of the name: none at all gives the whole name lower-cased as
//   extension ("README" -> "readme") and the name as baseName; a name starting with its only "." (".hidden")
//   gives an empty extension and the name as baseName; otherwise the lower-cased text after it and the text
//   before it.
// What the file system says (info()) is fetched once, when first needed.
//
// Archives nested more than kMaxArchiveNesting levels deep ("a.zip?b.zip?c.zip?...") are treated as missing.
// Thread-safety: not shared between threads. Everything the factories return belongs to the caller.
// REQUIRES: FSManager::getInstance() is installed.
class File
{
public:
    // Archive type flags.
    static constexpr int32_t kGzip = 0x1; // streams are gzip-decoded
    static constexpr int32_t kNoReader = 0x2; // compressed in a form without a reader: no stream
    static constexpr int32_t kZip = 0x100; // a zip archive: members can be opened and listed
    static constexpr int32_t kArchiveMask = 0xff00;
    static constexpr int kMaxArchiveNesting = 8;

    // `typeHint` is kept but read by nothing.
    explicit File(const std::string& path, const std::string& typeHint = std::string());

    const std::string& path() const { return m_path; }
    const std::string& name() const { return m_name; }
    const std::string& baseName() const { return m_baseName; }
    const std::string& extension() const { return m_extension; }
    const std::string& typeHint() const { return m_typeHint; }
    bool hintGiven() const { return m_hintGiven; }
    int32_t archiveType() const { return m_archiveType; }

    // Replaces the archive type flags (the EPUB service forces kZip on a book whatever its name).
    void setArchiveType(int32_t flags) { m_archiveType = flags; }

    // What the file system says about this file, loaded on first use. A member of an archive exists when its
    // container exists, is a zip archive (or a folder) and holds an entry of exactly that name; it then reports
    // the container's size and modification time and is not a directory. A member of a container that is not an
    // archive is looked up as a plain path.
    const FileInfo& info();
    bool exists();

    // A new, not yet opened stream over the file's content (gzip-decoded for kGzip), or null: for a folder,
    // for kNoReader, when the container cannot be read, or when no stream can be made. A member of a zip
    // archive that lacks the entry still gets a stream; its open() fails.
    std::unique_ptr<InputStream> inputStream();

    // A new, not yet opened output stream (the caller hands path() to its open()), or null: for a member of an
    // archive, and for any file with an archive type unless `force`.
    std::unique_ptr<OutputStream> outputStream(bool force);

    // A directory view: of a folder on disk, or of a zip archive; null for anything else. For a path that does
    // not exist: with `createIfMissing` a view of the folder to be (nothing is made on disk), otherwise null.
    std::unique_ptr<DirectoryService> directory(bool createIfMissing);

    // Removes the file through FSManager::removeFile. True when a file was there and is gone now; the info is then
    // fetched again on next use.
    [[nodiscard]] bool remove();

    // The File of the container of a member path (the text before the last archive delimiter); for a plain
    // path a File with an empty path.
    File containerFile() const;

private:
    void loadInfo();
    bool isMemberPath() const;

    std::string m_path;
    std::string m_name;
    std::string m_baseName;
    std::string m_extension;
    std::string m_typeHint;
    bool m_hintGiven = false;
    int32_t m_archiveType = 0;
    FileInfo m_info;
    bool m_infoLoaded = false;
};

#endif // READCORE_ENGINE_FOUNDATION_IO_FILE_H
