#include "engine/qt/QTFSManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sys/stat.h>

#include "engine/foundation/io/DirectoryService.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/io/OutputStream.h"
#include "engine/foundation/io/UnixFSDir.h"
#include "engine/foundation/io/UnixFileInputStream.h"
#include "engine/qt/QTFileOutputStream.h"
#include "engine/qt/RealPath.h"

namespace {

QString fromEngine(const std::string& path)
{
    return QString::fromUtf8(path.data(), static_cast<int>(path.size()));
}

std::string toEngine(const QString& path)
{
    return path.toUtf8().toStdString();
}

// True when something (a file, a folder or a link, even a dangling one) is at `path`.
bool somethingAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

std::string QTFSManager::reserved1(const std::string& text)
{
    return text;
}

void QTFSManager::realPath(std::string& path)
{
    ::realPath(path, toEngine(QDir::homePath()), toEngine(QDir::currentPath()));
}

std::unique_ptr<InputStream> QTFSManager::createPlainInputStream(const std::string& path)
{
    return std::make_unique<UnixFileInputStream>(path);
}

std::unique_ptr<OutputStream> QTFSManager::createOutputStream(const std::string&)
{
    return std::make_unique<QTFileOutputStream>();
}

std::unique_ptr<DirectoryService> QTFSManager::createPlainDirectory(const std::string& path)
{
    return std::make_unique<UnixFSDir>(path);
}

std::unique_ptr<DirectoryService> QTFSManager::createNewDirectory(const std::string& path)
{
    return std::make_unique<UnixFSDir>(path);
}

FileInfo QTFSManager::fileInfo(const std::string& path)
{
    FileInfo result;
    // The same one status call QFileInfo makes (links followed), read directly: QFileInfo hands the
    // modification time out only as a local-time QDateTime, whose making reads the time-zone file on every call,
    // and the engine asks for the information of a file at every block it opens.
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(fromEngine(path)).constData(), &status) == 0) {
        result.exists = true;
        result.size = static_cast<uint32_t>(static_cast<uint64_t>(status.st_size));
        result.lastModified = static_cast<uint32_t>(status.st_mtime);
        result.isDirectory = S_ISDIR(status.st_mode);
    }
    return result;
}

bool QTFSManager::removeFile(const std::string& path)
{
    // A member of a book archive is no file of its own: removing one must not touch whatever a file of that
    // name on disk may be.
    if (findArchiveDelimiter(path) != -1) {
        return false;
    }
    const QString qpath = fromEngine(path);
    const QFileInfo info(qpath);
    if (!somethingAt(qpath) || (info.isDir() && !info.isSymLink())) {
        return false;
    }
    return QFile::remove(qpath) && !somethingAt(qpath);
}

std::string QTFSManager::reserved9(const std::string& text)
{
    return text;
}

std::string QTFSManager::reserved10(const std::string&)
{
    return std::string();
}

int QTFSManager::findArchiveDelimiter(const std::string& path)
{
    return findLastOfAny(path, archiveDelimiters());
}

std::string QTFSManager::archiveDelimiters()
{
    return "?";
}

std::string QTFSManager::pathDelimiter()
{
    return "/";
}

bool QTFSManager::reserved14()
{
    return false;
}

std::string QTFSManager::reserved15()
{
    return std::string();
}

std::string QTFSManager::parentPath(const std::string&)
{
    return std::string();
}

bool QTFSManager::reserved17(const std::string&)
{
    return true;
}

FSManager* QTFSManager::install()
{
    // Made once and never destroyed: engine threads may use it until the process ends.
    static QTFSManager* const manager = new QTFSManager();
    // Installed whenever no manager is (a test may have taken its own out again); false when one is.
    static_cast<void>(FSManager::setInstance(manager));
    return FSManager::getInstance();
}
