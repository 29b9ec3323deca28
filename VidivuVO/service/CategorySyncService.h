#ifndef READCORE_VIDIVUVO_SERVICE_CATEGORYSYNCSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_CATEGORYSYNCSERVICE_H

#include <functional>

#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class User;
class UserConfigService;

// A category task: brings the categories changed on the web service since the user's "categoryLastTimes" into
// the in-memory library and the `Category` table ("/api/category/v1/sync", syncType 2).
//
// The merge, in reply order, for each record r and the library's category e of r's id:
// - r deleted ("isDel" true): e, if any, leaves categoryIdMap and the children list it is in and is deleted; r's
//   row is deleted;
// - otherwise (a record named "defaultCategory" also sets "DefaultCategoryId" to its id): e takes r's name,
//   parent (moving to the new parent's children list) and time and its row is updated; without e, r joins
//   categoryIdMap, the children list of its parent and gets an empty book list, and its row is inserted.
// The reply's top-level "timestamp" becomes "categoryLastTimes" (0 when absent; unchanged when null).
//
// Lifetime and threads as every request task (see CategorySaveService): it answers exactly once, then the request
// deletes it. The library is changed under libraryMutex; the table is written afterwards from copies.
// Ownership: the user settings object must outlive the task; the token and the user id are copied at
// construction.
class CategorySyncService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    CategorySyncService(UserConfigService* userConfig, User* user);

    // Ties the task to a synchronisation run: once `isCurrent` answers false (a newer run started, or the user
    // changed), a reply changes nothing and emits nothing. Without a check every reply counts. Set before run().
    void setRunCheck(std::function<bool()> isCurrent) { m_isCurrentRun = std::move(isCurrent); }

    void run() override;
    // "data" an array: the merge above, then syncCategoryFinish. Otherwise "!jsonValue.isArray()" is logged and
    // nothing changes or is emitted.
    void onSuccess(const QByteArray& reply) override;
    // syncCategoryFail(code, message); the mark is unchanged.
    void onFail(int code, const QString& message) override;

signals:
    void syncCategoryFinish();
    void syncCategoryFail(int code, QString message);

private:
    bool isStaleRun() const { return m_isCurrentRun && !m_isCurrentRun(); }

    std::function<bool()> m_isCurrentRun; // fixed before run()
    UserConfigService* const m_userConfig;
    const QString m_token;
    const QString m_userId;
};

#endif // READCORE_VIDIVUVO_SERVICE_CATEGORYSYNCSERVICE_H
