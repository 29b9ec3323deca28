#ifndef READCORE_VIDIVUVO_SERVICE_BOOKRECENTREADSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKRECENTREADSERVICE_H

#include <functional>

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class FileEntity;
class UserConfigService;

// A book task: fetches the user's recently read books from the web service ("/api/book/v1/getReadBookRecords",
// an array of book ids, most recent first) and makes the recent list those books of the library, in that order
// (unknown ids skipped); "recentRead" then holds their ids joined with ";". An empty array changes nothing.
//
// Lifetime and threads as every request task: it answers at most once, then the request deletes it. The recent
// list is changed under libraryMutex, which every user of the list takes.
// Ownership: the recent list and the settings object are borrowed and must outlive the task.
class BookRecentReadService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    BookRecentReadService(QList<FileEntity*>* recentList, const QString& token, UserConfigService* userConfig);

    // Ties the task to a synchronisation run: once `isCurrent` answers false (a newer run started, or the user
    // changed), a reply changes nothing and emits nothing. Without a check every reply counts. Set before run().
    void setRunCheck(std::function<bool()> isCurrent) { m_isCurrentRun = std::move(isCurrent); }

    void run() override;
    // "data" an array: the list is replaced (when the array is not empty), then success(). Otherwise nothing.
    void onSuccess(const QByteArray& reply) override;
    // fail(code, message).
    void onFail(int code, const QString& message) override;

signals:
    void success();
    void fail(int code, QString message);

private:
    bool isStaleRun() const { return m_isCurrentRun && !m_isCurrentRun(); }

    std::function<bool()> m_isCurrentRun; // fixed before run()
    QList<FileEntity*>* const m_recentList;
    const QString m_token;
    UserConfigService* const m_userConfig;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKRECENTREADSERVICE_H
