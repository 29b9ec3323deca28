#ifndef READCORE_VIDIVUVO_SERVICE_FILESTORAGESERVICE_H
#define READCORE_VIDIVUVO_SERVICE_FILESTORAGESERVICE_H

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/service/FileEntity.h"

// A book task: asks the web service whether the user's cloud space holds the local files of one entity or of a
// list ("/api/book/v1/checkFileStorage" with their total size in bytes; a missing file counts 0).
//
// Lifetime (every request task): created with new on the interface thread, queued with auto-deletion off; run()
// sends the request with the task as its listener and returns at once, touching nothing of the task after that.
// The request deletes the task right after its one onSuccess or onFail, so the task answers exactly once and says
// everything through the signal it emits there.
// Threads: run() on a pool thread, the callbacks on a thread of the global pool; the entities are read under
// libraryMutex. Receivers on the interface thread get the signals queued.
class FileStorageService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // For one entity: answers with finish(bool, FileEntity*). A null entity gives no answer at all.
    FileStorageService(const QString& token, FileEntity* entity);
    // For a list: answers with finish(bool, QList<FileEntity*>).
    FileStorageService(const QString& token, const QList<FileEntity*>& entities);

    void run() override;
    // "data" an object: finish with its "ok"; otherwise fail("data format error !!").
    void onSuccess(const QByteArray& reply) override;
    // fail(message).
    void onFail(int code, const QString& message) override;

signals:
    void finish(bool ok, FileEntity* entity);
    void finish(bool ok, QList<FileEntity*> entities);
    void fail(QString message);

private:
    const QString m_token;
    const QList<FileEntity*> m_entities;
    const bool m_onlyOne;
};

#endif // READCORE_VIDIVUVO_SERVICE_FILESTORAGESERVICE_H
