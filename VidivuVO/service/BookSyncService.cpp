#include "VidivuVO/service/BookSyncService.h"

#include <memory>
#include <vector>

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutexLocker>
#include <QVariant>

#include "VidivuVO/service/BookCoverDownLoadService.h"
#include "VidivuVO/service/BookMetaLocalService.h"
#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/FilePathHelpers.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/UserConfigService.h"

namespace {

const QString kParseError = QStringLiteral("数据解析错误，请联系技术支持!!");
const int kEpubType = 5;

// The stored name of a book the server names by `serverPath`, when that name can be a plain file of the book
// folder; else empty.
QString localFileNameOf(const QString& serverPath)
{
    const QString name = getFileName(serverPath);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('\\'))) {
        return QString();
    }
    return name;
}

// True when the book folder holds the file `name` (a regular file).
bool hasLocalCopy(const QString& name)
{
    if (name.isEmpty()) {
        return false;
    }
    const QString path = userFilePath(bookFilePath(name));
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// What the book folder holds for one reply row, looked at before the library is locked.
struct LocalCopy
{
    // The stored name the row's bookPath gives; empty when it can name no file of the book folder.
    QString name;
    // The book folder holds that file.
    bool present = false;
    // An EPUB copy could be opened, and the cover path it gave: empty when the book has no cover or its picture
    // could not be stored.
    bool coverRead = false;
    QString coverPath;
};

// The cover of an EPUB of the book folder, read as the add path reads it: the cover file below "/reader/btp/"
// (named after the stored file) is kept when it exists and written from the book otherwise. A scratch record
// carries the row's id and name to the reader: no library book is touched, and the library need not be locked.
void readLocalCover(const FileEntity& row, LocalCopy* copy)
{
    FileEntity scratch;
    scratch.bookId = row.bookId;
    scratch.bookName = row.bookName;
    scratch.bookPath = bookFilePath(copy->name);
    BookMetaLocalService meta(&scratch, userFilePath(scratch.bookPath));
    if (meta.init()) {
        meta.loadAndSaveCover();
        copy->coverRead = true;
        copy->coverPath = scratch.coverPath;
    } else {
        qDebug().noquote() << "BookSyncService local book cannot be opened : " + copy->name;
    }
    meta.clear();
}

LocalCopy localCopyOf(const FileEntity& row)
{
    LocalCopy copy;
    if (row.isDel == 1) {
        return copy;
    }
    copy.name = localFileNameOf(row.bookPath);
    copy.present = hasLocalCopy(copy.name);
    if (copy.present && row.fileType == kEpubType) {
        readLocalCover(row, &copy);
    }
    return copy;
}

// Puts the book at the front of its category's list, creating the list when the category has none.
// REQUIRES: libraryMutex held.
void prependToCategory(FileEntity* book)
{
    QList<FileEntity*>*& list = FileEBookCategoryGroupMap[book->categoryId];
    if (list == nullptr) {
        list = new QList<FileEntity*>;
    }
    list->prepend(book);
}

FileEntity* readRow(const QJsonObject& row, const QString& userId)
{
    auto* book = new FileEntity;
    book->userId = userId;
    book->categoryId = row.value(QStringLiteral("categoryId")).toInt();
    book->bookId = row.value(QStringLiteral("bookId")).toVariant().toLongLong();
    book->bookName = row.value(QStringLiteral("bookName")).toString();
    book->author = row.value(QStringLiteral("author")).toString();
    book->md5FileName = BookSyncService::md5NameOf(row.value(QStringLiteral("md5FileName")).toString());
    book->bookPath = BookSyncService::bookPathOf(row);
    book->source = row.value(QStringLiteral("source")).toString();
    book->fileType = BookSyncService::fileTypeOf(row.value(QStringLiteral("fileType")).toInt(), book->bookPath);
    book->isUpLoad = row.value(QStringLiteral("isUpload")).toInt();
    const bool coverIsUpload = row.value(QStringLiteral("coverIsUpload")).toBool();
    book->coverStatus = coverIsUpload ? 2 : 3;
    if (coverIsUpload) {
        book->coverPath = row.value(QStringLiteral("coverPath")).toString();
    }
    book->isDel = row.value(QStringLiteral("isDel")).toBool() ? 1 : 0;
    book->times = row.value(QStringLiteral("updateDate")).toVariant().toLongLong();
    return book;
}

} // namespace

BookSyncService::BookSyncService(UserConfigService* userConfig, AppConfigService* appConfig, const QString& userId,
                                 const QString& token)
    : m_userConfig(userConfig)
    , m_appConfig(appConfig)
    , m_userId(userId)
    , m_token(token)
{ }

QString BookSyncService::md5NameOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

int BookSyncService::fileTypeOf(int fileType, const QString& bookPath)
{
    return fileType == 0 || fileType == 1 ? getFileType(bookPath) : fileType;
}

QString BookSyncService::bookPathOf(const QJsonObject& row)
{
    return row.value(QStringLiteral("bookPath")).toString();
}

void BookSyncService::run()
{
    setAutoDelete(false);
    const qint64 lastSyncDate = m_userConfig->bookLastTimes();
    qDebug() << "BookSyncService start sync times : " << lastSyncDate;
    const QString token = m_token;
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.syncBooks(token, lastSyncDate, kSyncType, this);
}

void BookSyncService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    if (!json.parse(reply)) {
        emit syncBookFail(kNotJsonCode, kParseError);
        return;
    }
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (!data.isArray()) {
        qDebug() << "!jsonValue.isArray()";
        emit syncBookFail(kNoArrayCode, kParseError);
        return;
    }
    if (isStaleRun()) {
        qDebug() << "BookSyncService: a reply of an older synchronisation run, ignored";
        return;
    }
    const QJsonArray rows = data.toArray();
    if (rows.isEmpty()) {
        emit syncBookFinish();
        startCoverDownLoad();
        return;
    }

    std::vector<std::unique_ptr<FileEntity>> records;
    qint64 latest = 0;
    for (const QJsonValue& row : rows) {
        records.emplace_back(readRow(row.toObject(), m_userId));
        latest = qMax(latest, records.back()->times);
    }
    // Opening local books takes a while: done before the lock, so the shelf keeps painting meanwhile.
    std::vector<LocalCopy> copies;
    copies.reserve(records.size());
    for (const std::unique_ptr<FileEntity>& record : records) {
        copies.push_back(localCopyOf(*record));
    }
    if (isStaleRun()) {
        return;
    }
    if (latest != 0) {
        m_userConfig->setBookLastTimes(latest);
    }

    QList<FileEntity*> deleted; // reply records (only their ids are written)
    QList<FileEntity*> inserted; // taken into the library
    QList<FileEntity*> updated; // library books
    QList<FileEntity*> released; // library books that left it
    {
        QMutexLocker lock(&libraryMutex);
        // Checked again under the lock: the library is emptied for another user only after the run changed.
        if (isStaleRun()) {
            return;
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            std::unique_ptr<FileEntity>& owned = records[i];
            FileEntity* record = owned.get();
            const LocalCopy& copy = copies[i];
            FileEntity* existing = userBookIdMap.value(record->bookId, nullptr);
            if (record->isDel == 1) {
                deleted << record;
                if (existing != nullptr) {
                    takeBookOutOfLibrary(existing);
                    // An earlier row of this reply must not write the row back.
                    inserted.removeAll(existing);
                    updated.removeAll(existing);
                    released << existing;
                }
                continue;
            }
            if (existing != nullptr) {
                if (existing->categoryId != record->categoryId) {
                    QList<FileEntity*>* from = FileEBookCategoryGroupMap.value(existing->categoryId, nullptr);
                    if (from != nullptr) {
                        from->removeAll(existing);
                    }
                    existing->categoryId = record->categoryId;
                    prependToCategory(existing);
                }
                existing->bookId = record->bookId;
                existing->bookName = record->bookName;
                existing->author = record->author;
                if (existing->md5FileName != record->md5FileName) {
                    auto entry = userBookMd5Map.find(existing->md5FileName);
                    if (entry != userBookMd5Map.end() && entry.value() == existing) {
                        userBookMd5Map.erase(entry);
                    }
                    existing->md5FileName = record->md5FileName;
                }
                if (!existing->md5FileName.isEmpty() && !userBookMd5Map.contains(existing->md5FileName)) {
                    userBookMd5Map.insert(existing->md5FileName, existing);
                }
                existing->fileType = record->fileType;
                existing->times = record->times;
                if (existing->bookPath.isEmpty()) {
                    existing->bookPath = record->bookPath;
                }
                existing->coverStatus = record->coverStatus;
                const bool local = copy.present;
                if (local) {
                    // The book's status says its cover is here: it shows the one its own file holds, or keeps
                    // the one it has when the file holds none.
                    if (copy.coverRead && !copy.coverPath.isEmpty()) {
                        existing->coverPath = copy.coverPath;
                    }
                    existing->coverStatus = 1;
                } else {
                    existing->coverPath = record->coverPath;
                }
                if (existing->isUpLoad == 0 && record->isUpLoad == 1) {
                    existing->transferState = 0;
                }
                if (existing->isUpLoad != record->isUpLoad) {
                    // A book whose file lies here stays downloaded.
                    if (!local) {
                        existing->isDownLoad = 0;
                    }
                    existing->isUpLoad = record->isUpLoad;
                }
                if (!updated.contains(existing) && !inserted.contains(existing)) {
                    updated << existing;
                }
                continue;
            }
            if (copy.present) {
                record->isDownLoad = 1;
                record->bookPath = bookFilePath(copy.name);
                if (copy.coverRead) {
                    record->coverPath = copy.coverPath;
                }
            } else {
                record->isDownLoad = 0;
            }
            owned.release(); // the library's from here on
            inserted << record;
            userBookIdMap.insert(record->bookId, record);
            userBookList.append(record);
            prependToCategory(record);
            if (!record->md5FileName.isEmpty() && !userBookMd5Map.contains(record->md5FileName)) {
                userBookMd5Map.insert(record->md5FileName, record);
            }
        }

        // The rows are written while the lock holds the books still.
        FileEntityService service;
        if (!deleted.isEmpty()) {
            service.deleteLocalBookList(&deleted, m_userId);
        }
        if (!inserted.isEmpty()) {
            service.saveLocalBookList(&inserted, m_userId);
        }
        if (!updated.isEmpty()) {
            service.updateLocalBookList(&updated, m_userId);
        }
    }
    releaseBooks(released);
    records.clear(); // the records of changed and deleted books
    emit syncBookFinish();
    startCoverDownLoad();
}

void BookSyncService::onFail(int code, const QString& message)
{
    emit syncBookFail(code, message);
}
