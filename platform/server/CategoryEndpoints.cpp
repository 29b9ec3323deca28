/*
 * Serves the four category paths of the header. Each handler first checks its "param" values
 * outside the database. A change then runs its checks and its write together inside `stamped`,
 * which hands it the user's change stamp to store in "updated". The sync reads back every row
 * whose stamp is newer than the one the client sent. Row reading and record writing share one
 * column order, `kRecordColumns`, which `rowOf` reads by index.
 */
#include "platform/server/CategoryEndpoints.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerDatabase.h"

namespace {

const int kStatusBadParameter = 903;
const int kStatusDatabase = 904;
const int kStatusNoCategory = 930;
const int kStatusNameExists = 931;
const int kStatusTooDeep = 932;
const int kStatusDefaultCategory = 933;
const int kStatusNotEmpty = 934;

// Depth counts levels from the top: a top-level category is level 1, so a new category may only go
// under a parent at level 1 or 2.
const int kMaxDepth = 3;
const int kMaxNameLength = 100;
// The parentId of a top-level category. Also the value that ends the ancestor walk in addCategory.
const std::int64_t kTopLevel = -1;
const char* const kDefaultCategoryName = "defaultCategory";

// `rowOf` reads these columns by position, and every SELECT and RETURNING here uses this list, so
// a change to the order must change `rowOf` with it.
const char* const kRecordColumns = "categoryId, parentId, categoryName, createDate, isDel, updated";

// One "category" row. `updated` is the change stamp the sync compares; it is never sent to
// clients.
struct CategoryRow
{
    std::int64_t categoryId = 0;
    std::int64_t parentId = kTopLevel;
    QString name;
    std::int64_t createDate = 0;
    bool isDel = false;
    std::int64_t updated = 0;
};

ApiReply failure(int code, const QString& message)
{
    ApiReply reply;
    reply.statusCode = code;
    reply.msg = message;
    return reply;
}

ApiReply badParameter(const char* key)
{
    return failure(kStatusBadParameter, QStringLiteral("parameter missing or malformed: ") + QLatin1String(key));
}

ApiReply databaseFailure()
{
    return failure(kStatusDatabase, QStringLiteral("the server could not store or read the data"));
}

// A NULL or text value reads as 0.
std::int64_t integerOf(const SqlValue& value)
{
    return std::holds_alternative<std::int64_t>(value) ? std::get<std::int64_t>(value) : 0;
}

// A whole number written as decimal text (an optional "-" and digits).
std::optional<std::int64_t> integerParam(const ApiRequest& request, const char* key)
{
    const QJsonValue value = request.param.value(QLatin1String(key));
    // Only a JSON string is taken: "5" passes, the number 5 does not.
    if (!value.isString()) {
        return std::nullopt;
    }
    bool ok = false;
    const QString text = value.toString();
    const qlonglong number = text.toLongLong(&ok);
    // The conversion alone can accept padded or "+"-signed text; these checks turn it away, so "
    // 5" and "+5" fail while "-1" passes.
    if (!ok || text.trimmed() != text || text.startsWith(QLatin1Char('+'))) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

std::optional<QString> nameParam(const ApiRequest& request)
{
    const QJsonValue value = request.param.value(QStringLiteral("categoryName"));
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString name = value.toString();
    // The length is counted in UTF-16 code units (QString::size). A name of spaces alone fails,
    // but surrounding spaces are kept as sent.
    if (name.trimmed().isEmpty() || name.size() > kMaxNameLength) {
        return std::nullopt;
    }
    return name;
}

// A nonzero isDel of any value reads as deleted.
CategoryRow rowOf(const SqlRow& row)
{
    CategoryRow category;
    category.categoryId = integerOf(row[0]);
    category.parentId = integerOf(row[1]);
    category.name = QString::fromStdString(sqlText(row[2]));
    category.createDate = integerOf(row[3]);
    category.isDel = integerOf(row[4]) != 0;
    category.updated = integerOf(row[5]);
    return category;
}

QJsonObject recordJson(const CategoryRow& category)
{
    // `updated` is left out of the record.
    return QJsonObject {{QStringLiteral("categoryId"), static_cast<qint64>(category.categoryId)},
                        {QStringLiteral("parentId"), static_cast<qint64>(category.parentId)},
                        {QStringLiteral("categoryName"), category.name},
                        {QStringLiteral("createDate"), static_cast<qint64>(category.createDate)},
                        {QStringLiteral("isDel"), category.isDel}};
}

ApiReply success(const QJsonValue& data)
{
    ApiReply reply;
    reply.data = data;
    return reply;
}

// Runs `change` in one transaction with the user's next change stamp (see ServerDatabase), so that the checks
// and the write see one state and a sync never passes a stamp whose change is not written yet. `change` returns
// its reply; anything but success rolls the transaction back.
ApiReply stamped(LumivelServer& server, const std::string& userId,
                 const std::function<ApiReply(std::int64_t stamp)>& change)
{
    // The reply starts as a database failure, so a transaction that fails before `change` runs
    // still answers 904.
    ApiReply reply = databaseFailure();
    const bool committed
        = server.database().stampedTransaction(userId, server.nowMilliseconds(), [&](std::int64_t stamp) {
              reply = change(stamp);
              // Only success commits. A refusal such as 930 is returned as it came, and its
              // transaction is rolled back.
              return reply.statusCode == LumivelServer::kStatusSuccess;
          });
    // `change` succeeded but the commit did not, so nothing was stored and the success reply must
    // not go out.
    if (!committed && reply.statusCode == LumivelServer::kStatusSuccess) {
        return databaseFailure();
    }
    return reply;
}

// The user's live category of that id. False with *error set when there is none or the database fails.
bool liveCategory(ServerDatabase& database, const std::string& userId, std::int64_t categoryId, CategoryRow* found,
                  ApiReply* error)
{
    std::vector<SqlRow> rows;
    // Deleted rows and other users' rows match nothing, so each of them answers 930 rather than a
    // distinct code.
    if (!database.run(std::string("SELECT ") + kRecordColumns
                          + " FROM category WHERE userId = ? AND categoryId = ? AND isDel = 0",
                      {userId, categoryId}, &rows)) {
        *error = databaseFailure();
        return false;
    }
    if (rows.empty()) {
        *error = failure(kStatusNoCategory, QStringLiteral("no such category"));
        return false;
    }
    *found = rowOf(rows.front());
    return true;
}

// True when another live category under `parentId` has the name; *failed on a database failure.
bool siblingHasName(ServerDatabase& database, const std::string& userId, std::int64_t parentId, const QString& name,
                    std::int64_t except, bool* failed)
{
    std::vector<SqlRow> rows;
    *failed = !database.run("SELECT 1 FROM category WHERE userId = ? AND parentId = ? AND categoryName = ? AND "
                            "isDel = 0 AND categoryId != ?",
                            {userId, parentId, name.toStdString(), except}, &rows);
    // On a database failure `rows` stays empty, so this returns false; callers must test *failed
    // after the name check.
    return !rows.empty();
}

bool isDefault(const CategoryRow& category)
{
    // Judged by name alone, which is why addCategory and editCategory refuse to give this name to
    // any other category.
    return category.name == QLatin1String(kDefaultCategoryName);
}

ApiReply addCategory(LumivelServer& server, const ApiRequest& request)
{
    const std::optional<QString> name = nameParam(request);
    const std::optional<std::int64_t> parentId = integerParam(request, "parentId");
    if (!name) {
        return badParameter("categoryName");
    }
    if (!parentId) {
        return badParameter("parentId");
    }
    // Checked before the transaction: a reserved name never needs the database.
    if (*name == QLatin1String(kDefaultCategoryName)) {
        return failure(kStatusDefaultCategory, QStringLiteral("the default category's name is reserved"));
    }
    ServerDatabase& database = server.database();
    return stamped(server, request.userId, [&](std::int64_t now) {
        if (*parentId != kTopLevel) {
            // The parent's own depth: count its ancestors (a broken chain counts as too deep).
            int depth = 1;
            CategoryRow parent;
            ApiReply error;
            if (!liveCategory(database, request.userId, *parentId, &parent, &error)) {
                return error;
            }
            if (isDefault(parent)) {
                return failure(kStatusDefaultCategory, QStringLiteral("the default category has no sub-categories"));
            }
            CategoryRow ancestor = parent;
            // Walks up from the parent. For a parent at level 3 the walk reaches depth 3 at its
            // top-level ancestor, and 3 + 1 > 3 answers 932. For a parent at level 2 it stops at
            // depth 2, giving the new category level 3. The `depth < kMaxDepth` bound stops the
            // walk even if parent ids form a loop.
            while (ancestor.parentId != kTopLevel && depth < kMaxDepth) {
                // Overwrites `ancestor` with the next one up. A deleted or missing ancestor ends
                // the walk with its own 930 reply.
                if (!liveCategory(database, request.userId, ancestor.parentId, &ancestor, &error)) {
                    return error;
                }
                ++depth;
            }
            if (ancestor.parentId != kTopLevel || depth + 1 > kMaxDepth) {
                return failure(kStatusTooDeep, QStringLiteral("categories nest at most three levels deep"));
            }
        }
        bool failed = false;
        // Passes -1 as `except`: a new category has no id of its own to leave out. A top-level
        // name is compared among top-level categories, since their parentId is -1 too.
        if (siblingHasName(database, request.userId, *parentId, *name, -1, &failed)) {
            return failure(kStatusNameExists, QStringLiteral("the name exists under that parent"));
        }
        if (failed) {
            return databaseFailure();
        }
        std::vector<SqlRow> rows;
        // RETURNING yields the stored row with its new id. createDate and updated both take the
        // stamp, so the first sync after it sees the new category.
        if (!database.run(std::string("INSERT INTO category (userId, parentId, categoryName, createDate, isDel, "
                                      "updated) VALUES (?, ?, ?, ?, 0, ?) RETURNING ")
                              + kRecordColumns,
                          {request.userId, *parentId, name->toStdString(), now, now}, &rows)
            || rows.empty()) {
            return databaseFailure();
        }
        return success(recordJson(rowOf(rows.front())));
    });
}

ApiReply editCategory(LumivelServer& server, const ApiRequest& request)
{
    const std::optional<QString> name = nameParam(request);
    const std::optional<std::int64_t> categoryId = integerParam(request, "categoryId");
    if (!name) {
        return badParameter("categoryName");
    }
    if (!categoryId) {
        return badParameter("categoryId");
    }
    ServerDatabase& database = server.database();
    return stamped(server, request.userId, [&](std::int64_t now) {
        CategoryRow category;
        ApiReply error;
        if (!liveCategory(database, request.userId, *categoryId, &category, &error)) {
            return error;
        }
        // Both directions are refused: renaming the default category, and renaming another
        // category to its name.
        if (isDefault(category) || *name == QLatin1String(kDefaultCategoryName)) {
            return failure(kStatusDefaultCategory, QStringLiteral("the default category cannot be renamed"));
        }
        bool failed = false;
        // The category itself is excluded, so renaming it to its current name succeeds.
        if (siblingHasName(database, request.userId, category.parentId, *name, *categoryId, &failed)) {
            return failure(kStatusNameExists, QStringLiteral("the name exists under that parent"));
        }
        if (failed) {
            return databaseFailure();
        }
        std::vector<SqlRow> rows;
        // The filter does not test isDel; `liveCategory` already confirmed the row is live inside
        // this same transaction.
        if (!database.run(std::string("UPDATE category SET categoryName = ?, updated = ? WHERE userId = ? AND "
                                      "categoryId = ? RETURNING ")
                              + kRecordColumns,
                          {name->toStdString(), now, request.userId, *categoryId}, &rows)
            || rows.empty()) {
            return databaseFailure();
        }
        return success(recordJson(rowOf(rows.front())));
    });
}

ApiReply deleteCategory(LumivelServer& server, const ApiRequest& request)
{
    // The id arrives under "data" as a decimal string.
    const std::optional<std::int64_t> categoryId = integerParam(request, "data");
    if (!categoryId) {
        return badParameter("data");
    }
    ServerDatabase& database = server.database();
    return stamped(server, request.userId, [&](std::int64_t now) {
        CategoryRow category;
        ApiReply error;
        if (!liveCategory(database, request.userId, *categoryId, &category, &error)) {
            return error;
        }
        if (isDefault(category)) {
            return failure(kStatusDefaultCategory, QStringLiteral("the default category cannot be deleted"));
        }
        std::vector<SqlRow> children;
        std::vector<SqlRow> books;
        // LIMIT 1 only asks whether any live sub-category or live book exists.
        if (!database.run("SELECT 1 FROM category WHERE userId = ? AND parentId = ? AND isDel = 0 LIMIT 1",
                          {request.userId, *categoryId}, &children)
            || !database.run("SELECT 1 FROM book WHERE userId = ? AND categoryId = ? AND isDel = 0 LIMIT 1",
                             {request.userId, *categoryId}, &books)) {
            return databaseFailure();
        }
        if (!children.empty() || !books.empty()) {
            return failure(kStatusNotEmpty, QStringLiteral("the category holds sub-categories or books"));
        }
        // A soft delete: the row stays with isDel 1 and a fresh stamp, so the next sync delivers
        // it as deleted.
        if (!database.run("UPDATE category SET isDel = 1, updated = ? WHERE userId = ? AND categoryId = ?",
                          {now, request.userId, *categoryId})) {
            return databaseFailure();
        }
        return success(true);
    });
}

ApiReply syncCategories(LumivelServer& server, const ApiRequest& request)
{
    const std::optional<std::int64_t> since = integerParam(request, "lastSyncDate");
    if (!since) {
        return badParameter("lastSyncDate");
    }
    // syncType must parse, but its value does not change the query.
    if (!integerParam(request, "syncType")) {
        return badParameter("syncType");
    }
    std::vector<SqlRow> rows;
    // `updated > ?` skips the stamp the client already holds. Ordering by categoryId as well keeps
    // rows with equal stamps in a fixed order.
    if (!server.database().run(std::string("SELECT ") + kRecordColumns
                                   + " FROM category WHERE userId = ? AND updated > ? ORDER BY updated, categoryId",
                               {request.userId, *since}, &rows)) {
        return databaseFailure();
    }
    QJsonArray records;
    // With lastSyncDate 100 and rows stamped 120 and 150, the timestamp is 150. With no rows it
    // stays 100, so the client does not move backwards.
    std::int64_t newest = *since;
    for (const SqlRow& row : rows) {
        const CategoryRow category = rowOf(row);
        records.append(recordJson(category));
        newest = std::max(newest, category.updated);
    }
    ApiReply reply = success(records);
    // Goes beside "data" at the top level of the reply, not inside it.
    reply.members.insert(QStringLiteral("timestamp"), static_cast<qint64>(newest));
    return reply;
}

} // namespace

void addCategoryEndpoints(LumivelServer& server)
{
    // The handlers keep a pointer to the server, so it must outlive its endpoints.
    LumivelServer* const s = &server;
    const auto add = [s](const char* path, ApiReply (*handler)(LumivelServer&, const ApiRequest&)) {
        s->addApiEndpoint(path, true, [s, handler](const ApiRequest& request) { return handler(*s, request); });
    };
    add("/api/category/v1/add", addCategory);
    add("/api/category/v1/edit", editCategory);
    add("/api/category/v1/del", deleteCategory);
    add("/api/category/v1/sync", syncCategories);
}
