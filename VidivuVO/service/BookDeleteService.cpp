#include "VidivuVO/service/BookDeleteService.h"

#include <memory>
#include <vector>

#include <QDebug>
#include <QJsonObject>
#include <QMetaType>
#include <QMutexLocker>

#include "VidivuVO/service/AccountHelpers.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/User.h"

BookDeleteService::BookDeleteService(User* user, QList<FileEntity*>* books)
    : m_userId(user->userId)
    , m_token(user->userToken)
    , m_books(books)
{
    // The list crosses to the interface thread queued: its type must be known by name.
    qRegisterMetaType<QList<FileEntity*>*>("QList<FileEntity*>*");
}

QString BookDeleteService::joinIds(const QList<FileEntity*>& books)
{
    QString data;
    for (const FileEntity* book : books) {
        data += QString::number(book->bookId) + QLatin1Char(',');
    }
    data.chop(1);
    return data;
}

void BookDeleteService::run()
{
    QString data;
    {
        QMutexLocker lock(&libraryMutex);
        data = joinIds(*m_books);
    }
    const QString token = m_token;
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.deleteBooks(token, data, this);
}

void BookDeleteService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    if (!json.parse(reply) || !json.isObject(QStringLiteral("data"))) {
        emit deleteBookFail(m_books, QStringLiteral("No data"));
        return;
    }
    const QJsonObject data = json.getObject(QStringLiteral("data"));
    const qint64 totalSize = jsonInt64(data.value(QStringLiteral("totalSize")));
    const qint64 freeSize = jsonInt64(data.value(QStringLiteral("freeSize")));
    const qint64 usedSize = jsonInt64(data.value(QStringLiteral("usedSize")));
    applyOnInterfaceThread([=] {
        User* user = currentUser();
        user->totalSize = totalSize;
        user->freeSize = freeSize;
        user->usedSize = usedSize;
    });

    // Rows and files are handled from copies, outside the library's lock.
    std::vector<std::unique_ptr<FileEntity>> rows;
    {
        QMutexLocker lock(&libraryMutex);
        for (FileEntity* book : *m_books) {
            rows.push_back(bookRowCopy(*book));
            removeBookFromLibrary(book);
        }
    }
    BookDatabase database;
    for (const std::unique_ptr<FileEntity>& row : rows) {
        static_cast<void>(database.deleteBookByBookId(row.get(), m_userId)); // logged by the table
        row->userId = m_userId;
        static_cast<void>(deleteLocalBookFile(row.get())); // a missing or shared file stays
    }
    emit deleteBookFinish(m_books);
}

void BookDeleteService::onFail(int code, const QString& message)
{
    qDebug().noquote() << QStringLiteral("BookDeleteService::onFail code : ") + QString::number(code);
    emit deleteBookFail(m_books, message);
}
