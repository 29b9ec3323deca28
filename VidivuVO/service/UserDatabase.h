#ifndef READCORE_VIDIVUVO_SERVICE_USERDATABASE_H
#define READCORE_VIDIVUVO_SERVICE_USERDATABASE_H

#include <QString>

#include "qtreader/common/src/service/AbstractDataBase.h"
#include "qtreader/common/src/service/User.h"

// The table `user`: one row per user who has logged in on this computer (userId, userToken, userName,
// nickName, times). The other User fields are not stored.
//
// Thread-safety: every operation may run on any thread, each on its own connection.
// Ownership: loaded users are new objects owned by the caller.
class UserDatabase : public AbstractDataBase
{
    Q_OBJECT
public:
    explicit UserDatabase(QObject* parent = nullptr);

    // Creates `user` when missing; a failure is not reported.
    void createTable() override;
    // A new User from a row: userId, userToken, userName, nickName, times.
    QObject* queryToObject(QSqlQuery& query) override;

    // The user with that id, or null when there is none or the query fails.
    User* loadUserById(const QString& userId);
    // The user who logged in last (largest times), or null when the table is empty or the query fails (its
    // error text is logged).
    User* loadAllUsers();
    // True when the row was inserted.
    bool saveUser(User* user);
    // True when the update statement ran (also when no row matched).
    bool updateUser(User* user);

private:
    // The first user the prepared query yields; the others are freed.
    User* firstUser(QSqlQuery& query);
};

#endif // READCORE_VIDIVUVO_SERVICE_USERDATABASE_H
