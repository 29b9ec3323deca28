#ifndef READCORE_VIDIVUVO_SERVICE_CLOUDSTORAGECONFIG_H
#define READCORE_VIDIVUVO_SERVICE_CLOUDSTORAGECONFIG_H

#include <QString>

class SettingService;

// The cloud storage account that uploads go to. Values of the deployment, kept as settings of group "app" in
// "AppConfig.ini": "UploadBucket", "UploadAccessKey", "UploadSecretKey" and "UploadHost". The repository holds
// none of them; the run command has the stand-in server write them (the server is then the upload host). The
// upload host defaults to the local stand-in server.
struct CloudStorageSettings
{
    QString bucket;
    // Both keys are secrets: never log them.
    QString accessKey;
    QString secretKey;
    // "scheme://host[:port]" or a bare host (then reached over HTTPS), without a trailing "/".
    QString uploadHost;

    // True when bucket and both keys are set.
    bool isComplete() const { return !bucket.isEmpty() && !accessKey.isEmpty() && !secretKey.isEmpty(); }
};

// The process-wide storage settings: the first read loads them from AppConfigService::appConfigFilePath() unless
// load() or set() came first.
// Thread-safety: every function may be called from any thread (an internal mutex guards the values).
class CloudStorageConfig
{
public:
    static constexpr const char* kBucketKey = "UploadBucket";
    static constexpr const char* kAccessKeyKey = "UploadAccessKey";
    static constexpr const char* kSecretKeyKey = "UploadSecretKey";
    static constexpr const char* kUploadHostKey = "UploadHost";
    static constexpr const char* kDefaultUploadHost = "http://127.0.0.1:8090";

    static CloudStorageSettings settings();

    // Reads the four keys from `settings` (in its current group) and makes them the process-wide values.
    static void load(const SettingService& settings);
    // Makes the given values the process-wide ones (start-up code and tests); an empty host becomes the default.
    static void set(const CloudStorageSettings& settings);
};

#endif // READCORE_VIDIVUVO_SERVICE_CLOUDSTORAGECONFIG_H
