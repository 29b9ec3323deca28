/*
 * Fetches the positions saved since a sync date and turns the reply into a heap map from book id
 * to page index, which goes out through the success signal. It then stores the reply's newest sync
 * date as the read-position mark. run() only starts the request; the request calls onSuccess or
 * onFail once, and both stay silent when the run check reports a newer run.
 */
#include "VidivuVO/service/BookReadPositionLoadService.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QVariant>

#include "VidivuVO/service/FileEntityService.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/UserConfigService.h"

BookReadPositionLoadService::BookReadPositionLoadService(qint64 lastSyncDate, const QString& token,
                                                         UserConfigService* userConfig)
    : m_lastSyncDate(lastSyncDate)
    , m_token(token)
    , m_userConfig(userConfig)
{
    // The map crosses to the interface thread queued: its type must be known by name.
    qRegisterMetaType<QMap<long long, long long>*>("QMap<long long,long long>*");
}

void BookReadPositionLoadService::run()
{
    const QString token = m_token;
    const qint64 since = m_lastSyncDate;
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.getPageIndex(token, since, this);
}

void BookReadPositionLoadService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    json.parse(reply);
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (!data.isArray()) {
        return;
    }
    // Checked after the shape test and before the map is allocated, so an ignored reply allocates
    // nothing.
    if (isStaleRun()) {
        qDebug() << "BookReadPositionLoadService: a reply of an older synchronisation run, ignored";
        return;
    }
    auto* positions = new QMap<long long, long long>;
    // Starts at 0, so an empty array stores 0 and entries without lastSyncDate convert to 0. Dates
    // 100 and 250 store 250.
    qint64 latest = 0;
    for (const QJsonValue& element : data.toArray()) {
        const QJsonObject entry = element.toObject();
        const qint64 bookId = entry.value(QStringLiteral("bookId")).toVariant().toLongLong();
        // A missing bookId converts to 0. A repeated id keeps its last page: 7→3 then 7→9 leaves
        // 7→9.
        positions->insert(bookId, entry.value(QStringLiteral("pageIndex")).toVariant().toLongLong());
        latest = qMax(latest, entry.value(QStringLiteral("lastSyncDate")).toVariant().toLongLong());
    }
    emit success(positions);
    m_userConfig->setReadPositionLastTime(latest);
}

void BookReadPositionLoadService::onFail(int code, const QString& message)
{
    if (isStaleRun()) {
        return;
    }
    emit fail(code, message);
}
