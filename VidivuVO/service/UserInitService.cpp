/*
 * On a pool thread, loads the stored user who logged in last, then that user's configuration and,
 * unless the configuration marks an exit, their categories and books. Afterwards it updates the
 * current user on the interface thread.
 */
#include "VidivuVO/service/UserInitService.h"

#include <memory>

#include "VidivuVO/service/AccountHelpers.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/UserService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"

UserInitService::UserInitService(UserConfigService* userConfig)
    : m_userConfig(userConfig)
    , m_currentUserId(::currentUser()->userId)
{ }

void UserInitService::run()
{
    bool found = false;
    // With no stored user, the id read at construction is used.
    QString userId = m_currentUserId;
    QString userName;
    QString nickName;
    QString invitationCode;
    QString userToken;
    {
        UserService users;
        // The row's fields are copied into locals and the object is freed here, so the lambda
        // carries values only.
        const std::unique_ptr<User> last(users.loadAllUsers());
        if (last) {
            found = true;
            userId = last->userId;
            userName = last->userName;
            nickName = last->nickName;
            invitationCode = last->invitationCode;
            userToken = last->userToken;
        }
    }
    m_userConfig->load(userId);
    const bool exited = m_userConfig->userExitStatus();
    if (!exited) {
        loadUserCategories(userId);
        loadUserBooks(userId);
    }
    applyOnInterfaceThread([=] {
        User* current = ::currentUser();
        if (found) {
            User row;
            row.userId = userId;
            row.userName = userName;
            row.nickName = nickName;
            row.invitationCode = invitationCode;
            row.userToken = userToken;
            UserService().copyToCurrentUser(&row);
        }
        // Applied after the copy, so an exited user's id is replaced even when a row was found.
        if (exited) {
            current->userId = User::NoneLoginUserId;
        }
    });
    emit initUserFinish();
}
