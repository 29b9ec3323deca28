/*
 * Describes one path, plain or archive member, and opens what it names. The constructor derives
 * name, extension and archive type from the text alone. info() and inputStream() split a member
 * path at its last archive delimiter and build a File for the container, so nested archives are
 * handled by recursion, one level per delimiter, capped by kMaxArchiveNesting. Streams pass
 * through wrapByArchiveType so this file's own type (gzip, no reader) applies on top of whatever
 * its container produced. remove() and a directory() call on a missing path drop the cached info.
 */
#include "engine/foundation/io/File.h"

#include <utility>

#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/io/ArchiveMembers.h"
#include "engine/foundation/io/DirectoryService.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/io/OutputStream.h"

namespace {

// Applies this file's own archive type to a stream made for it.
std::unique_ptr<InputStream> wrapByArchiveType(std::unique_ptr<InputStream> stream, int32_t archiveType)
{
    if (stream == nullptr) {
        return nullptr;
    }
    // Gzip is tested first, so a file flagged with both kGzip and kNoReader still gets a decoding
    // stream.
    if ((archiveType & File::kGzip) != 0) {
        return newGzipStream(std::move(stream));
    }
    if ((archiveType & File::kNoReader) != 0) {
        return nullptr;
    }
    return stream;
}

} // namespace

File::File(const std::string& path, const std::string& typeHint)
    : m_path(path)
    , m_typeHint(typeHint)
    , m_hintGiven(!typeHint.empty())
{
    FSManager* manager = FSManager::getInstance();
    const int delimiter = manager->findLastNameDelimiter(path);
    // A delimiter in last position would leave an empty name, so the whole path is kept: "/b/" is
    // named "/b/". For "/b/a.epub?OEBPS/ch1.xhtml" the archive delimiter at 9 wins over the later
    // "/", giving the name "OEBPS/ch1.xhtml".
    if (delimiter >= 0 && static_cast<std::size_t>(delimiter) + 1 < path.size()) {
        m_name = path.substr(static_cast<std::size_t>(delimiter) + 1);
    } else {
        m_name = path;
    }

    if (endsWith(m_name, ".gz")) {
        m_archiveType = kGzip;
    } else if (endsWith(m_name, ".zip") || endsWith(m_name, ".epub")) {
        m_archiveType = kZip;
    }

    // For "OEBPS/ch1.xhtml" the dot is at 9: extension "xhtml", baseName "OEBPS/ch1". A dot at 0
    // (".hidden") leaves the extension empty.
    const std::size_t dot = m_name.rfind('.');
    if (dot == 0) {
        m_baseName = m_name;
    } else if (dot == std::string::npos) {
        m_extension = UnicodeUtil::toLower(m_name);
        m_baseName = m_name;
    } else {
        m_extension = UnicodeUtil::toLower(m_name.substr(dot + 1));
        m_baseName = m_name.substr(0, dot);
    }
}

bool File::isMemberPath() const
{
    return FSManager::getInstance()->findArchiveDelimiter(m_path) != -1;
}

void File::loadInfo()
{
    // Marked loaded first, so every early return below leaves a cached default FileInfo, which
    // reads as missing.
    m_infoLoaded = true;
    m_info = FileInfo();
    FSManager* manager = FSManager::getInstance();
    std::string containerPath;
    std::string member;
    if (!splitArchiveMemberPath(m_path, &containerPath, &member)) {
        m_info = manager->fileInfo(m_path);
        return;
    }
    // Too deep a nesting is reported as missing without touching the disk.
    if (archiveNestingDepth(m_path) > kMaxArchiveNesting) {
        return;
    }
    // Asking this container File for its info() recurses through loadInfo one delimiter shorter
    // each time, down to the file on disk.
    File container(containerPath);
    // A container without a flag in the archive range is no archive, so the whole member path goes
    // to the file system as written.
    if ((container.archiveType() & kArchiveMask) == 0) {
        m_info = manager->fileInfo(m_path);
        return;
    }
    const FileInfo& containerInfo = container.info();
    // Size and time are taken from the container; existence rests on the entry lookup alone, so a
    // missing entry reports exists false with the container's size.
    if (containerInfo.exists && (containerInfo.isDirectory || (container.archiveType() & kZip) != 0)) {
        m_info.size = containerInfo.size;
        m_info.lastModified = containerInfo.lastModified;
        m_info.text = containerInfo.text;
        m_info.isDirectory = false;
        m_info.exists = archiveHasEntry(container.path(), member);
    }
}

const FileInfo& File::info()
{
    if (!m_infoLoaded) {
        loadInfo();
    }
    return m_info;
}

bool File::exists()
{
    return info().exists;
}

std::unique_ptr<InputStream> File::inputStream()
{
    FSManager* manager = FSManager::getInstance();
    std::string containerPath;
    std::string member;
    if (!splitArchiveMemberPath(m_path, &containerPath, &member)) {
        // Folders have no content stream.
        if (info().isDirectory) {
            return nullptr;
        }
        return wrapByArchiveType(manager->createPlainInputStream(m_path), m_archiveType);
    }
    if (archiveNestingDepth(m_path) > kMaxArchiveNesting) {
        return nullptr;
    }

    File container(containerPath);
    // For nested archives this recursion yields a member stream of the outer archive, which the
    // inner zip reader then reads from.
    std::unique_ptr<InputStream> containerStream = container.inputStream();
    if (containerStream == nullptr) {
        return nullptr;
    }
    // Ownership of the container stream passes to the zip reader, which deletes it when it cannot
    // make a member stream.
    if ((container.archiveType() & kZip) != 0) {
        return wrapByArchiveType(newZipMemberStream(std::move(containerStream), container.path(), member),
                                 m_archiveType);
    }
    // The container is no archive: its stream is of no use, and the member path is opened as a plain path.
    containerStream.reset();
    if (info().isDirectory) {
        return nullptr;
    }
    return wrapByArchiveType(manager->createPlainInputStream(m_path), m_archiveType);
}

std::unique_ptr<OutputStream> File::outputStream(bool force)
{
    // force only lifts the archive type check; member paths below never get an output stream.
    if (!force && m_archiveType != 0) {
        return nullptr;
    }
    if (isMemberPath()) {
        return nullptr;
    }
    return FSManager::getInstance()->createOutputStream(m_path);
}

std::unique_ptr<DirectoryService> File::directory(bool createIfMissing)
{
    const FileInfo& fileInfo = info();
    if (fileInfo.exists) {
        if (fileInfo.isDirectory) {
            return FSManager::getInstance()->createPlainDirectory(m_path);
        }
        if ((m_archiveType & kZip) != 0) {
            return newZipDir(m_path);
        }
        return nullptr;
    }
    if (!createIfMissing) {
        return nullptr;
    }
    // The cached info said the path is missing; clearing it makes the next info() ask the file
    // system again.
    m_infoLoaded = false;
    return FSManager::getInstance()->createNewDirectory(m_path);
}

bool File::remove()
{
    const bool removed = FSManager::getInstance()->removeFile(m_path);
    if (removed) {
        // Only a successful removal invalidates the cache; a failed one keeps the earlier answer.
        m_infoLoaded = false;
    }
    return removed;
}

File File::containerFile() const
{
    std::string container;
    std::string member;
    // A plain path has no container, so a File with an empty path is returned.
    if (!splitArchiveMemberPath(m_path, &container, &member)) {
        return File(std::string());
    }
    return File(container);
}
