/*
 * Each category request wraps its operation's parameters in one envelope and posts it through the
 * base service. Each table operation goes to a fresh CategoryDatabase, and its result is dropped.
 * The two static helpers fill a Category from a reply record and copy a Category, so that tasks
 * can write rows from copies after the library's lock is released.
 */
#include "VidivuVO/service/CategoryService.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QVariant>

#include "VidivuVO/service/CategoryDatabase.h"
#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/service/Category.h"

namespace {

using Parameters = QMap<QString, QString>;

// All four requests go through here. The service fills the common block, which is nested beside
// the operation's own parameters. The token is passed only in the header map and never among the
// body's parameters.
void postEnvelope(CategoryService* service, const char* path, const Parameters& param, const QString& token,
                  BusinessResultListener* listener)
{
    Parameters common;
    service->addCommonData(common);
    const QMap<QString, Parameters> envelope {{QStringLiteral("commonData"), common}, {QStringLiteral("param"), param}};
    service->postSignedJson(service->apiBaseUrl() + QLatin1String(path), envelope, {{QStringLiteral("token"), token}},
                            listener);
}

} // namespace

CategoryService::CategoryService(QObject* parent)
    : AbstractService(parent)
{ }

void CategoryService::addCategory(Category* category, BusinessResultListener* listener)
{
    // The parent id is sent as decimal text: a parentId of 12 goes as "12".
    postEnvelope(this, "/api/category/v1/add",
                 {{QStringLiteral("categoryName"), category->categoryName},
                  {QStringLiteral("parentId"), QString::number(category->parentId)}},
                 category->userToken, listener);
}

void CategoryService::editCategory(Category* category, BusinessResultListener* listener)
{
    postEnvelope(this, "/api/category/v1/edit",
                 {{QStringLiteral("categoryName"), category->categoryName},
                  {QStringLiteral("categoryId"), QString::number(category->categoryId)}},
                 category->userToken, listener);
}

void CategoryService::deleteCategory(Category* category, BusinessResultListener* listener)
{
    // The delete operation names its id "data", not "categoryId": id 57 is sent as {"data": "57"}.
    postEnvelope(this, "/api/category/v1/del", {{QStringLiteral("data"), QString::number(category->categoryId)}},
                 category->userToken, listener);
}

void CategoryService::syncCategories(const QString& token, qint64 lastSyncDate, int syncType,
                                     BusinessResultListener* listener)
{
    // The 64-bit mark is sent as decimal text, so a mark of 0 goes as "0".
    postEnvelope(this, "/api/category/v1/sync",
                 {{QStringLiteral("lastSyncDate"), QString::number(lastSyncDate)},
                  {QStringLiteral("syncType"), QString::number(syncType)}},
                 token, listener);
}

void CategoryService::saveLocalCategory(Category* category)
{
    // The temporary database object lives only until the end of this statement. Its status is cast
    // away, so a caller cannot tell a failed insert from a good one.
    static_cast<void>(CategoryDatabase().saveCategory(category));
}

void CategoryService::saveLocalCategoryList(QList<Category*>* categories)
{
    static_cast<void>(CategoryDatabase().saveCategoryList(categories));
}

void CategoryService::updateLocalCategory(Category* category)
{
    static_cast<void>(CategoryDatabase().updateCategory(category));
}

void CategoryService::updateLocalCategoryList(QList<Category*>* categories)
{
    static_cast<void>(CategoryDatabase().updateCategoryList(categories));
}

void CategoryService::deleteLocalCategory(Category* category)
{
    static_cast<void>(CategoryDatabase().deleteCategory(category));
}

void CategoryService::deleteLocalCategoryList(QList<Category*>* categories)
{
    static_cast<void>(CategoryDatabase().deleteCategoryList(categories));
}

void CategoryService::loadLocalCategories(const QString& userId, QList<Category*>* categories)
{
    // Rows are appended, so entries already in the caller's list keep their places at its front.
    CategoryDatabase().loadByUserId(userId, categories);
}

void CategoryService::readReplyRecord(const QJsonObject& record, Category* category)
{
    // Going through QVariant converts both the JSON number 42 and the text "42" to 42. An absent
    // value becomes 0.
    category->categoryId = record.value(QStringLiteral("categoryId")).toVariant().toInt();
    category->parentId = record.value(QStringLiteral("parentId")).toVariant().toInt();
    category->categoryName = record.value(QStringLiteral("categoryName")).toString();
    // toLongLong keeps the whole value in 64 bits, where an int would overflow above 2147483647.
    category->times = record.value(QStringLiteral("createDate")).toVariant().toLongLong();
}

Category* CategoryService::copyOf(const Category& category)
{
    // Only the seven fields listed here are copied. The caller owns the new object, and the tasks
    // hold it in a unique_ptr.
    auto* copy = new Category;
    copy->userToken = category.userToken;
    copy->userId = category.userId;
    copy->parentId = category.parentId;
    copy->categoryId = category.categoryId;
    copy->categoryName = category.categoryName;
    copy->times = category.times;
    copy->isDel = category.isDel;
    return copy;
}
