#ifndef READCORE_VIDIVUVO_SERVICE_MULTIFILEUPLOADSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_MULTIFILEUPLOADSERVICE_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include "VidivuVO/service/SevenFile.h"
#include "qtreader/common/src/service/FileEntity.h"

class User;

// Uploads the files of several books: one storage check for the whole list, then per book the existence check,
// the transfer when the object is not stored yet, and the confirmation, as SingleFileUpLoadService does for one.
// The transfers report by book id; the books are found again in a map by id.
//
// Reports: uploadStage 1 for every book, then per book uploadStage 2, (3 and progress), and success or
// fail(book, true, message). Before the per-book steps: fail(null, true, message) when the storage check fails,
// failFileList(books, false, "") when the cloud space is too small.
//
// Lifetime: created on the interface thread; its creator deletes it once every book has reported (nothing in the
// program creates one yet). Threads and the pool as SingleFileUpLoadService.
class MultiFileUpLoadService : public QObject
{
    Q_OBJECT
public:
    // The books (registered ones, with distinct ids) and the user are borrowed and outlive the service.
    MultiFileUpLoadService(const QList<FileEntity*>& entities, User* user, QThreadPool* pool,
                           QObject* parent = nullptr);

    void checkFileStorageSapce();

signals:
    void success(FileEntity* entity);
    void progress(qlonglong done, qlonglong total, FileEntity* entity);
    void failFileList(QList<FileEntity*> entities, bool showMessage, QString message);
    void fail(FileEntity* entity, bool showMessage, QString message);
    void uploadStage(FileEntity::UploadStage stage, FileEntity* entity);

private slots:
    void checkFileStorageSapceFinish(bool ok, QList<FileEntity*> entities);
    void checkFileStorageSapceFail(QString message);
    void fileNotExist(QString cloudName, FileEntity* entity);
    void fileExist(SevenFile* stored, FileEntity* entity);
    void fileUpLoadFail(qlonglong bookId, QString message);
    void fileUpLoadProgress(qlonglong done, qlonglong total, qlonglong bookId);
    void fileUpLoadSuccess(SevenFile* stored, qlonglong bookId);
    void confirmFileSuccess(FileEntity* entity);
    void failWithMessage(FileEntity* entity, const QString& message);

private:
    void upLoadFile(FileEntity* entity);
    void confirmFile(SevenFile* stored, FileEntity* entity);

    const QList<FileEntity*> m_entities; // not owned
    QMap<qint64, FileEntity*> m_entityById; // fixed after construction
    User* const m_user; // not owned
    QPointer<QThreadPool> m_pool;
    const QString m_tag = QStringLiteral("MultiFileUpLoadService ");
};

#endif // READCORE_VIDIVUVO_SERVICE_MULTIFILEUPLOADSERVICE_H
