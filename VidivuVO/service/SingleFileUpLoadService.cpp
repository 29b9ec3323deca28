/*
 * Runs one book through adding, an optional storage check, an optional existence check, the
 * transfer and the confirmation. Each step is a task on the shared pool, and its queued reply
 * starts the next step on this object's thread. addBook() records which checks to run; its reply
 * swaps m_entity for the book the server returned, and later steps work on that book.
 * reUpLoadFile() and a disabled existence check go straight to the transfer under the book's
 * derived cloud name.
 */
#include "VidivuVO/service/SingleFileUpLoadService.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

#include "VidivuVO/service/ConfirmFileService.h"
#include "VidivuVO/service/FileAddService.h"
#include "VidivuVO/service/FileExistService.h"
#include "VidivuVO/service/FileStorageService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/QINiuUpLoadService.h"
#include "qtreader/common/src/service/User.h"

SingleFileUpLoadService::SingleFileUpLoadService(FileEntity* entity, User* user, QThreadPool* pool, QObject* parent)
    : QObject(parent)
    , m_entity(entity)
    , m_user(user)
    , m_pool(pool)
{
    // Stages may reach their receiver queued.
    qRegisterMetaType<FileEntity::UploadStage>("FileEntity::UploadStage");
}

// m_pool is a QPointer, so a pool deleted later reads as null, and each step then logs and stops.
void SingleFileUpLoadService::setUpLoadThreadPool(QThreadPool* pool)
{
    m_pool = pool;
}

void SingleFileUpLoadService::addBook(bool checkStorage, bool checkExistence)
{
    // The flags are stored before any early return so that the add reply can pick the next step;
    // m_added is the mark that addBookFinish checks.
    m_checkStorage = checkStorage;
    m_checkExistence = checkExistence;
    m_added = true;
    // A null book fails at once with a message; a missing pool only logs, and no signal follows.
    if (m_entity == nullptr) {
        emit fail(nullptr, true, QCoreApplication::translate("SingleFileUpLoadService", "None add file"));
        return;
    }
    if (m_pool.isNull()) {
        qDebug() << m_tag << "upLoadThreadPool is nullptr";
        return;
    }
    int categoryId = 0;
    {
        QMutexLocker lock(&libraryMutex);
        categoryId = m_entity->categoryId;
    }
    auto* task = new FileAddService(m_user->userId, m_user->userToken, categoryId, m_entity);
    task->setAutoDelete(false);
    // The lambda drops the trailing qlonglong so the four-argument overload reaches the
    // three-argument slot.
    connect(task, qOverload<FileEntity*, QObject*, QString, qlonglong>(&FileAddService::addBookFinish), this,
            [this](FileEntity* added, QObject* sender, const QString& message, qlonglong) {
                addBookFinish(added, sender, message);
            });
    connect(task, &FileAddService::addBookFail, this, &SingleFileUpLoadService::addBookFail);
    m_pool->start(task);
}

void SingleFileUpLoadService::addBookFinish(FileEntity* added, QObject* sender, QString message)
{
    Q_UNUSED(sender)
    Q_UNUSED(message)
    if (!m_added) {
        return;
    }
    // Receivers get both the added and the given book; from here on m_entity is the added one, so
    // later steps and entityBookId use it.
    FileEntity* given = m_entity;
    m_entity = added;
    emit addBookFinish(added, given);
    // Example: addBook(false, false) skips both checks and transfers directly. With addBook(true,
    // false), the storage reply decides instead, and a non-null book still gets the existence
    // check.
    if (m_checkStorage) {
        checkFileStorageSapce();
    } else {
        upLoadFile(m_checkExistence);
    }
}

void SingleFileUpLoadService::addBookFail(QObject* sender, QString message)
{
    Q_UNUSED(sender)
    failWithMessage(m_entity, message);
}

void SingleFileUpLoadService::checkFileStorageSapce()
{
    emit uploadStage(FileEntity::UploadStorageCheck, m_entity);
    if (m_pool.isNull()) {
        qDebug() << m_tag << "upLoadThreadPool is nullptr";
        return;
    }
    auto* task = new FileStorageService(m_user->userToken, m_entity);
    task->setAutoDelete(false);
    connect(task, qOverload<bool, FileEntity*>(&FileStorageService::finish), this,
            &SingleFileUpLoadService::checkFileStorageSapceFinish);
    connect(task, &FileStorageService::fail, this, &SingleFileUpLoadService::checkFileStorageSapceFail);
    m_pool->start(task);
}

void SingleFileUpLoadService::reUpLoadFile()
{
    // Skips both checks and transfers again under the name derived from the current book.
    fileNotExist(entityCloudName(), m_entity);
}

void SingleFileUpLoadService::upLoadFile(bool checkExistence)
{
    if (!checkExistence) {
        qDebug() << m_tag << "forceUpLoadFile";
        fileNotExist(entityCloudName(), m_entity);
        return;
    }
    qDebug() << m_tag << "upLoadFile ";
    emit uploadStage(FileEntity::UploadExistenceCheck, m_entity);
    if (m_pool.isNull()) {
        qDebug() << m_tag << "upLoadThreadPool is nullptr, please run set setUpLoadThreadPool";
        return;
    }
    auto* task = new FileExistService(m_user->userToken, m_entity);
    task->setAutoDelete(false);
    connect(task, &FileExistService::fileExist, this, &SingleFileUpLoadService::fileExist);
    connect(task, &FileExistService::fileNotExist, this, &SingleFileUpLoadService::fileNotExist);
    connect(task, &FileExistService::error, this, &SingleFileUpLoadService::failWithMessage);
    m_pool->start(task);
}

void SingleFileUpLoadService::checkFileStorageSapceFinish(bool ok, FileEntity* entity)
{
    if (ok) {
        // The existence check runs only when the reply carries a book; a null book goes straight
        // to the transfer of m_entity.
        upLoadFile(entity != nullptr);
        return;
    }
    // The receiver deletes the service only after success or a failure with a message; this one it would leak.
    const QPointer<SingleFileUpLoadService> self(this);
    emit fail(entity, false, QString());
    if (!self.isNull()) {
        deleteLater();
    }
}

void SingleFileUpLoadService::checkFileStorageSapceFail(QString message)
{
    failWithMessage(m_entity, message);
}

void SingleFileUpLoadService::fileNotExist(QString cloudName, FileEntity* entity)
{
    qDebug() << m_tag << "fileNotExist bookId :" << entityBookId();
    emit uploadStage(FileEntity::UploadTransferStarted, entity);
    if (m_pool.isNull()) {
        qDebug() << m_tag << "upLoadThreadPool is nullptr";
        return;
    }
    QString localPath;
    qint64 bookId = 0;
    {
        // Path and id are copied under the library lock; the transfer task gets only these copies
        // and the token.
        QMutexLocker lock(&libraryMutex);
        localPath = userFilePath(entity->bookPath);
        bookId = entity->bookId;
    }
    auto* task = new QINiuUpLoadService(bookId, localPath, cloudName, m_user->userToken);
    // The transfer has ended, and emitted its last signal, when run() returns: the pool frees it then.
    task->setAutoDelete(true);
    connect(task, &QINiuUpLoadService::upLoadProgress, this, &SingleFileUpLoadService::fileUpLoadProgress);
    connect(task, &QINiuUpLoadService::upLoadSuccess, this, &SingleFileUpLoadService::fileUpLoadSuccess);
    connect(task, &QINiuUpLoadService::upLoadFail, this, &SingleFileUpLoadService::fileUpLoadFail);
    m_pool->start(task);
}

void SingleFileUpLoadService::fileExist(SevenFile* stored, FileEntity* entity)
{
    // The reported book is not used; the confirmation uses m_entity.
    Q_UNUSED(entity)
    qDebug() << m_tag << "fileExist bookId :" << entityBookId();
    confirmFile(stored);
}

void SingleFileUpLoadService::fileUpLoadFail(qlonglong bookId, QString message)
{
    // The id in transfer replies is ignored, since this service handles a single book.
    Q_UNUSED(bookId)
    qDebug() << m_tag << "fileUpLoadFail bookId :" << entityBookId();
    failWithMessage(m_entity, message);
}

void SingleFileUpLoadService::fileUpLoadProgress(qlonglong done, qlonglong total, qlonglong bookId)
{
    Q_UNUSED(bookId)
    qDebug() << m_tag << "fileUpLoadProgress bookId :" << entityBookId();
    emit progress(done, total, m_entity);
}

void SingleFileUpLoadService::fileUpLoadSuccess(SevenFile* stored, qlonglong bookId)
{
    Q_UNUSED(bookId)
    qDebug() << m_tag << "fileUpLoadSuccess bookId :" << entityBookId();
    qDebug() << m_tag << "fileExist bookId :" << entityBookId();
    confirmFile(stored);
}

void SingleFileUpLoadService::confirmFileSuccess(FileEntity* entity)
{
    qDebug() << m_tag << "confirmFileSuccess bookId :" << entityBookId();
    emit success(entity);
}

void SingleFileUpLoadService::failWithMessage(FileEntity* entity, const QString& message)
{
    emit fail(entity, true, message);
}

// Takes ownership of the record: it is freed here when there is no pool, and otherwise handed with
// m_entity to the confirmation task.
void SingleFileUpLoadService::confirmFile(SevenFile* stored)
{
    if (m_pool.isNull()) {
        qDebug() << m_tag << "upLoadThreadPool is nullptr";
        delete stored;
        return;
    }
    auto* task = new ConfirmFileService(stored, m_entity, m_user->userToken);
    task->setAutoDelete(false);
    connect(task, &ConfirmFileService::confirmFileSuccess, this, &SingleFileUpLoadService::confirmFileSuccess);
    connect(task, &ConfirmFileService::confirmFileFail, this, &SingleFileUpLoadService::failWithMessage);
    m_pool->start(task);
}

// cloudFileName reads the book, so it is called under the library lock like this service's other
// reads of it.
QString SingleFileUpLoadService::entityCloudName() const
{
    QMutexLocker lock(&libraryMutex);
    return cloudFileName(m_entity);
}

qint64 SingleFileUpLoadService::entityBookId() const
{
    QMutexLocker lock(&libraryMutex);
    // -1 stands for no book; the value only feeds the log lines.
    return m_entity != nullptr ? m_entity->bookId : -1;
}
