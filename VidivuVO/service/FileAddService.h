#ifndef READCORE_VIDIVUVO_SERVICE_FILEADDSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_FILEADDSERVICE_H

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class FileEntity;

// A book task: stores a logged-in user's chosen files under the storage folder and registers them with the web
// service in one add-batch request ("/api/book/v1/add/batch", every book in the task's category). The reply's
// books become new library entities: rows written, userBookMd5Map and userBookIdMap set, and each put at the
// front of userBookList and of its category's list.
//
// run() prepares each book whose bookId is -1 (or whose idState is not 1): its digest, its stored copy
// ("/reader/bp/<md5>.<suffix>"), its type and title (an EPUB's metadata and cover, a font's family, else the file
// name). A book that cannot be stored (no digest: the file is missing or unreadable; a failed copy or TXT
// conversion; an EPUB the metadata reader cannot open) is named in the task's message and not registered: no
// request ever names a file that is not stored. Books of the guest (the from-guest form) are stored already and
// go out unchanged.
//
// Reports exactly once: addBookFinish (list form; then, for a task built for one entity, the one-entity form)
// with the task's message, or addBookFail (nothing to register: the message or "There are no ebooks to add.";
// a failed request: its message; a reply whose "data" is no array: "数据解析失败,请联系客服 !!").
//
// Lifetime: the starter turns auto-deletion off and queues it. A request deletes the task right after its answer;
// when no request goes out the task deletes itself (deleteLater) after reporting. The context pointer of the
// signals is only an identity: the task may be gone when a receiver gets it.
// Ownership: the records of the list form made for chosen files (from-guest false) belong to the task, which
// deletes them; the guest's records (from-guest) belong to the library and the one entity to the starter.
// Threads: run() on a pool thread, the reply on a thread of the global pool; both hold libraryMutex for each
// access to the library and to the books.
class FileAddService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // The list form: the shelf's chosen files (records of makeFileEntityList) or, with `fromGuest`, the guest's
    // own books after a login.
    FileAddService(const QString& userId, const QString& token, int categoryId, const QList<FileEntity*>& books,
                   bool fromGuest);
    // The one-entity form (an upload that registers its file first): also reports the one-entity addBookFinish.
    FileAddService(const QString& userId, const QString& token, int categoryId, FileEntity* book);
    ~FileAddService() override;
    Q_DISABLE_COPY(FileAddService)

    void run() override;
    // Prepares the books and sends the request (or reports addBookFail when nothing is left to register).
    void addBook();

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

    // Reads an EPUB's title, author and cover into `book` from the stored file `path`; when it cannot be opened,
    // `message` gets "The following e-books are not recognized : " (once) and the stored file's name + "\n".
    static void handleEpub(FileEntity* book, const QString& path, QString& message);

    // The message collected so far (files that could not be added).
    QString message() const { return m_message; }

signals:
    void addBookFinish(FileEntity* book, QObject* context, QString message, qlonglong serverTime);
    void addBookFinish(QList<FileEntity*> books, QObject* context, QString message, qlonglong serverTime);
    void addBookFail(QObject* context, QString message);

private:
    // Stores one chosen book; false (with the message extended) when it cannot be registered.
    bool prepare(FileEntity* book);
    // Reports a failure without a request and lets the task go.
    void failWithoutRequest();

    const QString m_userId;
    const QString m_token;
    const int m_categoryId;
    const QList<FileEntity*> m_books;
    const bool m_fromGuest;
    const bool m_onlyOne;
    QString m_message;
    const QString m_tag = QStringLiteral("FileAddService ");
};

#endif // READCORE_VIDIVUVO_SERVICE_FILEADDSERVICE_H
