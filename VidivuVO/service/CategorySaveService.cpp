#include "VidivuVO/service/CategorySaveService.h"

#include <memory>

#include <QDebug>
#include <QMutexLocker>

#include "VidivuVO/service/CategoryService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/JsonService.h"

CategorySaveService::CategorySaveService(Category* category)
    : m_category(category)
{ }

CategorySaveService::~CategorySaveService()
{
    delete m_category;
}

void CategorySaveService::run()
{
    Category* category = m_category;
    CategoryService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    // The request reads the category before it is queued.
    service.addCategory(category, this);
}

void CategorySaveService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    json.parse(reply);
    if (!json.isObject(QStringLiteral("data"))) {
        qDebug() << "CategorySaveService::onSuccess no data object";
        emit categorySaveFail(QStringLiteral("data format error !!"));
        return;
    }
    CategoryService::readReplyRecord(json.getObject(QStringLiteral("data")), m_category);
    const std::unique_ptr<Category> row(CategoryService::copyOf(*m_category));
    Category* reported = nullptr;
    bool added = false;
    {
        QMutexLocker lock(&libraryMutex);
        Category* known = categoryIdMap.value(m_category->categoryId, nullptr);
        if (known != nullptr) {
            // A synchronisation brought the new category first: one object per id.
            known->categoryName = m_category->categoryName;
            known->times = m_category->times;
            moveCategory(known, m_category->parentId);
            reported = known;
        } else {
            addCategoryToLibrary(m_category);
            reported = m_category;
            m_category = nullptr; // the library's now
            added = true;
        }
    }
    CategoryService service;
    if (added) {
        service.saveLocalCategory(row.get());
    } else {
        service.updateLocalCategory(row.get());
    }
    emit categorySaveFinish(reported);
}

void CategorySaveService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit categorySaveFail(message);
}
