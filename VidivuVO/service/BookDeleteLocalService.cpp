/*
 * Deletes a book's local copy, choosing a path by the book's isUpLoad and isDownLoad flags read
 * under libraryMutex. A book only on the server finishes at once. A book only on this machine is
 * handed whole to BookDeleteService, started on this object's thread with this object relaying its
 * signals. Any other book loses its downloaded flag, gets its row updated and has its file
 * removed.
 */
#include "VidivuVO/service/BookDeleteLocalService.h"

#include <memory>

#include <QMetaType>
#include <QMutexLocker>
#include <QThreadPool>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/BookDeleteService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/User.h"

BookDeleteLocalService::BookDeleteLocalService(User* user, FileEntity* book, QThreadPool* pool)
    : m_user(user)
    , m_book(book)
    , m_pool(pool)
{
    // The list crosses threads in queued signals, so its type is registered by name.
    qRegisterMetaType<QList<FileEntity*>*>("QList<FileEntity*>*");
}

BookDeleteLocalService::~BookDeleteLocalService()
{
    // The list is made only on the local-only path and outlives the delete task; otherwise it is
    // null and deleting it does nothing.
    delete m_deleteList;
}

void BookDeleteLocalService::run()
{
    int isUpLoad = 0;
    int isDownLoad = 0;
    std::unique_ptr<FileEntity> row;
    {
        QMutexLocker lock(&libraryMutex);
        isUpLoad = m_book->isUpLoad;
        isDownLoad = m_book->isDownLoad;
        // The flags are copied so the branches below run without the lock. The flag clear and the
        // row copy happen only for the last path, still under the lock.
        if (!(isUpLoad == 1 && isDownLoad == 0) && !(isUpLoad == 0 && isDownLoad == 1)) {
            m_book->isDownLoad = 0;
            row = bookRowCopy(*m_book);
        }
    }
    if (isUpLoad == 1 && isDownLoad == 0) {
        emit deleteLocalBookFinish(m_book);
        return;
    }
    if (isUpLoad == 0 && isDownLoad == 1) {
        // Started from the interface thread's object: the task's signals reach this object's slots there.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_deleteList = new QList<FileEntity*> {m_book};
                auto* task = new BookDeleteService(m_user, m_deleteList);
                connect(task, &BookDeleteService::deleteBookFinish, this, &BookDeleteLocalService::deleteBookFinish);
                connect(task, &BookDeleteService::deleteBookFail, this, &BookDeleteLocalService::deleteBookFail);
                task->setAutoDelete(false);
                m_pool->start(task);
            },
            Qt::QueuedConnection);
        return;
    }
    // For example, a book with isUpLoad 1 and isDownLoad 1 reaches here with the flag already
    // cleared. A row without a user takes the task's user.
    const QString userId = row->userId.isEmpty() ? m_user->userId : row->userId;
    row->userId = userId;
    BookDatabase().updateBookByUserId(row.get(), userId);
    static_cast<void>(deleteLocalBookFile(row.get())); // a missing or shared file stays
    emit deleteLocalBookFinish(m_book);
}

void BookDeleteLocalService::deleteBookFinish(QList<FileEntity*>* books)
{
    Q_UNUSED(books)
    // The delete took the row, the library entry and the file (unless shared) already.
    emit deleteLocalBookFinish(m_book);
}

void BookDeleteLocalService::deleteBookFail(QList<FileEntity*>* books, const QString& message)
{
    Q_UNUSED(books)
    emit deleteLocalBookFail(m_book, message);
}
