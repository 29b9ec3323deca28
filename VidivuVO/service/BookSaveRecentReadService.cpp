/*
 * Reports the last-read book to the server. On the reply, it stamps the library's book with the
 * returned time, moves it to the front of its category, writes its row and stores the recent
 * list's ids. The library and the list are touched only under libraryMutex; the database and
 * settings writes run after the lock is released, from a record and text made inside it.
 */
#include "VidivuVO/service/BookSaveRecentReadService.h"

#include <memory>

#include <QDebug>
#include <QJsonValue>
#include <QMutexLocker>
#include <QVariant>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"

BookSaveRecentReadService::BookSaveRecentReadService(User* user, qint64 bookId, QList<FileEntity*>* recentList,
                                                     UserConfigService* userConfig)
    : m_token(user->userToken)
    , m_userId(user->userId)
    , m_bookId(bookId)
    , m_recentList(recentList)
    , m_userConfig(userConfig)
{ }

void BookSaveRecentReadService::run()
{
    const QString token = m_token;
    // The request takes the book id as an int.
    const int bookId = static_cast<int>(m_bookId);
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.saveLatestReadBook(token, bookId, this);
}

void BookSaveRecentReadService::onSuccess(const QByteArray& reply)
{
    qDebug() << "BookSaveRecentReadService::onSuccess";
    JsonService json;
    json.parse(reply);
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    // Only null or absent data fails; any other value is taken as the time stamp through its
    // variant conversion.
    if (data.isNull() || data.isUndefined()) {
        emit fail(QStringLiteral("Data parse error !!"));
        return;
    }
    std::unique_ptr<FileEntity> row;
    QString joined;
    {
        QMutexLocker lock(&libraryMutex);
        FileEntity* book = userBookIdMap.value(m_bookId, nullptr);
        if (book != nullptr) {
            book->times = data.toVariant().toLongLong();
            row = bookRowCopy(*book);
            QList<FileEntity*>* list = FileEBookCategoryGroupMap.value(book->categoryId, nullptr);
            // The test is indexOf above 0, so a book already first (0) or missing from the list
            // (-1) stays put; a book at index 3 moves to 0.
            if (list != nullptr && list->indexOf(book) > 0) {
                list->removeOne(book);
                list->prepend(book);
            }
        }
        joined = joinBookIds(m_recentList);
    }
    // An id not in the library skips the row write, yet the settings are still written and success
    // is still emitted.
    if (row) {
        BookDatabase().updateBookByUserId(row.get(), m_userId); // a failure is logged by the table
    }
    m_userConfig->setRecentRead(joined);
    emit success(m_bookId);
}

void BookSaveRecentReadService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit fail(message);
}
