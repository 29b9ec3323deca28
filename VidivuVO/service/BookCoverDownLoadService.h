#ifndef READCORE_VIDIVUVO_SERVICE_BOOKCOVERDOWNLOADSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKCOVERDOWNLOADSERVICE_H

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/service/FileEntity.h"

// Serialises the book-row updates of finished cover downloads.
extern QMutex& coverDownLoadMutex;

// Starts the cover downloads the library is missing: every book of userBookList with isDownLoad 0 and
// coverStatus 2 gets coverStatus 5, and each of them whose coverPath (the cover's address) ends in a plain file
// name is queued for download into the cover folder ("/reader/btp" below the storage folder, created when
// missing). Other names ("", ".", a name holding ".." or "\") are skipped with a log line; such a book, and one
// without an address, stays at 5. Runs on the calling thread and returns at once; the downloads run through
// CoverDownLoadQueue, a few at a time.
void startCoverDownLoad();

// The download of one book's cover. run() downloads the book's coverPath into the cover folder under the
// address's file name, with the task as the download's listener. On success the book's coverPath becomes
// "/reader/btp/<name>" and its coverStatus 1 (under libraryMutex), its row is updated for the current user
// (under coverDownLoadMutex; a failing write is logged by the table and swallowed) and success() is emitted. A
// failure emits fail(code, message) and leaves coverStatus at 5. A book that was deleted meanwhile is not touched.
//
// Threads: run() on the thread that starts it, the callbacks on the download's own thread.
// Ownership: CoverDownLoadQueue owns the task and deletes it right after its last signal; the book is watched,
// not owned.
class BookCoverDownLoadService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // `coverFolder`: the absolute cover folder ending in "/"; `subPath`: "/reader/btp".
    BookCoverDownLoadService(const QString& coverFolder, const QString& subPath, FileEntity* book);

    void run() override;
    void onProgress(qint64 done, qint64 total) override;
    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

    // True for a name that can only name a file directly inside a folder.
    static bool isPlainFileName(const QString& name);

signals:
    void success();
    void fail(int code, QString message);

private:
    const QString m_coverFolder;
    const QString m_subPath;
    // Cleared when the book is deleted; read and dereferenced under libraryMutex only.
    const QPointer<FileEntity> m_book;
    QString m_name; // set by run()
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKCOVERDOWNLOADSERVICE_H
