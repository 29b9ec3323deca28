#ifndef READCORE_VIDIVUVO_SERVICE_BOOKDELETESERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKDELETESERVICE_H

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class FileEntity;
class User;

// A book task: deletes books on the web service ("/api/book/v1/del/batch", "data" = the ids in list order joined
// with ",") and then locally. Only a reply whose "data" is an object changes anything: the current user's storage
// figures take its "totalSize", "freeSize" and "usedSize" (on the interface thread, before the signal arrives
// there); then, for each book in list order, its row of the user is deleted, it leaves the user library
// (removeBookFromLibrary) and its stored file is removed unless another book row still uses it
// (deleteLocalBookFile). Then deleteBookFinish(list). Any other reply: deleteBookFail(list, "No data"), nothing
// changes; a failed request: deleteBookFail(list, its message).
//
// Lifetime and threads as every request task: run() on a pool thread sends the request; the request deletes the
// task right after its one onSuccess or onFail, which run on a thread of the global pool.
// Ownership: the list belongs to the starter and comes back with the signal; the books stay alive (the receiver
// frees them once no view holds them, see releaseBooks()). The user's id and token are copied.
class BookDeleteService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    BookDeleteService(User* user, QList<FileEntity*>* books);

    void run() override;
    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

    // The ids of the books in list order, each in decimal, joined with "," ("3,9"; "" for no book). REQUIRES:
    // libraryMutex held or the books not shared.
    static QString joinIds(const QList<FileEntity*>& books);

signals:
    void deleteBookFinish(QList<FileEntity*>* books);
    void deleteBookFail(QList<FileEntity*>* books, QString message);

private:
    const QString m_userId;
    const QString m_token;
    QList<FileEntity*>* const m_books;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKDELETESERVICE_H
