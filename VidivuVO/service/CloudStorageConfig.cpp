/*
 * One process-wide copy of the storage settings is kept behind a function-local static. The first
 * settings() call fills it from the app config file, unless load() or set() has filled it first.
 * Every path normalises the host, and an incomplete account is reported with a warning after the
 * mutex is released.
 */
#include "VidivuVO/service/CloudStorageConfig.h"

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
    CloudStorageSettings settings; // Guarded by mutex.
};

Values& values()
{
    // A function-local static is built once, and thread-safely, on first use, whichever file calls
    // first.
    static Values instance;
    return instance;
}

CloudStorageSettings normalised(CloudStorageSettings settings)
{
    while (settings.uploadHost.endsWith(QLatin1Char('/'))) {
        settings.uploadHost.chop(1);
    }
    if (settings.uploadHost.isEmpty()) {
        settings.uploadHost = QString::fromLatin1(CloudStorageConfig::kDefaultUploadHost);
    }
    return settings;
}

CloudStorageSettings read(const SettingService& settings)
{
    CloudStorageSettings result;
    result.bucket = settings.value(QString::fromLatin1(CloudStorageConfig::kBucketKey)).toString();
    result.accessKey = settings.value(QString::fromLatin1(CloudStorageConfig::kAccessKeyKey)).toString();
    result.secretKey = settings.value(QString::fromLatin1(CloudStorageConfig::kSecretKeyKey)).toString();
    result.uploadHost = settings.value(QString::fromLatin1(CloudStorageConfig::kUploadHostKey)).toString();
    return normalised(result);
}

void warnWhenIncomplete(const CloudStorageSettings& settings)
{
    if (!settings.isComplete()) {
        qWarning() << "CloudStorageConfig: no storage account is set; uploads will be refused";
    }
}

} // namespace

CloudStorageSettings CloudStorageConfig::settings()
{
    CloudStorageSettings current;
    bool justLoaded = false;
    {
        Values& v = values();
        QMutexLocker lock(&v.mutex);
        if (!v.loaded) {
            // The file is read while the mutex is held, so two threads racing on the first call
            // load it only once.
            QSettings file(AppConfigService::appConfigFilePath(), QSettings::IniFormat);
            SettingService settings(&file);
            settings.setGroup(QStringLiteral("app"));
            v.settings = read(settings);
            v.loaded = true;
            justLoaded = true;
        }
        current = v.settings;
    }
    // Only the call that loaded logs the warning, and it does so outside the lock, so the warning
    // appears once per load.
    if (justLoaded) {
        warnWhenIncomplete(current);
    }
    return current;
}

void CloudStorageConfig::load(const SettingService& settings)
{
    set(read(settings));
}

void CloudStorageConfig::set(const CloudStorageSettings& settings)
{
    const CloudStorageSettings chosen = normalised(settings);
    {
        Values& v = values();
        QMutexLocker lock(&v.mutex);
        v.settings = chosen;
        // Marking the values as loaded stops a later settings() call from overwriting them with
        // the file's values.
        v.loaded = true;
    }
    warnWhenIncomplete(chosen);
}
