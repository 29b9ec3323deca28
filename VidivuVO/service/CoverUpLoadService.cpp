/*
 * Uploads the covers of a list of books. run() collects each book's id and cover path under
 * libraryMutex and starts one QINiuUpLoadService per cover on the pool. Each successful upload
 * starts a BookUpdateCoverService that reports the stored name, and when that succeeds the book's
 * coverStatus becomes 2 and its row is written. Every outcome of a cover passes through
 * coverDone(), which counts m_pending down. Once run() has started every cover and the count
 * reaches zero, the service deletes itself.
 */
#include "VidivuVO/service/CoverUpLoadService.h"

#include <QDebug>
#include <QMutexLocker>
#include <QPair>
#include <QVector>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/BookUpdateCoverService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/QINiuUpLoadService.h"
#include "qtreader/common/src/service/User.h"

CoverUpLoadService::CoverUpLoadService(const QList<FileEntity*>& entities, const QString& token, QThreadPool* pool,
                                       QObject* parent)
    : QObject(parent)
    , m_token(token)
    , m_pool(pool)
    , m_entities(entities)
{ }

void CoverUpLoadService::run()
{
    // The paths are collected while libraryMutex is held, so the uploads themselves run without
    // holding it.
    QVector<QPair<qint64, QString>> covers;
    {
        QMutexLocker lock(&libraryMutex);
        for (FileEntity* entity : m_entities) {
            // An empty coverPath would name the storage folder itself.
            if (!entity->coverPath.isEmpty()) {
                covers.append({entity->bookId, userFilePath(entity->coverPath)});
            }
        }
    }
    QThreadPool* pool = m_pool.data();
    // Without a pool no cover starts and the count stays zero, so run() deletes the service at its
    // end.
    if (pool == nullptr) {
        qDebug() << "CoverUpLoadService upLoadThreadPool is nullptr";
        covers.clear();
    }
    {
        QMutexLocker lock(&m_mutex);
        // Set before any upload starts, and m_started stays false until all have started, so an
        // early coverDone() cannot delete the service mid-loop.
        m_pending = covers.size();
    }
    for (const auto& cover : covers) {
        const QString& local = cover.second;
        // The cloud name is the text after the last '/', e.g. "/a/b/c.jpg" gives "c.jpg"; with no
        // '/' lastIndexOf gives -1 and the whole path is used.
        const QString cloudName = local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
        auto* task = new QINiuUpLoadService(cover.first, local, cloudName, m_token);
        task->setAutoDelete(true);
        connect(task, &QINiuUpLoadService::upLoadSuccess, this, &CoverUpLoadService::upLoadSuccess);
        connect(task, &QINiuUpLoadService::upLoadProgress, this, &CoverUpLoadService::upLoadProgress);
        connect(task, &QINiuUpLoadService::upLoadFail, this, &CoverUpLoadService::upLoadFail);
        pool->start(task);
    }
    bool done = false;
    {
        QMutexLocker lock(&m_mutex);
        m_started = true;
        done = m_pending == 0;
    }
    if (done) {
        // The last thing run() does: the service may be gone as soon as the interface thread gets to it.
        deleteLater();
    }
}

void CoverUpLoadService::finish() { }

void CoverUpLoadService::upLoadFail(qlonglong bookId, QString message)
{
    emit fail(bookId, message);
    coverDone();
}

void CoverUpLoadService::upLoadSuccess(SevenFile* stored, qlonglong bookId)
{
    {
        QMutexLocker lock(&m_mutex);
        // The pool is checked and used under m_mutex.
        if (!m_pool.isNull()) {
            auto* task = new BookUpdateCoverService(m_token, stored->sevenFileName, bookId);
            task->setAutoDelete(false);
            connect(task, &BookUpdateCoverService::success, this, &CoverUpLoadService::updateServiceSuccess);
            connect(task, &BookUpdateCoverService::fail, this,
                    [this, bookId](int, const QString& message) { updateServiceFail(bookId, message); });
            m_pool->start(task);
        }
    }
    // stored is deleted here on every path, after its name was handed to the update task.
    delete stored;
    // The cover still counts as done when the update cannot be started.
    if (m_pool.isNull()) {
        updateServiceFail(bookId, QStringLiteral("upLoadThreadPool is nullptr"));
    }
}

void CoverUpLoadService::upLoadProgress(qlonglong done, qlonglong total, qlonglong bookId)
{
    emit progress(done, total, bookId);
}

void CoverUpLoadService::updateServiceFail(qlonglong bookId, QString message)
{
    emit fail(bookId, message);
    coverDone();
}

void CoverUpLoadService::updateServiceSuccess(qlonglong bookId)
{
    {
        QMutexLocker lock(&libraryMutex);
        // A book missing from the map by now is only reported as a success.
        FileEntity* book = userBookIdMap.value(bookId, nullptr);
        if (book != nullptr) {
            book->coverStatus = 2;
            // Under the lock: a sync on another thread may otherwise delete the book while its row is written.
            BookDatabase database;
            database.updateBookByUserId(book, currentUser()->userId);
        }
    }
    emit success(bookId);
    coverDone();
}

void CoverUpLoadService::coverDone()
{
    bool done = false;
    {
        QMutexLocker lock(&m_mutex);
        --m_pending;
        // With two covers, m_pending goes 2 → 1 → 0, and the second call deletes the service once
        // run() has set m_started.
        done = m_started && m_pending == 0;
    }
    if (done) {
        deleteLater();
    }
}
