/*
 * Builds the form fields that every note service request shares, and sends each request as a form
 * POST. The reply is read through a StressJsonResultListener wrapped around the caller's listener.
 * The base address is read once, when the service is constructed.
 */
#include "qtreader/src/service/bookservice/AbstractReaderService.h"

#include <QSysInfo>

#include "qtreader/common/src/http/HttpRequest.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/src/service/bookservice/StressJsonResultListener.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"

AbstractReaderService::AbstractReaderService(QObject* parent)
    : BusinessService(parent)
    , m_noteBaseUrl(WebServiceConfig::noteBaseUrl())
{ }

AbstractReaderService::~AbstractReaderService() = default;

// QMap::insert replaces a key that is already present, so any of these names the caller set
// earlier is overwritten; insert the operation's own fields after this call.
void AbstractReaderService::addCommonParams(const ReaderAccountInfo& account, QMap<QString, QString>& parameters)
{
    // The note service asks for device details this program does not share; it accepts fixed stand-ins.
    const QString unknown = QStringLiteral("123");
    parameters.insert(QStringLiteral("osName"), getSystemType());
    parameters.insert(QStringLiteral("sdkVersion"), QStringLiteral("1.0.0"));
    parameters.insert(QStringLiteral("osVersion"), QSysInfo::productVersion());
    parameters.insert(QStringLiteral("appID"), account.appId);
    parameters.insert(QStringLiteral("appKey"), account.appKey);
    parameters.insert(QStringLiteral("userId"), account.userId);
    // Proves that the request comes from that user: the application key alone is held by every client.
    parameters.insert(QStringLiteral("token"), account.token);
    parameters.insert(QStringLiteral("platform"), QStringLiteral("5"));
    parameters.insert(QStringLiteral("uniqueID"), unknown);
    parameters.insert(QStringLiteral("deviceID"), unknown);
    parameters.insert(QStringLiteral("deviceBrand"), unknown);
    parameters.insert(QStringLiteral("systemModel"), unknown);
    parameters.insert(QStringLiteral("systemLanguage"), unknown);
}

void AbstractReaderService::post(const QString& url, const QMap<QString, QString>& parameters,
                                 AbstractBusinessResultListener* listener)
{
    // The caller's listener is handed to the wrapper, which reads the JSON reply before passing
    // the result on; the caller must not use or delete it afterwards.
    postForm(url, parameters, HttpRequest::kForm, new StressJsonResultListener(listener));
}
