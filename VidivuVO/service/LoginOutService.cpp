/*
 * Hands the logout to UserService, with this object as the request's listener.
 */
#include "VidivuVO/service/LoginOutService.h"

#include "VidivuVO/service/UserService.h"

void LoginOutService::logout(User* user)
{
    UserService().logout(user, this);
}
