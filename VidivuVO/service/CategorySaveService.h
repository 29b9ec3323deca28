#ifndef READCORE_VIDIVUVO_SERVICE_CATEGORYSAVESERVICE_H
#define READCORE_VIDIVUVO_SERVICE_CATEGORYSAVESERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class Category;

// A category task: creates a category on the web service ("/api/category/v1/add" with its name and parent) and,
// when the server has made it, stores its row and enters it in the in-memory library.
//
// Lifetime (every request task): created with new, queued with auto-deletion off; run() sends the request with
// the task as its listener and touches nothing of the task afterwards. The request deletes the task right after
// its one onSuccess or onFail, so the task answers exactly once.
// Threads: run() on a pool thread, the callbacks on a thread of the global pool; the library is changed under
// libraryMutex. Receivers on the interface thread get the signals queued.
// Ownership: the task owns the new category until categorySaveFinish hands it to the library; a creation that
// fails frees it.
class CategorySaveService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // `category`: categoryId -2, with userToken, userId, parentId and categoryName filled in.
    explicit CategorySaveService(Category* category);
    ~CategorySaveService() override;
    Q_DISABLE_COPY(CategorySaveService)

    void run() override;
    // "data" an object: the category takes its "categoryId", "parentId", "categoryName" and "createDate", its row
    // is stored, it joins categoryIdMap and the children list of its parent, then categorySaveFinish. (When a sync
    // has brought the same id meanwhile, that category takes the values and is the one reported.) Without a "data"
    // object: categorySaveFail("data format error !!"), so that the tree ends the creation.
    void onSuccess(const QByteArray& reply) override;
    // categorySaveFail(message).
    void onFail(int code, const QString& message) override;

signals:
    void categorySaveFinish(Category* category);
    void categorySaveFail(QString message);

private:
    Category* m_category; // owned until it is handed to the library
};

#endif // READCORE_VIDIVUVO_SERVICE_CATEGORYSAVESERVICE_H
