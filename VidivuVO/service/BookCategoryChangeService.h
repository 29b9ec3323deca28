#ifndef READCORE_VIDIVUVO_SERVICE_BOOKCATEGORYCHANGESERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKCATEGORYCHANGESERVICE_H

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class FileEntity;
class User;

// A book task: moves books to another category on the web service ("/api/book/v1/batchChangeCategory" with the
// ids joined with "," and the target category). It changes nothing locally: its receiver moves the books.
//
// Lifetime and threads as every request task: it answers exactly once, then the request deletes it. The books'
// ids are read under libraryMutex when run() sends the request.
// Ownership: the list belongs to the starter and comes back with the signal; the user's token is copied.
class BookCategoryChangeService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    BookCategoryChangeService(User* user, QList<FileEntity*>* books, int fromCategoryId, int toCategoryId);

    void run() override;
    // finish(books, from, to).
    void onSuccess(const QByteArray& reply) override;
    // fail(books, message).
    void onFail(int code, const QString& message) override;

signals:
    void finish(QList<FileEntity*>* books, int fromCategoryId, int toCategoryId);
    void fail(QList<FileEntity*>* books, QString message);

private:
    const QString m_token;
    QList<FileEntity*>* const m_books;
    const int m_from;
    const int m_to;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKCATEGORYCHANGESERVICE_H
