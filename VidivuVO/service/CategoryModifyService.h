#ifndef READCORE_VIDIVUVO_SERVICE_CATEGORYMODIFYSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_CATEGORYMODIFYSERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class Category;

// A category task: renames a category on the web service ("/api/category/v1/edit" with its id and the new name)
// and, when the server has accepted it, gives the library's category the reply's values and updates its row.
//
// Lifetime and threads as every request task (see CategorySaveService): it answers exactly once, then the request
// deletes it. The library's category is read and changed under libraryMutex only.
// Ownership: owns the request copy and frees it; the existing category belongs to the library.
class CategoryModifyService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // `request`: a copy carrying the new name and the token (owned by the task); `existing`: the category of
    // categoryIdMap that is renamed.
    CategoryModifyService(Category* request, Category* existing);
    ~CategoryModifyService() override;
    Q_DISABLE_COPY(CategoryModifyService)

    void run() override;
    // "data" an object: the existing category takes its "categoryId", "parentId" (moving between children lists
    // when it changes), "categoryName" and "createDate", its row is updated, then categoryModifyFinish(existing).
    // Without a "data" object: categoryModifyFail(existing, "data format error !!"). When a synchronisation has
    // deleted the category meanwhile: categoryModifyFail(nullptr, "Category not exist !").
    void onSuccess(const QByteArray& reply) override;
    // categoryModifyFail(existing, message); the category is unchanged.
    void onFail(int code, const QString& message) override;

signals:
    void categoryModifyFinish(Category* category);
    void categoryModifyFail(Category* category, QString message);

private:
    Category* const m_request; // owned
    Category* const m_existing; // the library's; may be deleted by a synchronisation
};

#endif // READCORE_VIDIVUVO_SERVICE_CATEGORYMODIFYSERVICE_H
