#include "qtreader/common/src/http/WebServiceConfig.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/SettingService.h"

namespace {

struct Values
{
    QMutex mutex;
    bool loaded = false; // Guarded by mutex.
    QString apiBaseUrl; // Guarded by mutex.
    QString signSalt; // Guarded by mutex.
    QString webSiteUrl; // Guarded by mutex.
};

Values& values()
{
    static Values instance;
    return instance;
}

struct Snapshot
{
    QString apiBaseUrl;
    QString signSalt;
    QString webSiteUrl;
    bool justLoaded = false;
};

QString normalisedBaseUrl(QString url, const char* defaultUrl = WebServiceConfig::kDefaultApiBaseUrl)
{
    if (url.isEmpty()) {
        return QString::fromLatin1(defaultUrl);
    }
    while (url.endsWith(QLatin1Char('/'))) {
        url.chop(1);
    }
    return url;
}

void warnWhenNoSalt(const QString& signSalt)
{
    if (signSalt.isEmpty()) {
        qWarning() << "WebServiceConfig: no signing salt is set; the web service will refuse signed requests";
    }
}

QString readKey(const SettingService& settings, const char* key)
{
    return settings.value(QString::fromLatin1(key)).toString();
}

// The current values, loaded from "AppConfig.ini" on first use.
Snapshot snapshot()
{
    Values& v = values();
    QMutexLocker lock(&v.mutex);
    Snapshot result;
    if (!v.loaded) {
        QSettings file(AppConfigService::appConfigFilePath(), QSettings::IniFormat);
        SettingService settings(&file);
        settings.setGroup(QStringLiteral("app"));
        v.apiBaseUrl = normalisedBaseUrl(readKey(settings, WebServiceConfig::kApiBaseUrlKey));
        v.signSalt = readKey(settings, WebServiceConfig::kSignSaltKey);
        v.webSiteUrl = normalisedBaseUrl(readKey(settings, WebServiceConfig::kWebSiteUrlKey),
                                         WebServiceConfig::kDefaultWebSiteUrl);
        v.loaded = true;
        result.justLoaded = true;
    }
    result.apiBaseUrl = v.apiBaseUrl;
    result.signSalt = v.signSalt;
    result.webSiteUrl = v.webSiteUrl;
    return result;
}

} // namespace

QString WebServiceConfig::apiBaseUrl()
{
    const Snapshot current = snapshot();
    if (current.justLoaded) {
        warnWhenNoSalt(current.signSalt);
    }
    return current.apiBaseUrl;
}

QString WebServiceConfig::signSalt()
{
    const Snapshot current = snapshot();
    if (current.justLoaded) {
        warnWhenNoSalt(current.signSalt);
    }
    return current.signSalt;
}

QString WebServiceConfig::webSiteUrl()
{
    return snapshot().webSiteUrl;
}

void WebServiceConfig::load(const SettingService& settings)
{
    set(readKey(settings, kApiBaseUrlKey), readKey(settings, kSignSaltKey));
    const QString webSite = normalisedBaseUrl(readKey(settings, kWebSiteUrlKey), kDefaultWebSiteUrl);
    Values& v = values();
    QMutexLocker lock(&v.mutex);
    v.webSiteUrl = webSite;
}

void WebServiceConfig::set(const QString& apiBaseUrl, const QString& signSalt)
{
    {
        Values& v = values();
        QMutexLocker lock(&v.mutex);
        v.apiBaseUrl = normalisedBaseUrl(apiBaseUrl);
        v.signSalt = signSalt;
        if (v.webSiteUrl.isEmpty()) {
            v.webSiteUrl = QString::fromLatin1(kDefaultWebSiteUrl);
        }
        v.loaded = true;
    }
    warnWhenNoSalt(signSalt);
}
