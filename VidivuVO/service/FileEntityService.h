#ifndef READCORE_VIDIVUVO_SERVICE_FILEENTITYSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_FILEENTITYSERVICE_H

#include <QList>
#include <QString>

#include "qtreader/common/src/http/AbstractService.h"

class BusinessResultListener;
class FileEntity;

// The client of the web service's book operations, and six writers of the book table for the tasks.
//
// Each request builds the signed JSON envelope {"commonData": {"terminal", "timestamp"}, "param": {...}} (every
// "param" value a JSON string, keys in ascending order), posts it to apiBaseUrl() + the operation's path with the
// user's token in the "token" header, and returns at once. The listener hears the reply once, on a thread of the
// global pool: onSuccess with the whole reply when its "statusCode" is 900, else onFail with the transport code
// (1000 to 1003), 1 for a reply that is not JSON, or the server's code and message. Every request takes
// ownership of its listener; the request deletes it right after that one call (see AbstractService).
//
// Logs the add-batch body (it carries no secret) and, through the request layer, paths, sizes and statuses;
// never a token or a signature.
// Thread-safety: made, used and destroyed on one thread (a task's pool thread, or the interface thread for the
// table writers); it may live on the stack for one call: the request outlives it.
class FileEntityService : public AbstractService
{
    Q_OBJECT
public:
    explicit FileEntityService(QObject* parent = nullptr);

    // "/api/book/v1/add/batch": the body written by makeAddBookListBody(), signed, with the "token" header.
    // Every book is registered in `categoryId`, whatever category it held. The books are read here, before the
    // call returns.
    void addBookList(const QString& token, int categoryId, const QList<FileEntity*>& books,
                     BusinessResultListener* listener);
    // "/api/book/v1/batchChangeCategory": "bookIds" (ids joined with ","), "categoryId".
    void batchChangeCategory(const QString& token, const QString& bookIds, const QString& categoryId,
                             BusinessResultListener* listener);
    // "/doc/sevenfile/v1/exists": "data" = the book's cloud file name.
    void fileExists(const QString& token, const QString& data, BusinessResultListener* listener);
    // "/api/book/v1/checkFileStorage": "data" = the bytes about to be uploaded.
    void checkFileStorage(qint64 size, const QString& token, BusinessResultListener* listener);
    // "/api/book/v1/confirm": "bookId" = the book's bookId, "fileSize", "md5FileName" = the stored object's name.
    // The hash is not sent.
    void confirmFile(FileEntity* book, const QString& token, const QString& md5FileName, const QString& hash,
                     qint64 fileSize, BusinessResultListener* listener);
    // "/api/book/v1/del/batch": "data" = the ids joined with ",".
    void deleteBooks(const QString& token, const QString& data, BusinessResultListener* listener);
    // "/api/book/v1/edit": "bookName" = the book's bookName, "id" = its bookId.
    void editBook(const QString& token, FileEntity* book, BusinessResultListener* listener);
    // "/api/book/v1/getPageIndex": "lastSyncDate".
    void getPageIndex(const QString& token, qint64 lastSyncDate, BusinessResultListener* listener);
    // "/api/book/v1/getReadBookRecords": no "param", only "commonData".
    void getReadBookRecords(const QString& token, BusinessResultListener* listener);
    // "/api/book/v1/savePageIndex": "bookId", "pageIndex".
    void savePageIndex(const QString& token, qint64 bookId, qint64 pageIndex, BusinessResultListener* listener);
    // "/api/book/v1/saveLatestReadBook": "data" = the given integer.
    void saveLatestReadBook(const QString& token, int data, BusinessResultListener* listener);
    // "/api/book/v1/sync": "lastSyncDate", "syncType".
    void syncBooks(const QString& token, qint64 lastSyncDate, int syncType, BusinessResultListener* listener);
    // "/api/user/v1/getSystemBooks": no "token" header and no "param".
    void getSystemBooks(BusinessResultListener* listener);
    // "/api/book/v1/addCoverPath": "coverPath" = the cover's cloud name, "id" = the book's id.
    void addCoverPath(const QString& token, qint64 id, const QString& coverPath, BusinessResultListener* listener);

    // Downloads `url` into the file `path` on a thread of its own (see AbstractService::downLoadToFile). A file of
    // the app's own server (below apiBaseUrl() + "/files/" or the resource base address) is asked for with the
    // current user's session token in the "token" header. The listener is borrowed: its owner keeps it alive until
    // it has heard the result.
    void downLoadFile(const QString& url, const QString& path, BusinessResultListener* listener);

    // The book table, one BookDatabase per call; results are logged by the table, not passed on.
    // With the book's own userId:
    void saveLocalBook(FileEntity* book);
    void updateLocalBook(FileEntity* book);
    void deleteLocalBook(FileEntity* book);
    // With the given userId:
    void saveLocalBookList(QList<FileEntity*>* books, const QString& userId);
    void updateLocalBookList(QList<FileEntity*>* books, const QString& userId);
    void deleteLocalBookList(QList<FileEntity*>* books, const QString& userId);

    // The add-batch body, compact JSON:
    // {"commonData":{"terminal":"<terminal>","timestamp":<timestamp>},"param":{"bookList":[{"categoryId":<categoryId>,
    // "bookName":"...","fileType":<n>,"bookPath":"...","md5FileName":"...","coverPath":"..."},...]}}
    // Texts are JSON-escaped; `categoryId` stands for every book.
    static QString makeAddBookListBody(const QString& terminal, qint64 timestamp, int categoryId,
                                       const QList<FileEntity*>& books);
};

#endif // READCORE_VIDIVUVO_SERVICE_FILEENTITYSERVICE_H
