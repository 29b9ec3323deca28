/*
 * Maps FileEntity objects onto the table book through fixed SQL texts and one binder per
 * statement. Each public operation hands its work to runOperation as a lambda that receives the
 * open connection; list operations also wrap it in catchAnyException and a transaction. Reads go
 * through queryList, which turns each result row into a FileEntity with queryToObject, so the
 * select's column order and queryToObject's positions must stay in step.
 */
#include "VidivuVO/service/BookDatabase.h"

#include <memory>

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kTableName = QStringLiteral("book");

// queryToObject reads column positions 0 to 13 from this select, so adding or reordering a column
// means changing it too. The text ends in a space so that a where clause can be appended, as
// loadBooksByUserId does.
const QString kSelectColumns = QStringLiteral(
    "select userId, categoryId, bookId, bookName, bookPath, bookType, source,coverPath, coverStatus, author, "
    "publisher, isUpLoad, isDownLoad, times from book ");

// Named placeholders filled by bindDelete. The delete matches book and user together, so another
// user's row of the same book stays.
const QString kDeleteStatement = QStringLiteral("delete from book where bookId = :bookId and userId = :userId");

// The column list and the placeholders follow different orders. bindInsert fills them by name, so
// only the names have to match.
const QString kInsertStatement = QStringLiteral(
    "insert into book(bookId, userId, categoryId, bookName, bookPath, bookType, source, coverPath, coverStatus, "
    "author, publisher, isUpLoad, isDownLoad, times)  values(:bookId, :userId, :categoryId, :bookName, "
    ":bookPath,:bookType, :source, :coverPath, :coverStatus, :author, :publisher, :isUpLoad, :isDownLoad, :times)");

// Twelve positional placeholders: ten set values, then bookId and userId for the where clause.
// bindUpdate must add them in exactly this order.
const QString kUpdateStatement = QStringLiteral(
    "update book set bookName=?, categoryId = ?, bookPath = ?, coverPath = ?, coverStatus = ?, author = ?,"
    "publisher = ?, isUpLoad = ?, isDownLoad = ?, times = ? where bookId = ? and userId = ?");

void log(const QString& text)
{
    qDebug().noquote() << text;
}

void bindDelete(QSqlQuery& query, const FileEntity* book, const QString& userId)
{
    query.bindValue(QStringLiteral(":bookId"), book->bookId);
    query.bindValue(QStringLiteral(":userId"), userId);
}

void bindInsert(QSqlQuery& query, const FileEntity* book, const QString& userId)
{
    query.bindValue(QStringLiteral(":bookId"), book->bookId);
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":categoryId"), book->categoryId);
    query.bindValue(QStringLiteral(":bookName"), book->bookName);
    query.bindValue(QStringLiteral(":bookPath"), book->bookPath);
    query.bindValue(QStringLiteral(":bookType"), book->fileType);
    query.bindValue(QStringLiteral(":source"), book->source);
    query.bindValue(QStringLiteral(":coverPath"), book->coverPath);
    query.bindValue(QStringLiteral(":coverStatus"), book->coverStatus);
    query.bindValue(QStringLiteral(":author"), book->author);
    // The publisher column stores the md5 file name, and queryToObject reads it back into
    // md5FileName at position 10.
    query.bindValue(QStringLiteral(":publisher"), book->md5FileName);
    query.bindValue(QStringLiteral(":isUpLoad"), book->isUpLoad);
    query.bindValue(QStringLiteral(":isDownLoad"), book->isDownLoad);
    query.bindValue(QStringLiteral(":times"), book->times);
}

void bindUpdate(QSqlQuery& query, const FileEntity* book, const QString& userId)
{
    // addBindValue fills the question marks left to right, so each line's place must match
    // kUpdateStatement. bookType, source and userId are never set, so an update cannot change
    // them.
    query.addBindValue(book->bookName);
    query.addBindValue(book->categoryId);
    query.addBindValue(book->bookPath);
    query.addBindValue(book->coverPath);
    query.addBindValue(book->coverStatus);
    query.addBindValue(book->author);
    query.addBindValue(book->md5FileName);
    query.addBindValue(book->isUpLoad);
    query.addBindValue(book->isDownLoad);
    query.addBindValue(book->times);
    query.addBindValue(book->bookId);
    query.addBindValue(userId);
}

} // namespace

BookDatabase::BookDatabase(QObject* parent)
    : AbstractDataBase(parent)
{ }

void BookDatabase::createTable()
{
    runOperation(QStringLiteral("BookDatabase_createTable"), [](QSqlDatabase& database) {
        QSqlQuery query(database);
        // The result is ignored. If no table exists afterwards, the column check finds nothing and
        // the alter below fails and is logged.
        static_cast<void>(query.exec(
            QStringLiteral("create table IF NOT EXISTS ") + kTableName
            + QStringLiteral(" (bookId INTEGER,                 userId TEXT, categoryId INTEGER, bookName TEXT, "
                             "bookPath TEXT, bookDownloadPath TEXT,                 "
                             "bookType INTEGER, source TEXT, coverPath TEXT, coverStatus "
                             "INTEGER, author TEXT,                 publisher TEXT, "
                             "isUpLoad INTEGER, isDownLoad INTEGER, times INTEGER)")));
        // Tables made before the cover status existed lack the column; it is added to those only.
        QSqlQuery columns(database);
        bool hasCoverStatus = false;
        if (columns.exec(QStringLiteral("PRAGMA table_info(") + kTableName + QStringLiteral(")"))) {
            while (columns.next()) {
                hasCoverStatus = hasCoverStatus || columns.value(1).toString() == QLatin1String("coverStatus");
            }
        } else {
            log(QStringLiteral("error:  ") + columns.lastError().text());
        }
        if (hasCoverStatus) {
            return;
        }
        const QString alter
            = QStringLiteral(" alter table ") + kTableName + QStringLiteral(" ADD COLUMN coverStatus INTEGER;");
        QSqlQuery alterQuery(database);
        if (!alterQuery.exec(alter)) {
            log(QStringLiteral("error:  ") + alterQuery.lastError().text());
            log(QStringLiteral("result : false   ") + alter);
        }
    });
}

QObject* BookDatabase::queryToObject(QSqlQuery& query)
{
    auto* book = new FileEntity;
    // The row's user is read back so that rows of every user can be written back by id and user.
    book->userId = query.value(0).toString();
    book->categoryId = query.value(1).toInt();
    book->bookId = query.value(2).toLongLong();
    book->bookName = query.value(3).toString();
    book->bookPath = query.value(4).toString();
    book->fileType = query.value(5).toInt();
    book->source = query.value(6).toString();
    book->coverPath = query.value(7).toString();
    book->coverStatus = query.value(8).toInt();
    book->author = query.value(9).toString();
    book->md5FileName = query.value(10).toString();
    book->isUpLoad = query.value(11).toInt();
    book->isDownLoad = query.value(12).toInt();
    book->times = query.value(13).toLongLong();
    return book;
}

bool BookDatabase::deleteBookByBookId(FileEntity* book, const QString& userId)
{
    return runOperation(QStringLiteral("BookDatabase_deleteBookByBookId"), [&](QSqlDatabase& database) {
        // The statement and both keys are logged before it runs, whether or not it then succeeds.
        log(kDeleteStatement + QStringLiteral(" bookId : ") + QString::number(book->bookId)
            + QStringLiteral(" userId : ") + userId);
        QSqlQuery query(database);
        query.prepare(kDeleteStatement);
        bindDelete(query, book, userId);
        // Deleting no row still counts as success, because exec fails only on an error.
        return query.exec();
    });
}

int BookDatabase::countOtherDownloadedRows(const QString& bookPath, qint64 bookId, const QString& userId)
{
    // This stays -1 unless the count is read below, which tells a failure apart from a real zero.
    int count = -1;
    runOperation(QStringLiteral("BookDatabase_countOtherDownloadedRows"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        // Only the exact (bookId, userId) pair is excluded. If users A and B both hold a
        // downloaded copy at one path, asking for A's row counts B's and returns 1, so the file is
        // still in use.
        query.prepare(QStringLiteral("select count(*) from book where bookPath = ? and isDownLoad = 1 and "
                                     "not (bookId = ? and userId = ?)"));
        query.addBindValue(bookPath);
        query.addBindValue(bookId);
        query.addBindValue(userId);
        if (!query.exec() || !query.next()) {
            log(m_tag + QStringLiteral("countOtherDownloadedRows error : ") + query.lastError().text());
            return false;
        }
        count = query.value(0).toInt();
        return true;
    });
    return count;
}

bool BookDatabase::deleteBookListByBookId(QList<FileEntity*>* books, const QString& userId)
{
    // A null list is refused before any connection is opened.
    if (books == nullptr) {
        return false;
    }
    return runOperation(QStringLiteral("BookDatabase_deleteBookListByBookId"), [&](QSqlDatabase& database) {
        return catchAnyException(QStringLiteral("catch deleteBookListByBookId error : "), [&]() {
            // The transaction's own result is not checked; the commit decides the return value.
            database.transaction();
            QSqlQuery query(database);
            // Prepared once and rebound for each book.
            query.prepare(kDeleteStatement);
            for (FileEntity* book : *books) {
                bindDelete(query, book, userId);
                // A failed row is logged and the loop goes on, so the commit can still succeed
                // with some books left undeleted.
                if (!query.exec()) {
                    log(m_tag + QStringLiteral(" deleteBookListByBookId bookId : ") + QString::number(book->bookId)
                        + QStringLiteral(" error text : ") + query.lastError().text());
                }
            }
            return database.commit();
        });
    });
}

QList<FileEntity*>* BookDatabase::loadAllBooks()
{
    // Allocated before the query so the caller always gets a list, empty when the query fails. The
    // caller owns the list and its entities.
    auto* books = new QList<FileEntity*>;
    runOperation(QStringLiteral("BookDatabase_loadAllBooks"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        query.prepare(kSelectColumns);
        static_cast<void>(queryList(query, books)); // a failure is logged by queryList; the list stays empty
    });
    return books;
}

void BookDatabase::loadBooksByUserId(const QString& userId, QList<FileEntity*>* books)
{
    if (books == nullptr) {
        return;
    }
    runOperation(QStringLiteral("BookDatabase_loadBooksByUserId"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        // The where clause follows the select's trailing space. Rows come newest first and are
        // appended after any the list already holds.
        query.prepare(kSelectColumns + QStringLiteral("where userId = ? order by times desc"));
        query.addBindValue(userId);
        static_cast<void>(queryList(query, books)); // a failure is logged by queryList; the list stays unchanged
    });
}

bool BookDatabase::saveBookByUserId(FileEntity* book, const QString& userId)
{
    return runOperation(QStringLiteral("BookDatabase_saveBookByUserId"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        // The table has no key, so inserting a pair that already has a row adds another row.
        query.prepare(kInsertStatement);
        bindInsert(query, book, userId);
        if (!query.exec()) {
            log(m_tag + QStringLiteral(" saveBookByUserId bookId : ") + QString::number(book->bookId)
                + QStringLiteral(" error text : ") + query.lastError().text());
            return false;
        }
        return true;
    });
}

bool BookDatabase::saveBookListByUserId(QList<FileEntity*>* books, const QString& userId)
{
    if (books == nullptr) {
        return false;
    }
    return runOperation(QStringLiteral("BookDatabase_saveBookListByUserId"), [&](QSqlDatabase& database) {
        return catchAnyException(QStringLiteral("catch saveBookListByUserId error : "), [&]() {
            // Same pattern as the list delete: one transaction, failing rows logged, and the
            // result taken from the commit.
            database.transaction();
            QSqlQuery query(database);
            query.prepare(kInsertStatement);
            for (FileEntity* book : *books) {
                bindInsert(query, book, userId);
                if (!query.exec()) {
                    log(m_tag + QStringLiteral(" saveBookListByUserId bookId : ") + QString::number(book->bookId)
                        + QStringLiteral(" error text : ") + query.lastError().text());
                }
            }
            return database.commit();
        });
    });
}

void BookDatabase::updateBookByUserId(FileEntity* book, const QString& userId)
{
    runOperation(QStringLiteral("BookDatabase_updateBookByUserId"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        query.prepare(kUpdateStatement);
        bindUpdate(query, book, userId);
        // A failed exec is only logged. A book with no row for this user updates nothing and
        // raises no error.
        if (!query.exec()) {
            log(QStringLiteral("updateBookByUserId sql error : ") + query.lastError().text());
        }
    });
}

bool BookDatabase::updateBookListByUserId(QList<FileEntity*>* books, const QString& userId)
{
    if (books == nullptr) {
        return false;
    }
    return runOperation(QStringLiteral("BookDatabase_updateBookListByUserId"), [&](QSqlDatabase& database) {
        return catchAnyException(QStringLiteral("catch updateBooksByUserId error : "), [&]() {
            // One transaction for the whole list. A failing book is logged and skipped, and the
            // commit's result is returned.
            database.transaction();
            QSqlQuery query(database);
            query.prepare(kUpdateStatement);
            for (FileEntity* book : *books) {
                bindUpdate(query, book, userId);
                if (!query.exec()) {
                    log(QStringLiteral("updateBooksByUserId sql error : ") + query.lastError().text());
                }
            }
            return database.commit();
        });
    });
}
