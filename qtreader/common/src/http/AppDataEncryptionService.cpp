/*
 * Adds the "sign" header to a request: signatureOf() hashes the configured salt, then the body,
 * then the salt again, with MD5.
 */
#include "qtreader/common/src/http/AppDataEncryptionService.h"

#include "qtreader/common/src/http/HttpRequest.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/MD5Service.h"

void AppDataEncryptionService::encrypt(HttpRequest& request)
{
    request.headers.insert(QStringLiteral("sign"), signatureOf(WebServiceConfig::signSalt(), request.body));
}

QString AppDataEncryptionService::signatureOf(const QString& salt, const QString& body)
{
    return MD5Service::md5(salt + body + salt);
}
