/*
 * Drives the upload of a list of books through thread-pool tasks and turns their queued replies
 * into per-book signals. checkFileStorageSapce() starts one storage check for the whole list. Its
 * finish slot starts an existence check for each book: a missing object leads to a transfer task,
 * and an existing or freshly transferred object goes to a confirmation task. Every task reports
 * back through slots on this object's thread. Transfers name their book only by id, so
 * m_entityById, filled once in the constructor, maps each id back to its book for progress,
 * success and failure.
 */
#include "VidivuVO/service/MultiFileUpLoadService.h"

#include <QDebug>
#include <QMutexLocker>

#include "VidivuVO/service/ConfirmFileService.h"
#include "VidivuVO/service/FileExistService.h"
#include "VidivuVO/service/FileStorageService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/QINiuUpLoadService.h"
#include "qtreader/common/src/service/User.h"

MultiFileUpLoadService::MultiFileUpLoadService(const QList<FileEntity*>& entities, User* user, QThreadPool* pool,
                                               QObject* parent)
    : QObject(parent)
    , m_entities(entities)
    , m_user(user)
    , m_pool(pool)
{
    // Registered so the list and the stage can cross from pool threads to this object's thread in
    // queued signals.
    qRegisterMetaType<QList<FileEntity*>>("QList<FileEntity*>");
    qRegisterMetaType<FileEntity::UploadStage>("FileEntity::UploadStage");
    // Book ids are read under the library's lock; with a duplicate id, QMap::insert lets the later
    // book replace the earlier one in the map.
    QMutexLocker lock(&libraryMutex);
    for (FileEntity* entity : m_entities) {
        m_entityById.insert(entity->bookId, entity);
    }
}

// Each book is marked as in the storage check before the pool is looked at, so with no pool the
// books stay at that stage and nothing else is reported.
void MultiFileUpLoadService::checkFileStorageSapce()
{
    for (FileEntity* entity : m_entities) {
        emit uploadStage(FileEntity::UploadStorageCheck, entity);
    }
    // m_pool is a QPointer, so a pool deleted after construction reads as null here and the step
    // only logs.
    if (m_pool.isNull()) {
        qDebug() << m_tag << "upLoadThreadPool is nullptr";
        return;
    }
    // One task checks the space for all books together; with auto-deletion off, the pool does not
    // free it when run() returns.
    auto* task = new FileStorageService(m_user->userToken, m_entities);
    task->setAutoDelete(false);
    connect(task, qOverload<bool, QList<FileEntity*>>(&FileStorageService::finish), this,
            &MultiFileUpLoadService::checkFileStorageSapceFinish);
    connect(task, &FileStorageService::fail, this, &MultiFileUpLoadService::checkFileStorageSapceFail);
    m_pool->start(task);
}

// With ok false the whole list fails at once with no message to show; otherwise each returned book
// starts its own existence check, and from then on books proceed independently and finish in any
// order.
void MultiFileUpLoadService::checkFileStorageSapceFinish(bool ok, QList<FileEntity*> entities)
{
    if (!ok) {
        emit failFileList(entities, false, QString());
        return;
    }
    for (FileEntity* entity : entities) {
        upLoadFile(entity);
    }
}

void MultiFileUpLoadService::checkFileStorageSapceFail(QString message)
{
    emit fail(nullptr, true, message);
}

// Per book: an existing object goes on to confirmation, a missing one to the transfer, and an
// error to fail() with its message.
void MultiFileUpLoadService::upLoadFile(FileEntity* entity)
{
    emit uploadStage(FileEntity::UploadExistenceCheck, entity);
    if (m_pool.isNull()) {
        qDebug() << m_tag << "upLoadThreadPool is nullptr, please run set setUpLoadThreadPool";
        return;
    }
    auto* task = new FileExistService(m_user->userToken, entity);
    task->setAutoDelete(false);
    connect(task, &FileExistService::fileExist, this, &MultiFileUpLoadService::fileExist);
    connect(task, &FileExistService::fileNotExist, this, &MultiFileUpLoadService::fileNotExist);
    connect(task, &FileExistService::error, this, &MultiFileUpLoadService::failWithMessage);
    m_pool->start(task);
}

void MultiFileUpLoadService::fileNotExist(QString cloudName, FileEntity* entity)
{
    emit uploadStage(FileEntity::UploadTransferStarted, entity);
    if (m_pool.isNull()) {
        qDebug() << m_tag << "upLoadThreadPool is nullptr";
        return;
    }
    // Path and id are copied under the lock, so the transfer task works on these copies and the
    // token, not on the book.
    QString localPath;
    qint64 bookId = 0;
    {
        QMutexLocker lock(&libraryMutex);
        localPath = userFilePath(entity->bookPath);
        bookId = entity->bookId;
    }
    qDebug() << m_tag << "fileNotExist bookId :" << bookId;
    auto* task = new QINiuUpLoadService(bookId, localPath, cloudName, m_user->userToken);
    // The transfer has ended, and emitted its last signal, when run() returns: the pool frees it then.
    task->setAutoDelete(true);
    connect(task, &QINiuUpLoadService::upLoadProgress, this, &MultiFileUpLoadService::fileUpLoadProgress);
    connect(task, &QINiuUpLoadService::upLoadSuccess, this, &MultiFileUpLoadService::fileUpLoadSuccess);
    connect(task, &QINiuUpLoadService::upLoadFail, this, &MultiFileUpLoadService::fileUpLoadFail);
    m_pool->start(task);
}

void MultiFileUpLoadService::fileExist(SevenFile* stored, FileEntity* entity)
{
    confirmFile(stored, entity);
}

// An id missing from the map makes QMap::value return a null book, which the signal then carries.
void MultiFileUpLoadService::fileUpLoadFail(qlonglong bookId, QString message)
{
    qDebug() << m_tag << "fileUpLoadFail bookId :" << bookId;
    emit fail(m_entityById.value(bookId), true, message);
}

void MultiFileUpLoadService::fileUpLoadProgress(qlonglong done, qlonglong total, qlonglong bookId)
{
    emit progress(done, total, m_entityById.value(bookId));
}

void MultiFileUpLoadService::fileUpLoadSuccess(SevenFile* stored, qlonglong bookId)
{
    qDebug() << m_tag << "fileUpLoadSuccess bookId :" << bookId;
    // A null book from an unknown id is caught by confirmFile, which then frees the record.
    confirmFile(stored, m_entityById.value(bookId));
}

void MultiFileUpLoadService::confirmFileSuccess(FileEntity* entity)
{
    emit success(entity);
}

void MultiFileUpLoadService::failWithMessage(FileEntity* entity, const QString& message)
{
    emit fail(entity, true, message);
}

// Takes ownership of the record: it is freed here when there is no pool or no book, and otherwise
// handed to the confirmation task.
void MultiFileUpLoadService::confirmFile(SevenFile* stored, FileEntity* entity)
{
    if (m_pool.isNull() || entity == nullptr) {
        qDebug() << m_tag << "upLoadThreadPool is nullptr";
        delete stored;
        return;
    }
    auto* task = new ConfirmFileService(stored, entity, m_user->userToken);
    task->setAutoDelete(false);
    connect(task, &ConfirmFileService::confirmFileSuccess, this, &MultiFileUpLoadService::confirmFileSuccess);
    connect(task, &ConfirmFileService::confirmFileFail, this, &MultiFileUpLoadService::failWithMessage);
    m_pool->start(task);
}
