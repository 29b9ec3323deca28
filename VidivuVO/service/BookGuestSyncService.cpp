/*
 * Fetches the preset books without a token and builds one FileEntity per row not marked deleted,
 * using BookSyncService's helpers for the MD5 name, path and file type. The entities are built
 * outside the lock and merged into guestBookList and guestBookIdMap under libraryMutex. A book
 * whose id the map holds already is freed, not added, so repeated runs add each preset once.
 */
#include "VidivuVO/service/BookGuestSyncService.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>
#include <QVariant>

#include "VidivuVO/service/BookSyncService.h"
#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/JsonService.h"

namespace {

const QString kParseError = QStringLiteral("数据解析错误，请联系技术支持!!");

} // namespace

BookGuestSyncService::BookGuestSyncService() = default;

void BookGuestSyncService::run()
{
    // The request, not the pool, frees the task after its callback.
    setAutoDelete(false);
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.getSystemBooks(this);
}

void BookGuestSyncService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    const bool parsed = json.parse(reply);
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    // A reply that is not JSON and a "data" that is missing or not an array give the same message.
    if (!parsed || !data.isArray()) {
        qDebug() << "!jsonValue.isArray()";
        emit syncBookGuestFail(kParseError);
        return;
    }
    QList<FileEntity*> books;
    for (const QJsonValue& element : data.toArray()) {
        const QJsonObject row = element.toObject();
        qDebug().noquote() << QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
        if (row.value(QStringLiteral("isDel")).toBool()) {
            continue;
        }
        auto* book = new FileEntity;
        // Server id 7 gives -1000 - 7 = -1007.
        book->bookId = kPresetIdBase - row.value(QStringLiteral("bookId")).toVariant().toLongLong();
        book->bookName = row.value(QStringLiteral("bookName")).toString();
        book->md5FileName = BookSyncService::md5NameOf(row.value(QStringLiteral("md5FileName")).toString());
        book->isUpLoad = row.value(QStringLiteral("isUpload")).toInt();
        book->bookPath = BookSyncService::bookPathOf(row);
        book->fileType = BookSyncService::fileTypeOf(row.value(QStringLiteral("fileType")).toInt(), book->bookPath);
        book->times = row.value(QStringLiteral("updateDate")).toVariant().toLongLong();
        books << book;
    }
    {
        QMutexLocker lock(&libraryMutex);
        for (FileEntity* book : books) {
            if (guestBookIdMap.contains(book->bookId)) {
                // This also drops a second row with the same id in one reply, since the first was
                // inserted just before.
                delete book; // an earlier run brought it already
                continue;
            }
            // Prepending in reply order reverses the rows: a reply A, B puts B before A, both
            // ahead of the books held before.
            guestBookList.prepend(book);
            guestBookIdMap.insert(book->bookId, book);
        }
    }
    emit syncBookGuestFinish();
}

void BookGuestSyncService::onFail(int code, const QString& message)
{
    // The code is ignored; only the message reaches the receiver.
    Q_UNUSED(code)
    emit syncBookGuestFail(message);
}
