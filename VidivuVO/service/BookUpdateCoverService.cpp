#include "VidivuVO/service/BookUpdateCoverService.h"

#include <QDebug>

#include "VidivuVO/service/FileEntityService.h"

BookUpdateCoverService::BookUpdateCoverService(const QString& token, const QString& coverName, qint64 bookId)
    : m_token(token)
    , m_coverName(coverName)
    , m_bookId(bookId)
{ }

void BookUpdateCoverService::run()
{
    const QString token = m_token;
    const QString name = m_coverName;
    const qint64 bookId = m_bookId;
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.addCoverPath(token, bookId, name, this);
}

void BookUpdateCoverService::onSuccess(const QByteArray& reply)
{
    // The reply names the book and its cover, nothing secret.
    qDebug().noquote() << "BookUpdateCoverService::onSuccess " << QString::fromUtf8(reply);
    emit success(m_bookId);
}

void BookUpdateCoverService::onFail(int code, const QString& message)
{
    qDebug() << "BookUpdateCoverService::onFail code : " << code << " message : " << message;
    emit fail(code, message);
}
