#ifndef READCORE_VIDIVUVO_SERVICE_COVERUPLOADSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_COVERUPLOADSERVICE_H

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <QThreadPool>

#include "VidivuVO/service/SevenFile.h"
#include "qtreader/common/src/service/FileEntity.h"

// Uploads the cover images of books and records each one on the web service: per book a QINiuUpLoadService puts
// the local cover file into cloud storage (under the file's own name), then a BookUpdateCoverService records it;
// the book then has coverStatus 2 (uploaded), in memory and in its row. Books without a cover file are skipped.
//
// Reports per uploaded cover: progress reports, then success(bookId) or fail(bookId, message); a failed cover
// keeps its coverStatus.
//
// Lifetime: created on the interface thread; the starter turns auto-deletion off and starts it on `pool`. The
// service deletes itself (deleteLater) once every cover it started has reported, or right after run() when it
// started none.
// Threads: run() on a pool thread only reads its list (under libraryMutex) and starts the uploads on the pool; the
// slots run on the interface thread, queued from the tasks.
class CoverUpLoadService : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // The books are borrowed (library entities); the list itself is copied. `pool` runs the uploads and the
    // record requests; a transfer blocks one of its threads for its whole length.
    CoverUpLoadService(const QList<FileEntity*>& entities, const QString& token, QThreadPool* pool,
                       QObject* parent = nullptr);

    void run() override;

signals:
    void success(qlonglong bookId);
    void progress(qlonglong done, qlonglong total, qlonglong bookId);
    void fail(qlonglong bookId, QString message);

public slots:
    // Does nothing.
    void finish();
    void upLoadFail(qlonglong bookId, QString message);
    // Takes ownership of `stored`.
    void upLoadSuccess(SevenFile* stored, qlonglong bookId);
    void upLoadProgress(qlonglong done, qlonglong total, qlonglong bookId);
    void updateServiceFail(qlonglong bookId, QString message);
    void updateServiceSuccess(qlonglong bookId);

private:
    // One cover has reported its outcome; deletes the service after the last.
    void coverDone();

    QMutex m_mutex;
    const QString m_token;
    const QPointer<QThreadPool> m_pool;
    const QList<FileEntity*> m_entities; // the books, not owned
    int m_pending = 0; // covers started and not yet reported; Guarded by m_mutex.
    bool m_started = false; // run() has started every cover it will; Guarded by m_mutex.
};

#endif // READCORE_VIDIVUVO_SERVICE_COVERUPLOADSERVICE_H
