#ifndef READCORE_VIDIVUVO_SERVICE_LOGINOUTSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_LOGINOUTSERVICE_H

#include <QObject>

#include "qtreader/common/src/http/BusinessResultListener.h"

class User;

// Tells the server that the user logged out. Logging out locally never waits for it: the reply and a failure are
// ignored. Created with new; logout() hands it to the request, which deletes it.
class LoginOutService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    LoginOutService() = default;

    // Sends UserService::logout with the user's token and id, read here only.
    void logout(User* user);
};

#endif // READCORE_VIDIVUVO_SERVICE_LOGINOUTSERVICE_H
