/*
 * Keeps the Category table in step with Category objects. Each public method hands runOperation a
 * lambda that prepares one of three fixed statements and binds a category's fields through the
 * matching bind helper. Single-record calls go through runOne, which reports whether the statement
 * executed. List calls go through runList, which runs every record inside one transaction under
 * catchAnyException and returns the commit's result. Reading goes the other way: loadByUserId
 * selects the user's rows in the column order that queryToObject expects, and queryList turns each
 * row into a new Category.
 */
#include "VidivuVO/service/CategoryDatabase.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The placeholders are positional, categoryId first and then userId, so bindDelete must add the
// values in that order.
const QString kDeleteStatement = QStringLiteral("delete from Category where categoryId = ? and userId = ?");
// Five placeholders in the order of the column list; bindInsert adds its values in exactly this
// order.
const QString kInsertStatement
    = QStringLiteral("insert into Category(userId, parentId, categoryId, categoryName, times)  values(?, ?, ?, ?, ?)");
// The parent goes with the name: a category the server moved under another parent must load there next time.
const QString kUpdateStatement = QStringLiteral(
    "update Category set categoryName = ?, times = ?, parentId = ? where userId = ? and categoryId = ?");

// noquote prints the message and the driver's error text without surrounding quotes.
void log(const QString& text)
{
    qDebug().noquote() << text;
}

void bindDelete(QSqlQuery& query, const Category* category)
{
    query.addBindValue(category->categoryId);
    query.addBindValue(category->userId);
}

void bindInsert(QSqlQuery& query, const Category* category)
{
    query.addBindValue(category->userId);
    query.addBindValue(category->parentId);
    query.addBindValue(category->categoryId);
    query.addBindValue(category->categoryName);
    query.addBindValue(category->times);
}

// The values follow the placeholders of kUpdateStatement: the three columns being set, then the
// two key columns of the where clause. Swapping them would update the wrong row or none.
void bindUpdate(QSqlQuery& query, const Category* category)
{
    query.addBindValue(category->categoryName);
    query.addBindValue(category->times);
    query.addBindValue(category->parentId);
    query.addBindValue(category->userId);
    query.addBindValue(category->categoryId);
}

// Runs `statement` once per category inside one transaction; returns the commit's result.
template<class Bind>
bool runList(QSqlDatabase& database, const QString& statement, QList<Category*>* categories, Bind bind,
             const QString& errorText, const QString& catchText)
{
    // A record whose exec fails is only logged and the loop goes on, so the records that did run
    // are still committed; the returned result does not show single failures.
    return DataBase::catchAnyException(catchText, [&]() {
        database.transaction();
        QSqlQuery query(database);
        // Prepared once before the loop and executed once per record.
        query.prepare(statement);
        for (Category* category : *categories) {
            bind(query, category);
            if (!query.exec()) {
                log(errorText + query.lastError().text());
            }
        }
        return database.commit();
    });
}

// Runs `statement` once for the category; true when it ran.
template<class Bind>
bool runOne(QSqlDatabase& database, const QString& statement, Category* category, Bind bind)
{
    // Unlike runList there is no transaction and no catch here, and this helper does not log a
    // failed exec; it only returns false.
    QSqlQuery query(database);
    query.prepare(statement);
    bind(query, category);
    return query.exec();
}

} // namespace

CategoryDatabase::CategoryDatabase(QObject* parent)
    : AbstractDataBase(parent)
{ }

void CategoryDatabase::createTable()
{
    runOperation(QStringLiteral("CategoryDatabase_createTable"), [](QSqlDatabase& database) {
        QSqlQuery query(database);
        // The result is cast away; IF NOT EXISTS makes a repeated call leave an existing table as
        // it is.
        static_cast<void>(query.exec(QStringLiteral("create table IF NOT EXISTS Category (userId TEXT, parentId "
                                                    "INTEGER, categoryId INTEGER, categoryName TEXT, times INTEGER)")));
    });
}

QObject* CategoryDatabase::queryToObject(QSqlQuery& query)
{
    // Column indexes 0 to 4 follow the select in loadByUserId; a select with another column order
    // would fill the wrong fields.
    auto* category = new Category;
    category->userId = query.value(0).toString();
    category->parentId = query.value(1).toInt();
    category->categoryId = query.value(2).toInt();
    category->categoryName = query.value(3).toString();
    category->times = query.value(4).toLongLong();
    return category;
}

bool CategoryDatabase::deleteCategory(Category* category)
{
    return runOperation(QStringLiteral("CategoryDatabase_deleteCategory"), [&](QSqlDatabase& database) {
        return runOne(database, kDeleteStatement, category, bindDelete);
    });
}

bool CategoryDatabase::deleteCategoryList(QList<Category*>* categories)
{
    // A null list returns false before runOperation is called.
    if (categories == nullptr) {
        return false;
    }
    return runOperation(QStringLiteral("CategoryDatabase_deleteCategoryList"), [&](QSqlDatabase& database) {
        return runList(database, kDeleteStatement, categories, bindDelete,
                       QStringLiteral("deleteCategoryList error : "),
                       QStringLiteral("catch deleteCategoryList error : "));
    });
}

void CategoryDatabase::loadByUserId(const QString& userId, QList<Category*>* categories)
{
    if (categories == nullptr) {
        return;
    }
    runOperation(QStringLiteral("CategoryDatabase_loadByUserId"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        query.prepare(
            QStringLiteral("select userId, parentId, categoryId, categoryName, times from Category where userId = ?"));
        query.addBindValue(userId);
        static_cast<void>(queryList(query, categories)); // a failure is logged by queryList
    });
}

bool CategoryDatabase::saveCategory(Category* category)
{
    return runOperation(QStringLiteral("CategoryDatabase_saveCategory"), [&](QSqlDatabase& database) {
        return runOne(database, kInsertStatement, category, bindInsert);
    });
}

bool CategoryDatabase::saveCategoryList(QList<Category*>* categories)
{
    if (categories == nullptr) {
        return false;
    }
    return runOperation(QStringLiteral("CategoryDatabase_saveCategoryList"), [&](QSqlDatabase& database) {
        return runList(database, kInsertStatement, categories, bindInsert, QStringLiteral("saveCategoryList error : "),
                       QStringLiteral("catch saveCategoryList error : "));
    });
}

bool CategoryDatabase::updateCategory(Category* category)
{
    return runOperation(QStringLiteral("CategoryDatabase_updateCategory"), [&](QSqlDatabase& database) {
        return runOne(database, kUpdateStatement, category, bindUpdate);
    });
}

bool CategoryDatabase::updateCategoryList(QList<Category*>* categories)
{
    if (categories == nullptr) {
        return false;
    }
    return runOperation(QStringLiteral("CategoryDatabase_updateCategoryList"), [&](QSqlDatabase& database) {
        return runList(database, kUpdateStatement, categories, bindUpdate,
                       QStringLiteral("updateCategoryList error : "),
                       QStringLiteral("catch updateCategoryList error : "));
    });
}
