/*
 * Builds and sends the book requests of the web service and passes local row changes to
 * BookDatabase. Most requests go through postEnvelope: addCommonData fills the common part, the
 * caller's fields become "param", and the session token goes in a "token" header. The request is
 * signed and posted to apiBaseUrl() plus a fixed path, and the listener gets the outcome. The
 * add-batch body is written by hand in makeAddBookListBody, because its "param" holds a list that
 * the string-to-string map cannot carry. downLoadFile attaches the current user's token only for
 * addresses of the app's own file hosts. Each local method opens a BookDatabase for one call and
 * passes no result back.
 */
#include "VidivuVO/service/FileEntityService.h"

#include <QDateTime>
#include <QDebug>
#include <QMap>
#include <QMutexLocker>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/User.h"

namespace {

using Parameters = QMap<QString, QString>;

// Wraps text in double quotes after JsonService::escapeJsonText, for string values in the
// hand-written add-batch body.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + JsonService::escapeJsonText(text) + QLatin1Char('"');
}

// A single "token" header; an empty token still yields the header with an empty value.
QMap<QString, QString> tokenHeader(const QString& token)
{
    return {{QStringLiteral("token"), token}};
}

// Posts {"commonData": ..., "param": param} (no "param" when it is empty) to the path.
void postEnvelope(FileEntityService* service, const char* path, const Parameters& param,
                  const QMap<QString, QString>& headers, BusinessResultListener* listener)
{
    Parameters common;
    service->addCommonData(common);
    QMap<QString, Parameters> envelope {{QStringLiteral("commonData"), common}};
    // getReadBookRecords and getSystemBooks pass no fields, so their body holds only "commonData".
    if (!param.isEmpty()) {
        envelope.insert(QStringLiteral("param"), param);
    }
    service->postSignedJson(service->apiBaseUrl() + QLatin1String(path), envelope, headers, listener);
}

} // namespace

FileEntityService::FileEntityService(QObject* parent)
    : AbstractService(parent)
{ }

void FileEntityService::addBookList(const QString& token, int categoryId, const QList<FileEntity*>& books,
                                    BusinessResultListener* listener)
{
    // terminal comes from getSystemType, and the timestamp is the current time in milliseconds,
    // taken when the body is built.
    const QString body = makeAddBookListBody(getSystemType(), QDateTime::currentMSecsSinceEpoch(), categoryId, books);
    qDebug().noquote() << "FileEntityService::addBookList " << body;
    // Posted as prepared text rather than through postEnvelope, with the token header and a
    // signature.
    postSignedText(apiBaseUrl() + QStringLiteral("/api/book/v1/add/batch"), tokenHeader(token), body, listener);
}

void FileEntityService::batchChangeCategory(const QString& token, const QString& bookIds, const QString& categoryId,
                                            BusinessResultListener* listener)
{
    // Both values are passed through as the caller formatted them; bookIds is one string, not a
    // list.
    postEnvelope(this, "/api/book/v1/batchChangeCategory",
                 {{QStringLiteral("bookIds"), bookIds}, {QStringLiteral("categoryId"), categoryId}}, tokenHeader(token),
                 listener);
}

void FileEntityService::fileExists(const QString& token, const QString& data, BusinessResultListener* listener)
{
    // data goes out verbatim as one string field.
    postEnvelope(this, "/doc/sevenfile/v1/exists", {{QStringLiteral("data"), data}}, tokenHeader(token), listener);
}

void FileEntityService::checkFileStorage(qint64 size, const QString& token, BusinessResultListener* listener)
{
    // The size is sent as a decimal string under "data".
    postEnvelope(this, "/api/book/v1/checkFileStorage", {{QStringLiteral("data"), QString::number(size)}},
                 tokenHeader(token), listener);
}

void FileEntityService::confirmFile(FileEntity* book, const QString& token, const QString& md5FileName,
                                    const QString& hash, qint64 fileSize, BusinessResultListener* listener)
{
    // Only bookId, fileSize and md5FileName are sent; hash takes no part in the request.
    Q_UNUSED(hash)
    postEnvelope(this, "/api/book/v1/confirm",
                 {{QStringLiteral("bookId"), QString::number(book->bookId)},
                  {QStringLiteral("fileSize"), QString::number(fileSize)},
                  {QStringLiteral("md5FileName"), md5FileName}},
                 tokenHeader(token), listener);
}

void FileEntityService::deleteBooks(const QString& token, const QString& data, BusinessResultListener* listener)
{
    postEnvelope(this, "/api/book/v1/del/batch", {{QStringLiteral("data"), data}}, tokenHeader(token), listener);
}

void FileEntityService::editBook(const QString& token, FileEntity* book, BusinessResultListener* listener)
{
    // Only the title can be changed; the id goes under "id", not "bookId".
    postEnvelope(this, "/api/book/v1/edit",
                 {{QStringLiteral("bookName"), book->bookName}, {QStringLiteral("id"), QString::number(book->bookId)}},
                 tokenHeader(token), listener);
}

void FileEntityService::getPageIndex(const QString& token, qint64 lastSyncDate, BusinessResultListener* listener)
{
    // lastSyncDate is sent as a decimal string, like every number passed to postEnvelope.
    postEnvelope(this, "/api/book/v1/getPageIndex", {{QStringLiteral("lastSyncDate"), QString::number(lastSyncDate)}},
                 tokenHeader(token), listener);
}

void FileEntityService::getReadBookRecords(const QString& token, BusinessResultListener* listener)
{
    postEnvelope(this, "/api/book/v1/getReadBookRecords", {}, tokenHeader(token), listener);
}

void FileEntityService::savePageIndex(const QString& token, qint64 bookId, qint64 pageIndex,
                                      BusinessResultListener* listener)
{
    // Both numbers are sent as decimal strings in one request for a single book.
    postEnvelope(this, "/api/book/v1/savePageIndex",
                 {{QStringLiteral("bookId"), QString::number(bookId)},
                  {QStringLiteral("pageIndex"), QString::number(pageIndex)}},
                 tokenHeader(token), listener);
}

void FileEntityService::saveLatestReadBook(const QString& token, int data, BusinessResultListener* listener)
{
    // The int goes out under "data" as its decimal string.
    postEnvelope(this, "/api/book/v1/saveLatestReadBook", {{QStringLiteral("data"), QString::number(data)}},
                 tokenHeader(token), listener);
}

void FileEntityService::syncBooks(const QString& token, qint64 lastSyncDate, int syncType,
                                  BusinessResultListener* listener)
{
    // lastSyncDate and syncType are both sent as decimal strings.
    postEnvelope(this, "/api/book/v1/sync",
                 {{QStringLiteral("lastSyncDate"), QString::number(lastSyncDate)},
                  {QStringLiteral("syncType"), QString::number(syncType)}},
                 tokenHeader(token), listener);
}

void FileEntityService::getSystemBooks(BusinessResultListener* listener)
{
    // The empty header map means this request carries no token and needs no login.
    postEnvelope(this, "/api/user/v1/getSystemBooks", {}, {}, listener);
}

void FileEntityService::addCoverPath(const QString& token, qint64 id, const QString& coverPath,
                                     BusinessResultListener* listener)
{
    // The book id goes under "id", as in editBook.
    postEnvelope(this, "/api/book/v1/addCoverPath",
                 {{QStringLiteral("coverPath"), coverPath}, {QStringLiteral("id"), QString::number(id)}},
                 tokenHeader(token), listener);
}

void FileEntityService::downLoadFile(const QString& url, const QString& path, BusinessResultListener* listener)
{
    // The files of the app's own server are offered only to the account entitled to them; the session token goes
    // to that server alone, never to another host a cover's address may name.
    const QString ownFiles = apiBaseUrl() + QStringLiteral("/files/");
    const QString resources = WebServiceConfig::resourceBaseUrl();
    QMap<QString, QString> headers;
    // Without the isEmpty check, an empty resource base would prefix every address, and the token
    // would go to any host.
    if (url.startsWith(ownFiles) || (!resources.isEmpty() && url.startsWith(resources))) {
        QString token;
        {
            // The current user can change on another thread, so its token is read under
            // libraryMutex.
            QMutexLocker lock(&libraryMutex);
            token = currentUser()->userToken;
        }
        // A logged-out user's empty token adds no header at all.
        if (!token.isEmpty()) {
            headers = tokenHeader(token);
        }
    }
    downLoadToFile(url, path, listener, headers);
}

void FileEntityService::saveLocalBook(FileEntity* book)
{
    // The row is keyed by the entity's own userId, so a book saved for another user lands under
    // that user.
    BookDatabase database;
    static_cast<void>(database.saveBookByUserId(book, book->userId));
}

void FileEntityService::updateLocalBook(FileEntity* book)
{
    BookDatabase database;
    // Same per-call database as the other local methods, keyed by the book's userId.
    database.updateBookByUserId(book, book->userId);
}

void FileEntityService::deleteLocalBook(FileEntity* book)
{
    BookDatabase database;
    // The row to delete is found by the book's id under its userId.
    static_cast<void>(database.deleteBookByBookId(book, book->userId));
}

void FileEntityService::saveLocalBookList(QList<FileEntity*>* books, const QString& userId)
{
    BookDatabase database;
    // The list is written under the given userId, not under each entity's own userId.
    static_cast<void>(database.saveBookListByUserId(books, userId));
}

void FileEntityService::updateLocalBookList(QList<FileEntity*>* books, const QString& userId)
{
    BookDatabase database;
    static_cast<void>(database.updateBookListByUserId(books, userId));
}

void FileEntityService::deleteLocalBookList(QList<FileEntity*>* books, const QString& userId)
{
    BookDatabase database;
    static_cast<void>(database.deleteBookListByBookId(books, userId));
}

// Each entry takes the categoryId argument, not the book's own. Example: two books give
// "bookList":[{…},{…}] with one comma between them; no books give "bookList":[]. fileType is
// written as a number; the other fields are quoted strings.
QString FileEntityService::makeAddBookListBody(const QString& terminal, qint64 timestamp, int categoryId,
                                               const QList<FileEntity*>& books)
{
    QString list;
    for (const FileEntity* book : books) {
        if (!list.isEmpty()) {
            list += QLatin1Char(',');
        }
        list += QStringLiteral("{\"categoryId\":") + QString::number(categoryId) + QStringLiteral(",\"bookName\":")
            + quoted(book->bookName) + QStringLiteral(",\"fileType\":") + QString::number(book->fileType)
            + QStringLiteral(",\"bookPath\":") + quoted(book->bookPath) + QStringLiteral(",\"md5FileName\":")
            + quoted(book->md5FileName) + QStringLiteral(",\"coverPath\":") + quoted(book->coverPath)
            + QLatin1Char('}');
    }
    return QStringLiteral("{\"commonData\":{\"terminal\":") + quoted(terminal) + QStringLiteral(",\"timestamp\":")
        + QString::number(timestamp) + QStringLiteral("},\"param\":{\"bookList\":[") + list + QStringLiteral("]}}");
}
