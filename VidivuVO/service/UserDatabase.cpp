/*
 * Keeps logged-in users in the user table through runOperation, and turns result rows into User
 * objects through queryToObject and queryList.
 */
#include "VidivuVO/service/UserDatabase.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

UserDatabase::UserDatabase(QObject* parent)
    : AbstractDataBase(parent)
{ }

void UserDatabase::createTable()
{
    runOperation(QStringLiteral("UserDatabase_createTable"), [](QSqlDatabase& database) {
        QSqlQuery query(database);
        // The table has no key on userId, so inserting the same id twice keeps both rows.
        static_cast<void>(query.exec(QStringLiteral("create table IF NOT EXISTS user (userId INTEGER, userToken TEXT, "
                                                    "userName TEXT, nickName TEXT, times INTEGER)")));
    });
}

QObject* UserDatabase::queryToObject(QSqlQuery& query)
{
    // Reads by column position, so every select must list userId, userToken, userName, nickName,
    // times in this order, as both queries here do.
    auto* user = new User;
    user->userId = query.value(0).toString();
    user->userToken = query.value(1).toString();
    user->userName = query.value(2).toString();
    user->nickName = query.value(3).toString();
    user->times = query.value(4).toLongLong();
    return user;
}

User* UserDatabase::firstUser(QSqlQuery& query)
{
    QList<User*> users;
    static_cast<void>(queryList(query, &users)); // a failure is logged by queryList and leaves no users
    if (users.isEmpty()) {
        return nullptr;
    }
    // The caller gets only the first row's user; every other loaded user is deleted here, so with
    // two rows for one id the second is dropped.
    User* first = users.takeFirst();
    qDeleteAll(users);
    return first;
}

User* UserDatabase::loadUserById(const QString& userId)
{
    return runOperation(QStringLiteral("UserDatabase_loadUserById"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        query.prepare(
            QStringLiteral("select userId, userToken, userName, nickName, times from user  where userId = ? "));
        query.addBindValue(userId);
        return firstUser(query);
    });
}

User* UserDatabase::loadAllUsers()
{
    return runOperation(QStringLiteral("UserDatabase_loadAllUsers"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        query.prepare(
            QStringLiteral("select userId, userToken, userName, nickName, times from user order by times desc"));
        return firstUser(query);
    });
}

bool UserDatabase::saveUser(User* user)
{
    return runOperation(QStringLiteral("UserDatabase_saveUser"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        query.prepare(
            QStringLiteral("insert into user(userId, userName, nickName, userToken, times) values(?, ?, ?, ?, ?)"));
        // Bound in the order of the insert's column list, which differs from the select's column
        // order.
        query.addBindValue(user->userId);
        query.addBindValue(user->userName);
        query.addBindValue(user->nickName);
        query.addBindValue(user->userToken);
        query.addBindValue(user->times);
        return query.exec();
    });
}

bool UserDatabase::updateUser(User* user)
{
    return runOperation(QStringLiteral("UserDatabase_updateUser"), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        query.prepare(
            QStringLiteral("update user set userName = ?, nickName = ?, userToken = ?, times = ? where userId = ?"));
        query.addBindValue(user->userName);
        query.addBindValue(user->nickName);
        query.addBindValue(user->userToken);
        query.addBindValue(user->times);
        // userId is bound last because its placeholder belongs to the where clause, after the four
        // set values; an id with no row still lets exec succeed.
        query.addBindValue(user->userId);
        return query.exec();
    });
}
