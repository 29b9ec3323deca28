#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_APPDATAENCRYPTIONSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_APPDATAENCRYPTIONSERVICE_H

#include <QString>

#include "qtreader/common/src/http/DataEncryptionService.h"

// Signs web-service requests: the header "sign" = MD5 of the UTF-8 bytes of salt + body + salt, as 32 lower-case
// hex digits, where the salt is WebServiceConfig::signSalt(). The server computes the same over the body it
// receives. The signature is a secret-derived value and is never logged.
// Thread-safety: stateless; runs on the pool thread just before the request is sent.
class AppDataEncryptionService : public DataEncryptionService
{
public:
    // Inserts (or replaces) the "sign" header of `request` over its final body.
    void encrypt(HttpRequest& request) override;

    // The signature of `body` under `salt`.
    static QString signatureOf(const QString& salt, const QString& body);
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_APPDATAENCRYPTIONSERVICE_H
