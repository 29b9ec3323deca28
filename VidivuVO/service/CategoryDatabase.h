#ifndef READCORE_VIDIVUVO_SERVICE_CATEGORYDATABASE_H
#define READCORE_VIDIVUVO_SERVICE_CATEGORYDATABASE_H

#include <QList>
#include <QString>

#include "qtreader/common/src/service/AbstractDataBase.h"
#include "qtreader/common/src/service/Category.h"

// The table `Category` (userId, parentId, categoryId, categoryName, times); a row is identified by categoryId
// and userId together. An update sets the name, the time and the parent.
//
// Thread-safety: every operation may run on any thread, each on its own connection. List operations run in one
// transaction: a failing record is logged and the loop goes on; their result is that of the commit.
// Ownership: loaded categories are new objects owned by the caller.
class CategoryDatabase : public AbstractDataBase
{
    Q_OBJECT
public:
    explicit CategoryDatabase(QObject* parent = nullptr);

    // Creates `Category` when missing; a failure is not reported.
    void createTable() override;
    // A new Category from a row: userId, parentId, categoryId, categoryName, times.
    QObject* queryToObject(QSqlQuery& query) override;

    // True when the delete statement ran (also when no row matched).
    bool deleteCategory(Category* category);
    bool deleteCategoryList(QList<Category*>* categories);
    // Appends the user's categories in the table's order; unchanged when the query fails (logged).
    void loadByUserId(const QString& userId, QList<Category*>* categories);
    // True when the row was inserted.
    bool saveCategory(Category* category);
    bool saveCategoryList(QList<Category*>* categories);
    // Sets categoryName, times and parentId. True when the update statement ran (also when no row matched).
    bool updateCategory(Category* category);
    bool updateCategoryList(QList<Category*>* categories);
};

#endif // READCORE_VIDIVUVO_SERVICE_CATEGORYDATABASE_H
