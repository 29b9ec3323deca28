#include "VidivuVO/service/BookReadPositionSaveService.h"

#include <QJsonValue>

#include "VidivuVO/service/FileEntityService.h"
#include "qtreader/common/src/service/JsonService.h"

BookReadPositionSaveService::BookReadPositionSaveService(qint64 pageIndex, qint64 bookId, const QString& token)
    : m_pageIndex(pageIndex)
    , m_bookId(bookId)
    , m_token(token)
{ }

void BookReadPositionSaveService::run()
{
    const QString token = m_token;
    const qint64 bookId = m_bookId;
    const qint64 pageIndex = m_pageIndex;
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.savePageIndex(token, bookId, pageIndex, this);
}

void BookReadPositionSaveService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    json.parse(reply);
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (data.isBool() && data.toBool()) {
        emit success(m_bookId);
    }
}

void BookReadPositionSaveService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit fail(message);
}
