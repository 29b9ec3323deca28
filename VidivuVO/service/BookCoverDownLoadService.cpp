/*
 * Finds the library's books whose covers still need fetching, marks them under libraryMutex and
 * queues one task per book on CoverDownLoadQueue. Each task rereads the book's cover address when
 * it runs and downloads into the cover folder with itself as listener. On success it rewrites the
 * book and its table row, then tells the queue it ended. The book is held through a QPointer, so a
 * deleted book reads as null under libraryMutex and is skipped at every step.
 */
#include "VidivuVO/service/BookCoverDownLoadService.h"

#include <memory>

#include <QDebug>
#include <QDir>
#include <QList>
#include <QMutexLocker>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/CoverDownLoadQueue.h"
#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FilePathHelpers.h"
#include "qtreader/common/src/service/User.h"

// Allocated and never deleted, so this mutex is never destroyed.
QMutex& coverDownLoadMutex = *new QMutex;

namespace {

const int kCoverNotLocal = 2;
const int kCoverDownloading = 5;
const int kCoverLocal = 1;

} // namespace

void startCoverDownLoad()
{
    QList<FileEntity*> taken;
    QList<QString> addresses;
    {
        // The book is marked as downloading while the lock is held, so a second call cannot queue
        // the same book again.
        QMutexLocker lock(&libraryMutex);
        for (FileEntity* book : userBookList) {
            if (book->isDownLoad == 0 && book->coverStatus == kCoverNotLocal) {
                book->coverStatus = kCoverDownloading;
                taken << book;
                addresses << book->coverPath;
            }
        }
    }
    if (taken.isEmpty()) {
        return;
    }
    // Stored cover paths are "/reader/btp/<name>", relative to the storage folder.
    const QString subPath = QStringLiteral("/reader/btp");
    const QString folder = userFilePath(subPath);
    // When the folder is missing, the taken books keep the downloading status and nothing is
    // queued.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qDebug().noquote() << "startCoverDownLoad no cover folder : " + subPath;
        return;
    }
    const QString coverFolder = folder + getPathSeparator();
    for (int i = 0; i < taken.size(); ++i) {
        if (addresses[i].isEmpty()) {
            continue;
        }
        const QString name = getFileName(addresses[i]);
        if (!BookCoverDownLoadService::isPlainFileName(name)) {
            qDebug().noquote() << "startCoverDownLoad cover name refused : " + name;
            continue;
        }
        auto* task = new BookCoverDownLoadService(coverFolder, subPath, taken[i]);
        // The queue deletes the task after its last signal; the runner does not.
        task->setAutoDelete(false);
        CoverDownLoadQueue::instance().enqueue(task);
    }
}

BookCoverDownLoadService::BookCoverDownLoadService(const QString& coverFolder, const QString& subPath, FileEntity* book)
    : m_coverFolder(coverFolder)
    , m_subPath(subPath)
    , m_book(book)
{ }

bool BookCoverDownLoadService::isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1String(".."))
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

void BookCoverDownLoadService::run()
{
    QString address;
    {
        QMutexLocker lock(&libraryMutex);
        // A deleted book leaves the address empty, and the name check below refuses an empty name.
        if (m_book != nullptr) {
            address = m_book->coverPath;
        }
    }
    const QString name = getFileName(address);
    if (!isPlainFileName(name)) {
        // The book was deleted, or a sync changed its cover address, since the task was queued.
        qDebug().noquote() << "BookCoverDownLoadService cover name refused : " + name;
        CoverDownLoadQueue::instance().taskEnded(this);
        return;
    }
    // Kept for onSuccess, which builds the stored cover path from it.
    m_name = name;
    const QString path = m_coverFolder + name;
    FileEntityService service;
    service.downLoadFile(address, path, this);
}

void BookCoverDownLoadService::onProgress(qint64 done, qint64 total)
{
    Q_UNUSED(total)
    qDebug() << "BookCoverDownLoadService::onProgress : " << done;
}

void BookCoverDownLoadService::onSuccess(const QByteArray& reply)
{
    Q_UNUSED(reply)
    std::unique_ptr<FileEntity> row;
    QString userId;
    {
        QMutexLocker lock(&libraryMutex);
        if (m_book != nullptr) {
            // The row copy is taken under libraryMutex. The database write then runs without
            // holding the library lock.
            m_book->coverPath = m_subPath + getPathSeparator() + m_name;
            m_book->coverStatus = kCoverLocal;
            row = bookRowCopy(*m_book);
            userId = currentUser()->userId;
        }
    }
    // A book deleted during the download leaves no row, so nothing is written, but success is
    // still emitted.
    if (row) {
        QMutexLocker lock(&coverDownLoadMutex);
        BookDatabase().updateBookByUserId(row.get(), userId); // a failure is logged by the table
    }
    emit success();
    // Last step: the queue may delete the task here, so nothing follows.
    CoverDownLoadQueue::instance().taskEnded(this);
}

void BookCoverDownLoadService::onFail(int code, const QString& message)
{
    emit fail(code, message);
    CoverDownLoadQueue::instance().taskEnded(this);
}
