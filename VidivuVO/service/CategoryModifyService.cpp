/*
 * Applies a category edit that the server has confirmed. run() sends the owned request, which is
 * deleted with the task. onSuccess reads the reply's data object, copies its id, parent, name and
 * time into the library's category under libraryMutex, writes a copy of it to the table, then
 * emits categoryModifyFinish.
 */
#include "VidivuVO/service/CategoryModifyService.h"

#include <memory>

#include <QDebug>
#include <QMutexLocker>

#include "VidivuVO/service/CategoryService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/JsonService.h"

CategoryModifyService::CategoryModifyService(Category* request, Category* existing)
    : m_request(request)
    , m_existing(existing)
{ }

CategoryModifyService::~CategoryModifyService()
{
    delete m_request;
}

void CategoryModifyService::run()
{
    Category* request = m_request;
    CategoryService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.editCategory(request, this);
}

void CategoryModifyService::onSuccess(const QByteArray& reply)
{
    // The reply holds the category's id, parent, name and time, nothing secret.
    qDebug().noquote() << "CategoryModifyService::onSuccess " << QString::fromUtf8(reply);
    JsonService json;
    json.parse(reply);
    if (!json.isObject(QStringLiteral("data"))) {
        emit categoryModifyFail(m_existing, QStringLiteral("data format error !!"));
        return;
    }
    Category values;
    CategoryService::readReplyRecord(json.getObject(QStringLiteral("data")), &values);
    std::unique_ptr<Category> row;
    {
        QMutexLocker lock(&libraryMutex);
        if (isLibraryCategory(m_existing)) {
            // When the id changes, the category leaves the library under its old id and is added
            // back under the new one, so lookups by the old id no longer find it.
            if (values.categoryId != m_existing->categoryId) {
                removeCategoryFromLibrary(m_existing);
                m_existing->categoryId = values.categoryId;
                addCategoryToLibrary(m_existing);
            }
            moveCategory(m_existing, values.parentId);
            m_existing->categoryName = values.categoryName;
            m_existing->times = values.times;
            // The row is written from a copy taken under the lock, so the table work runs without
            // holding libraryMutex.
            row.reset(CategoryService::copyOf(*m_existing));
        }
    }
    if (!row) {
        emit categoryModifyFail(nullptr, QStringLiteral("Category not exist !"));
        return;
    }
    CategoryService().updateLocalCategory(row.get());
    emit categoryModifyFinish(m_existing);
}

void CategoryModifyService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit categoryModifyFail(m_existing, message);
}
