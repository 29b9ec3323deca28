#ifndef READCORE_VIDIVUVO_SERVICE_TOKENSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_TOKENSERVICE_H

#include "qtreader/common/src/http/AbstractService.h"

class BusinessResultListener;

// The first request of a verification code: a temporary token that the text-message request then carries.
// Made on the stack for one call; the request owns the listener (see UserService). Any thread.
class TokenService : public AbstractService
{
    Q_OBJECT
public:
    explicit TokenService(QObject* parent = nullptr);

    // "/api/token/v1/temp", no token: exactly "data": "123". The reply's "data" is the temporary token.
    void getTempToken(BusinessResultListener* listener);
};

#endif // READCORE_VIDIVUVO_SERVICE_TOKENSERVICE_H
