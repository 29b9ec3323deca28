#ifndef READCORE_VIDIVUVO_SERVICE_BOOKDELETELOCALSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKDELETELOCALSERVICE_H

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;
class QThreadPool;
class User;

// Deletes the local copy of a book; makes no request of its own. run(), by the book's isUpLoad and isDownLoad:
// - only in the cloud (1, 0): there is no copy; deleteLocalBookFinish(book) at once.
// - only on this device (0, 1): deleting the copy deletes the book: a BookDeleteService for the user and a
//   one-book list runs on the pool; its success (the row, the library entry and the file are gone then) gives
//   deleteLocalBookFinish(book), its failure deleteLocalBookFail(book, message) with the book and its file kept.
// - otherwise: isDownLoad becomes 0, the row is updated, the file is removed unless another book row uses it
//   (deleteLocalBookFile), and deleteLocalBookFinish(book). The book stays in the library, now only in the cloud.
//
// Threads: made on the interface thread, where its slots run; run() on a pool thread (starters turn auto-deletion
// off). Ownership: the book is the library's; the starter frees the task after its signal (deleteLater()). The
// user's id is copied; the pool must outlive the task.
class BookDeleteLocalService : public QObject, public QRunnable
{
    Q_OBJECT
public:
    BookDeleteLocalService(User* user, FileEntity* book, QThreadPool* pool);
    ~BookDeleteLocalService() override;

    void run() override;

public slots:
    // The server delete of case 2 has ended.
    void deleteBookFinish(QList<FileEntity*>* books);
    void deleteBookFail(QList<FileEntity*>* books, const QString& message);

signals:
    void deleteLocalBookFinish(FileEntity* book);
    void deleteLocalBookFail(FileEntity* book, QString message);

private:
    User* const m_user;
    FileEntity* const m_book;
    QThreadPool* const m_pool;
    QList<FileEntity*>* m_deleteList = nullptr; // the list of case 2; owned
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKDELETELOCALSERVICE_H
