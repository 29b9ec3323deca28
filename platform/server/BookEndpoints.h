#ifndef READCORE_PLATFORM_SERVER_BOOKENDPOINTS_H
#define READCORE_PLATFORM_SERVER_BOOKENDPOINTS_H

#include <cstdint>
#include <string>

class LumivelServer;

// The book endpoints of the stand-in server: the user's books (add, sync, rename, move, delete), their cloud
// copies (storage check, existence check, confirm, cover), reading positions, recent reading and the preset
// books of a guest. Every endpoint but "/api/user/v1/getSystemBooks" needs the "token" header; the books belong
// to the token's user. "param" values arrive as JSON strings (numbers in decimal), except inside the add-batch
// "bookList", whose "categoryId" and "fileType" are bare numbers.
//
// A book row of a reply is {"categoryId", "bookId", "bookName", "author", "md5FileName", "bookPath", "source",
// "fileType", "isUpload" (0 or 1), "coverIsUpload" (bool), "coverPath", "isDel" (bool), "updateDate",
// "createDate"} (times in milliseconds since the epoch); "coverPath" is the download address of the uploaded
// cover when "coverIsUpload" is true, else the text the book was added with.
//
// Paths, "param" and "data" of the reply:
//   /api/book/v1/add/batch           {"bookList": [{categoryId (a live category of the user), bookName,
//                                    fileType, bookPath, md5FileName, coverPath}]} -> array of the new book rows, in
//                                    list order, one createDate; a book naming any other category adds none (930)
//   /api/book/v1/batchChangeCategory bookIds ("1,2"), categoryId (a live category of the user) -> none
//   /doc/sevenfile/v1/exists         data (object key) -> {"hasExistFile": true, "url", "fileVo": {"sevenFileName",
//                                    "sevenFileSize", "sevenFileHash"}} or {"hasExistFile": false}
//   /api/book/v1/checkFileStorage    data (bytes) -> {"ok": usedSize + data <= totalSize}
//   /api/book/v1/confirm             bookId, fileSize, md5FileName (the stored object's key) -> {"totalSize",
//                                    "freeSize", "usedSize", "isUpload": 1}; the book counts as uploaded
//   /api/book/v1/del/batch           data (ids joined with ",") -> {"totalSize", "freeSize", "usedSize"}
//   /api/book/v1/edit                bookName, id -> {"bookName", "updateDate"}
//   /api/book/v1/getPageIndex        lastSyncDate -> array of {"bookId", "pageIndex", "lastSyncDate"} saved after it
//   /api/book/v1/savePageIndex       bookId, pageIndex -> true
//   /api/book/v1/getReadBookRecords  (no param) -> array of book ids, most recently read first
//   /api/book/v1/saveLatestReadBook  data (book id) -> the book's new time stamp
//   /api/book/v1/sync                lastSyncDate, syncType -> array of the book rows changed after lastSyncDate
//                                    (deleted ones too), oldest change first
//   /api/user/v1/getSystemBooks      (no token, no param) -> array of the preset book rows
//   /api/book/v1/addCoverPath        coverPath (the cover's object key), id -> {"bookId", "coverPath",
//                                    "updateDate"}; the book's cover counts as uploaded
//
// The times a sync compares (a book's "updateDate", a position's "lastSyncDate", a recent reading's time) are the
// user's change stamps (ServerDatabase::stampedTransaction): taken inside the transaction of the write, and larger
// than every earlier stamp of the user, so a device that marks the newest stamp it saw never misses a change.
//
// A user's storage figures, the same in every reply that carries them (book replies and the account's user
// information): totalSize is the account's own (its row of "account", which sign-in rewards grow), for a user
// without an account row (a bare session) the user's row of "storageQuota", else ServerConfig::storageQuotaBytes;
// usedSize is the sum of fileSize over the user's uploaded books that are not deleted; freeSize the difference
// (never below 0).
//
// Codes besides the server's own (901, 902, 905): 903 a parameter is missing or malformed, 904 the server's
// database failed, 920 no such book of the user (also for a move or deletion naming another user's book: nothing
// changes), 921 the object is not stored, 922 a confirm that would take the
// user past the storage quota (nothing changes), 930 no such category of the user (one that never existed, was
// deleted or is another user's: nothing changes).
//
// Tables: "book" (bookId INTEGER PRIMARY KEY AUTOINCREMENT, userId, categoryId, bookName, author, source,
// fileType, bookPath, md5FileName, coverPath, coverIsUpload, isUpload, fileSize, isDel, createDate, updateDate),
// "systemBook" (the preset books: bookId, bookName, author, fileType, bookPath, md5FileName, isUpload, isDel,
// updateDate), "readPosition" (userId, bookId, pageIndex, lastSyncDate), "readRecord" (userId, bookId, readDate),
// "storageQuota" (userId, totalSize). Tests seed them through LumivelServer::database().
void addBookEndpoints(LumivelServer& server);

// The user's totalSize and usedSize as above; false when the database cannot answer.
bool userStorageFigures(LumivelServer& server, const std::string& userId, std::int64_t* totalSize,
                        std::int64_t* usedSize);

#endif // READCORE_PLATFORM_SERVER_BOOKENDPOINTS_H
