#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_WEBSERVICECONFIG_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_WEBSERVICECONFIG_H

#include <QString>

class SettingService;

// The deployment values of the product's web services: the API base address and the signing salt shared with the
// server, the WeChat web login (below), and the note service's base address with the application id and key it
// issued, and the translation web API's base address with the application id and secret it issued. All are
// settings of group "app" in "AppConfig.ini" ("ApiBaseUrl", "ApiSignSalt", "NoteBaseUrl", "NoteAppId",
// "NoteAppKey", "TranslateBaseUrl", "TranslateAppId", "TranslateSecret", ...); the repository holds no salt and no
// translation id or secret, the base addresses default to the local stand-in server, and the note application id
// and key default to the values the note service issued for this program. The run command writes the addresses,
// the salt and the translation credentials. The salt, the application key and the translation secret are secrets:
// never log them.
//
// The values are process-wide: the first read loads them from AppConfigService::appConfigFilePath() unless load()
// or set() came first.
// Thread-safety: every function may be called from any thread (an internal mutex guards the values).
class WebServiceConfig
{
public:
    static constexpr const char* kApiBaseUrlKey = "ApiBaseUrl";
    static constexpr const char* kSignSaltKey = "ApiSignSalt";
    static constexpr const char* kDefaultApiBaseUrl = "http://127.0.0.1:8090";
    static constexpr const char* kWebSiteUrlKey = "WebSiteUrl";
    static constexpr const char* kDefaultWebSiteUrl = "http://127.0.0.1:8090";
    // The WeChat web login: the open platform's base address, the product's application id there ("wx" and 16
    // hexadecimal digits) and the address WeChat sends the browser back to with the login code. By default the
    // local stand-in server plays the open platform and the web site.
    // Book files are downloaded from the resource server: its base address followed by the file's name.
    static constexpr const char* kResourceBaseUrlKey = "ResourceBaseUrl";
    static constexpr const char* kDefaultResourceBaseUrl = "http://127.0.0.1:8090/files/";
    // The online book store page that the shelf's "Web Book" opens.
    static constexpr const char* kBookStoreUrlKey = "BookStoreUrl";
    static constexpr const char* kDefaultBookStoreUrl = "http://127.0.0.1:8090/";
    static constexpr const char* kWeChatOpenHostKey = "WeChatOpenHost";
    static constexpr const char* kDefaultWeChatOpenHost = "http://127.0.0.1:8090";
    static constexpr const char* kWeChatAppIdKey = "WeChatAppId";
    static constexpr const char* kDefaultWeChatAppId = "wx4c6e8a0b2d1f3957";
    static constexpr const char* kWeChatRedirectUrlKey = "WeChatRedirectUrl";
    static constexpr const char* kDefaultWeChatRedirectUrl = "http://127.0.0.1:8090/wxLoginCallback";
    static constexpr const char* kNoteBaseUrlKey = "NoteBaseUrl";
    static constexpr const char* kDefaultNoteBaseUrl = "http://127.0.0.1:8090";
    static constexpr const char* kNoteAppIdKey = "NoteAppId";
    static constexpr const char* kDefaultNoteAppId = "415906";
    static constexpr const char* kNoteAppKeyKey = "NoteAppKey";
    static constexpr const char* kDefaultNoteAppKey = "c8e1f47a0d9b5263e7a4c01f9d8b3e56";
    static constexpr const char* kTranslateBaseUrlKey = "TranslateBaseUrl";
    static constexpr const char* kDefaultTranslateBaseUrl = "http://127.0.0.1:8090";
    static constexpr const char* kTranslateAppIdKey = "TranslateAppId";
    static constexpr const char* kTranslateSecretKey = "TranslateSecret";

    // The API base address without a trailing "/", e.g. "http://127.0.0.1:8090".
    static QString apiBaseUrl();
    // The signing salt; empty when the deployment has set none (requests are then signed with an empty salt and
    // a server that knows a salt refuses them).
    static QString signSalt();

    // The product's web site (registration and other pages) without a trailing "/"; setting "WebSiteUrl" of the
    // same group, by default the API server's address (ApiBaseUrl).
    static QString webSiteUrl();

    // The resource server's base address, ending in "/" (setting "ResourceBaseUrl"); a book file's address is it
    // followed by the file's name.
    static QString resourceBaseUrl();
    // The online book store page (setting "BookStoreUrl"), as written.
    static QString bookStoreUrl();
    // Makes the given values the process-wide ones (start-up code and tests); empty values take the defaults.
    static void setResources(const QString& resourceBaseUrl, const QString& bookStoreUrl);

    // The WeChat web login's settings of the same group ("WeChatOpenHost" without a trailing "/", "WeChatAppId",
    // "WeChatRedirectUrl" as written); each falls back to its default when empty.
    static QString weChatOpenHost();
    static QString weChatAppId();
    static QString weChatRedirectUrl();

    // The note service's base address without a trailing "/"; its application id (six digits) and key (32
    // hexadecimal characters), which every note-service request carries as form fields.
    static QString noteBaseUrl();
    static QString noteAppId();
    static QString noteAppKey();

    // The translation web API's base address without a trailing "/" (http or https), the application id it issued
    // (17 digits) and the secret that signs its requests (20 letters and digits). The id and the secret are empty
    // until the deployment sets them; the API then refuses every request.
    static QString translateBaseUrl();
    static QString translateAppId();
    static QString translateSecret();

    // Reads the keys from `settings` (in its current group) and makes them the process-wide values; an empty or
    // missing value of the WeChat login or the note service takes its default.
    static void load(const SettingService& settings);
    // Makes the given values the process-wide ones (start-up code and tests).
    static void set(const QString& apiBaseUrl, const QString& signSalt);
    // The same for the WeChat web login; empty values take the defaults.
    static void setWeChat(const QString& openHost, const QString& appId, const QString& redirectUrl);
    // The same for the note service; empty values take their defaults.
    static void setNoteService(const QString& baseUrl, const QString& appId, const QString& appKey);
    // The same for the translation web API; an empty base address takes its default.
    static void setTranslateService(const QString& baseUrl, const QString& appId, const QString& secret);
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_WEBSERVICECONFIG_H
