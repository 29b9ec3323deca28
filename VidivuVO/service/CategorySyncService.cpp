/*
 * One category synchronisation. run() sends the request with the saved mark, and onSuccess turns
 * the reply's array into owned records and merges them into the library under libraryMutex. It
 * then writes the table from copies collected during the merge: deletions first, then inserts,
 * then updates. A run check, consulted both before and inside the lock, lets a superseded run drop
 * its reply. The default category's id and the new mark go to the user settings.
 */
#include "VidivuVO/service/CategorySyncService.h"

#include <memory>
#include <vector>

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutexLocker>
#include <QVariant>

#include "VidivuVO/service/CategoryService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"

namespace {

const int kSyncType = 2;
// A record whose name equals this exact text, case included, marks the user's default category.
const QString kDefaultCategoryName = QStringLiteral("defaultCategory");

// Copies of the categories, for the table writes made after the library's lock is released.
struct RowList
{
    // owned keeps the copies alive until the RowList leaves scope at the end of onSuccess. rows
    // holds the same pointers in the shape the table wrappers take.
    std::vector<std::unique_ptr<Category>> owned;
    QList<Category*> rows;

    void add(const Category& category)
    {
        owned.emplace_back(CategoryService::copyOf(category));
        rows.append(owned.back().get());
    }
};

} // namespace

CategorySyncService::CategorySyncService(UserConfigService* userConfig, User* user)
    : m_userConfig(userConfig)
    , m_token(user->userToken)
    , m_userId(user->userId)
{ }

void CategorySyncService::run()
{
    const QString token = m_token;
    // The mark is read when the task runs, so the value in force at that moment is the one sent.
    const qint64 lastSyncDate = m_userConfig->categoryLastTimes();
    CategoryService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.syncCategories(token, lastSyncDate, kSyncType, this);
}

void CategorySyncService::onSuccess(const QByteArray& reply)
{
    qDebug() << "CategorySyncService::onSuccess";
    JsonService json;
    json.parse(reply);
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (!data.isArray()) {
        qDebug() << "!jsonValue.isArray()";
        return;
    }
    // This check comes before the mark is saved, so a superseded run cannot move the user's mark.
    if (isStaleRun()) {
        qDebug() << "CategorySyncService: a reply of an older synchronisation run, ignored";
        return;
    }
    const QJsonValue timestamp = json.getValue(QStringLiteral("timestamp"));
    if (!timestamp.isNull()) {
        // An absent mark reads as 0: the next sync asks for everything again.
        m_userConfig->setCategoryLastTimes(timestamp.toVariant().toLongLong());
    }

    std::vector<std::unique_ptr<Category>> records;
    // Records are parsed outside the lock, so the lock is held only for the merge. An element that
    // is not an object reads as an empty object, giving id 0, parent 0, an empty name and time 0.
    for (const QJsonValue& element : data.toArray()) {
        const QJsonObject object = element.toObject();
        auto record = std::make_unique<Category>();
        CategoryService::readReplyRecord(object, record.get());
        record->userId = m_userId;
        // Only a JSON true counts as deleted. The number 1, the text "true" and an absent key all
        // give isDel 0.
        record->isDel = object.value(QStringLiteral("isDel")).toBool() ? 1 : 0;
        records.push_back(std::move(record));
    }

    RowList deleted;
    RowList added;
    RowList updated;
    QList<int> defaultIds;
    {
        QMutexLocker lock(&libraryMutex);
        // Checked again under the lock: the library is emptied for another user only after the run changed.
        if (isStaleRun()) {
            return;
        }
        QList<Category*> addedCategories;
        QList<Category*> updatedCategories;
        // Records apply in reply order. Take a new id 7 that arrives and is then deleted in the
        // same reply: the first record puts it in addedCategories, and the deletion takes it out
        // again and frees it. So no row is inserted, and only the delete is written.
        for (std::unique_ptr<Category>& record : records) {
            Category* existing = categoryIdMap.value(record->categoryId, nullptr);
            if (record->isDel == 1) {
                deleted.add(*record);
                if (existing != nullptr) {
                    // The pointer is about to be freed, so it must leave both lists; the copies
                    // taken after the loop would otherwise read a deleted object.
                    addedCategories.removeAll(existing);
                    updatedCategories.removeAll(existing);
                    removeCategoryFromLibrary(existing);
                    delete existing;
                }
                continue;
            }
            // Every match is collected. The settings are set for each in turn, so with several
            // matches the last one in reply order stays.
            if (record->categoryName == kDefaultCategoryName) {
                defaultIds << record->categoryId;
            }
            if (existing != nullptr) {
                existing->categoryName = record->categoryName;
                existing->times = record->times;
                moveCategory(existing, record->parentId);
                // A category added by this reply is inserted with the values it holds at the end.
                if (!addedCategories.contains(existing) && !updatedCategories.contains(existing)) {
                    updatedCategories << existing;
                }
                continue;
            }
            // The library takes the object here. release() stops the unique_ptr in records from
            // freeing it when records leaves scope.
            Category* category = record.release();
            addCategoryToLibrary(category);
            // An id that already has a book list keeps it rather than having it replaced.
            if (!FileEBookCategoryGroupMap.contains(category->categoryId)) {
                FileEBookCategoryGroupMap.insert(category->categoryId, new QList<FileEntity*>);
            }
            addedCategories << category;
        }
        // The rows are written from copies: the library's categories may change once the lock is released.
        for (Category* category : addedCategories) {
            added.add(*category);
        }
        for (Category* category : updatedCategories) {
            updated.add(*category);
        }
    }
    // This is written after the lock is released, since the settings object is not part of the
    // library.
    for (int id : defaultIds) {
        m_userConfig->setDefaultCategoryId(id);
        qDebug() << "default categoryId record !!";
    }

    CategoryService service;
    // Deletions are written first. For an id deleted and then sent again in the same reply, its
    // row is removed and then inserted anew, which matches the library.
    if (!deleted.rows.isEmpty()) {
        service.deleteLocalCategoryList(&deleted.rows);
    }
    if (!added.rows.isEmpty()) {
        service.saveLocalCategoryList(&added.rows);
    }
    if (!updated.rows.isEmpty()) {
        service.updateLocalCategoryList(&updated.rows);
    }
    // This is emitted even for an empty array; only a reply without an array stays silent.
    emit syncCategoryFinish();
}

void CategorySyncService::onFail(int code, const QString& message)
{
    // A superseded run stays silent on failure too, so only the current run's outcome reaches
    // receivers.
    if (isStaleRun()) {
        return;
    }
    emit syncCategoryFail(code, message);
}
