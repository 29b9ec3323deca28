#ifndef READCORE_VIDIVUVO_SERVICE_BOOKDOWNLOADSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKDOWNLOADSERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class FileEntity;

// A book task: downloads a book file that is only in the cloud. The file's name is the last segment of the book's
// bookPath; it is fetched from WebServiceConfig::resourceBaseUrl() + name into the storage folder at
// "/reader/bp/" + name (the relative path). A name that is not a plain file name (empty, ".", "..", or holding
// "\" or "..") fails with downLoadFail at once: it comes from the server and must not leave the book folder.
//
// A book that is no mind map and whose file is present already is not downloaded: it becomes downloaded at once
// (bookPath the relative path, isDownLoad 1, its row updated; an EPUB's cover is read from the file first) and
// downLoadSuccess(book) is emitted inside run(). A mind map is always fetched again. The download reports
// downLoadProgress(done, total, book) while the body arrives, then downLoadSuccess(book) with the same changes,
// or downLoadFail(book, message, relative path) with the book unchanged and no partial file left. The body is
// fetched to "<file>.download" and takes the file's place only when complete and, for a name that promises a
// digest ("<32 hex digits>.<suffix>", every book the app stores), only when its MD5 is that digest; a copy with
// another MD5 is discarded with a message saying so, and an older local file stays as it was. A failure's message
// is in words (failureText), never the transfer's raw error text.
//
// A book that leaves the library while it downloads (BookReleaseNotifier::booksLeaving) is forgotten before it is
// freed: the task never touches it again, the file is still stored, and the signals carry null from then on (one
// already on its way carries the old pointer: a receiver compares it with book()).
//
// Threads: run() on a pool thread, the download's callbacks on its own thread; the book pointer and the book's
// fields are read and written under libraryMutex. The task is made on the application's thread. Ownership: the
// book is the library's; the starter deletes the task after its downLoadSuccess or downLoadFail (deleteLater()),
// never before.
class BookDownLoadService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    explicit BookDownLoadService(FileEntity* book);
    ~BookDownLoadService() override;

    // Whether a download task exists in this process (from its making until it is deleted): a move of the storage
    // location waits for it, since its file would land in the old folders.
    static bool isAnyDownloadPending();

    void run() override;
    void onProgress(qint64 done, qint64 total) override;
    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

    // The book, or null once it has left the library.
    FileEntity* book() const;

    // The words a failure is shown in: the message of the transfer's error text ({"code":..., "msg":"..."}), an
    // untranslated network error name as its words ("ContentNotFoundError" -> "Content not found"), and
    // "Unknown error" when nothing is left.
    static QString failureText(const QString& errorText);

signals:
    void downLoadProgress(qlonglong done, qlonglong total, FileEntity* book);
    void downLoadSuccess(FileEntity* book);
    void downLoadFail(FileEntity* book, QString message, QString relativePath);

private:
    // The book becomes downloaded at m_relative (an EPUB's cover read from m_full first); its row is updated.
    void markDownloaded();
    // Where the body is fetched before it is checked: m_full + ".download".
    QString stagingPath() const;

    FileEntity* m_book; // Guarded by libraryMutex.
    QString m_relative; // set by run()
    QString m_full; // set by run()
    QString m_digest; // the MD5 the file's name promises, empty for none; set by run()
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKDOWNLOADSERVICE_H
