#ifndef READCORE_VIDIVUVO_SERVICE_MOBILEMESSAGESERVICE_H
#define READCORE_VIDIVUVO_SERVICE_MOBILEMESSAGESERVICE_H

#include <QString>

#include "qtreader/common/src/http/AbstractService.h"

class BusinessResultListener;

// The second request of a verification code: the server sends a text message with the code to the phone.
// Made on the stack for one call; the request owns the listener (see UserService). Any thread.
class MobileMessageService : public AbstractService
{
    Q_OBJECT
public:
    explicit MobileMessageService(QObject* parent = nullptr);

    // "/api/sms/v1/sendrigstersms" with the temporary token in the "token" header: countryCode, phone.
    void sendRegisterSms(const QString& countryCode, const QString& phone, const QString& token,
                         BusinessResultListener* listener);
};

#endif // READCORE_VIDIVUVO_SERVICE_MOBILEMESSAGESERVICE_H
