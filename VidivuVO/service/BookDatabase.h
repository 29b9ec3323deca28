#ifndef READCORE_VIDIVUVO_SERVICE_BOOKDATABASE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKDATABASE_H

#include <QList>
#include <QString>

#include "qtreader/common/src/service/AbstractDataBase.h"
#include "qtreader/common/src/service/BookPathStore.h"
#include "qtreader/common/src/service/FileEntity.h"

// The table `book`: one row per book and user, identified by bookId and userId together (no key of its own).
//
// Columns: bookId, userId, categoryId, bookName, bookPath, bookDownloadPath (never written or read), bookType
// (the entity's fileType), source, coverPath, coverStatus, author, publisher (holds the entity's md5FileName;
// the entity's publisher is never stored), isUpLoad, isDownLoad, times. An update never changes bookType,
// source or userId.
//
// Thread-safety: every operation may run on any thread, also the same operation on several threads at once;
// each opens and removes its own connection. List operations run in one transaction: a failing record is
// logged and the loop goes on; their result is that of the commit.
// Ownership: loaded entities are new objects owned by the caller.
class BookDatabase : public AbstractDataBase, public BookPathStore
{
    Q_OBJECT
public:
    explicit BookDatabase(QObject* parent = nullptr);

    // Creates `book` when missing, then tries to add the coverStatus column of older tables; on a table that
    // already has it the failed alter statement is logged and nothing changes.
    void createTable() override;
    // A new FileEntity from a row of the selects below (read by column position).
    QObject* queryToObject(QSqlQuery& query) override;

    // True when the delete statement ran (also when no row matched).
    bool deleteBookByBookId(FileEntity* book, const QString& userId);
    bool deleteBookListByBookId(QList<FileEntity*>* books, const QString& userId);

    // Every user's books, userId included; an empty list when the query fails (logged).
    QList<FileEntity*>* loadAllBooks() override;
    // Appends the user's books, newest first by times; the list stays unchanged when the query fails (logged).
    void loadBooksByUserId(const QString& userId, QList<FileEntity*>* books);

    // True when the row was inserted.
    bool saveBookByUserId(FileEntity* book, const QString& userId);
    bool saveBookListByUserId(QList<FileEntity*>* books, const QString& userId);

    // Writes name, category, paths, cover status, author, md5 file name, flags and time into the row of the
    // book's id and `userId`; a failure is logged and not reported.
    void updateBookByUserId(FileEntity* book, const QString& userId) override;
    bool updateBookListByUserId(QList<FileEntity*>* books, const QString& userId);

    // The number of rows of any user, other than the row of (`bookId`, `userId`), that hold a downloaded copy
    // (isDownLoad 1) at `bookPath`: stored files are named by their content's digest, so the guest and every user
    // of this machine may share one. -1 when the query fails (logged).
    int countOtherDownloadedRows(const QString& bookPath, qint64 bookId, const QString& userId);

private:
    // Prefix of the error logs.
    const QString m_tag = QStringLiteral("BookDatabase ");
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKDATABASE_H
