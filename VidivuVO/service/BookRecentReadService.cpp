/*
 * Replaces the shared recent-reading list with the books the server lists, resolved through
 * userBookIdMap, and saves their joined ids in the settings. The reply is dropped when the run
 * check reports a newer run; this is tested once before libraryMutex is taken and once inside it.
 */
#include "VidivuVO/service/BookRecentReadService.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QMutexLocker>
#include <QVariant>

#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/UserConfigService.h"

BookRecentReadService::BookRecentReadService(QList<FileEntity*>* recentList, const QString& token,
                                             UserConfigService* userConfig)
    : m_recentList(recentList)
    , m_token(token)
    , m_userConfig(userConfig)
{ }

void BookRecentReadService::run()
{
    const QString token = m_token;
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.getReadBookRecords(token, this);
}

void BookRecentReadService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    json.parse(reply);
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (!data.isArray()) {
        return;
    }
    // Tested first without the lock, so an ignored reply never waits for libraryMutex.
    if (isStaleRun()) {
        qDebug() << "BookRecentReadService: a reply of an older synchronisation run, ignored";
        return;
    }
    const QJsonArray ids = data.toArray();
    // An empty array keeps the list and settings as they are, but success is still emitted.
    if (!ids.isEmpty()) {
        QString joined;
        {
            QMutexLocker lock(&libraryMutex);
            // Checked again under the lock: the list is emptied for another user only after the run changed.
            if (isStaleRun()) {
                return;
            }
            m_recentList->clear();
            for (const QJsonValue& id : ids) {
                // Ids absent from the library give null and are skipped: ids 5, 99, 2 with 99
                // unknown give books 5 and 2.
                FileEntity* book = userBookIdMap.value(id.toVariant().toLongLong(), nullptr);
                if (book != nullptr) {
                    m_recentList->append(book);
                }
            }
            joined = joinBookIds(m_recentList);
        }
        // Written after the lock is released, from the text joined under it.
        m_userConfig->setRecentRead(joined);
    }
    emit success();
}

void BookRecentReadService::onFail(int code, const QString& message)
{
    if (isStaleRun()) {
        return;
    }
    emit fail(code, message);
}
