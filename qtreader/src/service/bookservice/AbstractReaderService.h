#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_ABSTRACTREADERSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_ABSTRACTREADERSERVICE_H

#include <QMap>
#include <QString>

#include "qtreader/common/src/http/BusinessService.h"

class AbstractBusinessResultListener;
struct ReaderAccountInfo;

// Base of the note service's request services: every request is a form POST (without signature) of the common
// fields and the operation's own fields to the note service's base address followed by the operation's path; the
// user is named by the form fields and proven by the session token among them. Replies are read by
// StressJsonResultListener.
//
// The form body carries the application key and the token: they are never logged (the request layer logs path, kind and
// size). Thread-safety: holds only the base address, fixed at construction; requests run on the global pool.
class AbstractReaderService : public BusinessService
{
    Q_OBJECT
public:
    // Takes the base address from WebServiceConfig::noteBaseUrl().
    explicit AbstractReaderService(QObject* parent = nullptr);
    ~AbstractReaderService() override;

    // The note service's base address, without a trailing "/".
    QString noteBaseUrl() const { return m_noteBaseUrl; }

    // Inserts the fields every request carries: osName (getSystemType()), sdkVersion "1.0.0", osVersion (the
    // system's product version), appID, appKey, userId and token (the session token) of `account`, platform "5",
    // and "123" as uniqueID, deviceID, deviceBrand, systemModel and systemLanguage.
    static void addCommonParams(const ReaderAccountInfo& account, QMap<QString, QString>& parameters);

    // Posts `parameters` as a form (fields in ascending key order) to `url`; returns at once. Takes ownership of
    // `listener`, which hears the interpreted result once, on a pool thread, and is deleted right after.
    void post(const QString& url, const QMap<QString, QString>& parameters, AbstractBusinessResultListener* listener);

private:
    const QString m_noteBaseUrl;
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_ABSTRACTREADERSERVICE_H
