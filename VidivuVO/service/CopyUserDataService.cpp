#include "VidivuVO/service/CopyUserDataService.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include "qtreader/common/src/service/AppConfigService.h"

namespace {

const char* const kBooksFolder = "/reader/bp/";
const char* const kCoversFolder = "/reader/btp/";
const char* const kReaderFolder = "/reader";
const char* const kTemplateFile = "/xhtml.temp";
const qint64 kChunkSize = 1 << 20;

// Moves started with start() that have not ended.
std::atomic<int> g_runningMoves {0};

// The MD5 digest and size of the file as it is on disk; false when it cannot be read whole.
bool digestOf(const QString& path, QByteArray* digest, qint64* size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    qint64 total = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunkSize);
        if (chunk.isEmpty()) {
            return false;
        }
        hash.addData(chunk);
        total += chunk.size();
    }
    *digest = hash.result();
    *size = total;
    return file.error() == QFileDevice::NoError;
}

// Copies `from` to `to` through a temporary file renamed into place (replacing a file of that name), then reads
// the copy back: true only when it has the source's size and digest.
bool copyVerified(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "CopyUserDataService cannot read " + from + " : " + in.errorString();
        return false;
    }
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "CopyUserDataService cannot write " + to + " : " + out.errorString();
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    qint64 size = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunkSize);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            qDebug().noquote() << "CopyUserDataService copy broke off : " + from;
            out.cancelWriting();
            return false;
        }
        hash.addData(chunk);
        size += chunk.size();
    }
    if (in.error() != QFileDevice::NoError || !out.commit()) {
        qDebug().noquote() << "CopyUserDataService cannot store " + to + " : " + out.errorString();
        return false;
    }
    QByteArray copiedDigest;
    qint64 copiedSize = -1;
    if (!digestOf(to, &copiedDigest, &copiedSize) || copiedSize != size || copiedDigest != hash.result()) {
        qDebug().noquote() << "CopyUserDataService copy differs from its source : " + to;
        return false;
    }
    return true;
}

// Makes `to` the same symbolic link as `from` (its target text unchanged), replacing what is there.
bool copySymLink(const QString& from, const QString& to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path source = fs::u8path(from.toStdString());
    const fs::path target = fs::u8path(to.toStdString());
    if (fs::is_symlink(fs::symlink_status(target, error)) || QFileInfo(to).isFile()) {
        QFile::remove(to);
    }
    fs::copy_symlink(source, target, error);
    if (error) {
        qDebug().noquote() << "CopyUserDataService cannot copy the link " + from + " : "
                + QString::fromStdString(error.message());
        return false;
    }
    const fs::path sourceTarget = fs::read_symlink(source, error);
    if (error) {
        return false;
    }
    const fs::path copiedTarget = fs::read_symlink(target, error);
    return !error && copiedTarget == sourceTarget;
}

// True when both paths exist and name the same file or folder: the same device and inode, whatever the paths say
// (a bind mount, or a link to a folder on the way). Links at the end of the paths are followed.
bool sameEntry(const QString& first, const QString& second)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const bool same = fs::equivalent(fs::u8path(first.toStdString()), fs::u8path(second.toStdString()), error);
    return !error && same;
}

// True when `copy` is the very entry `original` is, not a copy of it. A link is compared by the folder it lies in
// (two links to one file are still two links).
bool isSameEntryAsCopy(const QString& original, const QString& copy)
{
    if (QFileInfo(original).isSymLink()) {
        return sameEntry(QFileInfo(original).path(), QFileInfo(copy).path())
            && QFileInfo(original).fileName() == QFileInfo(copy).fileName();
    }
    return sameEntry(original, copy);
}

// True when `folder` is the folder `tree` or one at any depth below it, whatever the paths say (a link or a bind
// mount on the way): removing `tree` would take it along. Links inside the tree are not followed, as the removal
// does not follow them.
bool liesInTree(const QString& folder, const QString& tree)
{
    if (sameEntry(folder, tree)) {
        return true;
    }
    QDirIterator folders(tree, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString below = folders.next();
        if (!QFileInfo(below).isSymLink() && sameEntry(folder, below)) {
            return true;
        }
    }
    return false;
}

// The canonical form of an existing path, or its clean absolute form.
QString canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
}

} // namespace

CopyUserDataService::CopyUserDataService(AppConfigService* config, const QString& newPath)
    : m_config(config)
    , m_newPath(newPath.isEmpty() ? newPath : QDir::cleanPath(QFileInfo(newPath).absoluteFilePath()))
{ }

CopyUserDataService::~CopyUserDataService()
{
    if (m_started) {
        --g_runningMoves;
    }
}

bool CopyUserDataService::isMoveRunning()
{
    return g_runningMoves.load() > 0;
}

CopyUserDataService::Refusal CopyUserDataService::checkTarget(const QString& current, const QString& target)
{
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        return Refusal::Missing;
    }
    if (target.contains(QLatin1Char('?'))) {
        return Refusal::Delimiter;
    }
    const QString from = canonical(current);
    const QString to = canonical(target);
    if (to == from || to.startsWith(from.endsWith(QLatin1Char('/')) ? from : from + QLatin1Char('/'))) {
        return Refusal::InsideCurrent;
    }
    // The same folder, or one inside it, under another path (a bind mount): the paths differ, the inodes do not.
    for (QString folder = to; !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        if (sameEntry(folder, current)) {
            return Refusal::InsideCurrent;
        }
        if (folder == QFileInfo(folder).path()) {
            break; // the root
        }
    }
    // A target, or its "reader" folder, that is the current "reader" folder or lies in it (a link back to it) would
    // be copied onto itself, or removed with the old tree.
    const QString readerFolder = QString::fromLatin1(kReaderFolder);
    if (liesInTree(target, current + readerFolder) || liesInTree(target + readerFolder, current + readerFolder)) {
        return Refusal::InsideCurrent;
    }
    return Refusal::None;
}

bool CopyUserDataService::copyData()
{
    m_source = AppConfigService::storageLocation();
    const Refusal refusal = checkTarget(m_source, m_newPath);
    m_dataChecked = refusal == Refusal::None;
    if (!m_dataChecked) {
        qDebug().noquote() << "CopyUserDataService::copyData target refused : " + m_newPath;
        return false;
    }
    emit init(1);
    return true;
}

bool CopyUserDataService::copyBooks()
{
    m_booksCopied = m_dataChecked && copyFolder(QString::fromLatin1(kBooksFolder));
    return m_booksCopied;
}

bool CopyUserDataService::copyCovers()
{
    m_coversCopied = m_dataChecked && copyFolder(QString::fromLatin1(kCoversFolder));
    return m_coversCopied;
}

bool CopyUserDataService::copyFolder(const QString& subFolder, bool lateOnly)
{
    const QString source = m_source + subFolder;
    const QString target = m_newPath + subFolder;
    if (!QDir().mkpath(target)) {
        qDebug().noquote() << "CopyUserDataService cannot create " + target;
        return false;
    }
    if (sameEntry(source, target)) {
        qDebug().noquote() << "CopyUserDataService the target folder is the source folder itself : " + target;
        return false;
    }
    // Copies inside the old tree would go with it.
    if (liesInTree(target, m_source + QString::fromLatin1(kReaderFolder))) {
        qDebug().noquote() << "CopyUserDataService the target folder lies in the old tree : " + target;
        return false;
    }
    // Every entry at every depth, hidden ones included; links are listed, never followed.
    QStringList names;
    const QDir sourceDir(source);
    QDirIterator entries(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        names << sourceDir.relativeFilePath(entries.next());
    }
    // A folder sorts before its contents.
    std::sort(names.begin(), names.end());
    QSet<QString> copiedSources;
    if (lateOnly) {
        for (const QPair<QString, QString>& copy : qAsConst(m_copies)) {
            copiedSources.insert(copy.first);
        }
    }
    int count = 0;
    for (const QString& name : names) {
        const QFileInfo info(source + name);
        if (info.isSymLink() || (info.isFile() && !info.isDir())) {
            ++count;
        }
    }
    if (!lateOnly) {
        emit init(count);
    }

    const bool logCopies = subFolder == QLatin1String(kBooksFolder);
    int copied = 0;
    for (const QString& name : names) {
        const QString from = source + name;
        const QString to = target + name;
        const QFileInfo info(from);
        if (lateOnly && copiedSources.contains(from)) {
            continue;
        }
        // Copying an entry onto itself would "verify" and then lose it with the old tree.
        if (isSameEntryAsCopy(from, to)) {
            qDebug().noquote() << "CopyUserDataService the target is the source itself : " + to;
            return false;
        }
        if (info.isSymLink()) {
            if (!QDir().mkpath(QFileInfo(to).path()) || !copySymLink(from, to)) {
                return false;
            }
        } else if (info.isDir()) {
            if (!QDir().mkpath(to)) {
                qDebug().noquote() << "CopyUserDataService cannot create " + to;
                return false;
            }
            continue;
        } else if (info.isFile()) {
            if (logCopies) {
                qDebug().noquote() << "sourceFileName : " + from + " destFileName : " + to;
            }
            if (!QDir().mkpath(QFileInfo(to).path()) || !copyVerified(from, to)) {
                return false;
            }
        } else {
            qDebug().noquote() << "CopyUserDataService skips what is no file, folder or link : " + from;
            continue;
        }
        m_copies.append(qMakePair(from, to));
        if (lateOnly) {
            qDebug().noquote() << "CopyUserDataService copied a late arrival : " + from;
            continue;
        }
        emit progress(++copied);
    }
    return true;
}

bool CopyUserDataService::switchLocation()
{
    if (!m_booksCopied || !m_coversCopied) {
        return false;
    }
    m_switched = m_config->setStorageLocation(m_newPath);
    return m_switched;
}

bool CopyUserDataService::removeOldFiles()
{
    if (!m_switched) {
        return false;
    }
    // A book or cover stored in the old folders after they were copied (before the switch) moves as well.
    if (!copyFolder(QString::fromLatin1(kBooksFolder), true) || !copyFolder(QString::fromLatin1(kCoversFolder), true)) {
        qDebug().noquote() << "CopyUserDataService keeps the old files: a late arrival could not be copied";
        return false;
    }
    // Nothing is removed that is not safe elsewhere: every copy must still be there and be another entry than its
    // source (the target may have become the source under another path since it was checked).
    const QString readerFolder = QString::fromLatin1(kReaderFolder);
    if (sameEntry(m_source + readerFolder, m_newPath + readerFolder)) {
        qDebug().noquote() << "CopyUserDataService keeps the old files: the new folder is the old one : " + m_newPath;
        return false;
    }
    QSet<QString> copyFolders;
    for (const QPair<QString, QString>& copy : qAsConst(m_copies)) {
        const QFileInfo copied(copy.second);
        if ((!copied.exists() && !copied.isSymLink()) || isSameEntryAsCopy(copy.first, copy.second)) {
            qDebug().noquote() << "CopyUserDataService keeps the old files: no separate copy of " + copy.first;
            return false;
        }
        copyFolders.insert(copied.path());
    }
    // Nor may a copy lie in the tree that goes.
    for (const QString& folder : qAsConst(copyFolders)) {
        if (liesInTree(folder, m_source + readerFolder)) {
            qDebug().noquote() << "CopyUserDataService keeps the old files: copies lie in the old tree : " + folder;
            return false;
        }
    }
    const bool removed = QDir(m_source + QString::fromLatin1(kReaderFolder)).removeRecursively();
    // The reader writes the template again when it needs it.
    QFile::remove(m_source + QString::fromLatin1(kTemplateFile));
    if (!removed) {
        qDebug().noquote() << "CopyUserDataService cannot remove every old file below " + m_source;
    }
    return removed;
}

bool CopyUserDataService::finishMove()
{
    if (!switchLocation()) {
        return false;
    }
    const bool removed = removeOldFiles();
    emit result(removed);
    return removed;
}

void CopyUserDataService::start(QThreadPool* pool)
{
    m_started = true;
    ++g_runningMoves;
    pool->start([this, pool] {
        bool ok = copyData();
        emit stepFinished(CopyDataStep, ok);
        if (ok) {
            ok = copyBooks();
            emit stepFinished(CopyBooksStep, ok);
        }
        if (ok) {
            ok = copyCovers();
            emit stepFinished(CopyCoversStep, ok);
        }
        if (!ok) {
            deleteLater();
            return;
        }
        // The settings are written on the interface thread.
        QMetaObject::invokeMethod(
            this, [this, pool] { finishOnInterfaceThread(pool); }, Qt::QueuedConnection);
    });
}

void CopyUserDataService::finishOnInterfaceThread(QThreadPool* pool)
{
    if (!switchLocation()) {
        emit result(false);
        emit stepFinished(FinishMoveStep, false);
        deleteLater();
        return;
    }
    pool->start([this] {
        const bool removed = removeOldFiles();
        emit result(removed);
        emit stepFinished(FinishMoveStep, removed);
        deleteLater();
    });
}
