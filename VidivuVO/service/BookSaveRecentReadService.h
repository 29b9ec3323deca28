#ifndef READCORE_VIDIVUVO_SERVICE_BOOKSAVERECENTREADSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKSAVERECENTREADSERVICE_H

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class FileEntity;
class User;
class UserConfigService;

// A book task: tells the web service which book the user read last ("/api/book/v1/saveLatestReadBook", "data" =
// the book id). The reply's "data" is the book's new time stamp: the library's book takes it as its times, its row
// is updated and it moves to the front of its category's list; "recentRead" then holds the recent list's ids.
// "bookLastTimes" is left alone: only the book sync moves it, so that no change of another device is skipped.
// Nobody waits for it.
//
// Lifetime and threads as every request task: it answers at most once, then the request deletes it. The library
// and the recent list are read and changed under libraryMutex.
// Ownership: the recent list and the settings object are borrowed and must outlive the task; the user's token and
// id are copied at construction.
class BookSaveRecentReadService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    BookSaveRecentReadService(User* user, qint64 bookId, QList<FileEntity*>* recentList, UserConfigService* userConfig);

    void run() override;
    // "data" null or absent: fail("Data parse error !!"). Otherwise the changes above, then success(bookId).
    void onSuccess(const QByteArray& reply) override;
    // fail(message).
    void onFail(int code, const QString& message) override;

signals:
    void success(qlonglong bookId);
    void fail(QString message);

private:
    const QString m_token;
    const QString m_userId;
    const qint64 m_bookId;
    QList<FileEntity*>* const m_recentList;
    UserConfigService* const m_userConfig;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKSAVERECENTREADSERVICE_H
