#include "VidivuVO/service/CategoryDeleteService.h"

#include <memory>

#include <QMutexLocker>

#include "VidivuVO/service/CategoryService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/User.h"

namespace {

Category* findCategory(int categoryId)
{
    QMutexLocker lock(&libraryMutex);
    return categoryIdMap.value(categoryId, nullptr);
}

} // namespace

CategoryDeleteService::CategoryDeleteService(int categoryId)
    : m_categoryId(categoryId)
    , m_category(findCategory(categoryId))
{ }

void CategoryDeleteService::run()
{
    std::unique_ptr<Category> request;
    {
        QMutexLocker lock(&libraryMutex);
        if (m_category != nullptr && isLibraryCategory(m_category)) {
            m_category->userToken = currentUser()->userToken;
            request.reset(CategoryService::copyOf(*m_category));
        }
    }
    if (!request) {
        // No request will answer and delete this task.
        deleteLater();
        return;
    }
    CategoryService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.deleteCategory(request.get(), this);
}

void CategoryDeleteService::onSuccess(const QByteArray& reply)
{
    Q_UNUSED(reply)
    std::unique_ptr<Category> row;
    {
        QMutexLocker lock(&libraryMutex);
        if (isLibraryCategory(m_category)) {
            removeCategoryFromLibrary(m_category);
            row.reset(CategoryService::copyOf(*m_category));
        }
    }
    if (!row) {
        return; // a synchronisation took it out and deleted it
    }
    CategoryService().deleteLocalCategory(row.get());
    emit categoryDeleteSuccess(m_category);
}

void CategoryDeleteService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit categoryDeleteFail(message);
}
