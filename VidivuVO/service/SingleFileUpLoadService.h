#ifndef READCORE_VIDIVUVO_SERVICE_SINGLEFILEUPLOADSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_SINGLEFILEUPLOADSERVICE_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include "VidivuVO/service/SevenFile.h"
#include "qtreader/common/src/service/FileEntity.h"

class User;

// Uploads one book's file to cloud storage through a chain of tasks on its pool: the storage check
// (FileStorageService), the existence check (FileExistService), the transfer (QINiuUpLoadService) when the object
// is not stored yet, and the confirmation (ConfirmFileService), which marks the book uploaded.
//
// Reports, in this order: uploadStage 1 (storage check), 2 (existence check), then either success (the object
// was stored already), or uploadStage 3, progress reports and success; or one fail at any point. fail's flag is
// true for a failure with a message to show, false (with an empty message) when the cloud space is too small.
//
// Lifetime: created on the interface thread, no parent; serves one upload. Its receiver deletes it after success
// or a fail with the flag true; after a fail with the flag false it deletes itself (deleteLater), since the
// receiver keeps nothing to delete it for. Each task of the chain is deleted by its request, or (the transfer) by
// the pool when its run() returns.
// Threads: lives on the interface thread; its slots run there, queued from the tasks' threads. The pool: a
// transfer blocks one of its threads for its whole length, so give uploads a pool of their own rather than the
// pool that runs synchronisation and icon tasks.
class SingleFileUpLoadService : public QObject
{
    Q_OBJECT
public:
    // `entity` and `user` (the current user, whose token every request uses) are borrowed and outlive the
    // service; `pool` runs the chain's tasks.
    SingleFileUpLoadService(FileEntity* entity, User* user, QThreadPool* pool, QObject* parent = nullptr);

    void setUpLoadThreadPool(QThreadPool* pool);

    // Registers the entity's file as a new book first (a one-entity FileAddService in the entity's own
    // category), then uploads the registered entity: with `checkStorage` from the storage check, else with
    // `checkExistence` from the existence check, else directly. addBookFinish(registered, given) comes first;
    // every later report carries the registered entity. Without an entity: fail(null, true, "None add file").
    void addBook(bool checkStorage, bool checkExistence);

    // Uploads the entity, starting with the storage check (stage 1).
    void checkFileStorageSapce();
    // Uploads the entity again under its cloud name, without the storage and existence checks (stage 3 first).
    void reUpLoadFile();
    // The existence check (stage 2), or with false a direct upload under the entity's cloud name.
    void upLoadFile(bool checkExistence);

signals:
    void success(FileEntity* entity);
    void progress(qlonglong done, qlonglong total, FileEntity* entity);
    void fail(FileEntity* entity, bool showMessage, QString message);
    void uploadStage(FileEntity::UploadStage stage, FileEntity* entity);
    // The library's new entity for the given one (which stays its starter's).
    void addBookFinish(FileEntity* added, FileEntity* given);

public slots:
    void addBookFail(QObject* sender, QString message);
    void addBookFinish(FileEntity* added, QObject* sender, QString message);
    void checkFileStorageSapceFinish(bool ok, FileEntity* entity);
    void checkFileStorageSapceFail(QString message);
    void fileNotExist(QString cloudName, FileEntity* entity);
    // Takes ownership of `stored`.
    void fileExist(SevenFile* stored, FileEntity* entity);
    void fileUpLoadFail(qlonglong bookId, QString message);
    void fileUpLoadProgress(qlonglong done, qlonglong total, qlonglong bookId);
    // Takes ownership of `stored`.
    void fileUpLoadSuccess(SevenFile* stored, qlonglong bookId);
    void confirmFileSuccess(FileEntity* entity);

private:
    void failWithMessage(FileEntity* entity, const QString& message);
    // Starts the confirmation of `stored` (owned from here on).
    void confirmFile(SevenFile* stored);
    qint64 entityBookId() const;
    QString entityCloudName() const;

    FileEntity* m_entity; // not owned
    User* const m_user; // not owned
    QPointer<QThreadPool> m_pool;
    bool m_added = false;
    bool m_checkStorage = true;
    bool m_checkExistence = true;
    const QString m_tag = QStringLiteral("SingleFileUpLoadService ");
};

#endif // READCORE_VIDIVUVO_SERVICE_SINGLEFILEUPLOADSERVICE_H
