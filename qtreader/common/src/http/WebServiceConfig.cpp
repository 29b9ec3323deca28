/*
 * Keeps the web-service settings in one process-wide Values store that is guarded by a mutex and
 * filled on first use. snapshot() loads the INI file under the lock if nothing has been loaded
 * yet, then copies every field out, so each getter returns a consistent copy without holding the
 * lock. The setters call snapshot() first so that a later lazy load cannot overwrite them, then
 * change only their own group under the lock; set() and load() mark the store as loaded instead.
 * Defaults fill every empty value except the signing salt and the translation id and secret.
 */
#include "qtreader/common/src/http/WebServiceConfig.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/SettingService.h"

namespace {

// The one shared store; every field, including loaded, is read and written only with mutex held.
struct Values
{
    QMutex mutex;
    bool loaded = false; // Guarded by mutex.
    QString apiBaseUrl; // Guarded by mutex.
    QString signSalt; // Guarded by mutex.
    QString webSiteUrl; // Guarded by mutex.
    QString resourceBaseUrl; // Guarded by mutex.
    QString bookStoreUrl; // Guarded by mutex.
    QString weChatOpenHost; // Guarded by mutex.
    QString weChatAppId; // Guarded by mutex.
    QString weChatRedirectUrl; // Guarded by mutex.
    QString noteBaseUrl; // Guarded by mutex.
    QString noteAppId; // Guarded by mutex.
    QString noteAppKey; // Guarded by mutex.
    QString translateBaseUrl; // Guarded by mutex.
    QString translateAppId; // Guarded by mutex.
    QString translateSecret; // Guarded by mutex.
};

// A function-local static is built on the first call, thread-safely since C++11, so it never
// depends on the order of static initialisation across files.
Values& values()
{
    static Values instance;
    return instance;
}

// A plain copy handed out after the lock is released; justLoaded is true only for the call that
// did the file load, so the missing-salt warning comes from that call.
struct Snapshot
{
    QString apiBaseUrl;
    QString signSalt;
    QString webSiteUrl;
    QString resourceBaseUrl;
    QString bookStoreUrl;
    QString weChatOpenHost;
    QString weChatAppId;
    QString weChatRedirectUrl;
    QString noteBaseUrl;
    QString noteAppId;
    QString noteAppKey;
    QString translateBaseUrl;
    QString translateAppId;
    QString translateSecret;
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

// An empty result is treated as unset by the callers and replaced by a default, except for the
// salt and the translation credentials.
QString readKey(const SettingService& settings, const char* key)
{
    return settings.value(QString::fromLatin1(key)).toString();
}

// Only an empty value falls back; whitespace or any other text is kept as given.
QString orDefault(const QString& value, const char* defaultValue)
{
    return value.isEmpty() ? QString::fromLatin1(defaultValue) : value;
}

// Sets the WeChat values. REQUIRES: v.mutex held.
void setResourceValues(Values& v, const QString& resourceBaseUrl, const QString& bookStoreUrl)
{
    QString resources = orDefault(resourceBaseUrl, WebServiceConfig::kDefaultResourceBaseUrl);
    if (!resources.endsWith(QLatin1Char('/'))) {
        resources += QLatin1Char('/');
    }
    v.resourceBaseUrl = resources;
    // The book store address is kept as written, trailing slash included.
    v.bookStoreUrl = orDefault(bookStoreUrl, WebServiceConfig::kDefaultBookStoreUrl);
}

// Each read helper here is called only from snapshot() or load(), both with v.mutex held.
void readResourceValues(Values& v, const SettingService& settings)
{
    setResourceValues(v, readKey(settings, WebServiceConfig::kResourceBaseUrlKey),
                      readKey(settings, WebServiceConfig::kBookStoreUrlKey));
}

// The open host loses its trailing slashes; the id and the redirect address are used as written,
// and each is defaulted when empty.
void setWeChatValues(Values& v, const QString& openHost, const QString& appId, const QString& redirectUrl)
{
    v.weChatOpenHost = normalisedBaseUrl(openHost, WebServiceConfig::kDefaultWeChatOpenHost);
    v.weChatAppId = orDefault(appId, WebServiceConfig::kDefaultWeChatAppId);
    v.weChatRedirectUrl = orDefault(redirectUrl, WebServiceConfig::kDefaultWeChatRedirectUrl);
}

void readWeChatValues(Values& v, const SettingService& settings)
{
    setWeChatValues(v, readKey(settings, WebServiceConfig::kWeChatOpenHostKey),
                    readKey(settings, WebServiceConfig::kWeChatAppIdKey),
                    readKey(settings, WebServiceConfig::kWeChatRedirectUrlKey));
}

// Sets the note service's values. REQUIRES: v.mutex held.
void setNoteValues(Values& v, const QString& baseUrl, const QString& appId, const QString& appKey)
{
    v.noteBaseUrl = normalisedBaseUrl(baseUrl, WebServiceConfig::kDefaultNoteBaseUrl);
    v.noteAppId = orDefault(appId, WebServiceConfig::kDefaultNoteAppId);
    v.noteAppKey = orDefault(appKey, WebServiceConfig::kDefaultNoteAppKey);
}

void readNoteValues(Values& v, const SettingService& settings)
{
    setNoteValues(v, readKey(settings, WebServiceConfig::kNoteBaseUrlKey),
                  readKey(settings, WebServiceConfig::kNoteAppIdKey),
                  readKey(settings, WebServiceConfig::kNoteAppKeyKey));
}

// Sets the translation API's values. REQUIRES: v.mutex held.
void setTranslateValues(Values& v, const QString& baseUrl, const QString& appId, const QString& secret)
{
    v.translateBaseUrl = normalisedBaseUrl(baseUrl, WebServiceConfig::kDefaultTranslateBaseUrl);
    // The translation id and secret have no default: empty stays empty.
    v.translateAppId = appId;
    v.translateSecret = secret;
}

void readTranslateValues(Values& v, const SettingService& settings)
{
    setTranslateValues(v, readKey(settings, WebServiceConfig::kTranslateBaseUrlKey),
                       readKey(settings, WebServiceConfig::kTranslateAppIdKey),
                       readKey(settings, WebServiceConfig::kTranslateSecretKey));
}

// The current values, loaded from "AppConfig.ini" on first use.
Snapshot snapshot()
{
    Values& v = values();
    // The whole load and copy happen under one lock, so two threads reading first cannot both
    // load, and a setter cannot interleave with the load.
    QMutexLocker lock(&v.mutex);
    Snapshot result;
    if (!v.loaded) {
        // The file is opened in INI format, and every key below is read through the SettingService
        // in group "app".
        QSettings file(AppConfigService::appConfigFilePath(), QSettings::IniFormat);
        SettingService settings(&file);
        settings.setGroup(QStringLiteral("app"));
        v.apiBaseUrl = normalisedBaseUrl(readKey(settings, WebServiceConfig::kApiBaseUrlKey));
        v.signSalt = readKey(settings, WebServiceConfig::kSignSaltKey);
        // Without an address of its own the web site is the API server's (the stand-in serves both).
        const QString webSite = readKey(settings, WebServiceConfig::kWebSiteUrlKey);
        // An empty WebSiteUrl copies the already normalised API address, so it must be read after
        // apiBaseUrl.
        v.webSiteUrl = webSite.isEmpty() ? v.apiBaseUrl : normalisedBaseUrl(webSite);
        readResourceValues(v, settings);
        readWeChatValues(v, settings);
        readNoteValues(v, settings);
        readTranslateValues(v, settings);
        v.loaded = true;
        result.justLoaded = true;
    }
    result.apiBaseUrl = v.apiBaseUrl;
    result.signSalt = v.signSalt;
    result.webSiteUrl = v.webSiteUrl;
    result.resourceBaseUrl = v.resourceBaseUrl;
    result.bookStoreUrl = v.bookStoreUrl;
    result.weChatOpenHost = v.weChatOpenHost;
    result.weChatAppId = v.weChatAppId;
    result.weChatRedirectUrl = v.weChatRedirectUrl;
    result.noteBaseUrl = v.noteBaseUrl;
    result.noteAppId = v.noteAppId;
    result.noteAppKey = v.noteAppKey;
    result.translateBaseUrl = v.translateBaseUrl;
    result.translateAppId = v.translateAppId;
    result.translateSecret = v.translateSecret;
    return result;
}

} // namespace

QString WebServiceConfig::apiBaseUrl()
{
    const Snapshot current = snapshot();
    // The warning is logged by the call that performed the load, after the lock has been released.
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

QString WebServiceConfig::resourceBaseUrl()
{
    return snapshot().resourceBaseUrl;
}

QString WebServiceConfig::bookStoreUrl()
{
    return snapshot().bookStoreUrl;
}

void WebServiceConfig::setResources(const QString& resourceBaseUrl, const QString& bookStoreUrl)
{
    snapshot(); // loads the other values first, so that this call is not overwritten by the first read
    Values& v = values();
    QMutexLocker lock(&v.mutex);
    setResourceValues(v, resourceBaseUrl, bookStoreUrl);
}

QString WebServiceConfig::weChatOpenHost()
{
    return snapshot().weChatOpenHost;
}

QString WebServiceConfig::weChatAppId()
{
    return snapshot().weChatAppId;
}

QString WebServiceConfig::weChatRedirectUrl()
{
    return snapshot().weChatRedirectUrl;
}

QString WebServiceConfig::noteBaseUrl()
{
    return snapshot().noteBaseUrl;
}

QString WebServiceConfig::noteAppId()
{
    return snapshot().noteAppId;
}

QString WebServiceConfig::noteAppKey()
{
    return snapshot().noteAppKey;
}

QString WebServiceConfig::translateBaseUrl()
{
    return snapshot().translateBaseUrl;
}

QString WebServiceConfig::translateAppId()
{
    return snapshot().translateAppId;
}

QString WebServiceConfig::translateSecret()
{
    return snapshot().translateSecret;
}

// Unlike the setters, this does not load the file first: set() marks the store as loaded, so the
// file is never read afterwards.
void WebServiceConfig::load(const SettingService& settings)
{
    set(readKey(settings, kApiBaseUrlKey), readKey(settings, kSignSaltKey));
    // Read outside the lock; only the writes to the store need it.
    const QString webSite = readKey(settings, kWebSiteUrlKey);
    Values& v = values();
    QMutexLocker lock(&v.mutex);
    // Same rule as the first load: an empty WebSiteUrl follows the API address that set() has just
    // stored.
    v.webSiteUrl = webSite.isEmpty() ? v.apiBaseUrl : normalisedBaseUrl(webSite);
    readResourceValues(v, settings);
    readWeChatValues(v, settings);
    readNoteValues(v, settings);
    readTranslateValues(v, settings);
}

void WebServiceConfig::setWeChat(const QString& openHost, const QString& appId, const QString& redirectUrl)
{
    snapshot(); // loads the other values first, so that this call is not overwritten by the first read
    Values& v = values();
    QMutexLocker lock(&v.mutex);
    setWeChatValues(v, openHost, appId, redirectUrl);
}

void WebServiceConfig::setNoteService(const QString& baseUrl, const QString& appId, const QString& appKey)
{
    snapshot(); // loads the other values first, so that this call is not overwritten by the first read
    Values& v = values();
    QMutexLocker lock(&v.mutex);
    setNoteValues(v, baseUrl, appId, appKey);
}

void WebServiceConfig::setTranslateService(const QString& baseUrl, const QString& appId, const QString& secret)
{
    snapshot(); // loads the other values first, so that this call is not overwritten by the first read
    Values& v = values();
    QMutexLocker lock(&v.mutex);
    // The id and the secret are stored as given, even when empty.
    setTranslateValues(v, baseUrl, appId, secret);
}

// Stores the API values, fills every other group that is still empty with its defaults, then marks
// the store as loaded so the file is never read later.
void WebServiceConfig::set(const QString& apiBaseUrl, const QString& signSalt)
{
    {
        Values& v = values();
        QMutexLocker lock(&v.mutex);
        v.apiBaseUrl = normalisedBaseUrl(apiBaseUrl);
        v.signSalt = signSalt;
        // Unlike the file load, an empty web site here takes kDefaultWebSiteUrl, not the API
        // address.
        if (v.webSiteUrl.isEmpty()) {
            v.webSiteUrl = QString::fromLatin1(kDefaultWebSiteUrl);
        }
        // Each group is defaulted only while empty, so values already given by load() or a setter
        // such as setNoteService survive.
        if (v.resourceBaseUrl.isEmpty()) {
            setResourceValues(v, QString(), QString());
        }
        if (v.weChatOpenHost.isEmpty()) {
            setWeChatValues(v, QString(), QString(), QString());
        }
        if (v.noteBaseUrl.isEmpty()) {
            setNoteValues(v, QString(), QString(), QString());
        }
        if (v.translateBaseUrl.isEmpty()) {
            setTranslateValues(v, QString(), QString(), QString());
        }
        v.loaded = true;
    }
    // Warned after the lock is released; every set() call with an empty salt warns again.
    warnWhenNoSalt(signSalt);
}
