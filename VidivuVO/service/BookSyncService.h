#ifndef READCORE_VIDIVUVO_SERVICE_BOOKSYNCSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKSYNCSERVICE_H

#include <functional>

#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class AppConfigService;
class FileEntity;
class QJsonObject;
class UserConfigService;

// A book task: brings the books changed on the web service since the user's "bookLastTimes" into the in-memory
// library and the book table ("/api/book/v1/sync", syncType 2), then starts the missing cover downloads.
//
// The merge, in reply order, for each reply row R and the library's book E of R's id (under libraryMutex):
// - R deleted: E, if any, leaves every collection (lists, category lists, search list, and the id and md5 map
//   entries that point at it) and is handed to releaseBooks(), which deletes it on the interface thread once the
//   holders outside the library have let go; its row is deleted; its local file stays.
// - E exists: E takes R's category (moving to the front of the new category's list when it changes), id, name,
//   author, md5 name (the md5 map follows), file type, time and cover state; R's bookPath only when E has none.
//   With the book's file in "/reader/bp/" E keeps its local state and its coverStatus becomes 1 (an EPUB there
//   gives E the cover path its own file yields, see below; E keeps its coverPath when it yields none), else E
//   takes R's coverPath. A changed upload state resets isDownLoad (and a new upload the transfer state). Its row is
//   updated.
// - otherwise R is a new book: with its file in "/reader/bp/" it arrives downloaded (isDownLoad 1, bookPath
//   "/reader/bp/<name>", an EPUB with the cover path its file yields), else with isDownLoad 0 and the server's
//   path; it joins the library (the md5 map only where the name is free) at the front of its category's list,
//   and its row is inserted.
// The cover of a local EPUB is read as the add path reads it (BookMetaLocalService: the cover file below
// "/reader/btp/", named after the stored file, is kept when it exists and written from the book otherwise; the
// empty path when the book has no cover). A local file that cannot be opened as an EPUB yields nothing and the
// cover path stays. The local books are read before the library is locked; the engine's platform objects must be
// installed.
// The md5 map only ever points at books of the library. The largest updateDate becomes "bookLastTimes" unless
// every row has 0.
//
// Lifetime and threads as every request task: run() turns auto-deletion off and sends the request; the request
// deletes the task right after its one onSuccess or onFail. The replies run on a thread of the global pool.
// Ownership: the settings objects must outlive the task; the user id and token are copied.
class BookSyncService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    static constexpr int kSyncType = 2;
    static constexpr int kNotJsonCode = -1;
    static constexpr int kNoArrayCode = -2;

    BookSyncService(UserConfigService* userConfig, AppConfigService* appConfig, const QString& userId,
                    const QString& token);

    // Ties the task to a synchronisation run: once `isCurrent` answers false (a newer run started, or the user
    // changed), a reply changes nothing and emits nothing. Without a check every reply counts. Set before run().
    void setRunCheck(std::function<bool()> isCurrent) { m_isCurrentRun = std::move(isCurrent); }

    void run() override;
    // Not JSON: syncBookFail(-1, "数据解析错误，请联系技术支持!!"); "data" not an array: syncBookFail(-2, the same).
    // An empty array: syncBookFinish and the cover downloads. Otherwise the merge above, the table (deletes,
    // inserts, updates), syncBookFinish, then startCoverDownLoad().
    void onSuccess(const QByteArray& reply) override;
    // syncBookFail(code, message); nothing changes.
    void onFail(int code, const QString& message) override;

    // An md5FileName as a reply carries it, cut at its last "." when that stands after the first character.
    static QString md5NameOf(const QString& name);
    // A reply's fileType; 0 and 1 become getFileType(bookPath).
    static int fileTypeOf(int fileType, const QString& bookPath);
    // A reply's "bookPath": the text, empty when absent or null.
    static QString bookPathOf(const QJsonObject& row);

signals:
    void syncBookFinish();
    void syncBookFail(int code, QString message);

private:
    bool isStaleRun() const { return m_isCurrentRun && !m_isCurrentRun(); }

    std::function<bool()> m_isCurrentRun; // fixed before run()
    UserConfigService* const m_userConfig;
    AppConfigService* const m_appConfig;
    const QString m_userId;
    const QString m_token;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKSYNCSERVICE_H
