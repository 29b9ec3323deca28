#ifndef READCORE_VIDIVUVO_SERVICE_CATEGORYSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_CATEGORYSERVICE_H

#include <QList>
#include <QString>

#include "qtreader/common/src/http/AbstractService.h"

class BusinessResultListener;
class Category;
class QJsonObject;

// The client of the web service's four category operations, and wrappers of the `Category` table for the
// category tasks and the library.
//
// Each request posts the signed envelope {"commonData": {"terminal", "timestamp"}, "param": {...}} (every "param"
// value a JSON string) to apiBaseUrl() + the operation's path with the token in the "token" header, and returns
// at once. The listener hears the reply once, on a thread of the global pool: onSuccess with the whole reply when
// its "statusCode" is 900, else onFail with the transport code (1000 to 1003), 1 for a reply that is not JSON, or
// the server's code and message. Every request takes ownership of its listener and deletes it right after that
// one call. The category's fields are read before the call returns.
//
// Thread-safety: made, used and destroyed on one thread; it may live on the stack for one call. Each table
// wrapper uses a CategoryDatabase of its own for the one call (results are logged by the table, not passed on).
class CategoryService : public AbstractService
{
    Q_OBJECT
public:
    explicit CategoryService(QObject* parent = nullptr);

    // "/api/category/v1/add": "categoryName", "parentId"; token = the category's userToken.
    void addCategory(Category* category, BusinessResultListener* listener);
    // "/api/category/v1/edit": "categoryName", "categoryId"; token = the category's userToken.
    void editCategory(Category* category, BusinessResultListener* listener);
    // "/api/category/v1/del": "data" = the categoryId; token = the category's userToken.
    void deleteCategory(Category* category, BusinessResultListener* listener);
    // "/api/category/v1/sync": "lastSyncDate", "syncType".
    void syncCategories(const QString& token, qint64 lastSyncDate, int syncType, BusinessResultListener* listener);

    // Inserts the row of one category, or of a list in one transaction.
    void saveLocalCategory(Category* category);
    void saveLocalCategoryList(QList<Category*>* categories);
    // Sets categoryName, times and parentId of the row with the category's userId and categoryId.
    void updateLocalCategory(Category* category);
    void updateLocalCategoryList(QList<Category*>* categories);
    // Deletes the row with the category's categoryId and userId.
    void deleteLocalCategory(Category* category);
    void deleteLocalCategoryList(QList<Category*>* categories);
    // Appends every category row of the user, in table order, as new objects the caller owns.
    void loadLocalCategories(const QString& userId, QList<Category*>* categories);

    // Copies a reply record's "categoryId", "parentId" (integers; absent or not a number → 0), "categoryName"
    // (text; absent → empty) and "createDate" (64-bit, into times) into `category`.
    static void readReplyRecord(const QJsonObject& record, Category* category);
    // A new Category with the same field values (for table writes made outside the library's lock).
    static Category* copyOf(const Category& category);
};

#endif // READCORE_VIDIVUVO_SERVICE_CATEGORYSERVICE_H
