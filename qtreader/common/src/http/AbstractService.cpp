/*
 * Builds the requests of the web-service clients on top of BusinessService: signed posts and
 * downloads. Each signed post pairs an AppDataEncryptionService, which adds the "sign" header,
 * with a JsonResultListener that wraps the caller's listener. The wrapper interprets the reply
 * envelope before the caller's listener hears it. Downloads are not signed and wrap the listener
 * in a PlainTextResultListener. The base address is read once, when the object is built, and later
 * changes to the configuration do not reach an existing object.
 */
#include "qtreader/common/src/http/AbstractService.h"

#include <QDateTime>

#include "qtreader/common/src/http/AppDataEncryptionService.h"
#include "qtreader/common/src/http/HttpRequest.h"
#include "qtreader/common/src/http/JsonResultListener.h"
#include "qtreader/common/src/http/PlainTextResultListener.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"

AbstractService::AbstractService(QObject* parent)
    : BusinessService(parent)
    , m_apiBaseUrl(WebServiceConfig::apiBaseUrl())
{ }

// The timestamp is taken at each call, so an envelope built now and sent later carries the time it
// was built.
void AbstractService::addCommonData(QMap<QString, QString>& commonData) const
{
    commonData.insert(QStringLiteral("terminal"), getSystemType());
    commonData.insert(QStringLiteral("timestamp"), QString::number(QDateTime::currentMSecsSinceEpoch()));
}

void AbstractService::postSignedJson(const QString& url, const QMap<QString, QMap<QString, QString>>& envelope,
                                     const QMap<QString, QString>& headers, BusinessResultListener* listener)
{
    // The request body is passed as a map of maps; the signing service runs over the body it turns
    // into, so the signature matches the bytes sent.
    postJson(url, envelope, headers, HttpRequest::kJson, new AppDataEncryptionService(),
             new JsonResultListener(listener));
}

void AbstractService::postSignedText(const QString& url, const QMap<QString, QString>& headers, const QString& body,
                                     BusinessResultListener* listener)
{
    postText(url, headers, body, HttpRequest::kJson, new AppDataEncryptionService(), new JsonResultListener(listener));
}

void AbstractService::downLoadToFile(const QString& url, const QString& filePath, BusinessResultListener* listener,
                                     const QMap<QString, QString>& headers)
{
    // No signing service is passed, so the GET carries only the caller's headers.
    downLoad(url, filePath, new PlainTextResultListener(listener), headers);
}
