#ifndef READCORE_VIDIVUVO_SERVICE_BOOKEDITSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKEDITSERVICE_H

#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/service/FileEntity.h"

// A book task: renames a book on the web service ("/api/book/v1/edit" with its id and the new name). A reply
// whose "data" is an object gives the book the reply's "bookName" and its "updateDate" as times (the server's
// name and time win over the request's), its row is updated and finish() is emitted. The user's "bookLastTimes"
// stays: only the book synchronisation moves that mark, and a rename must not make it skip other books' changes.
// A reply without a "data" object is logged ("!jsonValue.isArray()") and emits nothing; a failed request emits
// fail(message) and the name stays.
//
// Lifetime and threads as every request task: run() turns auto-deletion off and sends the request; the request
// deletes the task right after its one onSuccess or onFail (on a thread of the global pool).
// Ownership: the book is watched, not owned (a book deleted meanwhile is not touched); the token and the name are
// copied at construction.
class BookEditService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // REQUIRES: called on the thread that owns the library's books (the interface thread).
    BookEditService(const QString& token, const QString& newName, FileEntity* book);

    void run() override;
    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void finish();
    void fail(QString message);

private:
    const QString m_token;
    const QString m_newName;
    const qint64 m_bookId;
    // Cleared when the book is deleted; read and dereferenced under libraryMutex only.
    const QPointer<FileEntity> m_book;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKEDITSERVICE_H
