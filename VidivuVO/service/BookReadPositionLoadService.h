#ifndef READCORE_VIDIVUVO_SERVICE_BOOKREADPOSITIONLOADSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKREADPOSITIONLOADSERVICE_H

#include <functional>

#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class UserConfigService;

// A book task: fetches the reading positions saved on the web service since lastSyncDate
// ("/api/book/v1/getPageIndex") as a map from book id to page index, and stores the largest "lastSyncDate" of the
// reply as "readPositionLastTime" (0 for an empty reply).
//
// Lifetime and threads as every request task: it answers at most once, then the request deletes it.
// Ownership: the receiver of success owns the map. The settings object must outlive the task.
class BookReadPositionLoadService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    BookReadPositionLoadService(qint64 lastSyncDate, const QString& token, UserConfigService* userConfig);

    // Ties the task to a synchronisation run: once `isCurrent` answers false (a newer run started, or the user
    // changed), a reply changes nothing and emits nothing. Without a check every reply counts. Set before run().
    void setRunCheck(std::function<bool()> isCurrent) { m_isCurrentRun = std::move(isCurrent); }

    void run() override;
    // "data" an array: success(map) (a later entry of a book replaces an earlier one), then the mark is stored.
    // Otherwise nothing happens and nothing is emitted.
    void onSuccess(const QByteArray& reply) override;
    // fail(code, message).
    void onFail(int code, const QString& message) override;

signals:
    void success(QMap<long long, long long>* positions);
    void fail(int code, QString message);

private:
    bool isStaleRun() const { return m_isCurrentRun && !m_isCurrentRun(); }

    std::function<bool()> m_isCurrentRun; // fixed before run()
    const qint64 m_lastSyncDate;
    const QString m_token;
    UserConfigService* const m_userConfig;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKREADPOSITIONLOADSERVICE_H
