/*
 * Builds the rename request from a FileEntity of its own, holding only the copied id and name, so
 * the library's book is not read on the pool thread. On a reply it writes the server's values into
 * the watched book and takes a row copy under libraryMutex, then updates the database outside the
 * lock. A book deleted meanwhile gets no row write, yet finish() is still emitted.
 */
#include "VidivuVO/service/BookEditService.h"

#include <memory>

#include <QDebug>
#include <QJsonObject>
#include <QMutexLocker>

#include "VidivuVO/service/AccountHelpers.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/JsonService.h"

BookEditService::BookEditService(const QString& token, const QString& newName, FileEntity* book)
    : m_token(token)
    , m_newName(newName)
    , m_bookId(book->bookId)
    , m_book(book)
{ }

void BookEditService::run()
{
    // The request deletes the task after its callback; left on, the pool would free the task once
    // run() returns, while the reply is still pending.
    setAutoDelete(false);
    // The request reads the id and the name from a book of its own.
    FileEntity request;
    request.bookId = m_bookId;
    request.bookName = m_newName;
    const QString token = m_token;
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.editBook(token, &request, this);
}

void BookEditService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    if (!json.parse(reply) || !json.isObject(QStringLiteral("data"))) {
        qDebug() << "!jsonValue.isArray()";
        return;
    }
    const QJsonObject data = json.getObject(QStringLiteral("data"));
    const QString name = data.value(QStringLiteral("bookName")).toString();
    const qint64 times = jsonInt64(data.value(QStringLiteral("updateDate")));
    qDebug().noquote() << QStringLiteral("BookEditService times : ") + QString::number(times);
    std::unique_ptr<FileEntity> row;
    {
        QMutexLocker lock(&libraryMutex);
        // The QPointer is null once the book is deleted: then no row is copied and nothing is
        // written.
        if (m_book != nullptr) {
            m_book->bookName = name;
            m_book->times = times;
            // Copied in the same lock as the change, so the row written outside it holds the new
            // name and times together.
            row = bookRowCopy(*m_book);
        }
    }
    if (row != nullptr) {
        BookDatabase().updateBookByUserId(row.get(), row->userId);
    }
    emit finish();
}

void BookEditService::onFail(int code, const QString& message)
{
    qDebug().noquote() << QStringLiteral("BookEditService::onFail code : ") + QString::number(code);
    emit fail(message);
}
