#include "VidivuVO/service/BookCategoryChangeService.h"

#include <QMetaType>
#include <QMutexLocker>
#include <QStringList>

#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/User.h"

BookCategoryChangeService::BookCategoryChangeService(User* user, QList<FileEntity*>* books, int fromCategoryId,
                                                     int toCategoryId)
    : m_token(user->userToken)
    , m_books(books)
    , m_from(fromCategoryId)
    , m_to(toCategoryId)
{
    // The list crosses to the interface thread queued: its type must be known by name.
    qRegisterMetaType<QList<FileEntity*>*>("QList<FileEntity*>*");
}

void BookCategoryChangeService::run()
{
    QStringList ids;
    {
        QMutexLocker lock(&libraryMutex);
        for (const FileEntity* book : *m_books) {
            ids << QString::number(book->bookId);
        }
    }
    const QString token = m_token;
    const QString target = QString::number(m_to);
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.batchChangeCategory(token, ids.join(QLatin1Char(',')), target, this);
}

void BookCategoryChangeService::onSuccess(const QByteArray& reply)
{
    Q_UNUSED(reply)
    emit finish(m_books, m_from, m_to);
}

void BookCategoryChangeService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit fail(m_books, message);
}
