#ifndef READCORE_PLATFORM_SERVER_SERVERCONFIG_H
#define READCORE_PLATFORM_SERVER_SERVERCONFIG_H

#include <cstdint>
#include <functional>
#include <string>

// What the server is started with. Secrets come from a configuration file (see ServerConfig::load), never from
// the repository.
struct ServerConfig
{
    // Shared with the app: the "sign" header of an API request is MD5(signSalt + body + signSalt).
    std::string signSalt;
    // The cloud storage account the server plays the upload host for, shared with the app: upload tokens must
    // name this bucket and be signed with the secret key of this access key. Without an access key and a secret
    // key every upload is refused.
    std::string storageBucket;
    std::string storageAccessKey;
    std::string storageSecretKey;
    // The application id and key the note endpoints accept (form fields "appID" and "appKey"). By default the
    // values the note service issued for the app, which the app's settings default to as well.
    std::string noteAppId = "415906";
    std::string noteAppKey = "c8e1f47a0d9b5263e7a4c01f9d8b3e56";
    // The translation API's application id (17 digits) and the secret its requests are signed with (see
    // TranslateEndpoints.h). They belong to the deployment: without them every translation request is refused.
    std::string translateAppId;
    std::string translateSecret;
    // An upload's blocks that have not grown for this long count as abandoned: their reserved space is freed.
    int uploadIdleSeconds = 3600;
    // The bytes of all uploads' pending blocks together, held in memory until their objects are made.
    int uploadPoolKiB = 256 * 1024;
    // The bytes of pending blocks one uploader may hold of that pool: an account (named by its session token), or
    // one peer address for uploads without a session. Never more than half the pool counts, so that one uploader
    // at its share leaves another room for as much.
    int uploadShareKiB = 128 * 1024;
    // Cloud space of a user who has no quota of their own, in bytes.
    std::int64_t storageQuotaBytes = 1024LL * 1024 * 1024;
    // SQLite database of the server's state; ":memory:" keeps it for the life of the process only.
    std::string databasePath = ":memory:";
    // Folder whose files are offered under "/files/"; empty offers none.
    std::string filesRoot;
    // Tests: keep a count and the last request of every path (LumivelServer::requestCount, lastRequest).
    bool recordRequests = false;
    // The stand-in of the text-message gateway: every verification code the server sends is appended to this file
    // (one line per code, see AccountEndpoints.h), which only its owner may read. Empty sends codes nowhere.
    std::string smsOutboxPath;
    // How long a verification code and a temporary token stay valid, in seconds.
    int smsCodeLifetimeSeconds = 300;
    int tempTokenLifetimeSeconds = 600;
    // The upgrade check: the newest version code of the program that the server offers, and what that version
    // brings (shown by the app when it runs an older version).
    int newestVersionCode = 74;
    std::string newestVersionDescription;
    // The stand-in of WeChat's open platform: the application id its QR page accepts (the app's default), and how
    // long a QR page and the one-time code its confirmation issues stay valid, in seconds.
    std::string weChatAppId = "wx4c6e8a0b2d1f3957";
    int weChatCodeLifetimeSeconds = 300;
    // Connections. Worker threads serve requests whose request line and headers are in, one at a time each (more
    // wait for a free one); a request must arrive whole within requestMilliseconds of its first byte, each read of
    // it waits at most readTimeoutSeconds and each write of an answer at most writeTimeoutSeconds; past any of them
    // the connection is closed, so a slow or stalled client never holds a worker longer than that.
    int workerThreads = 64;
    int requestMilliseconds = 30000;
    // A connection waits for no worker until its request line and headers are in: it must send them within
    // headMilliseconds (of its opening, or of the next request's first byte on a kept-alive connection). At most
    // maxConnections are open at once; beyond that the one that has waited longest for its headers is closed.
    int headMilliseconds = 5000;
    int maxConnections = 512;
    int readTimeoutSeconds = 5;
    int writeTimeoutSeconds = 10;
    // Accounts. A session not used for this long ends (30 days).
    int sessionIdleSeconds = 30 * 24 * 3600;
    // A login or registration whose "commonData"."timestamp" (milliseconds since the epoch) is further than this
    // from the server's clock is refused, and so is one whose signature was seen before.
    int requestWindowSeconds = 300;
    // Password logins: after this many failures within loginFailureWindowSeconds for one phone, or from one
    // address, further password logins for it (from it) are refused until the failures leave the window.
    int loginFailuresPerAccount = 5;
    int loginFailuresPerAddress = 20;
    int loginFailureWindowSeconds = 900;
    // Verification codes: after this many wrong codes for one phone within an hour, no code of that phone is
    // accepted until the failures are an hour old (a new code does not reset them).
    int codeFailuresPerHour = 5;
    // Feedback needs no login: one client address may send this many within an hour.
    int feedbackPerAddressPerHour = 10;
    // PBKDF2-HMAC-SHA256 iterations of a new password hash; a stored hash with another count is rehashed at the
    // account's next successful login. Tests lower it.
    int passwordIterations = 600000;
    // The server's clock in milliseconds since the epoch (LumivelServer::nowMilliseconds); empty is the system
    // clock. Tests set a clock of their own to let idle times and windows pass.
    std::function<std::int64_t()> clock;

    // Reads "server/signSalt" from the INI file at `path` into *config and, when present, "storage/bucket",
    // "storage/accessKey", "storage/secretKey", "note/appId", "note/appKey", "translate/appId" and
    // "translate/secret" (each pair only when both are there), "upgrade/newestVersionCode" (a whole number) and
    // "upgrade/description", and the connection, upload and account settings: "server/workerThreads",
    // "server/requestMilliseconds", "server/headMilliseconds", "server/maxConnections",
    // "server/readTimeoutSeconds", "server/writeTimeoutSeconds",
    // "storage/uploadIdleSeconds", "storage/uploadPoolKiB", "storage/uploadShareKiB", "account/sessionIdleSeconds",
    // "account/requestWindowSeconds", "account/loginFailuresPerAccount", "account/loginFailuresPerAddress",
    // "account/loginFailureWindowSeconds", "account/codeFailuresPerHour", "account/passwordIterations" and
    // "feedback/perAddressPerHour" (each a whole number of at least 1). Other fields stay as they are. Returns false
    // and fills *error when the file cannot be read, holds no salt or gives one of those settings a value that is not
    // such a number.
    [[nodiscard]] static bool load(const std::string& path, ServerConfig* config, std::string* error = nullptr);

    // Writes the app's side of the deployment into the app's INI settings file at `path` (group "app"): the API
    // base address "ApiBaseUrl" = `baseUrl`, the signing salt "ApiSignSalt" = signSalt, the WeChat login of this
    // server: "WeChatOpenHost" = `baseUrl`, "WeChatAppId" = weChatAppId and "WeChatRedirectUrl" = `baseUrl` +
    // "/wxLoginCallback" (without the base's trailing "/"), and its note service: "NoteBaseUrl" = `baseUrl` with
    // "NoteAppId" = noteAppId and "NoteAppKey" = noteAppKey; its translation API: "TranslateBaseUrl" = `baseUrl`
    // (without a trailing "/") and, when both are set, "TranslateAppId" = translateAppId and "TranslateSecret" =
    // translateSecret; when the storage account is set, also the upload host
    // "UploadHost" = `baseUrl` and "UploadBucket", "UploadAccessKey", "UploadSecretKey". Other keys stay; the file
    // is made readable by its owner only. Returns false and fills *error when the file cannot be written.
    [[nodiscard]] bool writeAppSettings(const std::string& path, const std::string& baseUrl,
                                        std::string* error = nullptr) const;
};

#endif // READCORE_PLATFORM_SERVER_SERVERCONFIG_H
