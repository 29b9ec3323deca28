#ifndef READCORE_VIDIVUVO_SERVICE_CONFIRMFILESERVICE_H
#define READCORE_VIDIVUVO_SERVICE_CONFIRMFILESERVICE_H

#include <memory>

#include <QObject>
#include <QRunnable>
#include <QString>

#include "VidivuVO/service/SevenFile.h"
#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/service/FileEntity.h"

// A book task: tells the web service that the entity's file is stored in the cloud as `stored`
// ("/api/book/v1/confirm" with the entity's bookId, the object's name as "md5FileName" and its size; the hash is
// not sent). On success the entity counts as uploaded as the reply says, the current user's storage figures
// follow the reply (written on the interface thread, which owns the current user, and only while the user whose
// token asked is still the current one) and the entity's row is updated. Lifetime and threads as every request task
// (see FileStorageService): it answers exactly once, then the request deletes it.
class ConfirmFileService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // Takes ownership of `stored` (null is not allowed). `entity` is borrowed and must outlive the task.
    ConfirmFileService(SevenFile* stored, FileEntity* entity, const QString& token);
    ~ConfirmFileService() override;

    void run() override;
    // "data" an object: the entity's isUpLoad ("isUpload") takes the reply's value (under libraryMutex), the row is
    // updated, then confirmFileSuccess; the current user's totalSize, freeSize and usedSize take the reply's values
    // on the interface thread, queued before that signal. "data" not an
    // object: confirmFileFail(entity, "data format error !!").
    void onSuccess(const QByteArray& reply) override;
    // confirmFileFail(entity, message).
    void onFail(int code, const QString& message) override;

signals:
    void confirmFileSuccess(FileEntity* entity);
    void confirmFileFail(FileEntity* entity, QString message);

private:
    const std::unique_ptr<SevenFile> m_stored;
    FileEntity* const m_entity; // not owned
    const QString m_token;
};

#endif // READCORE_VIDIVUVO_SERVICE_CONFIRMFILESERVICE_H
