#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSLOADSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSLOADSERVICE_H

#include <QJsonArray>
#include <QPointer>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/src/service/bookservice/AbstractReaderService.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"

class StressService;

// Fetches the user's marks of a book that changed on the note service after a given time and merges them into the
// highlight table and, while the book is open, into its highlight store.
//
// The merge rule: every change of a mark, a deletion included, carries its stamp (times: the moment of the change,
// as the device that made it stamped it; a service that keeps no change time gives its update time), and the later
// stamp wins. A key is user, book, start and kind (a bookmark or another mark). The local state of a key is the
// store's mark, or, when the store lacks it (a local deletion, a closed book), the row of the key. A local state not
// pushed yet (upload 0) keeps its change against a fetched mark that is not later than it, and is pushed later; a
// pushed one takes a fetched mark that is not older. When the fetched mark wins: a deletion removes the mark from the
// store and its rows from the table; a mark the store holds takes every field the service carries (kind, text, note,
// colours, end, contents entry when above 0, pronunciations, id and time) and upload 1, so both devices hold one
// state; any other is written over the row of its key (never beside it) with upload 1 and added to the store.
//
// Made on the interface thread, without a parent; load() posts the request, and the request deletes the service
// on its pool thread once it has emitted success or fail (the creator must not delete a service it has started).
// The reply is handled on that pool thread: the table is written there; the store is changed on the interface
// thread (holding the store's page mutex), and only while it lives: a book closed in the meantime is never
// touched, its rows are still written. A row stamped later than the state written over it (a mark edited on the
// interface thread after its merge) keeps its change. The store must live on the interface thread (the thread of
// the QCoreApplication).
class StressLoadService : public AbstractReaderService, public BusinessResultListener
{
    Q_OBJECT
public:
    // `store` (may be null) is watched, not owned. Times are milliseconds since 1970.
    StressLoadService(const QString& bookId, qint64 lastUpdateTime, const ReaderAccountInfo& account,
                      StressService* store);
    ~StressLoadService() override;
    Q_DISABLE_COPY(StressLoadService)

    // Posts "/reader/bookmark/fetch_new.shtml" with the common fields, "bookId" and "lastUpdateTimes".
    void load();

    // The reply: an array in "data" is merged and gives success(the latest update time), a null "data"
    // fail("没有数据1"), anything else fail("没有数据2").
    void onSuccess(const QByteArray& reply) override;
    // Logs the failure and gives fail(message); nothing is written.
    void onFail(int code, const QString& message) override;

    // Merges the marks of `data` (see the class) and returns the greatest update time ("updateTime", the service's
    // stamp, which the next fetch asks after) among the marks that were not skipped (marks without a kind are), 0 when
    // none counts, or -1 for an empty array. Blocks while the interface thread merges into the store: call it on
    // another thread (or on the interface thread itself).
    qint64 saveCloudStress(const QJsonArray& data);

signals:
    void success(qlonglong latest);
    void fail(QString message);

private:
    const QString m_bookId;
    const qint64 m_lastUpdateTime;
    const ReaderAccountInfo m_account;
    const QPointer<StressService> m_store;
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSLOADSERVICE_H
