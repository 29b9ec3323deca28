#include "qtreader/common/src/service/User.h"

User* currentUser()
{
    // Never destroyed: background tasks may read it until the process ends.
    static User* const user = new User;
    return user;
}
