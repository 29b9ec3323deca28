#ifndef READCORE_VIDIVUVO_SERVICE_CATEGORYDELETESERVICE_H
#define READCORE_VIDIVUVO_SERVICE_CATEGORYDELETESERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class Category;

// A category task: deletes a category on the web service ("/api/category/v1/del" with its id) and, when the
// server has accepted it, takes it out of the in-memory library and deletes its row. The category's books are not
// touched (only categories without books are deleted).
//
// Lifetime and threads as every request task (see CategorySaveService); the library is read and changed under
// libraryMutex. A task that sends nothing (its category is unknown, or a synchronisation deleted it before run())
// emits nothing and frees itself on its own thread's event loop.
// Ownership: the receiver of categoryDeleteSuccess owns the removed category and deletes it.
class CategoryDeleteService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // Looks the category up in categoryIdMap and keeps it.
    explicit CategoryDeleteService(int categoryId);

    // With a category: it takes the current user's token and the request goes out; without one, nothing happens.
    void run() override;
    // The reply body is not read. The category leaves categoryIdMap and the children list it is in, its row is
    // deleted, then categoryDeleteSuccess. A category that a synchronisation deleted meanwhile gives no signal.
    void onSuccess(const QByteArray& reply) override;
    // categoryDeleteFail(message); the library and the table are unchanged.
    void onFail(int code, const QString& message) override;

signals:
    void categoryDeleteSuccess(Category* category);
    void categoryDeleteFail(QString message);

private:
    const int m_categoryId;
    Category* const m_category; // the library's, null when the id was unknown
};

#endif // READCORE_VIDIVUVO_SERVICE_CATEGORYDELETESERVICE_H
