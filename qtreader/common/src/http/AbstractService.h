#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_ABSTRACTSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_ABSTRACTSERVICE_H

#include <QMap>
#include <QString>

#include "qtreader/common/src/http/BusinessService.h"

class BusinessResultListener;

// Base of the product's web-service clients: every operation is one signed POST of a JSON envelope
// {"commonData": {...}, "param": {...}} to apiBaseUrl() + the operation's path, answered with a reply envelope
// whose "statusCode" 900 means success (see JsonResultListener).
//
// A client object may live on the stack for one call: the request it starts carries its listener and outlives it.
// Thread-safety: holds only the base address, fixed at construction; several requests may run at once.
class AbstractService : public BusinessService
{
    Q_OBJECT
public:
    // Takes the base address from WebServiceConfig::apiBaseUrl().
    explicit AbstractService(QObject* parent = nullptr);

    // The API base address, without a trailing "/"; request urls are this followed by the operation's path.
    QString apiBaseUrl() const { return m_apiBaseUrl; }

    // Puts "terminal" = getSystemType() and "timestamp" = the current time in milliseconds since the epoch, in
    // decimal, into `commonData`.
    void addCommonData(QMap<QString, QString>& commonData) const;

    // Posts `envelope` as JSON (kind 0) with `headers` (such as "token") and the "sign" header; returns at once.
    // Takes ownership of `listener`, which hears the interpreted result once, on a pool thread, and is then deleted.
    void postSignedJson(const QString& url, const QMap<QString, QMap<QString, QString>>& envelope,
                        const QMap<QString, QString>& headers, BusinessResultListener* listener);

    // The same for a body the caller wrote itself.
    void postSignedText(const QString& url, const QMap<QString, QString>& headers, const QString& body,
                        BusinessResultListener* listener);

    // Downloads `url` into `filePath` on a thread of its own; the listener hears onProgress, then onSuccess or
    // onFail(1, the transport error text). The listener is borrowed: it stays with its creator, who keeps it alive
    // until it has heard the result. `headers` go with the GET and are never logged.
    void downLoadToFile(const QString& url, const QString& filePath, BusinessResultListener* listener,
                        const QMap<QString, QString>& headers = {});

private:
    const QString m_apiBaseUrl;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_ABSTRACTSERVICE_H
